// The HUD's texts in the UI font: the prompts and the timed message drawn with an outline (eight
// black copies around the text, then the white face), and the busy notice in their place.

#include <cmath>

#include "engine_base/text_table.h"
#include "engine_base/wide_string.h"
#include "strings/string.h"
#include "heap/heap.h"
#include "object_model/containers.h"
#include "object_model/game_managers.h"
#include "object_model/game_ui_manager.h"
#include "object_model/hud_digits.h"
#include "ui_system/ui_system.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreF32;
using kit::StoreU32;
using T = HudText;
using F = FontEntry;

namespace {

void SetColours(uint8_t* base, uint32_t font, uint32_t colour) { SetFontColours(base, font, colour, T::kCornerColour); }

void DrawOnce(kit::PPCContext& ctx, uint8_t* base, uint32_t font, uint32_t text, float x, float y, uint32_t anchor,
              float scale) {
  const float size = T::kSize.Get(base);
  const float rect[4] = {x, y, size, size};
  DrawUiText(ctx, base, font, text, rect, anchor, scale);
}

void DrawOutlined(kit::PPCContext& ctx, uint8_t* base, uint32_t font, uint32_t record, uint32_t anchor, float x) {
  if (record == 0 || font == 0) return;
  const float y = T::kY.Get(base);
  const float scale = T::kOutlinedScale.Get(base);
  const float distance = T::kOutlineDistance.Get(base);
  const float a = T::kOffsetA.Get(base), b = T::kOffsetB.Get(base), c = T::kOffsetC.Get(base);
  const float offsets[8][2] = {{a, a}, {b, a}, {c, a}, {a, b}, {c, b}, {a, c}, {b, c}, {c, c}};
  SetColours(base, font, T::kOutlineColour);
  for (const auto& o : offsets) {
    const uint32_t text = kit::CallU32(ctx, base, OffsetLink::Target_address, record);
    DrawOnce(ctx, base, font, text, std::fma(o[0], distance, x), std::fma(o[1], distance, y), anchor, scale);
  }
  SetColours(base, font, T::kFaceColour);
  DrawOnce(ctx, base, font, kit::CallU32(ctx, base, OffsetLink::Target_address, record), x, y, anchor, scale);
}

uint32_t FindFont(kit::PPCContext& ctx, uint8_t* base) {
  return kit::CallU32(ctx, base, UiSystem::FindFont_address, UiSystem::kAddress, T::kFontId);
}

uint32_t Record(kit::PPCContext& ctx, uint8_t* base, uint32_t id) {
  const uint32_t table = UiSystem::kTextTable.Get(base);
  return table != 0 ? kit::CallU32(ctx, base, TextTable::GetText_address, table, id) : 0;
}

}  // namespace

void SetFontColours(uint8_t* base, uint32_t font, uint32_t colour, uint32_t corner) {
  StoreU32(base, font + F::kColours, colour);
  StoreU32(base, font + F::kColours + 4, colour);
  StoreU32(base, font + F::kColours + 8, corner);
  StoreU32(base, font + F::kColours + 12, colour);
  StoreU32(base, font + F::kWord44, 0xFFFFFFFF);
  StoreU32(base, font + F::kWord48, 0xFFFFFFFF);
}

void DrawUiText(kit::PPCContext& ctx, uint8_t* base, uint32_t font, uint32_t text, const float rect[4],
                uint32_t anchor, float scale) {
  if (LoadU32(base, font + F::kFont) == 0) return;
  kit::GuestFrame frame(ctx, base, 16 + F::kLayoutSize);
  const uint32_t r = frame.Local(0);
  const uint32_t layout = frame.Local(16);
  for (uint32_t i = 0; i < 4; ++i) StoreF32(base, r + 4 * i, rect[i]);
  for (uint32_t w = 0; w < F::kLayoutSize; w += 4) StoreU32(base, layout + w, 0);
  StoreU32(base, layout + F::kLayoutGlyphs + 4, F::kLayoutGlyphStep);
  kit::Call(ctx, base, F::LayoutText_address, font, text != 0 ? text : String::kEmptyTextAddress, r, layout, 0u, anchor,
            scale, scale);
  kit::Call(ctx, base, F::DrawLayout_address, font, text != 0 ? text : String::kEmptyTextAddress, layout, scale, scale);
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, layout + F::kLayoutGlyphs + 12));
}

