#pragma once
// The kernel's clocks and sleeps, as exports to the game and as host calls.

#include <cstdint>

#include "kit/kernel/timeout.h"
#include "kit/ppc/context.h"

namespace kit::kernel {

// The console's performance counter runs at 50 MHz.
inline constexpr uint64_t kPerformanceFrequency = 50'000'000;

// Ticks of the performance counter since the runtime started.
uint64_t PerformanceCounter();
// Milliseconds since the runtime started, wrapping at 32 bits as the console's tick count does.
uint32_t TickCountMilliseconds();
// Sleeps until the deadline (for ever without one); a deadline already passed yields.
void SleepUntil(const Deadline& deadline);

// () -> r3 = the counter.
void KeQueryPerformanceCounter(PPCContext& ctx, uint8_t* base);
// () -> r3 = the counter's frequency.
void KeQueryPerformanceFrequency(PPCContext& ctx, uint8_t* base);
// (processor mode, alertable, address of the 64-bit interval) -> status.
void KeDelayExecutionThread(PPCContext& ctx, uint8_t* base);
// () -> status: gives the processor to another thread.
void NtYieldExecution(PPCContext& ctx, uint8_t* base);

}  // namespace kit::kernel
