#include "device/barriers.h"

#include "device/buffer.h"
#include "device/format_info.h"
#include "device/texture.h"

namespace brevane::gfx {
namespace {

constexpr VkPipelineStageFlags kShaderStages = VK_PIPELINE_STAGE_VERTEX_SHADER_BIT |
                                               VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                                               VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;

// States that only read; two reads need no barrier between them.
constexpr ResourceState kReadStates = ResourceState::kVertexBuffer | ResourceState::kConstantBuffer |
                                      ResourceState::kIndexBuffer | ResourceState::kDepthRead |
                                      ResourceState::kShaderResource | ResourceState::kIndirectArgument |
                                      ResourceState::kCopySource;

}  // namespace

VkImageLayout StateLayout(ResourceState state) {
  switch (state) {
    case ResourceState::kRenderTarget: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    case ResourceState::kDepthWrite: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    case ResourceState::kDepthRead: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
    case ResourceState::kShaderResource: return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    case ResourceState::kUnorderedAccess: return VK_IMAGE_LAYOUT_GENERAL;
    case ResourceState::kCopyDest: return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    case ResourceState::kCopySource: return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    case ResourceState::kPresent: return VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    default: return VK_IMAGE_LAYOUT_UNDEFINED;
  }
}

VkPipelineStageFlags StateStages(ResourceState state) {
  switch (state) {
    case ResourceState::kVertexBuffer:
    case ResourceState::kIndexBuffer: return VK_PIPELINE_STAGE_VERTEX_INPUT_BIT;
    case ResourceState::kConstantBuffer:
    case ResourceState::kShaderResource:
    case ResourceState::kUnorderedAccess: return kShaderStages;
    case ResourceState::kRenderTarget: return VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    case ResourceState::kDepthWrite:
      return VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    case ResourceState::kDepthRead:
      return VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT | kShaderStages;
    case ResourceState::kIndirectArgument: return VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT;
    case ResourceState::kCopyDest:
    case ResourceState::kCopySource: return VK_PIPELINE_STAGE_TRANSFER_BIT;
    case ResourceState::kPresent: return VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
    default: return VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
  }
}

VkAccessFlags StateAccess(ResourceState state) {
  switch (state) {
    case ResourceState::kVertexBuffer: return VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT;
    case ResourceState::kIndexBuffer: return VK_ACCESS_INDEX_READ_BIT;
    case ResourceState::kConstantBuffer: return VK_ACCESS_UNIFORM_READ_BIT;
    case ResourceState::kShaderResource: return VK_ACCESS_SHADER_READ_BIT;
    case ResourceState::kUnorderedAccess: return VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT;
    case ResourceState::kRenderTarget:
      return VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    case ResourceState::kDepthWrite:
      return VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    case ResourceState::kDepthRead: return VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_SHADER_READ_BIT;
    case ResourceState::kIndirectArgument: return VK_ACCESS_INDIRECT_COMMAND_READ_BIT;
    case ResourceState::kCopyDest: return VK_ACCESS_TRANSFER_WRITE_BIT;
    case ResourceState::kCopySource: return VK_ACCESS_TRANSFER_READ_BIT;
    default: return 0;
  }
}

void TransitionTexture(const VolkDeviceTable& vk, VkCommandBuffer cmd, Texture& texture, ResourceState state) {
  ResourceState old_state = texture.state();
  // Staying in a state needs no barrier, except between two rounds of shader or copy writes.
  if (old_state == state && state != ResourceState::kUnorderedAccess && state != ResourceState::kCopyDest) return;
  if (old_state == ResourceState::kUnknown) old_state = ResourceState::kUndefined;
  VkImageMemoryBarrier barrier = MakeVk<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
  barrier.srcAccessMask = StateAccess(old_state);
  barrier.dstAccessMask = StateAccess(state);
  barrier.oldLayout = StateLayout(old_state);
  barrier.newLayout = StateLayout(state);
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = texture.vk_image();
  barrier.subresourceRange = {FormatAspects(texture.desc().format), 0, VK_REMAINING_MIP_LEVELS, 0,
                              VK_REMAINING_ARRAY_LAYERS};
  vk.vkCmdPipelineBarrier(cmd, StateStages(old_state), StateStages(state), 0, 0, nullptr, 0, nullptr, 1, &barrier);
  texture.set_state(state);
}

void TransitionBuffer(const VolkDeviceTable& vk, VkCommandBuffer cmd, Buffer& buffer, ResourceState state) {
  if (buffer.is_dynamic()) return;  // upload-heap memory is written before the submission reads it
  ResourceState old_state = buffer.state();
  if (old_state == state && HasAny(state, kReadStates)) return;
  if (old_state == ResourceState::kUnknown) old_state = ResourceState::kUndefined;
  VkBufferMemoryBarrier barrier = MakeVk<VkBufferMemoryBarrier>(VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER);
  barrier.srcAccessMask = StateAccess(old_state);
  barrier.dstAccessMask = StateAccess(state);
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.buffer = buffer.vk_buffer();
  barrier.offset = 0;
  barrier.size = VK_WHOLE_SIZE;
  vk.vkCmdPipelineBarrier(cmd, StateStages(old_state), StateStages(state), 0, 0, nullptr, 1, &barrier, 0, nullptr);
  buffer.set_state(state);
}

}  // namespace brevane::gfx
