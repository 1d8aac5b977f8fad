// The HUD's score display: one score with the pop-ups of the queued events, or the two players'
// scores with their echoes and the game time; the collect notice; and the current section's tip.

#include <cmath>
#include <limits>

#include "engine_base/text_table.h"
#include "lists/owned_arrays.h"
#include "movies/player_set.h"
#include "object_model/game_managers.h"
#include "object_model/game_ui_manager.h"
#include "object_model/hud_digits.h"
#include "object_model/progress_record.h"
#include "object_model/score_book.h"
#include "object_model/score_values.h"
#include "object_model/ui_manager_ref.h"
#include "online_sessions/online_stats.h"
#include "strings/string.h"
#include "ui_system/ui_system.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadF32;
using kit::LoadU32;
using kit::StoreU32;
using H = ScoreHud;
using T = ScoreTracker;

namespace {

float Envelope(kit::PPCContext& ctx, uint8_t* base, float t, float d, float in, float out, float start, float level,
               float end) {
  return static_cast<float>(kit::CallF(ctx, base, EvaluateFadeEnvelope_address, t, d, in, out, start, level, end));
}

// The point of the rectangle {x, y, w, h} at the factors f and g.
void Anchor(uint8_t* base, uint32_t rect, float f, float g, float* x, float* y) {
  const float k = H::kAnchor.Get(base);
  *x = std::fma(f * LoadF32(base, rect + 8), k, LoadF32(base, rect));
  *y = std::fma(g * LoadF32(base, rect + 12), k, LoadF32(base, rect + 4));
}

void ShowDigits(kit::PPCContext& ctx, uint8_t* base, uint32_t value, float x, float y, float alpha, float scale) {
  kit::Call(ctx, base, ShowScoreDigits_address, value, x, y, alpha, scale);
}

int32_t Saturate(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

KIT_GUEST_DEFINE(ScoreTracker::DrawScore) {
  const uint32_t tracker = ctx.r3.u32;
  int32_t shown = ctx.r4.s32;
  const uint32_t rect = ctx.r5.u32;
  const float s = static_cast<float>(ctx.f1.f64);
  const float unit = H::kUnit.Get(base);
  const float centre = H::kCentreFactor.Get(base);
  const uint32_t count = LoadU32(base, tracker + T::kQueueCount);
  const uint32_t head = LoadU32(base, tracker + T::kQueueHead);
  const float t = LoadF32(base, tracker + T::kPopupTimer);
  if (count != 0) {
    for (uint32_t k = 1; k < count; ++k) {
      shown -= ScoreValueOf(base, LoadU32(base, tracker + T::kQueue + 4 * ((head + k) % T::kQueueCapacity)));
    }
    const int32_t v = ScoreValueOf(base, LoadU32(base, tracker + T::kQueue + 4 * head));
    const bool one = count < 2;
    const float d = one ? T::kPopupLong.Get(base) : T::kPopupShort.Get(base);
    float e1 = H::kB.Get(base), e2 = H::kA.Get(base);
    if (t < d) {
      const float f1 = one ? H::kFadeOne.Get(base) : H::kFadeMany.Get(base);
      const float f2 = one ? f1 : H::kOutMany.Get(base);
      const float end2 = one ? H::kA.Get(base) : H::kEndMany.Get(base);
      e1 = Envelope(ctx, base, t, d, f1, f1, H::kB.Get(base), unit, H::kB.Get(base));
      e2 = Envelope(ctx, base, t, d, H::kAnchor.Get(base), f2, H::kA.Get(base), T::kPopupLong.Get(base), end2);
      shown -= Saturate(static_cast<double>(static_cast<float>(v) * (unit - t / d)));
    }
    float x = 0, y = 0;
    Anchor(base, rect, centre, centre, &x, &y);
    ShowDigits(ctx, base, static_cast<uint32_t>(v), x, y, e1, e2 * s);
  }
  const float l = H::kScoreTime.Get(base);
  if (t < l && shown >= 0) {
    const float e3 = Envelope(ctx, base, t, l, 0.0f, H::kA.Get(base), unit, unit, 0.0f);
    float x = 0, y = 0;
    Anchor(base, rect, centre, H::kScoreRowFactor.Get(base), &x, &y);
    ShowDigits(ctx, base, static_cast<uint32_t>(shown), x, y, e3, s);
  }
}

KIT_GUEST_DEFINE(DrawScoreHud) {
  if (LoadU32(base, Registry::kAddress + Registry::kRequestFlags) & H::kHideRequest) return;
  const uint8_t prompts = kit::LoadU8(base, H::kPromptByteAddress);
  if (kit::LoadU8(base, H::kGateByteAddress) != 0 && prompts == 0) return;
  const uint32_t r0 = kit::CallU32(ctx, base, GetPlayerHudRect_address, PlayerSet::kAddress, 0u);
  const float unit = H::kUnit.Get(base);
  if (LoadU32(base, Registry::kAddress + Registry::kSessionMode) == 2) {
    const float s = H::kTwoScoreScale.Get(base);
    kit::Call(ctx, base, T::DrawScore_address, T::kFirstAddress, LoadU32(base, T::kFirstAddress + T::kScore), r0, s);
    const uint32_t r1 = kit::CallU32(ctx, base, GetPlayerHudRect_address, PlayerSet::kAddress, 1u);
    kit::Call(ctx, base, T::DrawScore_address, T::kSecondAddress, LoadU32(base, T::kSecondAddress + T::kScore), r1, s);
    const uint32_t players[2] = {LoadU32(base, PlayerSet::kAddress + PlayerSet::kEntities),
                                 LoadU32(base, PlayerSet::kAddress + PlayerSet::kEntities + 4)};
    for (uint32_t p : players) {
      kit::Call(ctx, base, DrawPlayerHudElement_address, p + H::kPlayerHudElement, p + H::kPlayerRect);
    }
    const uint32_t trackers[2] = {T::kFirstAddress, T::kSecondAddress};
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t n = LoadU32(base, players[k] + H::kPlayerEcho);
      if (n < 2) continue;
      const float alpha = n <= H::kMaxEcho ? static_cast<float>(n) * H::kEchoStep.Get(base) : unit;
      float x = 0, y = 0;
      Anchor(base, players[k] + H::kPlayerRect, H::kCentreFactor.Get(base), H::kCentreFactor.Get(base), &x, &y);
      ShowDigits(ctx, base, LoadU32(base, trackers[k] + T::kScore), x, y, alpha, unit);
    }
    if (HudDigits::kGameTimer.Get(base) > 0.0f) {
      UiManagerRef ui(ctx, base);
      const bool visible = ui.get() != 0 && kit::LoadU8(base, ui.get() + GameUiManager::kVisible) != 0;
      kit::Call(ctx, base, ShowTimeDigits_address, 0.0f, 0.0f, 0.0f, visible ? H::kHalf.Get(base) : unit);
    }
    return;
  }
  const uint32_t total = kit::CallU32(ctx, base, ScoreBook::Total_address, ScoreBook::kCurrentBookAddress, 0u, 0u);
  kit::Call(ctx, base, T::DrawScore_address, T::kFirstAddress, total, r0, unit);
  if (prompts != 0) {
    kit::Call(ctx, base, DrawHudPrompts_address, H::kPromptY.Get(base));
  } else {
    kit::Call(ctx, base, DrawHudMessage_address, H::kMessageX.Get(base), H::kPromptY.Get(base));
  }
  if (LoadF32(base, T::kFirstAddress + T::kSecondTimer) > 0.0f) kit::Call(ctx, base, DrawCollectNotice_address);
}

namespace {

// The label of the text id drawn in the rectangle with the entry's colours set for the alpha.
void DrawLabel(kit::PPCContext& ctx, uint8_t* base, uint32_t text_id, float alpha, uint32_t face, const float rect[4],
               float scale) {
  const uint32_t font = kit::CallU32(ctx, base, UiSystem::FindFont_address, UiSystem::kAddress, HudText::kFontId);
  if (font == 0) return;
  const uint32_t a = static_cast<uint32_t>(Saturate(static_cast<double>(alpha * HudDigits::kAlphaScale.Get(base)))) & 0xFF;
  SetFontColours(base, font, a << 24 | face, a << 24 | 0x808080);
  const uint32_t table = UiSystem::kTextTable.Get(base);
  if (table == 0 || kit::CallU32(ctx, base, TextTable::GetText_address, table, text_id) == 0) return;
  kit::GuestFrame frame(ctx, base, 8);
  const uint32_t label = frame.Local(0);
  StoreU32(base, label, 0);
  BuildUiLabel(ctx, base, label, text_id);
  DrawUiText(ctx, base, font, LoadU32(base, label), rect, HudText::kAnchorRight, scale);
  kit::Call(ctx, base, String::Release_address, label);
}

}  // namespace

KIT_GUEST_DEFINE(DrawCollectNotice) {
  const float unit = H::kUnit.Get(base);
  const float fade = T::kPopupShort.Get(base);
  const float a = Envelope(ctx, base, LoadF32(base, T::kFirstAddress + T::kSecondTimer), T::kCollectDisplayTime.Get(base),
                           fade, fade, 0.0f, unit, 0.0f);
  const float size = HudText::kSize.Get(base);
  const float rect[4] = {H::kCollectX.Get(base), H::kCollectY.Get(base), size, size};
  DrawLabel(ctx, base, H::kCollectTextId, a, 0x00FF00, rect, unit);
}

KIT_GUEST_DEFINE(DrawTip) {
  using P = SectionTips;
  const uint32_t display = P::kDisplayAddress;
  const float timer = LoadF32(base, display + P::kTimer);
  if (timer < 0.0f) return;
  const uint32_t screen = kit::CallU32(ctx, base, GetCurrentScreenId_address);
  const uint32_t list = P::kListsAddress + PtrArray::kSize * (screen == 0xFFFFFFFF ? 0 : SectionRow(screen));
  const uint32_t count = LoadU32(base, list + PtrArray::kCount);
  if (count == 0) return;
  const uint32_t tip = LoadU32(base, LoadU32(base, list + PtrArray::kData) + 4 * (LoadU32(base, display + P::kCounter) % count));
  const uint32_t font = kit::CallU32(ctx, base, UiSystem::FindFont_address, UiSystem::kAddress, HudText::kFontId);
  if (font == 0) return;
  const uint32_t table = UiSystem::kTextTable.Get(base);
  const float display_time = P::kDisplayTime.Get(base);
  if (table == 0 || kit::CallU32(ctx, base, TextTable::GetText_address, table, tip) == 0) {
    if (timer < display_time) kit::StoreF32(base, display + P::kTimer, display_time);  // expired
    return;
  }
  const float k = H::kUnit.Get(base);
  const float a = Envelope(ctx, base, timer, display_time, k, k, 0.0f, k, 0.0f);
  const float rect[4] = {H::kTipX.Get(base), H::kTipY.Get(base), H::kTipWidth.Get(base), H::kTipHeight.Get(base)};
  DrawLabel(ctx, base, tip, a, 0xFFFFFF, rect, H::kTipScale.Get(base));
}

}  // namespace veskara::guest
