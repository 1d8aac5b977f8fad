// The critical-section wrappers: recursion by the owner and exclusion between threads.

#include <atomic>
#include <thread>

#include "engine_sync/critical_section.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using CriticalSectionTest = kit::testing::GuestTest;

TEST_F(CriticalSectionTest, ScopeKeepsTheResultRegisters) {
  const uint32_t record = Allocate(28u);
  InitializeCriticalSection(ctx, base, record);
  {
    CriticalSectionScope outer(ctx, base, record);
    {
      CriticalSectionScope inner(ctx, base, record);  // the owner enters again at once
      ctx.r3.u64 = 0x1234;
      ctx.f1.f64 = 2.5;
    }
    EXPECT_EQ(ctx.r3.u64, 0x1234u);
    EXPECT_EQ(ctx.f1.f64, 2.5);
  }
  // Left as often as entered: another thread can take it now.
  std::atomic<bool> entered{false};
  std::thread other([&] {
    kit::PPCContext other_ctx{};
    CriticalSectionScope scope(other_ctx, base, record);
    entered = true;
  });
  other.join();
  EXPECT_TRUE(entered);
}

TEST_F(CriticalSectionTest, HolderExcludesOtherThreads) {
  const uint32_t record = Allocate(28u);
  InitializeCriticalSectionAndSpinCount(ctx, base, record, 50);
  std::atomic<int> stage{0};
  EnterCriticalSection(ctx, base, record);
  std::thread other([&] {
    kit::PPCContext other_ctx{};
    stage = 1;
    EnterCriticalSection(other_ctx, base, record);
    stage = 2;
    LeaveCriticalSection(other_ctx, base, record);
  });
  while (stage.load() == 0) std::this_thread::yield();
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  EXPECT_EQ(stage.load(), 1);  // still waiting while this thread holds it
  LeaveCriticalSection(ctx, base, record);
  other.join();
  EXPECT_EQ(stage.load(), 2);
}

}  // namespace
}  // namespace veskara::guest
