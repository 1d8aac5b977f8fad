#include "device/memory_allocator.h"

#include <algorithm>

#include <fmt/format.h>

namespace brevane::gfx {

struct MemoryBlock {
  VkDeviceMemory memory = VK_NULL_HANDLE;
  uint32_t type = 0;
  VkDeviceSize size = 0;
  VkDeviceSize used = 0;
  bool host_visible = false;
  bool host_coherent = false;
  uint8_t* mapped = nullptr;
  std::map<VkDeviceSize, VkDeviceSize> free_ranges;  // offset -> size
};

namespace {

VkDeviceSize AlignUp(VkDeviceSize value, VkDeviceSize alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

// First fit: the offset of a range of `size` bytes at `alignment`, taken out of the free list.
bool TakeRange(MemoryBlock& block, VkDeviceSize size, VkDeviceSize alignment, VkDeviceSize* offset) {
  for (auto it = block.free_ranges.begin(); it != block.free_ranges.end(); ++it) {
    VkDeviceSize start = AlignUp(it->first, alignment);
    VkDeviceSize end = it->first + it->second;
    if (start + size > end) continue;
    VkDeviceSize free_start = it->first;
    block.free_ranges.erase(it);
    if (start > free_start) block.free_ranges[free_start] = start - free_start;
    if (end > start + size) block.free_ranges[start + size] = end - (start + size);
    *offset = start;
    return true;
  }
  return false;
}

void ReturnRange(MemoryBlock& block, VkDeviceSize offset, VkDeviceSize size) {
  auto next = block.free_ranges.lower_bound(offset);
  if (next != block.free_ranges.end() && offset + size == next->first) {
    size += next->second;
    next = block.free_ranges.erase(next);
  }
  if (next != block.free_ranges.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second == offset) {
      previous->second += size;
      return;
    }
  }
  block.free_ranges[offset] = size;
}

}  // namespace

MemoryAllocator::MemoryAllocator(VkPhysicalDevice physical_device, VkDevice device,
                                 const VolkDeviceTable& table, RenderDevice* owner)
    : device_(device), vk_(table), owner_(owner) {
  vkGetPhysicalDeviceMemoryProperties(physical_device, &properties_);
  VkPhysicalDeviceProperties properties{};
  vkGetPhysicalDeviceProperties(physical_device, &properties);
  granularity_ = std::max<VkDeviceSize>(1, properties.limits.bufferImageGranularity);
}

MemoryAllocator::~MemoryAllocator() {
  for (auto& block : blocks_) {
    if (block->mapped != nullptr) vk_.vkUnmapMemory(device_, block->memory);
    vk_.vkFreeMemory(device_, block->memory, nullptr);
  }
}

int MemoryAllocator::FindMemoryType(uint32_t type_bits, VkMemoryPropertyFlags required,
                                    VkMemoryPropertyFlags preferred) const {
  int fallback = -1;
  for (uint32_t i = 0; i < properties_.memoryTypeCount; ++i) {
    if ((type_bits & (1u << i)) == 0) continue;
    VkMemoryPropertyFlags flags = properties_.memoryTypes[i].propertyFlags;
    if ((flags & required) != required) continue;
    if ((flags & preferred) == preferred) return static_cast<int>(i);
    if (fallback < 0) fallback = static_cast<int>(i);
  }
  return fallback;
}

MemoryBlock* MemoryAllocator::NewBlock(uint32_t type, VkDeviceSize size) {
  VkMemoryAllocateInfo info = MakeVk<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
  info.allocationSize = size;
  info.memoryTypeIndex = type;
  auto block = std::make_unique<MemoryBlock>();
  if (!BREVANE_VK_CHECK(owner_, vk_.vkAllocateMemory(device_, &info, nullptr, &block->memory))) {
    return nullptr;
  }
  VkMemoryPropertyFlags flags = properties_.memoryTypes[type].propertyFlags;
  block->type = type;
  block->size = size;
  block->host_visible = (flags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0;
  block->host_coherent = (flags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
  if (block->host_visible) {
    void* mapped = nullptr;
    if (!BREVANE_VK_CHECK(owner_, vk_.vkMapMemory(device_, block->memory, 0, VK_WHOLE_SIZE, 0, &mapped))) {
      vk_.vkFreeMemory(device_, block->memory, nullptr);
      return nullptr;
    }
    block->mapped = static_cast<uint8_t*>(mapped);
  }
  block->free_ranges[0] = size;
  blocks_.push_back(std::move(block));
  return blocks_.back().get();
}

bool MemoryAllocator::Allocate(const VkMemoryRequirements& requirements,
                               VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred,
                               Allocation* out) {
  *out = {};
  int type = FindMemoryType(requirements.memoryTypeBits, required, preferred);
  if (type < 0) {
    BREVANE_GFX_ERROR(fmt::format("no memory type for {} bytes (types 0x{:x}, properties 0x{:x})",
                                  requirements.size, requirements.memoryTypeBits, required));
    return false;
  }
  // Every allocation starts on the buffer-image granularity, so buffers and images may share a block.
  VkDeviceSize alignment = std::max(requirements.alignment, granularity_);
  VkDeviceSize size = AlignUp(std::max<VkDeviceSize>(requirements.size, 1), granularity_);
  std::lock_guard lock(mutex_);
  MemoryBlock* block = nullptr;
  VkDeviceSize offset = 0;
  if (size <= kBlockSize / 2) {
    for (auto& candidate : blocks_) {
      if (candidate->type == static_cast<uint32_t>(type) && candidate->size == kBlockSize &&
          TakeRange(*candidate, size, alignment, &offset)) {
        block = candidate.get();
        break;
      }
    }
    if (block == nullptr) {
      block = NewBlock(static_cast<uint32_t>(type), kBlockSize);
      if (block == nullptr || !TakeRange(*block, size, alignment, &offset)) return false;
    }
  } else {
    block = NewBlock(static_cast<uint32_t>(type), size);
    if (block == nullptr || !TakeRange(*block, size, alignment, &offset)) return false;
  }
  block->used += size;
  out->block = block;
  out->memory = block->memory;
  out->offset = offset;
  out->size = size;
  out->mapped = block->mapped != nullptr ? block->mapped + offset : nullptr;
  out->host_coherent = block->host_coherent;
  return true;
}

void MemoryAllocator::Free(const Allocation& allocation) {
  if (!allocation) return;
  std::lock_guard lock(mutex_);
  MemoryBlock* block = allocation.block;
  ReturnRange(*block, allocation.offset, allocation.size);
  block->used -= allocation.size;
  // A block of its own goes back at once; shared blocks stay for the next objects.
  if (block->used == 0 && block->size != kBlockSize) {
    auto it = std::find_if(blocks_.begin(), blocks_.end(),
                           [block](const auto& candidate) { return candidate.get() == block; });
    if (block->mapped != nullptr) vk_.vkUnmapMemory(device_, block->memory);
    vk_.vkFreeMemory(device_, block->memory, nullptr);
    blocks_.erase(it);
  }
}

MemoryStatistics MemoryAllocator::Statistics() const {
  std::lock_guard lock(mutex_);
  MemoryStatistics stats;
  for (const auto& block : blocks_) {
    stats.used_bytes += block->used;
    stats.block_bytes += block->size;
    stats.block_count += 1;
    if (block->host_visible) {
      stats.host_visible_used_bytes += block->used;
      stats.host_visible_block_bytes += block->size;
    }
  }
  return stats;
}

}  // namespace brevane::gfx
