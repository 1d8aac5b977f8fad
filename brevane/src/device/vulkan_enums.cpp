#include "device/vulkan_enums.h"

namespace brevane::gfx {

VkCompareOp CompareOp(ComparisonFunc func) {
  // Both enumerations list the same comparisons in the same order.
  return static_cast<VkCompareOp>(func);
}

VkStencilOp StencilOpOf(StencilOp op) {
  switch (op) {
    case StencilOp::kKeep: return VK_STENCIL_OP_KEEP;
    case StencilOp::kZero: return VK_STENCIL_OP_ZERO;
    case StencilOp::kReplace: return VK_STENCIL_OP_REPLACE;
    case StencilOp::kIncrSat: return VK_STENCIL_OP_INCREMENT_AND_CLAMP;
    case StencilOp::kDecrSat: return VK_STENCIL_OP_DECREMENT_AND_CLAMP;
    case StencilOp::kInvert: return VK_STENCIL_OP_INVERT;
    case StencilOp::kIncrWrap: return VK_STENCIL_OP_INCREMENT_AND_WRAP;
    case StencilOp::kDecrWrap: return VK_STENCIL_OP_DECREMENT_AND_WRAP;
  }
  return VK_STENCIL_OP_KEEP;
}

VkBlendFactor BlendFactorOf(BlendFactor factor) {
  switch (factor) {
    case BlendFactor::kZero: return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::kOne: return VK_BLEND_FACTOR_ONE;
    case BlendFactor::kSrcColor: return VK_BLEND_FACTOR_SRC_COLOR;
    case BlendFactor::kInvSrcColor: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::kSrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::kInvSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::kDestAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::kInvDestAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case BlendFactor::kDestColor: return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::kInvDestColor: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::kSrcAlphaSat: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case BlendFactor::kBlendFactor: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case BlendFactor::kInvBlendFactor: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    case BlendFactor::kSrc1Color: return VK_BLEND_FACTOR_SRC1_COLOR;
    case BlendFactor::kInvSrc1Color: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_COLOR;
    case BlendFactor::kSrc1Alpha: return VK_BLEND_FACTOR_SRC1_ALPHA;
    case BlendFactor::kInvSrc1Alpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC1_ALPHA;
  }
  return VK_BLEND_FACTOR_ONE;
}

VkBlendOp BlendOpOf(BlendOp op) {
  switch (op) {
    case BlendOp::kAdd: return VK_BLEND_OP_ADD;
    case BlendOp::kSubtract: return VK_BLEND_OP_SUBTRACT;
    case BlendOp::kRevSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOp::kMin: return VK_BLEND_OP_MIN;
    case BlendOp::kMax: return VK_BLEND_OP_MAX;
  }
  return VK_BLEND_OP_ADD;
}

VkPrimitiveTopology TopologyOf(PrimitiveTopology topology) {
  switch (topology) {
    case PrimitiveTopology::kTriangleList: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    case PrimitiveTopology::kTriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
    case PrimitiveTopology::kTriangleFan: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_FAN;
    case PrimitiveTopology::kPointList: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case PrimitiveTopology::kLineList: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case PrimitiveTopology::kLineStrip: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
  }
  return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
}

VkCullModeFlags CullModeOf(CullMode mode) {
  switch (mode) {
    case CullMode::kFront: return VK_CULL_MODE_FRONT_BIT;
    case CullMode::kBack: return VK_CULL_MODE_BACK_BIT;
    default: return VK_CULL_MODE_NONE;
  }
}

VkShaderStageFlagBits StageOf(ShaderType type) {
  switch (type) {
    case ShaderType::kVertex: return VK_SHADER_STAGE_VERTEX_BIT;
    case ShaderType::kPixel: return VK_SHADER_STAGE_FRAGMENT_BIT;
    default: return VK_SHADER_STAGE_COMPUTE_BIT;
  }
}

}  // namespace brevane::gfx
