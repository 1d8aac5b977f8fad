#include "engine_services/frame_clock.h"

#include <cmath>

#include "engine_base/platform.h"
#include "heap/heap.h"
#include "lists/owned_arrays.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {

using kit::LoadF32;
using kit::LoadF64;
using kit::LoadU32;
using kit::StoreF32;
using kit::StoreF64;
using kit::StoreU32;
using F = FrameClock;

namespace {

float Single(double x) { return static_cast<float>(x); }

double Now(kit::PPCContext& ctx, uint8_t* base, uint32_t clock) {
  return kit::CallF(ctx, base, Platform::GetTime_address, clock);
}

// K / time, in single precision. A zero time has no rate: the previous one stays.
void StoreRate(uint8_t* base, uint32_t clock, uint32_t rate_field, float time) {
  if (time == 0.0f) return;
  StoreF32(base, clock + rate_field, Single(LoadF32(base, F::kRateConstantAddress) / time));
}

}  // namespace

KIT_GUEST_DEFINE(FrameClock::SetTargetRate) {
  const uint32_t clock = ctx.r3.u32;
  const int32_t rate = ctx.r4.s32;
  kit::StoreU8(base, clock + F::kMeasured, 0);
  const float n = static_cast<float>(rate);
  // A rate of 0 would make the fixed time infinite: the fixed time is then left as it was.
  if (n != 0.0f) StoreF32(base, clock + F::kFixedFrame, Single(LoadF32(base, F::kRateConstantAddress) / n));
}

KIT_GUEST_DEFINE(FrameClock::UseMeasuredTime) { kit::StoreU8(base, ctx.r3.u32 + F::kMeasured, 1); }

