// Numbers and the game time as rows of digit sprites in the UI's quad list, and the fade
// envelope of the HUD's pop-ups and tips.

#include "object_model/hud_digits.h"

#include <cmath>
#include <limits>

#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "lists/owned_arrays.h"
#include "object_model/containers.h"
#include "ui_system/ui_system.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreF32;
using kit::StoreU32;
using D = HudDigits;
using Q = UiQuadLayer;

namespace {

float Single(double x) { return static_cast<float>(x); }

void AddRow(kit::PPCContext& ctx, uint8_t* base, uint32_t digits, int32_t count, float x, float y, float alpha,
            float scale) {
  if (count <= 0) return;
  const float centre = D::kCentre.Get(base);
  const float advance = scale * D::kAdvance.Get(base);
  const float width = static_cast<float>(count) * advance;
  const float left = std::fma(-width, centre, x);
  const float height = scale * D::kHeight.Get(base);
  const float top = std::fma(-height, centre, y);
  const float bottom = top + height;
  const uint32_t alpha_byte =
      static_cast<uint32_t>(static_cast<int32_t>(std::floor(alpha * D::kAlphaScale.Get(base) + centre))) & 0xFF;
  const uint32_t colour = alpha_byte << 24 | 0x00FFFFFF;
  const uint32_t layer = Q::kAddress;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t quad = kit::CallU32(ctx, base, PagedArray84::Add_address, layer + Q::kPool);
    if (quad == 0) continue;  // the pool has no quad for this digit
    const uint32_t list = layer + Q::kList;
    const uint32_t n = LoadU32(base, list + PtrArray::kCount);
    if (EnsurePtrArrayRoom(ctx, base, list, n + 1)) {
      StoreU32(base, LoadU32(base, list + PtrArray::kData) + 4 * n, quad);
      StoreU32(base, list + PtrArray::kCount, n + 1);
    }
    const float x0 = std::fma(static_cast<float>(i), advance, left);
    const float x1 = x0 + advance;
    const float corners[8] = {x0, top, x1, top, x1, bottom, x0, bottom};
    for (uint32_t k = 0; k < 8; ++k) StoreF32(base, quad + Q::kCorners + 4 * k, corners[k]);
    for (uint32_t k = 0; k < 4; ++k) StoreU32(base, quad + Q::kColours + 4 * k, colour);
    kit::GuestFrame frame(ctx, base, 8);
    StoreU32(base, frame.Local(0), 0);
    const uint32_t digit = LoadU32(base, digits + 4 * static_cast<uint32_t>(i));
    kit::Call(ctx, base, FindUiTexture_address, frame.Local(0), layer, 0xFFFFFFFFu,
              LoadU32(base, D::kSpriteKeysAddress + 4 * digit));
    kit::Call(ctx, base, RefPtr::Assign_address, quad + Q::kTexture, LoadU32(base, frame.Local(0)));
    ReleaseSlot(ctx, base, frame.Local(0));
    const float u0 = D::kU0.Get(base), u1 = D::kU1.Get(base), v0 = D::kV0.Get(base), v1 = D::kV1.Get(base);
    const float uv[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
    for (uint32_t k = 0; k < 8; ++k) StoreF32(base, quad + Q::kTexCoords + 4 * k, uv[k]);
  }
}

struct RowArguments {
  float x, y, alpha, scale;
};
RowArguments FloatArguments(const kit::PPCContext& ctx) {
  return {Single(ctx.f1.f64), Single(ctx.f2.f64), Single(ctx.f3.f64), Single(ctx.f4.f64)};
}

}  // namespace

KIT_GUEST_DEFINE(ShowScoreDigits) {
  const RowArguments a = FloatArguments(ctx);
  uint32_t value = std::min(ctx.r3.u32, D::kMaxScore);
  for (int32_t i = 5; i >= 0; --i) {
    StoreU32(base, D::kScoreDigitsAddress + 4 * static_cast<uint32_t>(i), value % 10);
    value /= 10;
  }
  int32_t n = 6;
  while (n > 1 && LoadU32(base, D::kScoreDigitsEnd - 4 * static_cast<uint32_t>(n)) == 0) --n;
  AddRow(ctx, base, D::kScoreDigitsEnd - 4 * static_cast<uint32_t>(n), n, a.x, a.y, a.alpha, a.scale);
}

KIT_GUEST_DEFINE(AddDigitSprites) {
  const RowArguments a = FloatArguments(ctx);
  AddRow(ctx, base, ctx.r3.u32, ctx.r4.s32, a.x, a.y, a.alpha, a.scale);
}

KIT_GUEST_DEFINE(ShowTimeDigits) {
  const float alpha = Single(ctx.f4.f64);
  const double t = std::floor(static_cast<double>(D::kGameTimer.Get(base) + D::kCentre.Get(base)));
  int32_t whole = 0;
  if (std::isnan(t)) {
    whole = 0;
  } else if (t >= 2147483647.0) {
    whole = std::numeric_limits<int32_t>::max();
  } else if (t <= -2147483648.0) {
    whole = std::numeric_limits<int32_t>::min();
  } else {
    whole = static_cast<int32_t>(t);
  }
  const uint32_t s = static_cast<uint32_t>(whole);
  const uint32_t minutes = s >= 6000 ? 99 : s / 60;
  const uint32_t seconds = s % 60;
  kit::GuestFrame frame(ctx, base, 24);
  const uint32_t row = frame.Local(0);
  const uint32_t digits[5] = {minutes / 10, minutes % 10, D::kSeparator, seconds / 10, seconds % 10};
  for (uint32_t i = 0; i < 5; ++i) StoreU32(base, row + 4 * i, digits[i]);
  const float position = D::kTimePosition.Get(base);
  if (minutes >= 10) {
    AddRow(ctx, base, row, 5, position, position, alpha, D::kUnit.Get(base));
  } else {
    AddRow(ctx, base, row + 4, 4, position, position, alpha, D::kUnit.Get(base));
  }
}

KIT_GUEST_DEFINE(EvaluateFadeEnvelope) {
  const float t = Single(ctx.f1.f64), d = Single(ctx.f2.f64), fade_in = Single(ctx.f3.f64);
  const float fade_out = Single(ctx.f4.f64), start = Single(ctx.f5.f64), level = Single(ctx.f6.f64);
  const float end = Single(ctx.f7.f64);
  const float unit = D::kUnit.Get(base);
  float value = level;
  if (t <= 0.0f) {
    value = start;
  } else if (t >= d) {
    value = end;
  } else if (t < fade_in) {
    value = std::fma((unit / fade_in) * t, level - start, start);
  } else if (const float r = d - t; r < fade_out) {
    value = std::fma((unit / fade_out) * r, level - end, end);
  }
  ctx.f1.f64 = value;
}

}  // namespace veskara::guest
