#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kit/kernel/critical_section.h"
#include "kit/ppc/guest.h"
#include "kit/testing/guest_test.h"
#include "kit/testing/log_capture.h"

namespace {

using kit::kernel::CriticalSectionRecord;

class KernelCriticalSection : public kit::testing::GuestTest {
 protected:
  KernelCriticalSection() {
    record = Allocate(CriticalSectionRecord::kSize);
    kit::CallHost(ctx, base, &kit::kernel::RtlInitializeCriticalSection, record);
  }

  int32_t LockCount() const {
    return static_cast<int32_t>(ReadU32(record + CriticalSectionRecord::kLockCount));
  }
  int32_t Recursion() const {
    return static_cast<int32_t>(ReadU32(record + CriticalSectionRecord::kRecursionCount));
  }
  uint32_t Owner() const { return ReadU32(record + CriticalSectionRecord::kOwningThread); }

  void Enter() { kit::CallHost(ctx, base, &kit::kernel::RtlEnterCriticalSection, record); }
  void Leave() { kit::CallHost(ctx, base, &kit::kernel::RtlLeaveCriticalSection, record); }

  // Waits (without a time limit of its own) until the record shows `count`.
  void WaitForLockCount(int32_t count) const {
    while (LockCount() != count) std::this_thread::yield();
  }

  uint32_t record = 0;
};

TEST_F(KernelCriticalSection, InitialisedRecordIsFree) {
  EXPECT_EQ(LockCount(), -1);
  EXPECT_EQ(Recursion(), 0);
  EXPECT_EQ(Owner(), 0u);
  // The dispatcher header: a synchronisation event of 4 words whose wait list is empty.
  EXPECT_EQ(ReadU32(record), 0x01000400u);
  EXPECT_EQ(ReadU32(record + 8), record + 8);
  EXPECT_EQ(ReadU32(record + 12), record + 8);
}

TEST_F(KernelCriticalSection, SpinCountVariantInitialisesAndSucceeds) {
  const uint32_t other = Allocate(CriticalSectionRecord::kSize);
  WriteU32(other + CriticalSectionRecord::kLockCount, 0x12345678);
  EXPECT_EQ(kit::CallHost(ctx, base, &kit::kernel::RtlInitializeCriticalSectionAndSpinCount, other,
                          4000u),
            0u);
  EXPECT_EQ(ReadU32(other + CriticalSectionRecord::kLockCount), 0xFFFFFFFFu);
}

TEST_F(KernelCriticalSection, RecursiveEntriesShowInTheRecord) {
  struct Step {
    bool enter;
    int32_t lock_count;
    int32_t recursion;
    bool owned;
  };
  const Step steps[] = {
      {true, 0, 1, true},  {true, 1, 2, true},  {true, 2, 3, true},
      {false, 1, 2, true}, {false, 0, 1, true}, {false, -1, 0, false},
  };
  for (const Step& step : steps) {
    if (step.enter)
      Enter();
    else
      Leave();
    EXPECT_EQ(LockCount(), step.lock_count);
    EXPECT_EQ(Recursion(), step.recursion);
    // The owner is the guest thread's block (r13).
    EXPECT_EQ(Owner(), step.owned ? ctx.r13.u32 : 0u);
  }
}

TEST_F(KernelCriticalSection, SecondThreadBlocksUntilEveryEntryIsLeft) {
  Enter();
  Enter();
  std::atomic<bool> other_inside{false};
  std::atomic<bool> other_try_result{true};
  std::thread other([&] {
    kit::PPCContext other_ctx{};
    other_try_result =
        kit::CallHost(other_ctx, base, &kit::kernel::RtlTryEnterCriticalSection, record) != 0;
    kit::CallHost(other_ctx, base, &kit::kernel::RtlEnterCriticalSection, record);
    other_inside = true;
    kit::CallHost(other_ctx, base, &kit::kernel::RtlLeaveCriticalSection, record);
  });
  // Two entries and one waiter.
  WaitForLockCount(2);
  EXPECT_FALSE(other_try_result) << "TryEnter fails while another thread holds the section";
  EXPECT_FALSE(other_inside);
  Leave();
  EXPECT_EQ(LockCount(), 1);  // one entry left and the waiter
  EXPECT_FALSE(other_inside) << "one entry is still held";
  Leave();
  other.join();
  EXPECT_TRUE(other_inside);
  EXPECT_EQ(LockCount(), -1);
  EXPECT_EQ(Owner(), 0u);
}

TEST_F(KernelCriticalSection, TryEnterSucceedsWhenFreeAndWhenOwnedByTheCaller) {
  EXPECT_EQ(kit::CallHost(ctx, base, &kit::kernel::RtlTryEnterCriticalSection, record), 1u);
  EXPECT_EQ(kit::CallHost(ctx, base, &kit::kernel::RtlTryEnterCriticalSection, record), 1u);
  EXPECT_EQ(Recursion(), 2);
  Leave();
  Leave();
  EXPECT_EQ(LockCount(), -1);
}

TEST_F(KernelCriticalSection, ExcludesConcurrentIncrements) {
  const uint32_t counter = Allocate(4);
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        kit::kernel::EnterCriticalSection(base, record);
        kit::kernel::EnterCriticalSection(base, record);  // recursion on the way
        WriteU32(counter, ReadU32(counter) + 1);          // not atomic: the section guards it
        kit::kernel::LeaveCriticalSection(base, record);
        kit::kernel::LeaveCriticalSection(base, record);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ReadU32(counter), static_cast<uint32_t>(kThreads * kRounds));
  EXPECT_EQ(LockCount(), -1);
}

