#pragma once
// Kernel time-outs and intervals: 64-bit counts of 100-nanosecond units; a negative count is
// relative to now, a positive one an absolute system time (100-ns units since 1601-01-01 UTC),
// zero means now.

#include <chrono>
#include <cstdint>
#include <optional>

namespace kit::kernel {

// When a wait gives up; no value waits for ever.
using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// 100-ns units from 1601-01-01 to 1970-01-01.
inline constexpr int64_t kSystemTimeUnixEpoch = 116444736000000000;

Deadline DeadlineFromInterval(int64_t interval);
// The time-out a guest passes by address: 0 waits for ever, else the 64-bit count there.
Deadline GuestTimeout(const uint8_t* base, uint32_t pointer);

}  // namespace kit::kernel
