#pragma once
// The upload heap: one host-visible buffer used as a ring. Dynamic buffers, buffer and texture
// updates take their memory from it; each submission marks how far the ring was used, and that
// memory comes back once the submission has completed.

#include <cstdint>
#include <deque>
#include <utility>

#include "device/memory_allocator.h"
#include "device/vulkan_api.h"

namespace brevane::gfx {

class RenderDevice;

struct DynamicAllocation {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceSize offset = 0;
  uint8_t* cpu = nullptr;
  explicit operator bool() const { return cpu != nullptr; }
};

class DynamicHeap {
 public:
  DynamicHeap(RenderDevice& device, uint64_t size, uint64_t page_size);
  ~DynamicHeap();
  DynamicHeap(const DynamicHeap&) = delete;
  DynamicHeap& operator=(const DynamicHeap&) = delete;
  bool Initialize();

  // Space for `size` bytes at `alignment`; empty when the ring holds only memory the GPU may
  // still read (the caller then submits and waits, and asks again).
  DynamicAllocation Allocate(uint64_t size, uint64_t alignment);
  // Marks the memory handed out so far as used by the submission with this fence value.
  void EndSubmission(uint64_t fence_value);
  // Returns the memory of submissions up to the completed fence value.
  void Reclaim(uint64_t completed_value);
  // The fence value whose completion frees the most ring space, or 0 when nothing is in flight.
  uint64_t OldestInFlight() const { return in_flight_.empty() ? 0 : in_flight_.front().first; }
  void FlushWrites(VkDeviceSize offset, VkDeviceSize size);

  VkBuffer vk_buffer() const { return buffer_; }
  uint64_t size() const { return size_; }

 private:
  RenderDevice& device_;
  uint64_t size_;
  uint64_t page_size_;
  VkBuffer buffer_ = VK_NULL_HANDLE;
  Allocation allocation_;
  // Ring positions grow without wrapping; the offset is the position modulo the size.
  uint64_t head_ = 0;
  uint64_t tail_ = 0;
  std::deque<std::pair<uint64_t, uint64_t>> in_flight_;  // fence value, head at its end
};

}  // namespace brevane::gfx
