#pragma once
// The layer's fixed-function enumerations in Vulkan's terms.

#include "device/graphics_types.h"
#include "device/vulkan_api.h"

namespace brevane::gfx {

VkCompareOp CompareOp(ComparisonFunc func);
VkStencilOp StencilOpOf(StencilOp op);
VkBlendFactor BlendFactorOf(BlendFactor factor);
VkBlendOp BlendOpOf(BlendOp op);
VkPrimitiveTopology TopologyOf(PrimitiveTopology topology);
VkCullModeFlags CullModeOf(CullMode mode);
VkShaderStageFlagBits StageOf(ShaderType type);

}  // namespace brevane::gfx
