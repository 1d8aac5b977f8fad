#include "kit/kernel/memory.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "kernel_log.h"
#include "kit/memory.h"
#include "kit/memory_regions.h"

namespace kit::kernel {
namespace {

uint64_t RoundUp(uint64_t value, uint64_t multiple) { return (value + multiple - 1) & ~(multiple - 1); }
uint32_t RoundDown(uint32_t value, uint32_t multiple) { return value & ~(multiple - 1); }
bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

// One range of the guest space with the regions handed out from it.
class Region {
 public:
  explicit Region(const GuestMemoryRange& range) : range_(range), ranges_(range.start, range.end) {}

  const GuestMemoryRange& range() const { return range_; }
  bool Holds(uint32_t address) const { return address >= range_.start && address < range_.end; }

  // Guest address of a new region of `size` bytes (a page multiple), or 0 when none is free.
  uint32_t Allocate(uint8_t* base, uint32_t size, uint32_t alignment, bool zero) {
    const uint32_t address = ranges_.Allocate(zero ? base : nullptr, size, alignment);
    if (address != 0) regions_[address] = size;
    return address;
  }

  // The region holding every byte of [address, address + size), if there is one.
  const std::pair<const uint32_t, uint32_t>* Find(uint32_t address, uint64_t size) const {
    auto it = regions_.upper_bound(address);
    if (it == regions_.begin()) return nullptr;
    --it;
    return uint64_t(address) + size <= uint64_t(it->first) + it->second ? &*it : nullptr;
  }

  // The size of the region that starts at `address`, after returning it; 0 when none starts there.
  uint32_t Free(uint32_t address) {
    auto it = regions_.find(address);
    if (it == regions_.end()) return 0;
    const uint32_t size = it->second;
    regions_.erase(it);
    ranges_.Free(address);
    return size;
  }

 private:
  GuestMemoryRange range_;
  memory::GuestRangeAllocator ranges_;
  std::map<uint32_t, uint32_t> regions_;  // start -> size
};

struct SpaceMemory {
  Region virtual_memory{kVirtualMemoryRange};
  std::array<Region, 3> physical{Region{kPhysical64KbRange}, Region{kPhysical16MbRange},
                                 Region{kPhysical4KbRange}};

  Region& PhysicalFor(uint32_t protect) {
    if (protect & kMem16MbPages) return physical[1];
    if (protect & kMemLargePages) return physical[0];
    return physical[2];
  }
  Region* PhysicalHolding(uint32_t address) {
    for (Region& region : physical) {
      if (region.Holds(address)) return &region;
    }
    return nullptr;
  }
};

// The bookkeeping of the current guest space. A new space may be mapped where an old one was,
// so the space is recognised by a stamp the bookkeeping writes into the runtime's own region:
// a new space does not hold it there.
class MemoryServices {
 public:
  // Runs `work` on the bookkeeping of the space at `base`, under the services' lock.
  template <typename Work>
  auto With(uint8_t* base, Work work) {
    std::lock_guard lock(mutex_);
    if (!state_ || base != base_ || stamp_address_ == 0 ||
        memory::Load<uint64_t>(base, stamp_address_) != stamp_) {
      state_ = std::make_unique<SpaceMemory>();
      base_ = base;
      stamp_ = kStampTag | ++generation_;
      stamp_address_ = memory::SystemRegion().Allocate(base, sizeof(uint64_t), sizeof(uint64_t));
      if (stamp_address_ != 0) memory::Store<uint64_t>(base, stamp_address_, stamp_);
    }
    return work(*state_);
  }

