#pragma once
// Plain values shared by the graphics layer's objects: formats, bind flags, resource states,
// shader stages and the small enumerations of the fixed-function state.

#include <cstdint>
#include <type_traits>

namespace brevane::gfx {

template <typename E>
constexpr bool HasAny(E value, E bits) {
  using U = std::underlying_type_t<E>;
  return (static_cast<U>(value) & static_cast<U>(bits)) != 0;
}

#define BREVANE_GFX_FLAGS(E)                                                          \
  constexpr E operator|(E a, E b) {                                                   \
    using U = std::underlying_type_t<E>;                                              \
    return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));                     \
  }                                                                                   \
  constexpr E operator&(E a, E b) {                                                   \
    using U = std::underlying_type_t<E>;                                              \
    return static_cast<E>(static_cast<U>(a) & static_cast<U>(b));                     \
  }                                                                                   \
  constexpr E& operator|=(E& a, E b) { return a = a | b; }

// What a buffer or texture may be bound as.
enum class BindFlags : uint32_t {
  kNone = 0,
  kVertexBuffer = 1u << 0,
  kIndexBuffer = 1u << 1,
  kUniformBuffer = 1u << 2,
  kShaderResource = 1u << 3,
  kUnorderedAccess = 1u << 4,
  kRenderTarget = 1u << 5,
  kDepthStencil = 1u << 6,
  kIndirectArguments = 1u << 7,
};
BREVANE_GFX_FLAGS(BindFlags)

// Where a resource's memory lives and who writes it.
enum class Usage : uint8_t {
  kDefault,    // device memory, written by copies and shaders
  kImmutable,  // device memory filled once at creation
  kDynamic,    // CPU-written through a discarding map; each map takes fresh upload-heap memory
  kStaging,    // host memory for copies to (CPU write) or from (CPU read) the device
};

enum class CpuAccess : uint8_t { kNone = 0, kRead = 1, kWrite = 2 };

// What a resource is being used for, in the order the layer tracks it. Barriers are computed
// from the old and the new state.
enum class ResourceState : uint32_t {
  kUnknown = 0,
  kUndefined = 1u << 0,
  kVertexBuffer = 1u << 1,
  kConstantBuffer = 1u << 2,
  kIndexBuffer = 1u << 3,
  kRenderTarget = 1u << 4,
  kUnorderedAccess = 1u << 5,
  kDepthWrite = 1u << 6,
  kDepthRead = 1u << 7,
  kShaderResource = 1u << 8,
  kIndirectArgument = 1u << 9,
  kCopyDest = 1u << 10,
  kCopySource = 1u << 11,
  kPresent = 1u << 12,
};
BREVANE_GFX_FLAGS(ResourceState)

// Whether a call moves the resources it uses into the states it needs.
enum class TransitionMode : uint8_t { kNone, kTransition };

enum class ShaderType : uint32_t {
  kUnknown = 0,
  kVertex = 1u << 0,
  kPixel = 1u << 1,
  kCompute = 1u << 2,
};
BREVANE_GFX_FLAGS(ShaderType)

enum class TextureFormat : uint16_t {
  kUnknown,
  kRGBA32Float,
  kRGBA32Uint,
  kRGBA16Float,
  kRGBA16Unorm,
  kRGBA16Snorm,
  kRGBA16Uint,
  kRG32Float,
  kRG32Uint,
  kRGB10A2Unorm,
  kRGB10A2Uint,
  kR11G11B10Float,
  kRGBA8Typeless,
  kRGBA8Unorm,
  kRGBA8UnormSrgb,
  kRGBA8Snorm,
  kRGBA8Uint,
  kBGRA8Typeless,
  kBGRA8Unorm,
  kBGRA8UnormSrgb,
  kRG16Float,
  kRG16Unorm,
  kRG16Snorm,
  kRG16Uint,
  kR32Typeless,
  kR32Float,
  kR32Uint,
  kRG8Unorm,
  kRG8Snorm,
  kR16Float,
  kR16Unorm,
  kR16Snorm,
  kR16Uint,
  kR8Unorm,
  kR8Snorm,
  kR8Uint,
  kB5G6R5Unorm,
  kB5G5R5A1Unorm,
  kRGBA4Unorm,
  kD32Float,
  kD24UnormS8Uint,
  kD32FloatS8Uint,
  kD16Unorm,
  kBC1Typeless,
  kBC1Unorm,
  kBC1UnormSrgb,
  kBC2Typeless,
  kBC2Unorm,
  kBC2UnormSrgb,
  kBC3Typeless,
  kBC3Unorm,
  kBC3UnormSrgb,
  kBC4Typeless,
  kBC4Unorm,
  kBC4Snorm,
  kBC5Typeless,
  kBC5Unorm,
  kBC5Snorm,
  kBC6HTypeless,
  kBC6HUfloat,
  kBC6HSfloat,
  kBC7Typeless,
  kBC7Unorm,
  kBC7UnormSrgb,
  kCount,
};

enum class ValueType : uint8_t { kUint16, kUint32 };

enum class PrimitiveTopology : uint8_t {
  kTriangleList,
  kTriangleStrip,
  kTriangleFan,
  kPointList,
  kLineList,
  kLineStrip,
};

enum class FillMode : uint8_t { kSolid, kWireframe };
enum class CullMode : uint8_t { kNone, kFront, kBack };

enum class ComparisonFunc : uint8_t {
  kNever,
  kLess,
  kEqual,
  kLessEqual,
  kGreater,
  kNotEqual,
  kGreaterEqual,
  kAlways,
};

enum class StencilOp : uint8_t {
  kKeep,
  kZero,
  kReplace,
  kIncrSat,
  kDecrSat,
  kInvert,
  kIncrWrap,
  kDecrWrap,
};

enum class BlendFactor : uint8_t {
  kZero,
  kOne,
  kSrcColor,
  kInvSrcColor,
  kSrcAlpha,
  kInvSrcAlpha,
  kDestAlpha,
  kInvDestAlpha,
  kDestColor,
  kInvDestColor,
  kSrcAlphaSat,
  kBlendFactor,
  kInvBlendFactor,
  kSrc1Color,
  kInvSrc1Color,
  kSrc1Alpha,
  kInvSrc1Alpha,
};

enum class BlendOp : uint8_t { kAdd, kSubtract, kRevSubtract, kMin, kMax };

enum class ColorMask : uint8_t { kNone = 0, kRed = 1, kGreen = 2, kBlue = 4, kAlpha = 8, kAll = 15 };
BREVANE_GFX_FLAGS(ColorMask)

enum class FilterType : uint8_t { kPoint, kLinear, kAnisotropic, kComparisonPoint, kComparisonLinear };
enum class AddressMode : uint8_t { kWrap, kMirror, kClamp, kBorder, kMirrorOnce };
enum class BorderColor : uint8_t { kTransparentBlack, kOpaqueBlack, kOpaqueWhite };

// Optional device abilities: off, required (creation fails without it), or taken when offered.
enum class FeatureState : uint8_t { kDisabled, kEnabled, kOptional };

struct Viewport {
  float x = 0, y = 0, width = 0, height = 0, min_depth = 0, max_depth = 1;
};

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A region of one texture subresource, in texels.
struct Box {
  uint32_t min_x = 0, max_x = 0, min_y = 0, max_y = 0, min_z = 0, max_z = 1;
};

}  // namespace brevane::gfx
