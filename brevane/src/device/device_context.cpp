#include "device/device_context.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "device/barriers.h"
#include "device/buffer.h"
#include "device/fence.h"
#include "device/format_info.h"
#include "device/pipeline_state.h"
#include "device/query.h"
#include "device/render_device.h"
#include "device/shader_resource_binding.h"
#include "device/texture.h"
#include "device/memory_allocator.h"

namespace brevane::gfx {
namespace {

VkImageSubresourceLayers Layers(const Texture& texture, uint32_t mip, uint32_t slice) {
  return {FormatAspects(texture.desc().format), mip, slice, 1};
}

VkExtent3D MipExtent(const TextureDesc& desc, uint32_t mip) {
  return {std::max(1u, desc.width >> mip), std::max(1u, desc.height >> mip),
          desc.type == TextureType::k3D ? std::max(1u, desc.depth_or_array_size >> mip) : 1u};
}

// The state a shader needs an object in.
ResourceState ReadState(const BoundObject& object) {
  if (object.texture_view != nullptr) {
    if (object.texture_view->desc().view_type == TextureViewType::kUnorderedAccess) return ResourceState::kUnorderedAccess;
    return object.texture_view->texture()->is_depth() ? ResourceState::kDepthRead : ResourceState::kShaderResource;
  }
  if (object.buffer_view != nullptr) {
    return object.buffer_view->desc().type == BufferViewType::kUnorderedAccess ? ResourceState::kUnorderedAccess
                                                                               : ResourceState::kShaderResource;
  }
  return ResourceState::kConstantBuffer;
}

}  // namespace

std::unique_ptr<DeviceContext> DeviceContext::Create(RenderDevice& device, uint64_t heap_size, uint64_t heap_page_size) {
  std::unique_ptr<DeviceContext> context(new DeviceContext(device));
  if (!context->Initialize(heap_size, heap_page_size)) return nullptr;
  return context;
}

DeviceContext::DeviceContext(RenderDevice& device) : device_(device), vk_(device.vk()) {}

bool DeviceContext::Initialize(uint64_t heap_size, uint64_t heap_page_size) {
  heap_ = std::make_unique<DynamicHeap>(device_, heap_size, heap_page_size);
  return heap_->Initialize();
}

DeviceContext::~DeviceContext() {
  if (recording_) Flush();
  vk_.vkDeviceWaitIdle(device_.vk_device());
  render_targets_ = {};
  depth_stencil_.reset();
  pipeline_ref_.reset();
  binding_ref_.reset();
  for (CommandBuffer& buffer : in_flight_) free_.push_back(buffer);
  for (CommandBuffer& buffer : free_) vk_.vkDestroyCommandPool(device_.vk_device(), buffer.pool, nullptr);
  if (current_.pool != VK_NULL_HANDLE) vk_.vkDestroyCommandPool(device_.vk_device(), current_.pool, nullptr);
}

VkCommandBuffer DeviceContext::Cmd() {
  if (recording_) return current_.buffer;
  uint64_t completed = device_.CompletedFenceValue();
  while (!in_flight_.empty() && in_flight_.front().fence_value <= completed) {
    free_.push_back(in_flight_.front());
    in_flight_.pop_front();
  }
  if (!free_.empty()) {
    current_ = free_.back();
    free_.pop_back();
    BREVANE_VK_CHECK(&device_, vk_.vkResetCommandPool(device_.vk_device(), current_.pool, 0));
  } else {
    current_ = {};
    VkCommandPoolCreateInfo pool = MakeVk<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    pool.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    pool.queueFamilyIndex = device_.queue_family();
    if (!BREVANE_VK_CHECK(&device_, vk_.vkCreateCommandPool(device_.vk_device(), &pool, nullptr, &current_.pool))) {
      return VK_NULL_HANDLE;
    }
    VkCommandBufferAllocateInfo allocate = MakeVk<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    allocate.commandPool = current_.pool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    if (!BREVANE_VK_CHECK(&device_, vk_.vkAllocateCommandBuffers(device_.vk_device(), &allocate, &current_.buffer))) {
      return VK_NULL_HANDLE;
    }
  }
  VkCommandBufferBeginInfo begin = MakeVk<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  BREVANE_VK_CHECK(&device_, vk_.vkBeginCommandBuffer(current_.buffer, &begin));
  recording_ = true;
  // A new command buffer starts without any bound state.
  bound_pipeline_ = VK_NULL_HANDLE;
  bound_set_[0] = bound_set_[1] = VK_NULL_HANDLE;
  bound_layout_[0] = bound_layout_[1] = VK_NULL_HANDLE;
  bound_vertex_handles_ = {};
  bound_index_handle_ = VK_NULL_HANDLE;
  viewport_dirty_ = scissor_dirty_ = stencil_dirty_ = blend_dirty_ = true;
  return current_.buffer;
}

VkCommandBuffer DeviceContext::CommandBufferOutsideRendering() {
  EndRendering();
  return Cmd();
}

void DeviceContext::EndRendering() {
  if (!rendering_) return;
  if (device_.dynamic_rendering()) {
    vk_.vkCmdEndRendering(current_.buffer);
  } else {
    vk_.vkCmdEndRenderPass(current_.buffer);
  }
  rendering_ = false;
}

bool DeviceContext::BeginRenderPass(uint32_t width, uint32_t height) {
  RenderPassKey key;
  std::vector<VkImageView> views;
  key.color_count = render_target_count_;
  for (uint32_t i = 0; i < render_target_count_; ++i) {
    if (render_targets_[i] == nullptr) continue;
    const TextureView& view = *render_targets_[i];
    key.colors[i] = GetFormatInfo(view.desc().format != TextureFormat::kUnknown ? view.desc().format
                                                                                : view.texture()->desc().format)
                        .vk_format;
    key.samples = view.texture()->desc().sample_count;
    views.push_back(view.vk_view());
  }
  if (depth_stencil_ != nullptr) {
    const FormatInfo& format = GetFormatInfo(depth_stencil_->texture()->desc().format);
    key.depth = format.vk_format;
    key.depth_has_stencil = format.has_stencil;
    key.depth_read_only = depth_stencil_->desc().view_type == TextureViewType::kReadOnlyDepthStencil;
    key.samples = depth_stencil_->texture()->desc().sample_count;
    views.push_back(depth_stencil_->vk_view());
  }
  VkRenderPass pass = device_.render_passes().GetRenderPass(key);
  VkFramebuffer framebuffer =
      pass != VK_NULL_HANDLE ? device_.render_passes().GetFramebuffer(pass, views, width, height) : VK_NULL_HANDLE;
  if (framebuffer == VK_NULL_HANDLE) return false;
  auto begin = MakeVk<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
  begin.renderPass = pass;
  begin.framebuffer = framebuffer;
  begin.renderArea = {{0, 0}, {width, height}};
  vk_.vkCmdBeginRenderPass(current_.buffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
  return true;
}

bool DeviceContext::BeginRendering() {
  if (rendering_) return true;
  if (render_target_count_ == 0 && depth_stencil_ == nullptr) {
    BREVANE_GFX_ERROR("drawing without render targets");
    return false;
  }
  VkCommandBuffer cmd = Cmd();
  std::array<VkRenderingAttachmentInfo, 8> colors{};
  VkRenderingAttachmentInfo depth = MakeVk<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
  VkRenderingInfo info = MakeVk<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
  uint32_t width = UINT32_MAX, height = UINT32_MAX;
  auto fit = [&](const TextureView& view) {
    const TextureDesc& desc = view.texture()->desc();
    width = std::min(width, std::max(1u, desc.width >> view.desc().most_detailed_mip));
    height = std::min(height, std::max(1u, desc.height >> view.desc().most_detailed_mip));
  };
  for (uint32_t i = 0; i < render_target_count_; ++i) {
    colors[i].sType = VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO;
    if (render_targets_[i] == nullptr) continue;
    colors[i].imageView = render_targets_[i]->vk_view();
    colors[i].imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    colors[i].loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    colors[i].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    fit(*render_targets_[i]);
  }
  info.colorAttachmentCount = render_target_count_;
  info.pColorAttachments = colors.data();
  if (depth_stencil_ != nullptr) {
    bool read_only = depth_stencil_->desc().view_type == TextureViewType::kReadOnlyDepthStencil;
    depth.imageView = depth_stencil_->vk_view();
    depth.imageLayout = read_only ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                  : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    depth.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
    depth.storeOp = read_only ? VK_ATTACHMENT_STORE_OP_NONE : VK_ATTACHMENT_STORE_OP_STORE;
    info.pDepthAttachment = &depth;
    if (GetFormatInfo(depth_stencil_->texture()->desc().format).has_stencil) info.pStencilAttachment = &depth;
    fit(*depth_stencil_);
  }
  info.renderArea = {{0, 0}, {width, height}};
  info.layerCount = 1;
  render_extent_ = {width, height};
  if (device_.dynamic_rendering()) {
    vk_.vkCmdBeginRendering(cmd, &info);
  } else if (!BeginRenderPass(width, height)) {
    return false;
  }
  rendering_ = true;
  return true;
}

void DeviceContext::SetRenderTargets(uint32_t count, TextureView* const* render_targets, TextureView* depth_stencil,
                                     TransitionMode mode) {
  count = std::min(count, 8u);
  EndRendering();
  VkCommandBuffer cmd = Cmd();
  for (uint32_t i = 0; i < 8; ++i) {
    TextureView* view = i < count ? render_targets[i] : nullptr;
    render_targets_[i] = view != nullptr ? view->Ref() : nullptr;
    if (view != nullptr && mode == TransitionMode::kTransition) {
      TransitionTexture(vk_, cmd, *view->texture(), ResourceState::kRenderTarget);
    }
  }
  render_target_count_ = count;
  depth_stencil_ = depth_stencil != nullptr ? depth_stencil->Ref() : nullptr;
  if (depth_stencil != nullptr && mode == TransitionMode::kTransition) {
    bool read_only = depth_stencil->desc().view_type == TextureViewType::kReadOnlyDepthStencil;
    TransitionTexture(vk_, cmd, *depth_stencil->texture(),
                      read_only ? ResourceState::kDepthRead : ResourceState::kDepthWrite);
  }
  // New targets take a viewport and scissor of their full size until others are set.
  viewport_set_ = false;
  scissor_set_ = false;
  viewport_dirty_ = scissor_dirty_ = true;
}

void DeviceContext::ClearRenderTarget(TextureView* view, const float rgba[4], TransitionMode mode) {
  if (view == nullptr) return;
  for (uint32_t i = 0; i < render_target_count_; ++i) {
    if (render_targets_[i].get() != view) continue;
    if (!BeginRendering()) return;
    VkClearAttachment attachment{VK_IMAGE_ASPECT_COLOR_BIT, i, {}};
    std::memcpy(attachment.clearValue.color.float32, rgba, sizeof(float) * 4);
    VkClearRect rect{{{0, 0}, render_extent_}, 0, 1};
    vk_.vkCmdClearAttachments(current_.buffer, 1, &attachment, 1, &rect);
    return;
  }
  // A target that is not bound is cleared as an image.
  EndRendering();
  VkCommandBuffer cmd = Cmd();
  Texture& texture = *view->texture();
  if (mode == TransitionMode::kTransition) TransitionTexture(vk_, cmd, texture, ResourceState::kCopyDest);
  VkClearColorValue color;
  std::memcpy(color.float32, rgba, sizeof(float) * 4);
  const TextureViewDesc& d = view->desc();
  VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, d.most_detailed_mip, 1, d.first_slice,
                                d.slice_count == 0 ? VK_REMAINING_ARRAY_LAYERS : d.slice_count};
  vk_.vkCmdClearColorImage(cmd, texture.vk_image(), StateLayout(texture.state()), &color, 1, &range);
}

void DeviceContext::ClearDepthStencil(TextureView* view, ClearFlags flags, float depth, uint8_t stencil,
                                      TransitionMode mode) {
  if (view == nullptr || flags == ClearFlags::kNone) return;
  bool has_stencil = GetFormatInfo(view->texture()->desc().format).has_stencil;
  VkImageAspectFlags aspects = 0;
  if (HasAny(flags, ClearFlags::kDepth)) aspects |= VK_IMAGE_ASPECT_DEPTH_BIT;
  if (HasAny(flags, ClearFlags::kStencil) && has_stencil) aspects |= VK_IMAGE_ASPECT_STENCIL_BIT;
  if (aspects == 0) return;
  if (depth_stencil_.get() == view) {
    if (!BeginRendering()) return;
    VkClearAttachment attachment{aspects, 0, {}};
    attachment.clearValue.depthStencil = {depth, stencil};
    VkClearRect rect{{{0, 0}, render_extent_}, 0, 1};
    vk_.vkCmdClearAttachments(current_.buffer, 1, &attachment, 1, &rect);
    return;
  }
  EndRendering();
  VkCommandBuffer cmd = Cmd();
  Texture& texture = *view->texture();
  if (mode == TransitionMode::kTransition) TransitionTexture(vk_, cmd, texture, ResourceState::kCopyDest);
  VkClearDepthStencilValue value{depth, stencil};
  const TextureViewDesc& d = view->desc();
  VkImageSubresourceRange range{aspects, d.most_detailed_mip, 1, d.first_slice,
                                d.slice_count == 0 ? VK_REMAINING_ARRAY_LAYERS : d.slice_count};
  vk_.vkCmdClearDepthStencilImage(cmd, texture.vk_image(), StateLayout(texture.state()), &value, 1, &range);
}

void DeviceContext::SetViewports(uint32_t count, const Viewport* viewports) {
  if (count == 0 || viewports == nullptr) return;
  viewport_ = viewports[0];
  viewport_set_ = true;
  viewport_dirty_ = true;
}

void DeviceContext::SetScissorRects(uint32_t count, const Rect* rects) {
  if (count == 0 || rects == nullptr) return;
  scissor_ = rects[0];
  scissor_set_ = true;
  scissor_dirty_ = true;
}

void DeviceContext::SetStencilRef(uint32_t reference) {
  if (reference == stencil_ref_) return;
  stencil_ref_ = reference;
  stencil_dirty_ = true;
}

void DeviceContext::SetBlendFactors(const float factors[4]) {
  if (std::memcmp(factors, blend_factors_, sizeof(blend_factors_)) == 0) return;
  std::memcpy(blend_factors_, factors, sizeof(blend_factors_));
  blend_dirty_ = true;
}

void DeviceContext::SetPipelineState(PipelineState* pipeline) {
  if (pipeline == pipeline_) return;
  pipeline_ = pipeline;
  pipeline_ref_ = pipeline != nullptr ? pipeline->shared_from_this() : nullptr;
}

void DeviceContext::CommitShaderResources(ShaderResourceBinding* binding, TransitionMode mode) {
  if (binding != binding_) {
    binding_ = binding;
    binding_ref_ = binding != nullptr ? binding->shared_from_this() : nullptr;
  }
  if (binding == nullptr || mode != TransitionMode::kTransition) return;
  // Barriers cannot be recorded while rendering: end it only when one is needed.
  for (const BoundObject& object : binding->table()) {
    if (object.empty() || object.sampler != nullptr) continue;
    ResourceState state = ReadState(object);
    Texture* texture = object.texture_view != nullptr ? object.texture_view->texture() : nullptr;
    Buffer* buffer = object.buffer_view != nullptr ? object.buffer_view->buffer() : object.buffer;
    bool needed = texture != nullptr ? (texture->state() != state || state == ResourceState::kUnorderedAccess)
                                     : (buffer != nullptr && !buffer->is_dynamic() &&
                                        (buffer->state() != state || state == ResourceState::kUnorderedAccess));
    if (!needed) continue;
    EndRendering();
    if (texture != nullptr) {
      TransitionTexture(vk_, Cmd(), *texture, state);
    } else {
      TransitionBuffer(vk_, Cmd(), *buffer, state);
    }
  }
}

void DeviceContext::SetVertexBuffers(uint32_t start_slot, uint32_t count, Buffer* const* buffers,
                                     const uint64_t* offsets, TransitionMode mode) {
  for (uint32_t i = 0; i < count && start_slot + i < 8; ++i) {
    Buffer* buffer = buffers[i];
    vertex_buffers_[start_slot + i] = buffer;
    vertex_offsets_[start_slot + i] = offsets != nullptr ? offsets[i] : 0;
    if (buffer != nullptr && mode == TransitionMode::kTransition && !buffer->is_dynamic() &&
        buffer->state() != ResourceState::kVertexBuffer) {
      EndRendering();
      TransitionBuffer(vk_, Cmd(), *buffer, ResourceState::kVertexBuffer);
    }
  }
  vertex_buffer_count_ = std::max(vertex_buffer_count_, std::min(8u, start_slot + count));
}

void DeviceContext::SetIndexBuffer(Buffer* buffer, uint64_t offset, TransitionMode mode) {
  index_buffer_ = buffer;
  index_offset_ = offset;
  if (buffer != nullptr && mode == TransitionMode::kTransition && !buffer->is_dynamic() &&
      buffer->state() != ResourceState::kIndexBuffer) {
    EndRendering();
    TransitionBuffer(vk_, Cmd(), *buffer, ResourceState::kIndexBuffer);
  }
}

bool DeviceContext::BindDescriptors(VkPipelineBindPoint bind_point) {
  int point = bind_point == VK_PIPELINE_BIND_POINT_COMPUTE ? 1 : 0;
  VkPipelineLayout layout = pipeline_->vk_layout();
  if (pipeline_->signatures().empty()) return true;
  if (binding_ == nullptr) {
    BREVANE_GFX_ERROR(fmt::format("{}: drawn without committed shader resources", pipeline_->name()));
    return false;
  }
  VkDescriptorSet set = binding_->PrepareDescriptorSet(device_.NextFenceValue(), device_.CompletedFenceValue());
  if (set == VK_NULL_HANDLE) return false;
  PipelineResourceSignature* signature = binding_->signature();
  offsets_scratch_.clear();
  for (uint32_t resource : signature->dynamic_offset_resources()) {
    const BoundObject& object = binding_->table()[resource];
    offsets_scratch_.push_back(object.buffer != nullptr && object.buffer->is_dynamic()
                                   ? static_cast<uint32_t>(object.buffer->vk_offset())
                                   : 0);
  }
  if (set == bound_set_[point] && layout == bound_layout_[point] && offsets_scratch_ == bound_offsets_[point]) {
    return true;
  }
  vk_.vkCmdBindDescriptorSets(current_.buffer, bind_point, layout, signature->desc().binding_index, 1, &set,
                              static_cast<uint32_t>(offsets_scratch_.size()), offsets_scratch_.data());
  bound_set_[point] = set;
  bound_layout_[point] = layout;
  bound_offsets_[point] = offsets_scratch_;
  return true;
}

bool DeviceContext::PrepareGraphics() {
  if (pipeline_ == nullptr || pipeline_->is_compute() || pipeline_->GetStatus() != PipelineStatus::kReady) return false;
  if (!BeginRendering()) return false;
  VkCommandBuffer cmd = current_.buffer;
  VkPipeline pipeline = pipeline_->vk_pipeline();
  if (pipeline != bound_pipeline_) {
    vk_.vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    bound_pipeline_ = pipeline;
  }
  if (!BindDescriptors(VK_PIPELINE_BIND_POINT_GRAPHICS)) return false;
  for (uint32_t i = 0; i < vertex_buffer_count_; ++i) {
    Buffer* buffer = vertex_buffers_[i];
    if (buffer == nullptr) continue;
    if (buffer->vk_buffer() == bound_vertex_handles_[i] && buffer->dynamic_version() == bound_vertex_versions_[i]) {
      continue;
    }
    VkBuffer handle = buffer->vk_buffer();
    VkDeviceSize offset = buffer->vk_offset() + vertex_offsets_[i];
    vk_.vkCmdBindVertexBuffers(cmd, i, 1, &handle, &offset);
    bound_vertex_handles_[i] = handle;
    bound_vertex_versions_[i] = buffer->dynamic_version();
  }
  if (viewport_dirty_) {
    Viewport v = viewport_;
    if (!viewport_set_) v = {0, 0, static_cast<float>(render_extent_.width), static_cast<float>(render_extent_.height), 0, 1};
    VkViewport viewport{v.x, v.y, v.width, v.height, v.min_depth, v.max_depth};
    vk_.vkCmdSetViewport(cmd, 0, 1, &viewport);
    viewport_dirty_ = false;
  }
  bool full = !scissor_set_ || !pipeline_->scissor_enabled();
  if (scissor_dirty_ || full != scissor_full_) {
    VkRect2D rect{{0, 0}, render_extent_};
    if (!full) {
      int32_t left = std::max(0, scissor_.left), top = std::max(0, scissor_.top);
      int32_t right = std::max(left, scissor_.right), bottom = std::max(top, scissor_.bottom);
      rect = {{left, top}, {static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top)}};
    }
    vk_.vkCmdSetScissor(cmd, 0, 1, &rect);
    scissor_dirty_ = false;
    scissor_full_ = full;
  }
  if (stencil_dirty_) {
    vk_.vkCmdSetStencilReference(cmd, VK_STENCIL_FACE_FRONT_AND_BACK, stencil_ref_);
    stencil_dirty_ = false;
  }
  if (blend_dirty_) {
    vk_.vkCmdSetBlendConstants(cmd, blend_factors_);
    blend_dirty_ = false;
  }
  return true;
}

