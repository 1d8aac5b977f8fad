#include "kit/kernel/critical_section.h"

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "kernel_log.h"
#include "kit/kernel/thread_identity.h"
#include "kit/memory.h"

namespace kit::kernel {
namespace {

// Dispatcher header of a critical section's record: a synchronisation event, 4 words long,
// not signalled, with an empty wait list (its head linked to itself).
constexpr uint8_t kSynchronizationEventType = 1;
constexpr uint8_t kHeaderSizeInWords = 4;
constexpr uint32_t kWaitListHead = 8;

// The host side of one record.
struct Section {
  std::mutex mutex;
  std::condition_variable released;
  std::thread::id owner;
  uint32_t owner_identity = 0;  // what the record shows as the owning thread
  int32_t recursion = 0;
  int32_t waiters = 0;
};

class SectionTable {
 public:
  Section& Get(uint8_t* base, uint32_t record) {
    const Key key{base, record};
    {
      std::shared_lock lock(mutex_);
      if (auto it = sections_.find(key); it != sections_.end()) return *it->second;
    }
    std::unique_lock lock(mutex_);
    auto& slot = sections_[key];
    if (!slot) slot = std::make_unique<Section>();
    return *slot;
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
  std::unordered_map<Key, std::unique_ptr<Section>, KeyHash> sections_;
};

SectionTable& Table() {
  static auto* table = new SectionTable();  // lives until exit: exit-time code may lock
  return *table;
}

// The sections this thread used last, so that the hot path of entering and leaving skips the
// table's lock and hash. Sections are never removed from the table, so the pointers stay good.
Section& FindSection(uint8_t* base, uint32_t record) {
  struct Entry {
    uint8_t* base;
    uint32_t record;
    Section* section;
  };
  thread_local std::array<Entry, 64> recent{};
  Entry& entry = recent[(record >> 3) & 63];
  if (entry.section == nullptr || entry.base != base || entry.record != record) {
    entry = {base, record, &Table().Get(base, record)};
  }
  return *entry.section;
}

// Writes the record's counters from the host state (called with the section's mutex held).
void Publish(uint8_t* base, uint32_t record, const Section& s) {
  memory::Store<int32_t>(base, record + CriticalSectionRecord::kLockCount,
                         s.recursion + s.waiters - 1);
  memory::Store<int32_t>(base, record + CriticalSectionRecord::kRecursionCount, s.recursion);
  memory::Store<uint32_t>(base, record + CriticalSectionRecord::kOwningThread,
                          s.recursion > 0 ? s.owner_identity : 0);
}

void TakeOwnership(uint8_t* base, uint32_t record, Section& s) {
  s.owner = std::this_thread::get_id();
  s.owner_identity = CurrentThreadIdentity();
  s.recursion = 1;
  Publish(base, record, s);
}

}  // namespace

void InitializeCriticalSection(uint8_t* base, uint32_t record) {
  Section& s = FindSection(base, record);
  std::lock_guard lock(s.mutex);
  const uint32_t h = record + CriticalSectionRecord::kHeader;
  memory::Store<uint8_t>(base, h + 0, kSynchronizationEventType);
  memory::Store<uint8_t>(base, h + 1, 0);
  memory::Store<uint8_t>(base, h + 2, kHeaderSizeInWords);
  memory::Store<uint8_t>(base, h + 3, 0);
  memory::Store<int32_t>(base, h + 4, 0);  // signal state
  memory::Store<uint32_t>(base, h + kWaitListHead, h + kWaitListHead);
  memory::Store<uint32_t>(base, h + kWaitListHead + 4, h + kWaitListHead);
  if (s.recursion > 0) {
    // As on the console, initialising makes the section free; waiting threads compete for it.
    KIT_LOG(KernelLog(), spdlog::level::warn, "Critical section {:08X} initialised while held",
            record);
    s.owner = {};
    s.owner_identity = 0;
    s.recursion = 0;
    s.released.notify_all();
  }
  Publish(base, record, s);
}

void EnterCriticalSection(uint8_t* base, uint32_t record) {
  Section& s = FindSection(base, record);
  std::unique_lock lock(s.mutex);
  const auto self = std::this_thread::get_id();
  if (s.recursion > 0 && s.owner == self) {
    ++s.recursion;
    Publish(base, record, s);
    return;
  }
  if (s.recursion > 0) {
    ++s.waiters;
    Publish(base, record, s);
    s.released.wait(lock, [&] { return s.recursion == 0; });
    --s.waiters;
  }
  TakeOwnership(base, record, s);
}

bool TryEnterCriticalSection(uint8_t* base, uint32_t record) {
  Section& s = FindSection(base, record);
  std::lock_guard lock(s.mutex);
  if (s.recursion > 0 && s.owner != std::this_thread::get_id()) return false;
  if (s.recursion > 0) {
    ++s.recursion;
    Publish(base, record, s);
    return true;
  }
  TakeOwnership(base, record, s);
  return true;
}

void LeaveCriticalSection(uint8_t* base, uint32_t record) {
  Section& s = FindSection(base, record);
  std::unique_lock lock(s.mutex);
  if (s.recursion == 0 || s.owner != std::this_thread::get_id()) {
    KIT_LOG(KernelLog(), spdlog::level::err,
            "Critical section {:08X} left by a thread that does not hold it", record);
    return;
  }
  if (--s.recursion > 0) {
    Publish(base, record, s);
    return;
  }
  s.owner = {};
  s.owner_identity = 0;
  Publish(base, record, s);
  const bool wake = s.waiters > 0;
  lock.unlock();
  if (wake) s.released.notify_one();
}

void RtlInitializeCriticalSection(PPCContext& ctx, uint8_t* base) {
  InitializeCriticalSection(base, ctx.r3.u32);
}

void RtlInitializeCriticalSectionAndSpinCount(PPCContext& ctx, uint8_t* base) {
  InitializeCriticalSection(base, ctx.r3.u32);
  ctx.r3.u64 = 0;  // STATUS_SUCCESS
}

void RtlEnterCriticalSection(PPCContext& ctx, uint8_t* base) {
  EnterCriticalSection(base, ctx.r3.u32);
}

void RtlTryEnterCriticalSection(PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = TryEnterCriticalSection(base, ctx.r3.u32) ? 1 : 0;
}

void RtlLeaveCriticalSection(PPCContext& ctx, uint8_t* base) {
  LeaveCriticalSection(base, ctx.r3.u32);
}

}  // namespace kit::kernel
