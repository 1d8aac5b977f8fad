#include "engine_base/platform.h"

#include "engine_objects/class_accessors.h"
#include "engine_objects/ref_counting.h"
#include "kit/ppc/support.h"
#include "managers/manager.h"
#include "veskara_pch.h"
#include "xlib/xapi/xapi.h"

namespace veskara::guest {
namespace {

uint64_t QueryCounter(kit::PPCContext& ctx, uint8_t* base) {
  kit::GuestFrame frame(ctx, base, 8);
  kit::Call(ctx, base, Xapi::QueryPerformanceCounter_address, frame.Local(0));
  return kit::LoadU64(base, frame.Local(0));
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(Platform) {
  const uint32_t platform = ctx.r3.u32;
  kit::Call(ctx, base, Manager::Construct_address, platform, 0u);
  kit::StoreU32(base, platform, Platform::kVtableAddress);
  uint64_t frequency;
  {
    kit::GuestFrame frame(ctx, base, 8);
    kit::CallHost(ctx, base, &Xapi::QueryPerformanceFrequency, frame.Local(0));
    frequency = kit::LoadU64(base, frame.Local(0));
  }
  kit::StoreU64(base, platform + Platform::kFrequency, frequency);
  kit::StoreF64(base, platform + Platform::kSecondsPerTick,
                Platform::kSecondsPerSecond.Get(base) / static_cast<double>(frequency));
  QueryCounter(ctx, base);  // the first reading is not kept
  ctx.r3.u64 = platform;
}

KIT_GUEST_DEFINE_DESTRUCTOR(Platform) {
  const uint32_t platform = ctx.r3.u32;
  kit::StoreU32(base, platform, Platform::kVtableAddress);
  kit::Call(ctx, base, Manager::Destruct_address, platform);
}

KIT_GUEST_DEFINE(Platform::DeletingDestructor) { RunDeletingDestructor(ctx, base, Platform::Destruct_address); }

KIT_GUEST_DEFINE(Platform::GetTickCount) { kit::CallHost(ctx, base, &Xapi::GetTickCount); }

KIT_GUEST_DEFINE(Platform::GetTime) {
  const uint32_t platform = ctx.r3.u32;
  const int64_t count = static_cast<int64_t>(QueryCounter(ctx, base));
  ctx.f1.f64 = static_cast<double>(count) * kit::LoadF64(base, platform + Platform::kSecondsPerTick);
}

KIT_GUEST_DEFINE(Platform::TicksToSeconds) {
  const uint32_t platform = ctx.r3.u32;
  ctx.f1.f64 = static_cast<double>(ctx.r4.u64) * kit::LoadF64(base, platform + Platform::kSecondsPerTick);
}

KIT_GUEST_DEFINE(Platform::TicksToMicroseconds) {
  const uint32_t platform = ctx.r3.u32;
  const uint64_t ticks = ctx.r4.u64;
  const uint64_t per_microsecond = kit::LoadU64(base, platform + Platform::kFrequency) / 1'000'000;
  if (per_microsecond == 0) {  // the console's divide-by-zero trap: logged, and no result
    ppc_trap(ctx, base, 0);
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = ticks / per_microsecond;
}

KIT_GUEST_DEFINE(Platform::Sleep) { kit::Call(ctx, base, Xapi::Sleep_address, ctx.r4.u32); }

KIT_GUEST_DEFINE(Platform::GetSystemDateTime) {
  const uint32_t out = ctx.r3.u32;
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t time = frame.Local(0);
  kit::CallHost(ctx, base, &Xapi::GetSystemTime, time);
  kit::StoreU32(base, out + Platform::kDateMonth, kit::LoadU16(base, time + Xapi::kSystemTimeMonth));
  kit::StoreU32(base, out + Platform::kDateDay, kit::LoadU16(base, time + Xapi::kSystemTimeDay));
  kit::StoreU32(base, out + Platform::kDateYear, kit::LoadU16(base, time + Xapi::kSystemTimeYear));
  kit::StoreU32(base, out + Platform::kDateHour, kit::LoadU16(base, time + Xapi::kSystemTimeHour));
  kit::StoreU32(base, out + Platform::kDateMinute, kit::LoadU16(base, time + Xapi::kSystemTimeMinute));
  kit::StoreU32(base, out + Platform::kDateSecond, kit::LoadU16(base, time + Xapi::kSystemTimeSecond));
}

using P = Platform;
KIT_GUEST_BIND(P::GetType_address, &ReturnConstant<P::kTypeDescriptorAddress>, "Platform::GetType");
KIT_GUEST_BIND(P::GetClassInfo_address, &ReturnConstant<P::kClassInfoAddress>, "Platform::GetClassInfo");
KIT_GUEST_BIND(P::GetClassWord_address, &ReturnWordAt<P::kClassWordAddress>, "Platform::GetClassWord");
KIT_GUEST_BIND(P::GetClassInfoWord_address, &ReturnWordAt<P::kClassInfoAddress>, "Platform::GetClassInfoWord");

}  // namespace veskara::guest