bool DeviceContext::Draw(const DrawAttribs& attribs) {
  if (!PrepareGraphics()) return false;
  vk_.vkCmdDraw(current_.buffer, attribs.num_vertices, attribs.num_instances, attribs.start_vertex,
                attribs.first_instance);
  ++draws_;
  return true;
}

bool DeviceContext::DrawIndexed(const DrawIndexedAttribs& attribs) {
  if (index_buffer_ == nullptr || !PrepareGraphics()) return false;
  VkBuffer handle = index_buffer_->vk_buffer();
  uint64_t offset = index_buffer_->vk_offset() + index_offset_;
  if (handle != bound_index_handle_ || offset != bound_index_offset_ || attribs.index_type != bound_index_type_ ||
      index_buffer_->dynamic_version() != bound_index_version_) {
    vk_.vkCmdBindIndexBuffer(current_.buffer, handle, offset,
                             attribs.index_type == ValueType::kUint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
    bound_index_handle_ = handle;
    bound_index_offset_ = offset;
    bound_index_type_ = attribs.index_type;
    bound_index_version_ = index_buffer_->dynamic_version();
  }
  vk_.vkCmdDrawIndexed(current_.buffer, attribs.num_indices, attribs.num_instances, attribs.first_index,
                       attribs.base_vertex, attribs.first_instance);
  ++draws_;
  return true;
}

bool DeviceContext::DispatchCompute(const DispatchComputeAttribs& attribs) {
  if (pipeline_ == nullptr || !pipeline_->is_compute() || pipeline_->GetStatus() != PipelineStatus::kReady) {
    return false;
  }
  EndRendering();
  VkCommandBuffer cmd = Cmd();
  vk_.vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline_->vk_pipeline());
  if (!BindDescriptors(VK_PIPELINE_BIND_POINT_COMPUTE)) return false;
  vk_.vkCmdDispatch(cmd, attribs.thread_group_count_x, attribs.thread_group_count_y, attribs.thread_group_count_z);
  return true;
}

