#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <thread>

#include "kit/kernel/dispatcher.h"
#include "kit/kernel/guest_objects.h"
#include "kit/kernel/handles.h"
#include "kit/kernel/status.h"
#include "kit/kernel/sync_exports.h"
#include "kit/ppc/guest.h"
#include "kit/testing/guest_test.h"

namespace {

using namespace kit::kernel;

constexpr uint32_t kManualReset = 0;
constexpr uint32_t kAutoReset = 1;
constexpr uint32_t kWaitAll = 0;
constexpr uint32_t kWaitAny = 1;

// Calls the kernel's exports as translated code does, with the fixture's guest memory.
class KernelSync : public kit::testing::GuestTest {
 protected:
  ~KernelSync() override {
    for (uint32_t handle : handles_) CloseHandle(handle);
  }

  template <typename... Args>
  uint32_t Kernel(kit::PPCFunc* fn, Args... args) {
    return static_cast<uint32_t>(kit::CallHost(ctx, base, fn, args...));
  }

  // Creates an object with one of the creation exports and returns its handle.
  template <typename... Args>
  uint32_t Create(kit::PPCFunc* fn, Args... args) {
    const uint32_t out = Allocate(4);
    EXPECT_EQ(Kernel(fn, out, 0u, args...), kStatusSuccess);
    handles_.push_back(ReadU32(out));
    return ReadU32(out);
  }
  uint32_t CreateEvent(uint32_t type, bool signalled) {
    return Create(&NtCreateEvent, type, signalled ? 1u : 0u);
  }
  uint32_t CreateSemaphore(int32_t initial, int32_t limit) {
    return Create(&NtCreateSemaphore, initial, limit);
  }

