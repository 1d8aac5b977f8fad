#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

#include "kit/kernel/timeout.h"

namespace {

using namespace std::chrono;
using kit::kernel::DeadlineFromInterval;

// 100-ns units of the system time now.
int64_t SystemTimeNow() {
  return duration_cast<duration<int64_t, std::ratio<1, 10'000'000>>>(
             system_clock::now().time_since_epoch())
             .count() +
         kit::kernel::kSystemTimeUnixEpoch;
}

TEST(KernelTimeout, IntervalsBecomeDeadlines) {
  struct Case {
    const char* what;
    int64_t interval;
    bool forever;
    milliseconds at_least;  // how far ahead of now the deadline is, bounds inclusive
    milliseconds at_most;
  };
  const int64_t now = SystemTimeNow();
  const Case cases[] = {
      {"zero is now", 0, false, -1h, 0ms},
      {"relative 1 s", -10'000'000, false, 900ms, 1100ms},
      {"absolute in 2 s", now + 20'000'000, false, 1800ms, 2100ms},
      {"absolute in the past", now - 20'000'000, false, -1h, 0ms},
      {"longest relative", std::numeric_limits<int64_t>::min(), true, 0ms, 0ms},
      {"far absolute", std::numeric_limits<int64_t>::max(), true, 0ms, 0ms},
  };
  for (const Case& c : cases) {
    const auto start = steady_clock::now();
    const auto deadline = DeadlineFromInterval(c.interval);
    const auto end = steady_clock::now();
    ASSERT_EQ(!deadline.has_value(), c.forever) << c.what;
    if (c.forever) continue;
    EXPECT_GE(*deadline, start + c.at_least) << c.what;
    EXPECT_LE(*deadline, end + c.at_most) << c.what;
  }
}

}  // namespace