DynamicAllocation DeviceContext::AllocateUpload(uint64_t size, uint64_t alignment) {
  DynamicAllocation allocation = heap_->Allocate(size, alignment);
  if (allocation) return allocation;
  // The ring is full of memory the GPU may still read: submit, wait for the oldest work, retry.
  if (size <= heap_->size()) {
    for (int attempt = 0; attempt < 2 && !allocation; ++attempt) {
      Flush();
      uint64_t oldest = heap_->OldestInFlight();
      if (oldest != 0) device_.WaitForFenceValue(oldest);
      heap_->Reclaim(device_.CompletedFenceValue());
      allocation = heap_->Allocate(size, alignment);
    }
  }
  if (!allocation) BREVANE_GFX_ERROR(fmt::format("the upload heap ({} bytes) has no room for {} bytes", heap_->size(), size));
  return allocation;
}

void* DeviceContext::MapBuffer(Buffer& buffer, MapType type, MapFlags flags) {
  const BufferDesc& desc = buffer.desc();
  if (desc.usage == Usage::kDynamic) {
    if (type != MapType::kWrite || flags != MapFlags::kDiscard) {
      BREVANE_GFX_ERROR(fmt::format("dynamic buffer \"{}\" is only mapped for writing with discard", desc.name));
      return nullptr;
    }
    const VkPhysicalDeviceLimits& limits = device_.adapter().limits;
    uint64_t alignment = std::max(limits.minUniformBufferOffsetAlignment, limits.minStorageBufferOffsetAlignment);
    DynamicAllocation allocation = AllocateUpload(desc.size, alignment);
    if (!allocation) return nullptr;
    buffer.SetDynamicAllocation(allocation.buffer, allocation.offset);
    return allocation.cpu;
  }
  if (desc.usage == Usage::kStaging) {
    if (type == MapType::kRead && !buffer.allocation().host_coherent) {
      VkMappedMemoryRange range = MakeVk<VkMappedMemoryRange>(VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE);
      range.memory = buffer.allocation().memory;
      range.offset = buffer.allocation().offset;
      range.size = buffer.allocation().size;
      BREVANE_VK_CHECK(&device_, vk_.vkInvalidateMappedMemoryRanges(device_.vk_device(), 1, &range));
    }
    return buffer.mapped();
  }
  BREVANE_GFX_ERROR(fmt::format("buffer \"{}\" lives in device memory and cannot be mapped", desc.name));
  return nullptr;
}

