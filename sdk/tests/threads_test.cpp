#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "kit/guest_thread.h"
#include "kit/ppc/guest.h"
#include "kit/testing/guest_test.h"
#include "kit/thread.h"

namespace {

using kit::thread::global_critical_region;

TEST(GlobalCriticalRegion, InterruptDepthHoldsTheRegionAndMsrShowsIt) {
  EXPECT_EQ(kit::thread::ReadMsr(), 0x8000u);
  kit::thread::WriteMsr(0);  // mtmsrd with the external-interrupt bit clear: disable
  kit::thread::WriteMsr(0);
  EXPECT_EQ(kit::thread::InterruptDisableDepth(), 2u);
  EXPECT_EQ(kit::thread::ReadMsr(), 0u);

  std::atomic<bool> other_got_in{false};
  std::thread other([&] {
    auto lock = global_critical_region::Acquire();
    other_got_in = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(other_got_in) << "the region is held while the depth is above zero";
  kit::thread::WriteMsr(0x8000);
  EXPECT_EQ(kit::thread::InterruptDisableDepth(), 1u);
  kit::thread::WriteMsr(0x8000);
  other.join();
  EXPECT_TRUE(other_got_in);
  EXPECT_EQ(kit::thread::ReadMsr(), 0x8000u);
  kit::thread::WriteMsr(0x8000);  // one enable too many changes nothing
  EXPECT_EQ(kit::thread::InterruptDisableDepth(), 0u);
}

TEST(GlobalCriticalRegion, IsReleasedWhenAnExceptionUnwinds) {
  try {
    auto lock = global_critical_region::Acquire();
    kit::thread::InterruptsDisabledScope disabled;
    throw std::runtime_error("unwind");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(kit::thread::InterruptDisableDepth(), 0u);
  std::thread other([] { auto lock = global_critical_region::Acquire(); });
  other.join();  // would hang if the region were still held
}

// Entry point of a guest thread: returns r3 + the low byte of its r13 block address check.
struct ThreadTestCode {
  KIT_GUEST_METHOD(Entry, 0x82096000);
};
KIT_GUEST_DEFINE(ThreadTestCode::Entry) {
  const uint32_t out = ctx.r3.u32;
  kit::StoreU32(base, out, ctx.r13.u32);
  kit::StoreU32(base, out + 4, ctx.r1.u32);
  kit::StoreU32(base, out + 8, kit::thread::CurrentContext() == &ctx ? 1 : 0);
  kit::GuestFrame frame(ctx, base, 64);  // the thread's stack is usable
  kit::StoreU32(base, frame.Local(0), 0x12345678);
  ctx.r3.u64 = 0x600D;
}

using GuestThreads = kit::testing::GuestTest;

TEST_F(GuestThreads, RunTheEntryOnTheirOwnStackAndThreadBlock) {
  const uint32_t out = Allocate(16);
  kit::GuestThread thread(base, ThreadTestCode::Entry_address, out);
  thread.Start();
  EXPECT_EQ(thread.Join(), 0x600Du);
  EXPECT_EQ(ReadU32(out), thread.thread_block());
  EXPECT_NE(thread.thread_block(), 0u);
  EXPECT_GT(ReadU32(out + 4), thread.stack_limit());
  EXPECT_LT(ReadU32(out + 4), thread.stack_base());
  EXPECT_EQ(ReadU32(out + 8), 1u);
}

TEST_F(GuestThreads, ManyThreadsGetDistinctStacks) {
  std::vector<std::unique_ptr<kit::GuestThread>> threads;
  for (int i = 0; i < 8; ++i) {
    threads.push_back(std::make_unique<kit::GuestThread>(base, ThreadTestCode::Entry_address,
                                                         Allocate(16)));
  }
  for (size_t i = 1; i < threads.size(); ++i) {
    EXPECT_GE(threads[i]->stack_limit(), threads[i - 1]->stack_base());
  }
  for (auto& t : threads) t->Start();
  for (auto& t : threads) EXPECT_EQ(t->Join(), 0x600Du);
}

}  // namespace
