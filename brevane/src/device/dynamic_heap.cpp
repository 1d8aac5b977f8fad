#include "device/dynamic_heap.h"

#include <algorithm>

#include <fmt/format.h>

#include "device/render_device.h"

namespace brevane::gfx {

DynamicHeap::DynamicHeap(RenderDevice& device, uint64_t size, uint64_t page_size)
    : device_(device), size_(size), page_size_(std::max<uint64_t>(page_size, 256)) {
  // Whole pages only.
  size_ = std::max(page_size_, size_ / page_size_ * page_size_);
}

DynamicHeap::~DynamicHeap() {
  if (buffer_ == VK_NULL_HANDLE) return;
  device_.vk().vkDestroyBuffer(device_.vk_device(), buffer_, nullptr);
  device_.memory().Free(allocation_);
}

bool DynamicHeap::Initialize() {
  VkBufferCreateInfo create = MakeVk<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
  create.size = size_;
  create.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT |
                 VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT |
                 VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
  const VolkDeviceTable& vk = device_.vk();
  if (!BREVANE_VK_CHECK(&device_, vk.vkCreateBuffer(device_.vk_device(), &create, nullptr, &buffer_))) return false;
  VkMemoryRequirements requirements{};
  vk.vkGetBufferMemoryRequirements(device_.vk_device(), buffer_, &requirements);
  if (!device_.memory().Allocate(requirements, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT,
                                 VK_MEMORY_PROPERTY_HOST_COHERENT_BIT | VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                 &allocation_)) {
    BREVANE_GFX_ERROR(fmt::format("no memory for the upload heap ({} bytes)", size_));
    return false;
  }
  return BREVANE_VK_CHECK(&device_, vk.vkBindBufferMemory(device_.vk_device(), buffer_, allocation_.memory,
                                                           allocation_.offset));
}

DynamicAllocation DynamicHeap::Allocate(uint64_t size, uint64_t alignment) {
  if (size == 0 || size > size_) return {};
  alignment = std::max<uint64_t>(alignment, 16);
  uint64_t start = (head_ + alignment - 1) / alignment * alignment;
  // An allocation never wraps around the end of the ring.
  if (start % size_ + size > size_) start = (start / size_ + 1) * size_;
  if (start + size - tail_ > size_) return {};
  head_ = start + size;
  uint64_t offset = start % size_;
  return {buffer_, offset, allocation_.mapped + offset};
}

void DynamicHeap::EndSubmission(uint64_t fence_value) {
  if (!in_flight_.empty() && in_flight_.back().second == head_) return;
  in_flight_.emplace_back(fence_value, head_);
}

void DynamicHeap::Reclaim(uint64_t completed_value) {
  while (!in_flight_.empty() && in_flight_.front().first <= completed_value) {
    tail_ = in_flight_.front().second;
    in_flight_.pop_front();
  }
}

void DynamicHeap::FlushWrites(VkDeviceSize offset, VkDeviceSize size) {
  if (allocation_.host_coherent) return;
  VkMappedMemoryRange range = MakeVk<VkMappedMemoryRange>(VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE);
  range.memory = allocation_.memory;
  VkDeviceSize atom = device_.adapter().limits.nonCoherentAtomSize;
  VkDeviceSize begin = (allocation_.offset + offset) / atom * atom;
  VkDeviceSize end = std::min(allocation_.offset + allocation_.size,
                              (allocation_.offset + offset + size + atom - 1) / atom * atom);
  range.offset = begin;
  range.size = end - begin;
  BREVANE_VK_CHECK(&device_, device_.vk().vkFlushMappedMemoryRanges(device_.vk_device(), 1, &range));
}

}  // namespace brevane::gfx