void DeviceContext::UnmapBuffer(Buffer& buffer, MapType type) {
  if (buffer.desc().usage == Usage::kDynamic) {
    heap_->FlushWrites(buffer.vk_offset(), buffer.desc().size);
  } else if (buffer.desc().usage == Usage::kStaging && type == MapType::kWrite) {
    FlushMappedMemory(buffer.allocation(), 0, buffer.desc().size);
  }
}

void DeviceContext::FlushMappedMemory(const Allocation& allocation, uint64_t offset, uint64_t size) {
  if (allocation.host_coherent || !allocation) return;
  VkMappedMemoryRange range = MakeVk<VkMappedMemoryRange>(VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE);
  range.memory = allocation.memory;
  range.offset = allocation.offset + offset;
  range.size = std::min<uint64_t>(size, allocation.size - offset);
  VkDeviceSize atom = device_.adapter().limits.nonCoherentAtomSize;
  range.offset = range.offset / atom * atom;
  range.size = std::min(allocation.offset + allocation.size - range.offset, (size + 2 * atom - 1) / atom * atom);
  BREVANE_VK_CHECK(&device_, vk_.vkFlushMappedMemoryRanges(device_.vk_device(), 1, &range));
}

void DeviceContext::HostReadBarrier() {
  VkMemoryBarrier barrier = MakeVk<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
  barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
  vk_.vkCmdPipelineBarrier(current_.buffer, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier,
                           0, nullptr, 0, nullptr);
}

