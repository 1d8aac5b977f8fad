#pragma once
// Guest memory that the runtime itself hands out: stacks, thread blocks and kernel records.

#include <cstdint>
#include <map>
#include <mutex>

namespace kit::memory {

// The runtime's own region of the guest address space. Game data never lives here.
inline constexpr uint32_t kSystemRegionStart = 0x70000000;
inline constexpr uint32_t kSystemRegionEnd = 0x7F000000;

// First-fit allocator over a guest address range. Bookkeeping is on the host; the guest bytes
// it hands out are zero-filled.
class GuestRangeAllocator {
 public:
  GuestRangeAllocator(uint32_t start, uint32_t end);
  // Guest address of a block of at least size bytes with the given alignment (a power of two),
  // or 0 when the range is full.
  uint32_t Allocate(uint8_t* base, uint32_t size, uint32_t alignment);
  void Free(uint32_t address);

 private:
  std::mutex mutex_;
  std::map<uint32_t, uint32_t> free_;  // start -> size, never adjacent
  std::map<uint32_t, uint32_t> used_;  // start -> size
};

// The system region's allocator for the current guest space.
GuestRangeAllocator& SystemRegion();
// Starts the system region afresh (a new guest space was made).
void ResetSystemRegion();

}  // namespace kit::memory
