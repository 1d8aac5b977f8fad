#pragma once
// Frame pacing: present at every vertical blank when asked, and turn the console library's
// tight polling for the GPU into a short spin followed by short sleeps.

#include <cstdint>

#include "kit/ppc/context.h"

// Inside the console Swap: r10 holds the device's presentation interval.
extern "C" void VeskaraPresentIntervalHook(kit::PPCRegister* interval);
// At the start of a wait for the GPU.
extern "C" void VeskaraGpuWaitResetHook();
// At every check of a wait for the GPU.
extern "C" void VeskaraGpuWaitHook();

namespace veskara {

// The clock and the ways a waiting thread spends its time; the tests put in their own.
struct GpuWaitPlatform {
  int64_t (*now_ns)();       // steady clock
  void (*pause)();           // one spin-wait hint
  bool (*make_timer)();      // the calling thread's high-resolution timer; false when none
  bool (*sleep_us)(int32_t microseconds);  // on that timer; false when it fails
  void (*yield)();           // gives up the rest of the time slice
};

// The platform in use; null restores the system's.
void SetGpuWaitPlatform(const GpuWaitPlatform* platform);

}  // namespace veskara