void DeviceContext::UpdateBuffer(Buffer& buffer, uint64_t offset, uint64_t size, const void* data,
                                 TransitionMode mode) {
  if (buffer.is_dynamic() || buffer.desc().usage == Usage::kStaging || offset > buffer.desc().size ||
      size > buffer.desc().size - offset || data == nullptr) {
    BREVANE_GFX_ERROR(fmt::format("buffer \"{}\" cannot take {} bytes at {} from an update", buffer.desc().name, size,
                                  offset));
    return;
  }
  if (size == 0) return;
  DynamicAllocation upload = AllocateUpload(size, 16);
  if (!upload) return;
  std::memcpy(upload.cpu, data, size);
  heap_->FlushWrites(upload.offset, size);
  EndRendering();
  VkCommandBuffer cmd = Cmd();
  if (mode == TransitionMode::kTransition) TransitionBuffer(vk_, cmd, buffer, ResourceState::kCopyDest);
  VkBufferCopy region{upload.offset, offset, size};
  vk_.vkCmdCopyBuffer(cmd, upload.buffer, buffer.vk_buffer(), 1, &region);
}

void DeviceContext::UpdateTexture(Texture& texture, uint32_t mip, uint32_t slice, const Box& box,
                                  const TextureSubresourceData& data, TransitionMode mode) {
  const TextureDesc& desc = texture.desc();
  VkExtent3D extent = MipExtent(desc, mip);
  if (mip >= desc.mip_levels || slice >= texture.slice_count() || box.max_x > extent.width ||
      box.max_y > extent.height || box.max_z > extent.depth || box.min_x >= box.max_x || box.min_y >= box.max_y ||
      box.min_z >= box.max_z || data.data == nullptr) {
    BREVANE_GFX_ERROR(fmt::format("texture \"{}\" has no region {}..{} x {}..{} in mip {} slice {}", desc.name,
                                  box.min_x, box.max_x, box.min_y, box.max_y, mip, slice));
    return;
  }
  const FormatInfo& format = GetFormatInfo(desc.format);
  uint32_t width = box.max_x - box.min_x, height = box.max_y - box.min_y, depth = box.max_z - box.min_z;
  uint32_t row_bytes = RowBytes(desc.format, width);
  uint32_t rows = (height + format.block_height - 1) / format.block_height;
  if (data.stride < row_bytes || (depth > 1 && data.depth_stride < data.stride * rows)) {
    BREVANE_GFX_ERROR(fmt::format("texture \"{}\": rows of {} bytes do not fit a stride of {}", desc.name, row_bytes,
                                  data.stride));
    return;
  }
  uint64_t size = uint64_t{row_bytes} * rows * depth;
  DynamicAllocation upload = AllocateUpload(size, 16);
  if (!upload) return;
  const auto* source = static_cast<const uint8_t*>(data.data);
  for (uint32_t z = 0; z < depth; ++z) {
    for (uint32_t row = 0; row < rows; ++row) {
      std::memcpy(upload.cpu + (uint64_t{z} * rows + row) * row_bytes,
                  source + uint64_t{z} * data.depth_stride + uint64_t{row} * data.stride, row_bytes);
    }
  }
  heap_->FlushWrites(upload.offset, size);
  EndRendering();
  VkCommandBuffer cmd = Cmd();
  if (mode == TransitionMode::kTransition) TransitionTexture(vk_, cmd, texture, ResourceState::kCopyDest);
  VkBufferImageCopy region{};
  region.bufferOffset = upload.offset;
  region.imageSubresource = Layers(texture, mip, slice);
  region.imageOffset = {static_cast<int32_t>(box.min_x), static_cast<int32_t>(box.min_y), static_cast<int32_t>(box.min_z)};
  region.imageExtent = {width, height, depth};
  vk_.vkCmdCopyBufferToImage(cmd, upload.buffer, texture.vk_image(), StateLayout(texture.state()), 1, &region);
}