 private:
  static constexpr uint64_t kStampTag = 0x4B4D454D00000000ull;
  std::mutex mutex_;
  std::unique_ptr<SpaceMemory> state_;
  uint8_t* base_ = nullptr;
  uint32_t stamp_address_ = 0;
  uint64_t stamp_ = 0;
  uint32_t generation_ = 0;
};

// Runs a virtual-memory operation on the guest words of its address (r3) and size (r4), which
// get the results only when it succeeds; the status goes to r3.
template <typename Operation>
void OnRegionWords(PPCContext& ctx, uint8_t* base, Operation operation) {
  const uint32_t address_word = ctx.r3.u32;
  const uint32_t size_word = ctx.r4.u32;
  uint32_t address = memory::Load<uint32_t>(base, address_word);
  uint32_t size = memory::Load<uint32_t>(base, size_word);
  const Status status = operation(address, size);
  if (status == kStatusSuccess) {
    memory::Store<uint32_t>(base, address_word, address);
    memory::Store<uint32_t>(base, size_word, size);
  }
  ctx.r3.u64 = status;
}

MemoryServices& Services() {
  static auto* services = new MemoryServices();  // lives until exit: exit-time code may free
  return *services;
}

}  // namespace

Status AllocateVirtualMemory(uint8_t* base, uint32_t& address, uint32_t& size, uint32_t type,
                             uint32_t /*protect*/) {
  if ((type & (kMemCommit | kMemReserve)) == 0 || size == 0) return kStatusInvalidParameter;
  const uint32_t page = (type & kMemLargePages) ? 0x10000 : 0x1000;
  return Services().With(base, [&](SpaceMemory& memory) {
    Region& region = memory.virtual_memory;
    if (address == 0) {
      const uint64_t rounded = RoundUp(size, page);
      if (rounded > region.range().end - region.range().start) return kStatusNoMemory;
      const uint32_t start = region.Allocate(base, static_cast<uint32_t>(rounded),
                                             region.range().page_size, (type & kMemNoZero) == 0);
      if (start == 0) return kStatusNoMemory;
      address = start;
      size = static_cast<uint32_t>(rounded);
      return kStatusSuccess;
    }
    if (type & kMemReserve) {
      KIT_LOG(KernelLog(), spdlog::level::warn,
              "Reserving virtual memory at a chosen address ({:08X}) is not served", address);
      return kStatusConflictingAddresses;
    }
    const uint32_t start = RoundDown(address, page);
    const uint64_t end = RoundUp(uint64_t(address) + size, page);
    if (region.Find(start, end - start) == nullptr) return kStatusConflictingAddresses;
    address = start;
    size = static_cast<uint32_t>(end - start);
    return kStatusSuccess;
  });
}

Status FreeVirtualMemory(uint8_t* base, uint32_t& address, uint32_t& size, uint32_t type) {
  return Services().With(base, [&](SpaceMemory& memory) {
    Region& region = memory.virtual_memory;
    if (type == kMemRelease) {
      if (size != 0) return kStatusInvalidParameter;
      const uint32_t released = region.Free(address);
      if (released == 0) return kStatusMemoryNotAllocated;
      size = released;
      return kStatusSuccess;
    }
    if (type == kMemDecommit) {
      if (size == 0) {
        const auto* whole = region.Find(address, 1);
        if (whole == nullptr || whole->first != address) return kStatusMemoryNotAllocated;
        size = whole->second;
        return kStatusSuccess;
      }
      const uint32_t start = RoundDown(address, 0x1000);
      const uint64_t end = RoundUp(uint64_t(address) + size, 0x1000);
      if (region.Find(start, end - start) == nullptr) return kStatusMemoryNotAllocated;
      address = start;
      size = static_cast<uint32_t>(end - start);
      return kStatusSuccess;
    }
    return kStatusInvalidParameter;
  });
}

uint32_t AllocatePhysicalMemory(uint8_t* base, uint32_t size, uint32_t protect, uint32_t lowest,
                                uint32_t highest, uint32_t alignment) {
  if (size == 0 || (alignment != 0 && !IsPowerOfTwo(alignment))) return 0;
  return Services().With(base, [&](SpaceMemory& memory) -> uint32_t {
    Region& region = memory.PhysicalFor(protect);
    const GuestMemoryRange& range = region.range();
    const uint64_t rounded = RoundUp(size, range.page_size);
    if (rounded > range.end - range.start) return 0;
    const uint32_t align = alignment > range.page_size ? alignment : range.page_size;
    const uint32_t address = region.Allocate(base, static_cast<uint32_t>(rounded), align, true);
    if (address == 0) return 0;
    // The first fit must also lie inside the caller's window of physical addresses.
    const uint64_t physical = address - range.start;
    if (physical < lowest || physical + rounded - 1 > highest) {
      region.Free(address);
      return 0;
    }
    return address;
  });
}

bool FreePhysicalMemory(uint8_t* base, uint32_t address) {
  const bool freed = Services().With(base, [&](SpaceMemory& memory) {
    Region* region = memory.PhysicalHolding(address);
    return region != nullptr && region->Free(address) != 0;
  });
  if (!freed) {
    KIT_LOG(KernelLog(), spdlog::level::warn,
            "Physical memory at {:08X} was not allocated and is not freed", address);
  }
  return freed;
}

void NtAllocateVirtualMemory(PPCContext& ctx, uint8_t* base) {
  const uint32_t type = ctx.r5.u32;
  const uint32_t protect = ctx.r6.u32;
  OnRegionWords(ctx, base, [&](uint32_t& address, uint32_t& size) {
    return AllocateVirtualMemory(base, address, size, type, protect);
  });
}

void NtFreeVirtualMemory(PPCContext& ctx, uint8_t* base) {
  const uint32_t type = ctx.r5.u32;
  OnRegionWords(ctx, base, [&](uint32_t& address, uint32_t& size) {
    return FreeVirtualMemory(base, address, size, type);
  });
}

void MmAllocatePhysicalMemoryEx(PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = AllocatePhysicalMemory(base, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32);
}

void MmFreePhysicalMemory(PPCContext& ctx, uint8_t* base) { FreePhysicalMemory(base, ctx.r4.u32); }

}  // namespace kit::kernel
