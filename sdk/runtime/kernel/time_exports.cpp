#include "kit/kernel/time_exports.h"

#include <chrono>
#include <thread>

#include "kit/kernel/status.h"

namespace kit::kernel {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point Start() {
  static const Clock::time_point start = Clock::now();
  return start;
}

// Fixes the start when the runtime loads, not on the first query.
[[maybe_unused]] const Clock::time_point kStartAtLoad = Start();

}  // namespace

uint64_t PerformanceCounter() {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - Start());
  return static_cast<uint64_t>(elapsed.count()) / (1'000'000'000 / kPerformanceFrequency);
}

uint32_t TickCountMilliseconds() {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Start());
  return static_cast<uint32_t>(elapsed.count());
}

void SleepUntil(const Deadline& deadline) {
  if (!deadline) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  if (*deadline <= Clock::now()) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_until(*deadline);
}

void KeQueryPerformanceCounter(PPCContext& ctx, uint8_t*) { ctx.r3.u64 = PerformanceCounter(); }

void KeQueryPerformanceFrequency(PPCContext& ctx, uint8_t*) { ctx.r3.u64 = kPerformanceFrequency; }

void KeDelayExecutionThread(PPCContext& ctx, uint8_t* base) {
  // A null interval would be a fault on the console; refuse it instead of sleeping for ever.
  if (ctx.r5.u32 == 0) {
    ctx.r3.u64 = kStatusInvalidParameter;
    return;
  }
  SleepUntil(GuestTimeout(base, ctx.r5.u32));
  ctx.r3.u64 = kStatusSuccess;
}

void NtYieldExecution(PPCContext& ctx, uint8_t*) {
  // The host does not tell whether another thread ran, so the yield always counts as done.
  std::this_thread::yield();
  ctx.r3.u64 = kStatusSuccess;
}

}  // namespace kit::kernel
