#include "kit/thread.h"

namespace kit::thread {
namespace detail {
thread_local constinit PPCContext* current_context = nullptr;
}  // namespace detail

namespace {
uint32_t g_interrupt_disable_depth = 0;  // guarded by global_critical_region::mutex()
}  // namespace

std::recursive_mutex& global_critical_region::mutex() {
  static auto* m = new std::recursive_mutex();  // never destroyed: exit-time code may take it
  return *m;
}

void RaiseInterruptDisableDepth() {
  global_critical_region::mutex().lock();  // held until the matching lower
  ++g_interrupt_disable_depth;
}

void LowerInterruptDisableDepth() {
  auto& m = global_critical_region::mutex();
  std::lock_guard check(m);
  if (g_interrupt_disable_depth == 0) return;  // enabling twice is harmless on the console too
  --g_interrupt_disable_depth;
  m.unlock();  // the lock taken by the matching raise
}

uint32_t InterruptDisableDepth() {
  std::lock_guard lock(global_critical_region::mutex());
  return g_interrupt_disable_depth;
}

uint64_t ReadMsr() {
  return InterruptDisableDepth() == 0 ? kMsrExternalInterruptEnable : 0;
}

void WriteMsr(uint64_t value) {
  if (value & kMsrExternalInterruptEnable) {
    LowerInterruptDisableDepth();
  } else {
    RaiseInterruptDisableDepth();
  }
}

void SetCurrentContext(PPCContext* ctx) { detail::current_context = ctx; }

}  // namespace kit::thread