KIT_GUEST_DEFINE(FrameClock::Restart) {
  const uint32_t clock = ctx.r3.u32;
  const double t = Now(ctx, base, clock);
  StoreF64(base, clock + F::kPreviousUpdate, t);
  StoreF64(base, clock + F::kPreviousTick, t);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(FrameClock::Tick) {
  const uint32_t clock = ctx.r3.u32;
  const double t = Now(ctx, base, clock);
  const float between = Single(t - LoadF64(base, clock + F::kPreviousTick));
  StoreF32(base, clock + F::kTickTime, between);
  StoreF64(base, clock + F::kPreviousTick, t);
  StoreRate(base, clock, F::kTickRate, between);
}

KIT_GUEST_DEFINE(FrameClock::Update) {
  const uint32_t clock = ctx.r3.u32;
  StoreU32(base, clock + F::kFrames, LoadU32(base, clock + F::kFrames) + 1);
  double now = Now(ctx, base, clock);
  double d = now - LoadF64(base, clock + F::kPreviousUpdate);
  const bool pacing = kit::LoadU8(base, clock + F::kPacing) != 0;
  const double minimum = LoadF64(base, clock + F::kMinimumFrame);
  if (pacing) {
    while (minimum > LoadF64(base, clock + F::kCarried) + d) {
      kit::Call(ctx, base, Platform::Sleep_address, clock, 0u);
      now = Now(ctx, base, clock);
      d = now - LoadF64(base, clock + F::kPreviousUpdate);
    }
    const double maximum = LoadF64(base, clock + F::kPacedMaximum);
    if (maximum < d) {
      StoreF64(base, clock + F::kCarried, LoadF64(base, F::kCarryResetAddress));
      d = maximum;
    }
  }
  StoreF64(base, clock + F::kPreviousUpdate, now);
  if (!pacing) {
    const float maximum = LoadF32(base, clock + F::kMaximumFrame);
    if (maximum < d) d = maximum;
    const uint32_t length = LoadU32(base, clock + F::kWindowLength);
    if (length != 0) {
      const uint32_t count = LoadU32(base, clock + F::kWindowCount);
      if (count < length) {
        kit::Call(ctx, base, Array::AppendFillWide_address, clock + F::kWindow, d, 1u);
      } else {
        uint32_t next = LoadU32(base, clock + F::kWindowNext);
        if (next >= count) next = 0;  // a window shortened since: start again at its head
        StoreF64(base, LoadU32(base, clock + F::kWindowData) + 8 * next, d);
        StoreU32(base, clock + F::kWindowNext, next + 1 >= length ? 0 : next + 1);
      }
      const uint32_t entries = LoadU32(base, clock + F::kWindowCount);
      const uint32_t data = LoadU32(base, clock + F::kWindowData);
      if (entries != 0) {  // an append that found no memory leaves the measured time
        double sum = 0.0;
        for (uint32_t i = 0; i < entries; ++i) sum += LoadF64(base, data + 8 * i);
        d = sum / entries;
      }
    }
  }
  if (kit::LoadU8(base, clock + F::kMeasured) == 0) d = LoadF32(base, clock + F::kFixedFrame);

  if (kit::LoadU8(base, F::kPauseByteAddress) != 0) {
    const float frozen = LoadF32(base, F::kFrozenFrameAddress);
    StoreF32(base, clock + F::kFrameTime, frozen);
    StoreF32(base, clock + F::kRate, frozen);
    StoreF64(base, clock + F::kClock, LoadF64(base, F::kFrozenClockAddress));
  } else {
    float f;
    if (pacing && minimum > 0.0) {
      const double total = LoadF64(base, clock + F::kCarried) + d;
      const double steps = std::trunc(total / minimum);
      const int32_t n = steps >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(steps);
      StoreF64(base, clock + F::kClock, LoadF64(base, clock + F::kClock) + n * minimum);
      StoreF64(base, clock + F::kCarried, total - n * minimum);
      f = Single(n * minimum);
    } else {
      // Without a positive minimum there is nothing to pace to: the measured time counts.
      StoreF64(base, clock + F::kClock, LoadF64(base, clock + F::kClock) + d);
      f = Single(d);
    }
    StoreF32(base, clock + F::kFrameTime, f);
    StoreRate(base, clock, F::kRate, f);
  }
  const double accumulated = LoadF64(base, clock + F::kClock);
  const double whole = kit::CallF(ctx, base, Crt::Floor_address, accumulated);
  StoreU32(base, clock + F::kClockWhole, static_cast<uint32_t>(static_cast<int64_t>(whole)));
  const double periodic = kit::CallF(ctx, base, Crt::Fmod_address, accumulated, LoadF64(base, F::kPeriodAddress));
  StoreF32(base, clock + F::kClockPeriodic, Single(periodic));
  const float s = LoadF32(base, F::kSmoothingAddress);
  const float rate = LoadF32(base, clock + F::kRate);
  const float smooth = LoadF32(base, clock + F::kSmoothRate);
  StoreF32(base, clock + F::kSmoothRate, std::fma(rate - smooth, s, smooth));
  const float tick_rate = LoadF32(base, clock + F::kTickRate);
  const float smooth_tick = LoadF32(base, clock + F::kSmoothTickRate);
  StoreF32(base, clock + F::kSmoothTickRate, std::fma(tick_rate - smooth_tick, s, smooth_tick));
}

KIT_GUEST_DEFINE_DESTRUCTOR(FrameClock) {
  const uint32_t clock = ctx.r3.u32;
  const uint32_t flag = ctx.r4.u32;
  StoreU32(base, clock, F::kVtableAddress);
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, clock + F::kWindowData));
  kit::Call(ctx, base, Platform::Destruct_address, clock);
  if (flag & 1) kit::Call(ctx, base, Heap::Free_address, clock);
  ctx.r3.u64 = clock;
}

KIT_GUEST_DEFINE(FrameClock::GetType) { ctx.r3.u64 = F::kTypeDescriptorAddress; }
KIT_GUEST_DEFINE(FrameClock::GetClassInfo) { ctx.r3.u64 = F::kClassInfoAddress; }
KIT_GUEST_DEFINE(FrameClock::GetClassWord) { ctx.r3.u64 = F::kClassWord.Get(base); }
KIT_GUEST_DEFINE(FrameClock::GetClassInfoWord) { ctx.r3.u64 = LoadU32(base, F::kClassInfoAddress); }

KIT_GUEST_DEFINE(Array::AppendFillWide) {
  const uint32_t array = ctx.r3.u32;
  const double value = ctx.f1.f64;
  const uint32_t n = ctx.r5.u32;  // the double used up place 1
  const uint32_t count = LoadU32(base, array + PtrArray::kCount);
  if (LoadU32(base, array + PtrArray::kCapacity) < count + n) {
    kit::Call(ctx, base, Array::ReserveWide_address, array, count + n);
    if (LoadU32(base, array + PtrArray::kCapacity) < count + n) return;  // no room was found
  }
  const uint32_t data = LoadU32(base, array + PtrArray::kData);
  for (uint32_t i = 0; i < n; ++i) StoreF64(base, data + 8 * (count + i), value);
  StoreU32(base, array + PtrArray::kCount, count + n);
}

}  // namespace veskara::guest