void DeviceContext::CopyBufferToTexture(Buffer& src, uint64_t src_offset, uint32_t row_stride, uint32_t rows,
                                        Texture& dst, uint32_t mip, uint32_t slice, const Box& box,
                                        TransitionMode mode) {
  const TextureDesc& desc = dst.desc();
  const FormatInfo& format = GetFormatInfo(desc.format);
  const VkExtent3D extent = MipExtent(desc, mip);
  const uint32_t width = box.max_x - box.min_x, height = box.max_y - box.min_y, depth = box.max_z - box.min_z;
  const uint32_t row_bytes = RowBytes(desc.format, width);
  const uint32_t block_rows = (height + format.block_height - 1) / format.block_height;
  const uint64_t size = uint64_t{row_stride} * rows * (depth - 1) + uint64_t{row_stride} * (block_rows - 1) + row_bytes;
  if (mip >= desc.mip_levels || slice >= dst.slice_count() || box.max_x > extent.width ||
      box.max_y > extent.height || box.max_z > extent.depth || box.min_x >= box.max_x || box.min_y >= box.max_y ||
      box.min_z >= box.max_z || row_stride < row_bytes || row_stride % format.block_bytes != 0 ||
      rows < block_rows || src_offset > src.desc().size || size > src.desc().size - src_offset ||
      src.is_dynamic()) {
    BREVANE_GFX_ERROR(fmt::format("buffer \"{}\" at {} cannot fill texture \"{}\" mip {} slice {}", src.desc().name,
                                  src_offset, desc.name, mip, slice));
    return;
  }
  EndRendering();
  VkCommandBuffer cmd = Cmd();
  if (mode == TransitionMode::kTransition) {
    TransitionBuffer(vk_, cmd, src, ResourceState::kCopySource);
    TransitionTexture(vk_, cmd, dst, ResourceState::kCopyDest);
  }
  VkBufferImageCopy region{};
  region.bufferOffset = src_offset;
  region.bufferRowLength = row_stride / format.block_bytes * format.block_width;
  region.bufferImageHeight = rows * format.block_height;
  region.imageSubresource = Layers(dst, mip, slice);
  region.imageOffset = {static_cast<int32_t>(box.min_x), static_cast<int32_t>(box.min_y), static_cast<int32_t>(box.min_z)};
  region.imageExtent = {width, height, depth};
  vk_.vkCmdCopyBufferToImage(cmd, src.vk_buffer(), dst.vk_image(), StateLayout(dst.state()), 1, &region);
}

