// Entering and leaving a free console critical section, as translated code does, against
// locking and unlocking a free host mutex.

#include <mutex>

#include "kit/kernel/critical_section.h"
#include "kit/memory.h"
#include "kit/memory_regions.h"
#include "kit/ppc/guest.h"
#include "kit/thread.h"
#include "ratio_main.h"

namespace {

struct Setup {
  kit::memory::GuestSpace space;
  uint8_t* base = space.base();
  kit::PPCContext ctx{};
  uint32_t record = 0;

  Setup() {
    ctx.r13.u64 = kit::memory::SystemRegion().Allocate(base, 0x1000, 0x1000);
    kit::thread::SetCurrentContext(&ctx);
    record = kit::memory::SystemRegion().Allocate(base, kit::kernel::CriticalSectionRecord::kSize, 16);
    kit::CallHost(ctx, base, &kit::kernel::RtlInitializeCriticalSection, record);
  }
  ~Setup() { kit::thread::SetCurrentContext(nullptr); }
};

void CriticalSectionEnterLeave(benchmark::State& state) {
  Setup s;
  for (auto _ : state) {
    kit::CallHost(s.ctx, s.base, &kit::kernel::RtlEnterCriticalSection, s.record);
    kit::CallHost(s.ctx, s.base, &kit::kernel::RtlLeaveCriticalSection, s.record);
  }
}
BENCHMARK(CriticalSectionEnterLeave);

void HostMutexLockUnlock(benchmark::State& state) {
  std::mutex mutex;
  for (auto _ : state) {
    mutex.lock();
    benchmark::ClobberMemory();
    mutex.unlock();
  }
}
BENCHMARK(HostMutexLockUnlock);

}  // namespace

int main(int argc, char** argv) {
  return kit::bench::RunAndPrintRatios(argc, argv, {{"CriticalSectionEnterLeave", "HostMutexLockUnlock"}});
}