  // The guest address of a 64-bit relative time-out of `ms` milliseconds.
  uint32_t RelativeTimeout(int64_t ms) {
    const uint32_t address = Allocate(8);
    WriteU64(address, static_cast<uint64_t>(-ms * 10'000));
    return address;
  }
  uint32_t NoWait() { return RelativeTimeout(0); }

  uint32_t WaitOne(uint32_t handle, uint32_t timeout) {
    return Kernel(&NtWaitForSingleObjectEx, handle, 1u, 0u, timeout);
  }
  uint32_t WaitMany(std::initializer_list<uint32_t> handles, uint32_t type, uint32_t timeout) {
    const uint32_t array = Allocate(static_cast<uint32_t>(handles.size() * 4));
    WriteWords(array, handles);
    return Kernel(&NtWaitForMultipleObjectsEx, static_cast<uint32_t>(handles.size()), array, type,
                  1u, 0u, timeout);
  }

  // Waits until a thread is queued on the object behind the handle.
  static void WaitForWaiter(uint32_t handle) {
    const auto object = LookupHandle(handle);
    while (object->WaiterCount() == 0) std::this_thread::yield();
  }

  // Runs a wait on another host thread with a register file of its own.
  template <typename Body>
  std::thread OnOtherThread(std::atomic<uint32_t>& result, Body body) {
    return std::thread([this, &result, body] {
      kit::PPCContext other{};
      result = static_cast<uint32_t>(body(other));
    });
  }

 private:
  std::vector<uint32_t> handles_;
};

TEST_F(KernelSync, EmptySemaphoreWaitTimesOutAndLeavesTheCount) {
  const uint32_t semaphore = CreateSemaphore(0, 2);
  EXPECT_EQ(WaitOne(semaphore, RelativeTimeout(20)), kStatusTimeout);
  EXPECT_EQ(WaitOne(semaphore, NoWait()), kStatusTimeout);
  EXPECT_EQ(std::static_pointer_cast<Semaphore>(LookupHandle(semaphore))->Count(), 0);
}

TEST_F(KernelSync, SemaphoreReleaseByAnotherThreadWakesTheWaiter) {
  const uint32_t semaphore = CreateSemaphore(0, 1);
  std::atomic<uint32_t> result{0xFFFFFFFF};
  const uint32_t long_timeout = RelativeTimeout(20'000);
  std::thread waiter = OnOtherThread(result, [&](kit::PPCContext& other) {
    return kit::CallHost(other, base, &NtWaitForSingleObjectEx, semaphore, 1u, 0u, long_timeout);
  });
  WaitForWaiter(semaphore);
  const uint32_t previous = Allocate(4);
  WriteU32(previous, 0xAAAAAAAA);
  EXPECT_EQ(Kernel(&NtReleaseSemaphore, semaphore, 1u, previous), kStatusSuccess);
  waiter.join();
  EXPECT_EQ(result, kStatusWait0);
  EXPECT_EQ(ReadU32(previous), 0u);
  EXPECT_EQ(std::static_pointer_cast<Semaphore>(LookupHandle(semaphore))->Count(), 0);
}

TEST_F(KernelSync, SemaphoreReleaseBeyondTheLimitFailsAndKeepsTheCount) {
  const uint32_t semaphore = CreateSemaphore(1, 3);
  const uint32_t previous = Allocate(4);
  struct Case {
    int32_t release;
    uint32_t status;
    int32_t count_after;
    uint32_t previous_after;
  };
  const Case cases[] = {
      {3, kStatusSemaphoreLimitExceeded, 1, 0xDDDDDDDD},  // 1 + 3 > 3
      {2, kStatusSuccess, 3, 1},
      {1, kStatusSemaphoreLimitExceeded, 3, 0xDDDDDDDD},
      {0, kStatusInvalidParameter, 3, 0xDDDDDDDD},
      {-1, kStatusInvalidParameter, 3, 0xDDDDDDDD},
  };
  for (const Case& c : cases) {
    WriteU32(previous, 0xDDDDDDDD);
    EXPECT_EQ(Kernel(&NtReleaseSemaphore, semaphore, c.release, previous), c.status) << c.release;
    EXPECT_EQ(std::static_pointer_cast<Semaphore>(LookupHandle(semaphore))->Count(), c.count_after);
    EXPECT_EQ(ReadU32(previous), c.previous_after);
  }
  // Each wait takes one unit.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitOne(semaphore, NoWait()), kStatusWait0);
  EXPECT_EQ(WaitOne(semaphore, NoWait()), kStatusTimeout);
}

TEST_F(KernelSync, SemaphoreCreationChecksItsCounts) {
  struct Case {
    int32_t initial;
    int32_t limit;
    uint32_t status;
  };
  for (const Case& c : {Case{0, 0, kStatusInvalidParameter}, Case{2, 1, kStatusInvalidParameter},
                        Case{-1, 1, kStatusInvalidParameter}, Case{0, 255, kStatusSuccess}}) {
    const uint32_t out = Allocate(4);
    const uint32_t status = Kernel(&NtCreateSemaphore, out, 0u, c.initial, c.limit);
    EXPECT_EQ(status, c.status) << c.initial << "/" << c.limit;
    if (status == kStatusSuccess) CloseHandle(ReadU32(out));
  }
}

TEST_F(KernelSync, AutoResetEventEndsOneWaitManualResetEndsEvery) {
  const uint32_t automatic = CreateEvent(kAutoReset, true);
  EXPECT_EQ(WaitOne(automatic, NoWait()), kStatusWait0);
  EXPECT_EQ(WaitOne(automatic, NoWait()), kStatusTimeout) << "the wait reset it";

  const uint32_t manual = CreateEvent(kManualReset, true);
  EXPECT_EQ(WaitOne(manual, NoWait()), kStatusWait0);
  EXPECT_EQ(WaitOne(manual, NoWait()), kStatusWait0) << "it stays signalled";
  const uint32_t previous = Allocate(4);
  EXPECT_EQ(Kernel(&NtResetEvent, manual, previous), kStatusSuccess);
  EXPECT_EQ(ReadU32(previous), 1u);
  EXPECT_EQ(WaitOne(manual, NoWait()), kStatusTimeout);
  EXPECT_EQ(Kernel(&NtSetEvent, manual, previous), kStatusSuccess);
  EXPECT_EQ(ReadU32(previous), 0u);
  EXPECT_EQ(Kernel(&NtClearEvent, manual), kStatusSuccess);
  EXPECT_EQ(WaitOne(manual, NoWait()), kStatusTimeout);
}

TEST_F(KernelSync, SettingAnEventWakesItsWaiters) {
  for (const uint32_t type : {kManualReset, kAutoReset}) {
    const uint32_t event = CreateEvent(type, false);
    std::atomic<uint32_t> result{0xFFFFFFFF};
    std::thread waiter = OnOtherThread(result, [&](kit::PPCContext& other) {
      return kit::CallHost(other, base, &NtWaitForSingleObjectEx, event, 1u, 0u, 0u);
    });
    WaitForWaiter(event);
    EXPECT_EQ(Kernel(&NtSetEvent, event, 0u), kStatusSuccess);
    waiter.join();
    EXPECT_EQ(result, kStatusWait0) << type;
    // The auto-reset event was used up by the wait it ended.
    EXPECT_EQ(WaitOne(event, NoWait()), type == kAutoReset ? kStatusTimeout : kStatusWait0);
  }
}

TEST_F(KernelSync, PulseEndsTheQueuedWaitsAndLeavesTheEventReset) {
  struct Case {
    uint32_t type;
    int woken;  // of two waiters
  };
  for (const Case c : {Case{kManualReset, 2}, Case{kAutoReset, 1}}) {
    const uint32_t event = CreateEvent(c.type, false);
    const uint32_t timeout = RelativeTimeout(20'000);
    std::atomic<uint32_t> first{0xFFFFFFFF};
    std::atomic<uint32_t> second{0xFFFFFFFF};
    auto wait = [&](kit::PPCContext& other) {
      return kit::CallHost(other, base, &NtWaitForSingleObjectEx, event, 1u, 0u, timeout);
    };
    std::thread a = OnOtherThread(first, wait);
    std::thread b = OnOtherThread(second, wait);
    while (LookupHandle(event)->WaiterCount() < 2) std::this_thread::yield();
    EXPECT_EQ(Kernel(&NtPulseEvent, event, 0u), kStatusSuccess);
    EXPECT_EQ(LookupHandle(event)->WaiterCount(), static_cast<size_t>(2 - c.woken));
    EXPECT_EQ(WaitOne(event, NoWait()), kStatusTimeout) << "pulse leaves it reset";
    if (c.woken < 2) Kernel(&NtSetEvent, event, 0u);  // let the other one go
    a.join();
    b.join();
    EXPECT_EQ(first, kStatusWait0);
    EXPECT_EQ(second, kStatusWait0);
  }
}

TEST_F(KernelSync, WaitAnyReportsTheFirstSignalledObjectsIndex) {
  const uint32_t e0 = CreateEvent(kManualReset, false);
  const uint32_t e1 = CreateEvent(kManualReset, false);
  const uint32_t s2 = CreateSemaphore(0, 5);
  EXPECT_EQ(WaitMany({e0, e1, s2}, kWaitAny, NoWait()), kStatusTimeout);
  Kernel(&NtReleaseSemaphore, s2, 1u, 0u);
  EXPECT_EQ(WaitMany({e0, e1, s2}, kWaitAny, NoWait()), kStatusWait0 + 2);
  Kernel(&NtSetEvent, e1, 0u);
  Kernel(&NtReleaseSemaphore, s2, 1u, 0u);
  EXPECT_EQ(WaitMany({e0, e1, s2}, kWaitAny, NoWait()), kStatusWait0 + 1) << "lowest index wins";
  // Only the object that ended the wait was taken.
  EXPECT_EQ(std::static_pointer_cast<Semaphore>(LookupHandle(s2))->Count(), 1);
}

TEST_F(KernelSync, WaitAnyIsWokenByTheObjectThatIsSignalled) {
  const uint32_t e0 = CreateEvent(kAutoReset, false);
  const uint32_t e1 = CreateEvent(kAutoReset, false);
  const uint32_t array = Allocate(8);
  WriteWords(array, {e0, e1});
  std::atomic<uint32_t> result{0xFFFFFFFF};
  std::thread waiter = OnOtherThread(result, [&](kit::PPCContext& other) {
    return kit::CallHost(other, base, &NtWaitForMultipleObjectsEx, 2u, array, kWaitAny, 1u, 0u, 0u);
  });
  WaitForWaiter(e1);
  Kernel(&NtSetEvent, e1, 0u);
  waiter.join();
  EXPECT_EQ(result, kStatusWait0 + 1);
  EXPECT_EQ(LookupHandle(e0)->WaiterCount(), 0u) << "the ended wait left every queue";
}

TEST_F(KernelSync, WaitAllTakesNothingUntilEveryObjectIsSignalled) {
  const uint32_t event = CreateEvent(kAutoReset, false);
  const uint32_t semaphore = CreateSemaphore(1, 1);
  EXPECT_EQ(WaitMany({event, semaphore}, kWaitAll, NoWait()), kStatusTimeout);
  EXPECT_EQ(std::static_pointer_cast<Semaphore>(LookupHandle(semaphore))->Count(), 1)
      << "a wait-all that did not end takes nothing";

  std::atomic<uint32_t> result{0xFFFFFFFF};
  const uint32_t array = Allocate(8);
  WriteWords(array, {event, semaphore});
  std::thread waiter = OnOtherThread(result, [&](kit::PPCContext& other) {
    return kit::CallHost(other, base, &NtWaitForMultipleObjectsEx, 2u, array, kWaitAll, 1u, 0u, 0u);
  });
  WaitForWaiter(event);
  Kernel(&NtSetEvent, event, 0u);
  waiter.join();
  EXPECT_EQ(result, kStatusWait0);
  EXPECT_EQ(std::static_pointer_cast<Semaphore>(LookupHandle(semaphore))->Count(), 0);
  EXPECT_FALSE(std::static_pointer_cast<Event>(LookupHandle(event))->IsSignalled());
}

TEST_F(KernelSync, WaitArgumentsAreChecked) {
  const uint32_t event = CreateEvent(kManualReset, true);
  const uint32_t closed = CreateEvent(kManualReset, true);
  ASSERT_EQ(Kernel(&NtClose, closed), kStatusSuccess);
  EXPECT_EQ(Kernel(&NtClose, closed), kStatusInvalidHandle);
  EXPECT_EQ(WaitOne(closed, NoWait()), kStatusInvalidHandle);
  EXPECT_EQ(WaitMany({event, closed}, kWaitAny, NoWait()), kStatusInvalidHandle);
  EXPECT_EQ(WaitMany({event, event}, kWaitAll, NoWait()), kStatusInvalidParameterMix);
  EXPECT_EQ(WaitMany({event, event}, kWaitAny, NoWait()), kStatusWait0);
  EXPECT_EQ(WaitMany({event}, 2u, NoWait()), kStatusInvalidParameter);
  EXPECT_EQ(Kernel(&NtWaitForMultipleObjectsEx, 0u, Allocate(4), kWaitAny, 1u, 0u, NoWait()),
            kStatusInvalidParameter);
  EXPECT_EQ(Kernel(&NtWaitForMultipleObjectsEx, 65u, Allocate(65 * 4), kWaitAny, 1u, 0u, NoWait()),
            kStatusInvalidParameter);
  // An event's handle is no semaphore.
  EXPECT_EQ(Kernel(&NtReleaseSemaphore, event, 1u, 0u), kStatusObjectTypeMismatch);
  EXPECT_EQ(Kernel(&NtCreateEvent, Allocate(4), 0u, 2u, 0u), kStatusInvalidParameter);
}

TEST_F(KernelSync, MutantIsRecursiveAndReleasedOnlyByItsOwner) {
  const uint32_t mutant = Create(&NtCreateMutant, 1u);  // owned by this thread
  EXPECT_EQ(WaitOne(mutant, NoWait()), kStatusWait0) << "the owner takes it again";
  std::atomic<uint32_t> other_wait{0xFFFFFFFF};
  std::atomic<uint32_t> other_release{0xFFFFFFFF};
  const uint32_t no_wait = NoWait();
  std::thread other([&] {
    kit::PPCContext c{};
    other_wait = static_cast<uint32_t>(
        kit::CallHost(c, base, &NtWaitForSingleObjectEx, mutant, 1u, 0u, no_wait));
    other_release = static_cast<uint32_t>(kit::CallHost(c, base, &NtReleaseMutant, mutant, 0u));
  });
  other.join();
  EXPECT_EQ(other_wait, kStatusTimeout);
  EXPECT_EQ(other_release, kStatusMutantNotOwned);

  const uint32_t previous = Allocate(4);
  EXPECT_EQ(Kernel(&NtReleaseMutant, mutant, previous), kStatusSuccess);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(previous)), -1);
  EXPECT_EQ(Kernel(&NtReleaseMutant, mutant, previous), kStatusSuccess);
  EXPECT_EQ(ReadU32(previous), 0u);
  EXPECT_EQ(Kernel(&NtReleaseMutant, mutant, previous), kStatusMutantNotOwned);
}

TEST_F(KernelSync, MutantLeftByAnEndedThreadIsAbandoned) {
  const uint32_t mutant = Create(&NtCreateMutant, 0u);
  const uint32_t no_wait = NoWait();
  std::thread owner([&] {
    kit::PPCContext c{};
    EXPECT_EQ(kit::CallHost(c, base, &NtWaitForSingleObjectEx, mutant, 1u, 0u, no_wait),
              kStatusWait0);
  });
  owner.join();
  const uint32_t event = CreateEvent(kManualReset, false);
  EXPECT_EQ(WaitMany({event, mutant}, kWaitAny, NoWait()), kStatusAbandonedWait0 + 1);
  EXPECT_EQ(Kernel(&NtReleaseMutant, mutant, 0u), kStatusSuccess);
  EXPECT_EQ(WaitOne(mutant, NoWait()), kStatusWait0) << "abandoned is reported once";
  EXPECT_EQ(Kernel(&NtReleaseMutant, mutant, 0u), kStatusSuccess);
}

TEST_F(KernelSync, PointerWaitUsesTheHeaderInGuestMemory) {
  // A semaphore the game set up itself: type 5, count 1, limit 2.
  const uint32_t header = Allocate(20);
  WriteWords(header, {0x05000500, 1, header + 8, header + 8, 2});
  EXPECT_EQ(Kernel(&KeWaitForSingleObject, header, 0u, 1u, 0u, NoWait()), kStatusWait0);
  EXPECT_EQ(ReadU32(header + 4), 0u) << "the wait wrote the count back";
  EXPECT_EQ(Kernel(&KeWaitForSingleObject, header, 0u, 1u, 0u, RelativeTimeout(5)), kStatusTimeout);
  // A notification event that the game signalled by writing its header.
  const uint32_t event = Allocate(16);
  WriteWords(event, {0x00000400, 1, event + 8, event + 8});
  EXPECT_EQ(Kernel(&KeWaitForSingleObject, event, 0u, 1u, 0u, NoWait()), kStatusWait0);
  EXPECT_EQ(ReadU32(event + 4), 1u);
  const uint32_t unknown = Allocate(16);
  WriteWords(unknown, {0x13000400, 0, 0, 0});
  EXPECT_EQ(Kernel(&KeWaitForSingleObject, unknown, 0u, 1u, 0u, NoWait()),
            kStatusObjectTypeMismatch);
}

}  // namespace
