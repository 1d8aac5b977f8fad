#pragma once
// Buffers: vertex, index, uniform and raw storage data, with ranged views for storage use.
// A dynamic buffer has no memory of its own: every discarding map takes fresh memory from the
// context's upload heap, so the previous contents stay valid for the GPU work already recorded.

#include <cstdint>
#include <memory>
#include <string>

#include "device/graphics_types.h"
#include "device/memory_allocator.h"
#include "device/vulkan_api.h"

namespace brevane::gfx {

class RenderDevice;
class Buffer;

struct BufferDesc {
  std::string name;
  uint64_t size = 0;
  BindFlags bind_flags = BindFlags::kNone;
  Usage usage = Usage::kDefault;
  CpuAccess cpu_access = CpuAccess::kNone;  // staging buffers: kRead or kWrite
  uint32_t element_byte_stride = 0;
};

enum class BufferViewType : uint8_t { kShaderResource, kUnorderedAccess };

// A range of a buffer seen by shaders as a raw storage buffer.
struct BufferViewDesc {
  BufferViewType type = BufferViewType::kShaderResource;
  uint64_t byte_offset = 0;
  uint64_t byte_width = 0;  // 0: to the end of the buffer
};

class BufferView {
 public:
  BufferView(std::shared_ptr<Buffer> buffer, const BufferViewDesc& desc) : buffer_(std::move(buffer)), desc_(desc) {}
  Buffer* buffer() const { return buffer_.get(); }
  const BufferViewDesc& desc() const { return desc_; }

 private:
  std::shared_ptr<Buffer> buffer_;
  BufferViewDesc desc_;
};

class Buffer : public std::enable_shared_from_this<Buffer> {
 public:
  Buffer(RenderDevice& device, const BufferDesc& desc);
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  bool Initialize();

  const BufferDesc& desc() const { return desc_; }
  // The buffer that holds the contents now (for a dynamic buffer, the upload heap's) and the
  // offset of the contents in it.
  VkBuffer vk_buffer() const { return dynamic_buffer_ != VK_NULL_HANDLE ? dynamic_buffer_ : buffer_; }
  VkDeviceSize vk_offset() const { return dynamic_offset_; }
  bool is_dynamic() const { return desc_.usage == Usage::kDynamic; }
  // Counts the discarding maps, so bindings know when to pick up the new offset.
  uint64_t dynamic_version() const { return dynamic_version_; }
  // CPU address of a staging buffer's memory.
  uint8_t* mapped() const { return allocation_.mapped; }
  const Allocation& allocation() const { return allocation_; }

  ResourceState state() const { return state_; }
  void set_state(ResourceState state) { state_ = state; }

  // A view of a range; null when the range lies outside the buffer or the buffer cannot be bound
  // that way.
  std::shared_ptr<BufferView> CreateView(const BufferViewDesc& desc);

  // Used by the context's discarding map.
  void SetDynamicAllocation(VkBuffer buffer, VkDeviceSize offset) {
    dynamic_buffer_ = buffer;
    dynamic_offset_ = offset;
    ++dynamic_version_;
  }

 private:
  RenderDevice& device_;
  BufferDesc desc_;
  VkBuffer buffer_ = VK_NULL_HANDLE;
  Allocation allocation_;
  VkBuffer dynamic_buffer_ = VK_NULL_HANDLE;
  VkDeviceSize dynamic_offset_ = 0;
  uint64_t dynamic_version_ = 0;
  ResourceState state_ = ResourceState::kUndefined;
};

}  // namespace brevane::gfx
