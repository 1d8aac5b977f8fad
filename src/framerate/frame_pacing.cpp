#include "framerate/frame_pacing.h"

#include <sched.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kit/cvar.h"
#include "patch_support/patch_support.h"

namespace veskara {
namespace {

bool sixty_fps = false;
int32_t gpu_wait_sleep_us = 250;
int32_t gpu_wait_spin_us = 100;

const kit::cvar::FlagRegistrar sixty_fps_flag(kit::cvar::BoolFlag(
    "veskara_60fps", kPatchFlagCategory,
    "Present every vblank (60 FPS) instead of every second one (30 FPS, the original). The "
    "game's clock measures real time, so the game speed does not change",
    sixty_fps));
const kit::cvar::FlagRegistrar sleep_flag(kit::cvar::Int32Flag(
    "veskara_gpu_wait_sleep_us", kPatchFlagCategory,
    "Game waiting for the GPU: sleep this many microseconds per check once the wait is longer "
    "than veskara_gpu_wait_spin_us (0 = busy wait, as on the console)",
    gpu_wait_sleep_us));
const kit::cvar::FlagRegistrar spin_flag(kit::cvar::Int32Flag(
    "veskara_gpu_wait_spin_us", kPatchFlagCategory,
    "Game waiting for the GPU: busy-wait this long before sleeping", gpu_wait_spin_us));

std::atomic<bool> interval_logged{false};

int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
void Pause() { __builtin_ia32_pause(); }
// A relative sleep on the monotonic clock is this system's high-resolution timer.
bool MakeTimer() { return true; }
bool SleepMicroseconds(int32_t microseconds) {
  timespec due{microseconds / 1000000, (microseconds % 1000000) * 1000L};
  while (true) {
    const int result = clock_nanosleep(CLOCK_MONOTONIC, 0, &due, &due);
    if (result == 0) return true;
    if (result != EINTR) return false;
  }
}
void Yield() { sched_yield(); }

constexpr GpuWaitPlatform kSystemPlatform{&SteadyNow, &Pause, &MakeTimer, &SleepMicroseconds, &Yield};
std::atomic<const GpuWaitPlatform*> platform{&kSystemPlatform};

// One wait's state per guest thread.
struct GpuWait {
  bool waiting = false;
  int64_t start_ns = 0;
  bool timer_made = false;
  bool timer = false;
};
thread_local GpuWait gpu_wait;

}  // namespace

void SetGpuWaitPlatform(const GpuWaitPlatform* replacement) {
  platform.store(replacement != nullptr ? replacement : &kSystemPlatform);
}

}  // namespace veskara

using namespace veskara;

extern "C" void VeskaraPresentIntervalHook(kit::PPCRegister* interval) {
  if (!sixty_fps || interval->u32 != 2) return;
  if (FirstTime(interval_logged)) PatchLog(spdlog::level::info, "[framerate] present interval 2 -> 1 (veskara_60fps)");
  interval->u32 = 1;
}

extern "C" void VeskaraGpuWaitResetHook() { gpu_wait.waiting = false; }

extern "C" void VeskaraGpuWaitHook() {
  const int32_t sleep_us = gpu_wait_sleep_us;
  if (sleep_us < 1) return;
  const GpuWaitPlatform& p = *platform.load();
  const int64_t now = p.now_ns();
  GpuWait& wait = gpu_wait;
  if (!wait.waiting) {
    wait.waiting = true;
    wait.start_ns = now;
  }
  const int64_t spin_ns = int64_t{std::max(gpu_wait_spin_us, 0)} * 1000;
  if (now - wait.start_ns < spin_ns) {
    p.pause();
    return;
  }
  if (!wait.timer_made) {
    wait.timer_made = true;
    wait.timer = p.make_timer();
  }
  if (wait.timer && p.sleep_us(sleep_us)) return;
  p.yield();
}
