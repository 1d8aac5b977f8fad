#pragma once
// Resource state tracking: the image layout, pipeline stages and access of each state, and the
// barriers that move a buffer or texture from the state it is in to the state it is needed in.

#include "device/graphics_types.h"
#include "device/vulkan_api.h"

namespace brevane::gfx {

class Buffer;
class Texture;

VkImageLayout StateLayout(ResourceState state);
VkPipelineStageFlags StateStages(ResourceState state);
VkAccessFlags StateAccess(ResourceState state);

// Records the barrier (when one is needed) and notes the new state. A resource whose state is
// unknown is treated as undefined: its contents are not kept.
void TransitionTexture(const VolkDeviceTable& vk, VkCommandBuffer cmd, Texture& texture, ResourceState state);
void TransitionBuffer(const VolkDeviceTable& vk, VkCommandBuffer cmd, Buffer& buffer, ResourceState state);

}  // namespace brevane::gfx
