#include "kit/kernel/timeout.h"

#include "kit/memory.h"

namespace kit::kernel {
namespace {

using Clock = std::chrono::steady_clock;

// Waits longer than this are waits for ever (and keep the arithmetic below from overflowing).
constexpr int64_t kLongestWait = int64_t{100} * 365 * 24 * 3600 * 10'000'000;  // 100 years

Deadline After(int64_t units) {
  if (units <= 0) return Clock::now();
  if (units > kLongestWait) return std::nullopt;
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>(units));
}

}  // namespace

Deadline DeadlineFromInterval(int64_t interval) {
  if (interval < 0) {
    // -INT64_MIN does not exist: it is a wait for ever anyway.
    return interval < -kLongestWait ? std::nullopt : After(-interval);
  }
  if (interval == 0) return Clock::now();
  const auto since_unix =
      std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>>(
          std::chrono::system_clock::now().time_since_epoch());
  const int64_t now = since_unix.count() + kSystemTimeUnixEpoch;
  return After(interval - now);
}

Deadline GuestTimeout(const uint8_t* base, uint32_t pointer) {
  if (pointer == 0) return std::nullopt;
  return DeadlineFromInterval(memory::Load<int64_t>(base, pointer));
}

}  // namespace kit::kernel