void BuildUiLabel(kit::PPCContext& ctx, uint8_t* base, uint32_t label, uint32_t text_id) {
  const uint32_t table = UiSystem::kTextTable.Get(base);
  const uint32_t record = table != 0 ? kit::CallU32(ctx, base, TextTable::GetText_address, table, text_id) : 0;
  const uint32_t text = record != 0 ? kit::CallU32(ctx, base, OffsetLink::Target_address, record) : 0;
  if (text != 0) {
    kit::GuestFrame frame(ctx, base, 8);
    const uint32_t temporary = frame.Local(0);
    StoreU32(base, temporary, 0);
    kit::Call(ctx, base, WideString::ConstructFromWide_address, temporary, text);
    kit::Call(ctx, base, UiSystem::ExpandTokens_address, UiSystem::kTextRecordAddress, temporary, label);
    kit::Call(ctx, base, String::Release_address, temporary);
    return;
  }
  const uint32_t buffer = kit::CallU32(ctx, base, WideString::Grow_address, label, ScoreHud::kLabelIdChars);
  if (buffer == 0) {
    kit::Call(ctx, base, String::Release_address, label);
    return;
  }
  kit::CallVariadic(ctx, base, FormatText_address, buffer, ScoreHud::kLabelIdChars, ScoreHud::kLabelIdFormatAddress,
                    text_id);
}

KIT_GUEST_DEFINE(DrawOutlinedText) {
  DrawOutlined(ctx, base, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, static_cast<float>(ctx.f1.f64));
}

KIT_GUEST_DEFINE(DrawHudPrompts) {
  if (T::kPromptSource.Get(base) == 0 || T::kPromptSourceSecond.Get(base) == 0) return;
  const uint32_t first = kit::CallU32(ctx, base, GetPromptTextId_address, 1u);
  const uint32_t second = kit::CallU32(ctx, base, GetPromptTextId_address, 0u);
  const uint32_t font = FindFont(ctx, base);
  if (first != 0xFFFFFFFF) {
    DrawOutlined(ctx, base, font, Record(ctx, base, first), T::kAnchorLeft, T::kPromptAX.Get(base));
  }
  if (second != 0xFFFFFFFF) {
    DrawOutlined(ctx, base, font, Record(ctx, base, second), T::kAnchorRight, T::kRightX.Get(base));
  }
}

KIT_GUEST_DEFINE(DrawHudMessage) {
  const uint32_t font = FindFont(ctx, base);
  if (kit::CallU32(ctx, base, AnyPendingObjectBusy_address) == 0) {
    const uint32_t id = T::kMessageId.Get(base);
    if (id == 0xFFFFFFFF) return;
    float t = T::kMessageTime.Get(base);
    if (t <= T::kMessageOver.Get(base)) return;
    t -= GameTime::kStep.Get(base);
    T::kMessageTime.Set(base, t);
    if (font == 0) return;
    DrawOutlined(ctx, base, font, Record(ctx, base, id), T::kAnchorRight, T::kRightX.Get(base));
    return;
  }
  const uint32_t record = font != 0 ? Record(ctx, base, T::kBusyNoticeId) : 0;
  if (record == 0) return;
  SetColours(base, font, T::kFaceColour);
  DrawOnce(ctx, base, font, kit::CallU32(ctx, base, OffsetLink::Target_address, record), T::kRightX.Get(base),
           T::kY.Get(base), T::kAnchorRight, T::kPlainScale.Get(base));
}

}  // namespace veskara::guest
