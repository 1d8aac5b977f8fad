#pragma once
// Guest threads, the global critical region and the interrupt-disable depth.

#include <cstdint>
#include <mutex>
#include <thread>

#include "kit/ppc/context.h"

namespace kit::thread {

// The one lock that stands for "interrupts disabled" on the console.
class global_critical_region {
 public:
  static std::recursive_mutex& mutex();
  // Holds the region until the returned lock is destroyed (also when unwinding).
  static std::unique_lock<std::recursive_mutex> Acquire() {
    return std::unique_lock<std::recursive_mutex>(mutex());
  }
};

// Names the calling host thread for debuggers and crash reports (the system keeps at most 15
// bytes of it).
void set_current_thread_name(const char* name);

// The interrupt-disable depth: raised by the translated mtmsrd that clears the external-interrupt
// bit, lowered by the one that sets it, read by the translated mfmsr. The region's mutex is held
// while the depth is above zero, by the thread that raised it.
inline constexpr uint64_t kMsrExternalInterruptEnable = 0x8000;
void RaiseInterruptDisableDepth();
void LowerInterruptDisableDepth();
uint32_t InterruptDisableDepth();
// mfmsr: 0x8000 when the depth is zero, else 0.
uint64_t ReadMsr();
// mtmsrd: raises the depth when the external-interrupt bit is clear, lowers it when it is set.
void WriteMsr(uint64_t value);

// Disables interrupts for a scope; restores on leaving it, also when unwinding.
class InterruptsDisabledScope {
 public:
  InterruptsDisabledScope() { RaiseInterruptDisableDepth(); }
  ~InterruptsDisabledScope() { LowerInterruptDisableDepth(); }
  InterruptsDisabledScope(const InterruptsDisabledScope&) = delete;
  InterruptsDisabledScope& operator=(const InterruptsDisabledScope&) = delete;
};

namespace detail {
extern thread_local constinit PPCContext* current_context;
}  // namespace detail

// The register file of the guest thread running on this host thread, or null. Inline: the
// kernel's hot paths ask for it on every call.
inline PPCContext* CurrentContext() { return detail::current_context; }
void SetCurrentContext(PPCContext* ctx);

}  // namespace kit::thread