void DeviceContext::CopyBuffer(Buffer& src, uint64_t src_offset, Buffer& dst, uint64_t dst_offset, uint64_t size,
                               TransitionMode mode) {
  if (src_offset > src.desc().size || size > src.desc().size - src_offset || dst_offset > dst.desc().size ||
      size > dst.desc().size - dst_offset || dst.is_dynamic() || size == 0) {
    BREVANE_GFX_ERROR(fmt::format("copy of {} bytes from \"{}\" to \"{}\" is out of range", size, src.desc().name,
                                  dst.desc().name));
    return;
  }
  EndRendering();
  VkCommandBuffer cmd = Cmd();
  if (mode == TransitionMode::kTransition) {
    TransitionBuffer(vk_, cmd, src, ResourceState::kCopySource);
    TransitionBuffer(vk_, cmd, dst, ResourceState::kCopyDest);
  }
  VkBufferCopy region{src.vk_offset() + src_offset, dst_offset, size};
  vk_.vkCmdCopyBuffer(cmd, src.vk_buffer(), dst.vk_buffer(), 1, &region);
  if (dst.desc().usage == Usage::kStaging) HostReadBarrier();
}

void DeviceContext::CopyTexture(const CopyTextureAttribs& attribs) {
  if (attribs.src == nullptr || attribs.dst == nullptr) return;
  Texture& src = *attribs.src;
  Texture& dst = *attribs.dst;
  VkExtent3D extent = MipExtent(src.desc(), attribs.src_mip);
  Box box = attribs.src_box != nullptr ? *attribs.src_box : Box{0, extent.width, 0, extent.height, 0, extent.depth};
  VkExtent3D dst_extent = MipExtent(dst.desc(), attribs.dst_mip);
  if (box.max_x > extent.width || box.max_y > extent.height || box.min_x >= box.max_x || box.min_y >= box.max_y ||
      attribs.dst_x + (box.max_x - box.min_x) > dst_extent.width ||
      attribs.dst_y + (box.max_y - box.min_y) > dst_extent.height || attribs.src_mip >= src.desc().mip_levels ||
      attribs.dst_mip >= dst.desc().mip_levels || attribs.src_slice >= src.slice_count() ||
      attribs.dst_slice >= dst.slice_count()) {
    BREVANE_GFX_ERROR(fmt::format("copy from \"{}\" to \"{}\" is out of range", src.desc().name, dst.desc().name));
    return;
  }
  EndRendering();
  VkCommandBuffer cmd = Cmd();
  if (attribs.mode == TransitionMode::kTransition) {
    TransitionTexture(vk_, cmd, src, ResourceState::kCopySource);
    TransitionTexture(vk_, cmd, dst, ResourceState::kCopyDest);
  }
  VkImageCopy region{};
  region.srcSubresource = Layers(src, attribs.src_mip, attribs.src_slice);
  region.srcOffset = {static_cast<int32_t>(box.min_x), static_cast<int32_t>(box.min_y), static_cast<int32_t>(box.min_z)};
  region.dstSubresource = Layers(dst, attribs.dst_mip, attribs.dst_slice);
  region.dstOffset = {static_cast<int32_t>(attribs.dst_x), static_cast<int32_t>(attribs.dst_y),
                      static_cast<int32_t>(attribs.dst_z)};
  region.extent = {box.max_x - box.min_x, box.max_y - box.min_y, box.max_z - box.min_z};
  vk_.vkCmdCopyImage(cmd, src.vk_image(), StateLayout(src.state()), dst.vk_image(), StateLayout(dst.state()), 1,
                     &region);
}

