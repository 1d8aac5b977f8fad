// Sleep, yield and the clocks over the kernel's exports.
#include <atomic>
#include <chrono>
#include <limits>

#include "kit/kernel/status.h"
#include "kit/kernel/time_exports.h"
#include "veskara_pch.h"
#include "xlib/xapi/xapi.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(Xapi::Sleep) {
  const uint32_t milliseconds = ctx.r3.u32;
  kit::GuestFrame frame(ctx, base, 8);
  const uint32_t interval = frame.Local(0);
  // A relative interval in 100-ns units; the most negative one never ends.
  const int64_t units = milliseconds == kInfinite ? std::numeric_limits<int64_t>::min()
                                                  : -int64_t{milliseconds} * 10'000;
  kit::StoreU64(base, interval, static_cast<uint64_t>(units));
  kit::CallHost(ctx, base, &kit::kernel::KeDelayExecutionThread, 1u, 0u, interval);
}

KIT_GUEST_DEFINE(Xapi::SwitchToThread) {
  const uint64_t status = kit::CallHost(ctx, base, &kit::kernel::NtYieldExecution);
  ctx.r3.u64 = status != kit::kernel::kStatusNoYieldPerformed ? 1 : 0;
}

KIT_GUEST_DEFINE(Xapi::QueryPerformanceCounter) {
  const uint32_t out = ctx.r3.u32;
  kit::StoreU64(base, out, kit::CallHost(ctx, base, &kit::kernel::KeQueryPerformanceCounter));
  ctx.r3.u64 = 1;
}

void Xapi::QueryPerformanceFrequency(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t out = ctx.r3.u32;
  kit::StoreU64(base, out, kit::CallHost(ctx, base, &kit::kernel::KeQueryPerformanceFrequency));
  ctx.r3.u64 = 1;
}

namespace {

int64_t HostMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::atomic<Xapi::SystemClock> system_clock{&HostMilliseconds};

}  // namespace

void Xapi::SetSystemClock(SystemClock clock) { system_clock.store(clock ? clock : &HostMilliseconds); }

void Xapi::GetSystemTime(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t out = ctx.r3.u32;
  using namespace std::chrono;
  const sys_time<milliseconds> now{milliseconds{system_clock.load()()}};
  const sys_days day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss<milliseconds> time{now - day};
  auto put = [&](uint32_t field, unsigned value) {
    kit::StoreU16(base, out + field, static_cast<uint16_t>(value));
  };
  put(kSystemTimeYear, static_cast<unsigned>(static_cast<int>(date.year())));
  put(kSystemTimeMonth, static_cast<unsigned>(date.month()));
  put(kSystemTimeDayOfWeek, weekday{day}.c_encoding());
  put(kSystemTimeDay, static_cast<unsigned>(date.day()));
  put(kSystemTimeHour, static_cast<unsigned>(time.hours().count()));
  put(kSystemTimeMinute, static_cast<unsigned>(time.minutes().count()));
  put(kSystemTimeSecond, static_cast<unsigned>(time.seconds().count()));
  put(kSystemTimeMilliseconds, static_cast<unsigned>(time.subseconds().count()));
}

void Xapi::GetTickCount(kit::PPCContext& ctx, uint8_t*) {
  ctx.r3.u64 = kit::kernel::TickCountMilliseconds();
}

}  // namespace veskara::guest
