#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "kit/kernel/status.h"
#include "kit/kernel/time_exports.h"
#include "kit/ppc/guest.h"
#include "kit/testing/guest_test.h"

namespace {

using namespace kit::kernel;
using KernelTime = kit::testing::GuestTest;

TEST_F(KernelTime, CountersIncreaseAtTheirRates) {
  EXPECT_EQ(kit::CallHost(ctx, base, &KeQueryPerformanceFrequency), 50'000'000u);
  const uint64_t counter0 = kit::CallHost(ctx, base, &KeQueryPerformanceCounter);
  const uint32_t ticks0 = TickCountMilliseconds();
  const auto start = std::chrono::steady_clock::now();
  const uint32_t interval = Allocate(8);
  WriteU64(interval, static_cast<uint64_t>(-20 * 10'000));  // 20 ms, relative
  EXPECT_EQ(kit::CallHost(ctx, base, &KeDelayExecutionThread, 1u, 0u, interval), kStatusSuccess);
  const auto slept = std::chrono::steady_clock::now() - start;
  const uint64_t counter1 = kit::CallHost(ctx, base, &KeQueryPerformanceCounter);
  const uint32_t ticks1 = TickCountMilliseconds();

  EXPECT_GE(slept, std::chrono::milliseconds(20)) << "the delay lasted its interval";
  // 20 ms at 50 MHz is a million counts.
  EXPECT_GE(counter1 - counter0, 1'000'000u);
  EXPECT_GE(ticks1 - ticks0, 20u);
}

TEST_F(KernelTime, DelayWithoutAnIntervalIsRefusedAndYieldSucceeds) {
  EXPECT_EQ(kit::CallHost(ctx, base, &KeDelayExecutionThread, 1u, 0u, 0u), kStatusInvalidParameter);
  const uint32_t zero = Allocate(8);
  EXPECT_EQ(kit::CallHost(ctx, base, &KeDelayExecutionThread, 1u, 0u, zero), kStatusSuccess);
  EXPECT_EQ(kit::CallHost(ctx, base, &NtYieldExecution), kStatusSuccess);
}

}  // namespace