void DeviceContext::CopyTextureToBuffer(Texture& src, uint32_t mip, uint32_t slice, Buffer& dst, uint64_t dst_offset,
                                        TransitionMode mode) {
  const TextureDesc& desc = src.desc();
  VkExtent3D extent = MipExtent(desc, mip);
  uint64_t size = uint64_t{SliceBytes(desc.format, extent.width, extent.height)} * extent.depth;
  if (mip >= desc.mip_levels || slice >= src.slice_count() || dst_offset > dst.desc().size ||
      size > dst.desc().size - dst_offset || dst.is_dynamic() || GetFormatInfo(desc.format).has_stencil) {
    BREVANE_GFX_ERROR(fmt::format("texture \"{}\" mip {} does not fit buffer \"{}\" at {}", desc.name, mip,
                                  dst.desc().name, dst_offset));
    return;
  }
  EndRendering();
  VkCommandBuffer cmd = Cmd();
  if (mode == TransitionMode::kTransition) {
    TransitionTexture(vk_, cmd, src, ResourceState::kCopySource);
    TransitionBuffer(vk_, cmd, dst, ResourceState::kCopyDest);
  }
  VkBufferImageCopy region{};
  region.bufferOffset = dst_offset;
  region.imageSubresource = Layers(src, mip, slice);
  region.imageExtent = extent;
  vk_.vkCmdCopyImageToBuffer(cmd, src.vk_image(), StateLayout(src.state()), dst.vk_buffer(), 1, &region);
  if (dst.desc().usage == Usage::kStaging) HostReadBarrier();
}

void DeviceContext::TransitionResourceStates(uint32_t count, const StateTransitionDesc* transitions) {
  EndRendering();
  VkCommandBuffer cmd = Cmd();
  for (uint32_t i = 0; i < count; ++i) {
    if (transitions[i].texture != nullptr) TransitionTexture(vk_, cmd, *transitions[i].texture, transitions[i].new_state);
    if (transitions[i].buffer != nullptr) TransitionBuffer(vk_, cmd, *transitions[i].buffer, transitions[i].new_state);
  }
}

void DeviceContext::BeginQuery(Query* query) {
  if (query == nullptr || query->type() == QueryType::kTimestamp) return;
  // Query slots are reset outside rendering; rendering resumes at the next draw.
  EndRendering();
  VkCommandBuffer cmd = Cmd();
  int count = query->type() == QueryType::kDuration ? 2 : 1;
  for (int i = 0; i < count; ++i) vk_.vkCmdResetQueryPool(cmd, query->vk_pool(), query->slot(i), 1);
  if (query->type() == QueryType::kOcclusion) {
    vk_.vkCmdBeginQuery(cmd, query->vk_pool(), query->slot(0), VK_QUERY_CONTROL_PRECISE_BIT);
  } else {
    vk_.vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, query->vk_pool(), query->slot(0));
  }
}

void DeviceContext::EndQuery(Query* query) {
  if (query == nullptr) return;
  VkCommandBuffer cmd = Cmd();
  switch (query->type()) {
    case QueryType::kOcclusion:
      // A query begun outside rendering ends outside it.
      EndRendering();
      vk_.vkCmdEndQuery(cmd, query->vk_pool(), query->slot(0));
      break;
    case QueryType::kTimestamp:
      EndRendering();
      vk_.vkCmdResetQueryPool(cmd, query->vk_pool(), query->slot(0), 1);
      vk_.vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, query->vk_pool(), query->slot(0));
      break;
    case QueryType::kDuration:
      vk_.vkCmdWriteTimestamp(cmd, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, query->vk_pool(), query->slot(1));
      break;
  }
  query->MarkEnded();
}

void DeviceContext::EnqueueSignal(Fence* fence, uint64_t value) {
  if (fence == nullptr) return;
  signal_semaphores_.push_back(fence->vk_semaphore());
  signal_values_.push_back(value);
}

void DeviceContext::AddWaitSemaphore(VkSemaphore semaphore, VkPipelineStageFlags stage) {
  wait_semaphores_.push_back(semaphore);
  wait_stages_.push_back(stage);
}

void DeviceContext::AddSignalSemaphore(VkSemaphore semaphore) {
  signal_semaphores_.push_back(semaphore);
  signal_values_.push_back(0);
}

uint64_t DeviceContext::Flush() {
  if (!recording_ && signal_semaphores_.empty() && wait_semaphores_.empty()) return 0;
  VkCommandBuffer cmd = Cmd();
  EndRendering();
  BREVANE_VK_CHECK(&device_, vk_.vkEndCommandBuffer(cmd));
  recording_ = false;
  std::vector<uint64_t> wait_values(wait_semaphores_.size(), 0);
  uint64_t value = device_.Submit({cmd}, wait_semaphores_, wait_stages_, wait_values, std::move(signal_semaphores_),
                                  std::move(signal_values_));
  wait_semaphores_.clear();
  wait_stages_.clear();
  signal_semaphores_.clear();
  signal_values_.clear();
  ++submissions_;
  // A failed submission leaves the command buffer unused: it may be reused at once.
  current_.fence_value = value;
  in_flight_.push_back(current_);
  current_ = {};
  if (value != 0) heap_->EndSubmission(value);
  heap_->Reclaim(device_.CompletedFenceValue());
  // Rendering that was open continues in the next command buffer.
  return value;
}

void DeviceContext::FinishFrame() {
  heap_->Reclaim(device_.CompletedFenceValue());
  device_.ReleaseStaleResources(false);
}

void DeviceContext::WaitForIdle() {
  uint64_t value = Flush();
  if (value == 0) value = device_.NextFenceValue() - 1;
  if (value != 0) device_.WaitForFenceValue(value);
  heap_->Reclaim(device_.CompletedFenceValue());
  device_.ReleaseStaleResources(false);
}

}  // namespace brevane::gfx
