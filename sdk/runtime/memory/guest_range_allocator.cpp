#include <cstring>
#include <memory>

#include "kit/memory.h"
#include "kit/memory_regions.h"

namespace kit::memory {

GuestRangeAllocator::GuestRangeAllocator(uint32_t start, uint32_t end) {
  free_[start] = end - start;
}

uint32_t GuestRangeAllocator::Allocate(uint8_t* base, uint32_t size, uint32_t alignment) {
  if (size == 0) size = 1;
  std::lock_guard lock(mutex_);
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    const uint64_t start = it->first;
    const uint64_t end = start + it->second;
    const uint64_t aligned = (start + alignment - 1) & ~uint64_t(alignment - 1);
    if (aligned + size > end) continue;
    free_.erase(it);
    if (aligned > start) free_[static_cast<uint32_t>(start)] = static_cast<uint32_t>(aligned - start);
    if (aligned + size < end) {
      free_[static_cast<uint32_t>(aligned + size)] = static_cast<uint32_t>(end - aligned - size);
    }
    used_[static_cast<uint32_t>(aligned)] = size;
    if (base) std::memset(HostAddress(base, static_cast<uint32_t>(aligned)), 0, size);
    return static_cast<uint32_t>(aligned);
  }
  return 0;
}

void GuestRangeAllocator::Free(uint32_t address) {
  std::lock_guard lock(mutex_);
  auto used = used_.find(address);
  if (used == used_.end()) return;
  uint32_t start = address;
  uint32_t size = used->second;
  used_.erase(used);
  // Join the free neighbours on both sides.
  auto next = free_.lower_bound(start);
  if (next != free_.end() && next->first == start + size) {
    size += next->second;
    next = free_.erase(next);
  }
  if (next != free_.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == start) {
      start = prev->first;
      size += prev->second;
      free_.erase(prev);
    }
  }
  free_[start] = size;
}

namespace {
std::unique_ptr<GuestRangeAllocator>& SystemRegionSlot() {
  static auto* slot = new std::unique_ptr<GuestRangeAllocator>(
      std::make_unique<GuestRangeAllocator>(kSystemRegionStart, kSystemRegionEnd));
  return *slot;
}
}  // namespace

GuestRangeAllocator& SystemRegion() { return *SystemRegionSlot(); }

void ResetSystemRegion() {
  SystemRegionSlot() = std::make_unique<GuestRangeAllocator>(kSystemRegionStart, kSystemRegionEnd);
}

}  // namespace kit::memory
