#include "kit/kernel/critical_section.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

#include "kernel_log.h"
#include "kit/kernel/thread_identity.h"
#include "kit/memory.h"
#include "kit/ppc/guest.h"

namespace kit::kernel {
namespace {

// Dispatcher header of a critical section's record: a synchronisation event, 4 words long,
// not signalled, with an empty wait list (its head linked to itself).
constexpr uint8_t kSynchronizationEventType = 1;
constexpr uint8_t kHeaderSizeInWords = 4;
constexpr uint32_t kSignalState = 4;
constexpr uint32_t kWaitListHead = 8;

// The lock state lives in the record itself: the lock count says whether the section is free
// (-1) and how many entries and waiters there are, the recursion count and owner say who holds
// it. Entering a free section and leaving it are one atomic operation on the lock count each;
// only a thread that has to wait, and the leave that hands the section on to it, use the host
// side below.
//
// The fields are aligned big-endian guest words. A word that reads as -1 or 0 does so in either
// byte order, which the fast paths use.
constexpr uint32_t kFree = 0xFFFFFFFFu;
constexpr uint32_t kTakenOnce = 0;

uint32_t* Word(uint8_t* base, uint32_t address) {
  return reinterpret_cast<uint32_t*>(memory::HostAddress(base, address));
}
int32_t LoadField(uint8_t* base, uint32_t record, uint32_t field) {
  return static_cast<int32_t>(__builtin_bswap32(__atomic_load_n(Word(base, record + field), __ATOMIC_RELAXED)));
}
void StoreField(uint8_t* base, uint32_t record, uint32_t field, uint32_t value) {
  __atomic_store_n(Word(base, record + field), __builtin_bswap32(value), __ATOMIC_RELAXED);
}
bool SwapLockCount(uint8_t* base, uint32_t record, uint32_t expected, uint32_t desired) {
  return __atomic_compare_exchange_n(Word(base, record + CriticalSectionRecord::kLockCount), &expected,
                                     desired, false, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED);
}
// Adds to the lock count; returns the new count.
int32_t AddToLockCount(uint8_t* base, uint32_t record, int32_t delta) {
  return static_cast<int32_t>(AtomicFetchAdd32(base, record + CriticalSectionRecord::kLockCount, delta)) + delta;
}

bool HeldBy(uint8_t* base, uint32_t record, uint32_t self) {
  return LoadField(base, record, CriticalSectionRecord::kRecursionCount) > 0 &&
         static_cast<uint32_t>(LoadField(base, record, CriticalSectionRecord::kOwningThread)) == self;
}

void TakeOwnership(uint8_t* base, uint32_t record, uint32_t self) {
  StoreField(base, record, CriticalSectionRecord::kOwningThread, self);
  StoreField(base, record, CriticalSectionRecord::kRecursionCount, 1);
}

// Takes a free section with one atomic step.
bool TakeIfFree(uint8_t* base, uint32_t record, uint32_t self) {
  if (!SwapLockCount(base, record, kFree, kTakenOnce)) return false;
  TakeOwnership(base, record, self);
  return true;
}

// One more entry by the owner.
void EnterAgain(uint8_t* base, uint32_t record) {
  AddToLockCount(base, record, 1);
  StoreField(base, record, CriticalSectionRecord::kRecursionCount,
             LoadField(base, record, CriticalSectionRecord::kRecursionCount) + 1);
}

// The host side of a contended record: the threads waiting for it and the hand-overs that
// were made to them.
struct Waiters {
  std::mutex mutex;
  std::condition_variable wake;
  int32_t waiting = 0;
  int32_t handovers = 0;      // leaves that found a waiter and passed the section on
  uint32_t generation = 0;    // raised when the record is initialised while threads wait
};

class WaitersTable {
 public:
  Waiters& Get(uint8_t* base, uint32_t record) {
    if (Waiters* w = Find(base, record)) return *w;
    std::unique_lock lock(mutex_);
    auto& slot = waiters_[{base, record}];
    if (!slot) slot = std::make_unique<Waiters>();
    return *slot;
  }
  Waiters* Find(uint8_t* base, uint32_t record) {
    std::shared_lock lock(mutex_);
    auto it = waiters_.find({base, record});
    return it == waiters_.end() ? nullptr : it->second.get();
  }

