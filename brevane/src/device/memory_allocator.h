#pragma once
// Device memory for buffers and images: large blocks per memory type, sub-allocated first-fit,
// so that objects never take an allocation of their own (only requests larger than half a block
// get a block to themselves). Host-visible blocks stay mapped.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "device/vulkan_api.h"

namespace brevane::gfx {

struct MemoryBlock;

// One sub-allocation. Empty when `memory` is null.
struct Allocation {
  MemoryBlock* block = nullptr;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize offset = 0;
  VkDeviceSize size = 0;
  uint8_t* mapped = nullptr;  // CPU address of `offset`, null for memory the CPU cannot see
  bool host_coherent = false;
  explicit operator bool() const { return memory != VK_NULL_HANDLE; }
};

struct MemoryStatistics {
  uint64_t used_bytes = 0;
  uint64_t block_bytes = 0;
  uint32_t block_count = 0;
  uint64_t host_visible_used_bytes = 0;
  uint64_t host_visible_block_bytes = 0;
};

class MemoryAllocator {
 public:
  static constexpr VkDeviceSize kBlockSize = 64ull << 20;

  MemoryAllocator(VkPhysicalDevice physical_device, VkDevice device, const VolkDeviceTable& table,
                  RenderDevice* owner);
  ~MemoryAllocator();
  MemoryAllocator(const MemoryAllocator&) = delete;
  MemoryAllocator& operator=(const MemoryAllocator&) = delete;

  // `required` must hold; `preferred` is taken where a memory type offers it. False (reported)
  // when no memory type fits or the device is out of memory.
  bool Allocate(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags required,
                VkMemoryPropertyFlags preferred, Allocation* out);
  void Free(const Allocation& allocation);
  MemoryStatistics Statistics() const;

 private:
  int FindMemoryType(uint32_t type_bits, VkMemoryPropertyFlags required,
                     VkMemoryPropertyFlags preferred) const;
  MemoryBlock* NewBlock(uint32_t type, VkDeviceSize size);

  VkDevice device_;
  const VolkDeviceTable& vk_;
  RenderDevice* owner_;
  VkPhysicalDeviceMemoryProperties properties_{};
  VkDeviceSize granularity_ = 1;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<MemoryBlock>> blocks_;
};

}  // namespace brevane::gfx
