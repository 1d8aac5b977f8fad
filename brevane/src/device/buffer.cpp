#include "device/buffer.h"

#include <fmt/format.h>

#include "device/device_context.h"
#include "device/render_device.h"

namespace brevane::gfx {

Buffer::Buffer(RenderDevice& device, const BufferDesc& desc) : device_(device), desc_(desc) {}

Buffer::~Buffer() {
  if (buffer_ == VK_NULL_HANDLE) return;
  RenderDevice* device = &device_;
  VkBuffer buffer = buffer_;
  Allocation allocation = allocation_;
  device_.ReleaseWhenUnused([device, buffer, allocation] {
    device->vk().vkDestroyBuffer(device->vk_device(), buffer, nullptr);
    device->memory().Free(allocation);
  });
}

bool Buffer::Initialize() {
  if (desc_.size == 0) {
    BREVANE_GFX_ERROR(fmt::format("buffer \"{}\" has no size", desc_.name));
    return false;
  }
  if (desc_.usage == Usage::kDynamic) {
    if (HasAny(desc_.bind_flags, BindFlags::kUnorderedAccess)) {
      BREVANE_GFX_ERROR(fmt::format("dynamic buffer \"{}\" cannot be written by shaders", desc_.name));
      return false;
    }
    if (desc_.size > device_.dynamic_heap_size() / 2) {
      BREVANE_GFX_ERROR(fmt::format("dynamic buffer \"{}\" ({} bytes) is larger than half the upload heap",
                                    desc_.name, desc_.size));
      return false;
    }
    return true;
  }
  VkBufferCreateInfo create = MakeVk<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
  create.size = desc_.size;
  create.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (HasAny(desc_.bind_flags, BindFlags::kVertexBuffer)) create.usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
  if (HasAny(desc_.bind_flags, BindFlags::kIndexBuffer)) create.usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
  if (HasAny(desc_.bind_flags, BindFlags::kUniformBuffer)) create.usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  if (HasAny(desc_.bind_flags, BindFlags::kShaderResource | BindFlags::kUnorderedAccess)) {
    create.usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
  }
  if (HasAny(desc_.bind_flags, BindFlags::kIndirectArguments)) create.usage |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
  create.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  const VolkDeviceTable& vk = device_.vk();
  if (!BREVANE_VK_CHECK(&device_, vk.vkCreateBuffer(device_.vk_device(), &create, nullptr, &buffer_))) return false;
  VkMemoryRequirements requirements{};
  vk.vkGetBufferMemoryRequirements(device_.vk_device(), buffer_, &requirements);
  VkMemoryPropertyFlags required = 0;
  VkMemoryPropertyFlags preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
  if (desc_.usage == Usage::kStaging) {
    required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    preferred = desc_.cpu_access == CpuAccess::kRead ? VK_MEMORY_PROPERTY_HOST_CACHED_BIT
                                                     : VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  }
  if (!device_.memory().Allocate(requirements, required, preferred, &allocation_)) {
    BREVANE_GFX_ERROR(fmt::format("no memory for buffer \"{}\" ({} bytes)", desc_.name, desc_.size));
    return false;
  }
  return BREVANE_VK_CHECK(&device_, vk.vkBindBufferMemory(device_.vk_device(), buffer_, allocation_.memory,
                                                           allocation_.offset));
}

std::shared_ptr<BufferView> Buffer::CreateView(const BufferViewDesc& desc) {
  BufferViewDesc view = desc;
  if (view.byte_width == 0 && view.byte_offset < desc_.size) view.byte_width = desc_.size - view.byte_offset;
  BindFlags needed = desc.type == BufferViewType::kShaderResource ? BindFlags::kShaderResource
                                                                  : BindFlags::kUnorderedAccess;
  if (!HasAny(desc_.bind_flags, needed) || view.byte_width == 0 || view.byte_offset > desc_.size ||
      view.byte_width > desc_.size - view.byte_offset) {
    BREVANE_GFX_ERROR(fmt::format("buffer \"{}\" ({} bytes) has no view of {} bytes at {}", desc_.name,
                                  desc_.size, desc.byte_width, desc.byte_offset));
    return nullptr;
  }
  return std::make_shared<BufferView>(shared_from_this(), view);
}

std::shared_ptr<Buffer> RenderDevice::CreateBuffer(const BufferDesc& desc, const void* initial_data) {
  auto buffer = std::make_shared<Buffer>(*this, desc);
  if (!buffer->Initialize()) return nullptr;
  if (initial_data != nullptr) {
    if (desc.usage == Usage::kStaging) {
      std::memcpy(buffer->mapped(), initial_data, desc.size);
      immediate_context()->FlushMappedMemory(buffer->allocation(), 0, desc.size);
    } else if (desc.usage != Usage::kDynamic) {
      immediate_context()->UpdateBuffer(*buffer, 0, desc.size, initial_data, TransitionMode::kTransition);
    }
  }
  return buffer;
}

}  // namespace brevane::gfx