TEST_F(KernelCriticalSection, LeaveByAThreadThatDoesNotHoldItChangesNothing) {
  Leave();  // free section
  EXPECT_EQ(LockCount(), -1);
  EXPECT_EQ(Recursion(), 0);

  Enter();
  std::thread other([&] { kit::kernel::LeaveCriticalSection(base, record); });
  other.join();
  EXPECT_EQ(Recursion(), 1);
  EXPECT_EQ(Owner(), ctx.r13.u32);
  Leave();
  EXPECT_EQ(LockCount(), -1);
}

TEST_F(KernelCriticalSection, InitialisingAHeldSectionFreesItForItsWaiter) {
  Enter();
  std::atomic<bool> other_inside{false};
  std::thread other([&] {
    kit::kernel::EnterCriticalSection(base, record);
    other_inside = true;
    kit::kernel::LeaveCriticalSection(base, record);
  });
  WaitForLockCount(1);  // the other thread waits
  kit::testing::LogCapture capture("kernel");
  kit::CallHost(ctx, base, &kit::kernel::RtlInitializeCriticalSection, record);
  other.join();
  EXPECT_TRUE(other_inside);
  EXPECT_TRUE(capture.Contains(fmt::format("Critical section {:08X} initialised while held", record)));
  EXPECT_EQ(LockCount(), -1);
  EXPECT_EQ(Owner(), 0u);
  // The thread that held it before no longer does.
  Leave();
  EXPECT_TRUE(capture.Contains(fmt::format("Critical section {:08X} left by a thread that does not hold it", record)));
  EXPECT_EQ(LockCount(), -1);
}

TEST_F(KernelCriticalSection, TheRecordAloneSaysWhetherTheSectionIsFree) {
  // A record other code marked as held (another thread's identity, one entry) is not entered.
  WriteU32(record + 16, 0);
  WriteU32(record + 20, 1);
  WriteU32(record + 24, 0x7FFF0000);
  EXPECT_EQ(kit::CallHost(ctx, base, &kit::kernel::RtlTryEnterCriticalSection, record), 0u);
  EXPECT_EQ(LockCount(), 0);
  // Written back as free, it is entered at once.
  WriteU32(record + 16, 0xFFFFFFFF);
  WriteU32(record + 20, 0);
  WriteU32(record + 24, 0);
  EXPECT_EQ(kit::CallHost(ctx, base, &kit::kernel::RtlTryEnterCriticalSection, record), 1u);
  EXPECT_EQ(Owner(), ctx.r13.u32);
  Leave();
}

TEST_F(KernelCriticalSection, ARecordNobodyInitialisedIsFreeAtItsFirstEnter) {
  for (const uint32_t fill : {0x00000000u, 0xCDCDCDCDu}) {
    const uint32_t fresh = Allocate(CriticalSectionRecord::kSize);
    for (uint32_t offset = 0; offset < 28; offset += 4) WriteU32(fresh + offset, fill);
    kit::kernel::EnterCriticalSection(base, fresh);
    EXPECT_EQ(ReadU32(fresh), 0x01000400u) << std::hex << fill;
    EXPECT_EQ(ReadU32(fresh + 16), 0u) << std::hex << fill;
    EXPECT_EQ(ReadU32(fresh + 20), 1u) << std::hex << fill;
    EXPECT_EQ(ReadU32(fresh + 24), ctx.r13.u32) << std::hex << fill;
    kit::kernel::LeaveCriticalSection(base, fresh);
    EXPECT_EQ(ReadU32(fresh + 16), 0xFFFFFFFFu) << std::hex << fill;
    EXPECT_TRUE(kit::kernel::TryEnterCriticalSection(base, fresh)) << std::hex << fill;
    kit::kernel::LeaveCriticalSection(base, fresh);
  }
}

TEST_F(KernelCriticalSection, SectionsAreKeyedByRecordAddress) {
  const uint32_t second = Allocate(CriticalSectionRecord::kSize);
  kit::kernel::InitializeCriticalSection(base, second);
  Enter();
  std::atomic<bool> entered_second{false};
  std::thread other([&] {
    kit::kernel::EnterCriticalSection(base, second);  // does not wait for the first
    entered_second = true;
    kit::kernel::LeaveCriticalSection(base, second);
  });
  other.join();
  EXPECT_TRUE(entered_second);
  Leave();
}

}  // namespace