 private:
  using Key = std::pair<uint8_t*, uint32_t>;
  struct KeyHash {
    size_t operator()(const Key& key) const {
      const size_t address = std::hash<uint32_t>()(key.second) * 0x9E3779B97F4A7C15ull;
      return std::hash<uint8_t*>()(key.first) ^ address;
    }
  };
  std::shared_mutex mutex_;
  // Entries are never removed, so references stay good.
  std::unordered_map<Key, std::unique_ptr<Waiters>, KeyHash> waiters_;
};

WaitersTable& Table() {
  static auto* table = new WaitersTable();  // lives until exit: exit-time code may lock
  return *table;
}

// Writes the record of a free section: the header of a fresh event and the counters.
void WriteFreeRecord(uint8_t* base, uint32_t record) {
  const uint32_t h = record + CriticalSectionRecord::kHeader;
  memory::Store<uint8_t>(base, h + 0, kSynchronizationEventType);
  memory::Store<uint8_t>(base, h + 1, 0);
  memory::Store<uint8_t>(base, h + 2, kHeaderSizeInWords);
  memory::Store<uint8_t>(base, h + 3, 0);
  memory::Store<int32_t>(base, h + kSignalState, 0);
  memory::Store<uint32_t>(base, h + kWaitListHead, h + kWaitListHead);
  memory::Store<uint32_t>(base, h + kWaitListHead + 4, h + kWaitListHead);
  StoreField(base, record, CriticalSectionRecord::kOwningThread, 0);
  StoreField(base, record, CriticalSectionRecord::kRecursionCount, 0);
  __atomic_store_n(Word(base, record + CriticalSectionRecord::kLockCount), kFree, __ATOMIC_RELEASE);
}

// An initialised record carries the header written above, whatever its counters say.
bool IsInitialised(uint8_t* base, uint32_t record) {
  const uint32_t h = record + CriticalSectionRecord::kHeader;
  return memory::Load<uint8_t>(base, h + 0) == kSynchronizationEventType &&
         memory::Load<uint8_t>(base, h + 2) == kHeaderSizeInWords &&
         memory::Load<uint32_t>(base, h + kWaitListHead) == h + kWaitListHead;
}

// A record nobody initialised (zeroed or left over memory) counts as a free section and is
// initialised by the first thread that enters it, once.
void InitialiseOnFirstUse(uint8_t* base, uint32_t record) {
  Waiters& w = Table().Get(base, record);
  std::lock_guard lock(w.mutex);
  if (!IsInitialised(base, record)) WriteFreeRecord(base, record);
}

// Enters a section another thread holds: counts this thread in and waits until a leave hands
// the section over. False when the record was initialised meanwhile and the enter starts over.
bool WaitForHandover(uint8_t* base, uint32_t record, uint32_t self) {
  Waiters& w = Table().Get(base, record);
  std::unique_lock lock(w.mutex);
  if (AddToLockCount(base, record, 1) == 0) {  // left meanwhile: nobody else counted in
    TakeOwnership(base, record, self);
    return true;
  }
  const uint32_t generation = w.generation;
  ++w.waiting;
  w.wake.wait(lock, [&] { return w.handovers > 0 || w.generation != generation; });
  --w.waiting;
  if (w.generation != generation) return false;
  --w.handovers;
  TakeOwnership(base, record, self);
  return true;
}


// Enter when the section was not free: one more entry by the owner, the first use of a record
// nobody initialised, or a wait for the thread that holds it.
[[gnu::noinline]] void EnterTakenOrNew(uint8_t* base, uint32_t record, uint32_t self) {
  for (;;) {
    if (HeldBy(base, record, self)) {
      EnterAgain(base, record);
      return;
    }
    if (!IsInitialised(base, record)) {
      InitialiseOnFirstUse(base, record);
    } else if (WaitForHandover(base, record, self)) {
      return;
    }
    if (TakeIfFree(base, record, self)) return;
  }
}

// The last leave found another thread counted in: hand the section over to one waiter.
[[gnu::noinline]] void HandOver(uint8_t* base, uint32_t record) {
  Waiters& w = Table().Get(base, record);
  std::lock_guard lock(w.mutex);
  if (AddToLockCount(base, record, -1) < 0) return;  // initialised meanwhile: nobody to hand to
  ++w.handovers;
  w.wake.notify_one();
}

// Leave of an entry that is not the owner's last, or by a thread that does not hold the section.
[[gnu::noinline]] void LeaveRecursedOrNotHeld(uint8_t* base, uint32_t record, uint32_t self) {
  if (!HeldBy(base, record, self)) {
    KIT_LOG(KernelLog(), spdlog::level::err, "Critical section {:08X} left by a thread that does not hold it",
            record);
    return;
  }
  StoreField(base, record, CriticalSectionRecord::kRecursionCount,
             LoadField(base, record, CriticalSectionRecord::kRecursionCount) - 1);
  AddToLockCount(base, record, -1);
}

// The paths of a free section, inlined into the exports.
[[gnu::always_inline]] inline void Enter(uint8_t* base, uint32_t record) {
  const uint32_t self = CurrentThreadIdentity();
  if (TakeIfFree(base, record, self)) [[likely]] return;
  EnterTakenOrNew(base, record, self);
}

[[gnu::always_inline]] inline void Leave(uint8_t* base, uint32_t record) {
  const uint32_t self = CurrentThreadIdentity();
  if (static_cast<uint32_t>(LoadField(base, record, CriticalSectionRecord::kOwningThread)) == self &&
      LoadField(base, record, CriticalSectionRecord::kRecursionCount) == 1) [[likely]] {
    StoreField(base, record, CriticalSectionRecord::kRecursionCount, 0);
    StoreField(base, record, CriticalSectionRecord::kOwningThread, 0);
    if (SwapLockCount(base, record, kTakenOnce, kFree)) [[likely]] return;
    HandOver(base, record);
    return;
  }
  LeaveRecursedOrNotHeld(base, record, self);
}

}  // namespace

void InitializeCriticalSection(uint8_t* base, uint32_t record) {
  Waiters* w = Table().Find(base, record);
  std::unique_lock<std::mutex> lock;
  if (w) lock = std::unique_lock(w->mutex);
  if (w && w->waiting > 0) {
    // As on the console, initialising makes the section free; waiting threads compete for it.
    KIT_LOG(KernelLog(), spdlog::level::warn, "Critical section {:08X} initialised while held", record);
    ++w->generation;
    w->handovers = 0;
    w->wake.notify_all();
  }
  WriteFreeRecord(base, record);
}

void EnterCriticalSection(uint8_t* base, uint32_t record) { Enter(base, record); }

bool TryEnterCriticalSection(uint8_t* base, uint32_t record) {
  const uint32_t self = CurrentThreadIdentity();
  if (TakeIfFree(base, record, self)) return true;
  if (HeldBy(base, record, self)) {
    EnterAgain(base, record);
    return true;
  }
  if (IsInitialised(base, record)) return false;
  InitialiseOnFirstUse(base, record);
  return TakeIfFree(base, record, self);
}

void LeaveCriticalSection(uint8_t* base, uint32_t record) { Leave(base, record); }

void RtlInitializeCriticalSection(PPCContext& ctx, uint8_t* base) {
  InitializeCriticalSection(base, ctx.r3.u32);
}

void RtlInitializeCriticalSectionAndSpinCount(PPCContext& ctx, uint8_t* base) {
  InitializeCriticalSection(base, ctx.r3.u32);
  ctx.r3.u64 = 0;  // STATUS_SUCCESS
}

void RtlEnterCriticalSection(PPCContext& ctx, uint8_t* base) {
  Enter(base, ctx.r3.u32);
}

void RtlTryEnterCriticalSection(PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = TryEnterCriticalSection(base, ctx.r3.u32) ? 1 : 0;
}

void RtlLeaveCriticalSection(PPCContext& ctx, uint8_t* base) {
  Leave(base, ctx.r3.u32);
}

}  // namespace kit::kernel
