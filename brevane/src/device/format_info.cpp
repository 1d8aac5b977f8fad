#include "device/format_info.h"

#include <array>

namespace brevane::gfx {
namespace {

using F = TextureFormat;

constexpr FormatInfo kFormats[] = {
    {F::kUnknown, VK_FORMAT_UNDEFINED, 1, 1, 0, false, false, false, "unknown"},
    {F::kRGBA32Float, VK_FORMAT_R32G32B32A32_SFLOAT, 1, 1, 16, false, false, false, "RGBA32_FLOAT"},
    {F::kRGBA32Uint, VK_FORMAT_R32G32B32A32_UINT, 1, 1, 16, false, false, false, "RGBA32_UINT"},
    {F::kRGBA16Float, VK_FORMAT_R16G16B16A16_SFLOAT, 1, 1, 8, false, false, false, "RGBA16_FLOAT"},
    {F::kRGBA16Unorm, VK_FORMAT_R16G16B16A16_UNORM, 1, 1, 8, false, false, false, "RGBA16_UNORM"},
    {F::kRGBA16Snorm, VK_FORMAT_R16G16B16A16_SNORM, 1, 1, 8, false, false, false, "RGBA16_SNORM"},
    {F::kRGBA16Uint, VK_FORMAT_R16G16B16A16_UINT, 1, 1, 8, false, false, false, "RGBA16_UINT"},
    {F::kRG32Float, VK_FORMAT_R32G32_SFLOAT, 1, 1, 8, false, false, false, "RG32_FLOAT"},
    {F::kRG32Uint, VK_FORMAT_R32G32_UINT, 1, 1, 8, false, false, false, "RG32_UINT"},
    {F::kRGB10A2Unorm, VK_FORMAT_A2B10G10R10_UNORM_PACK32, 1, 1, 4, false, false, false, "RGB10A2_UNORM"},
    {F::kRGB10A2Uint, VK_FORMAT_A2B10G10R10_UINT_PACK32, 1, 1, 4, false, false, false, "RGB10A2_UINT"},
    {F::kR11G11B10Float, VK_FORMAT_B10G11R11_UFLOAT_PACK32, 1, 1, 4, false, false, false, "R11G11B10_FLOAT"},
    {F::kRGBA8Typeless, VK_FORMAT_R8G8B8A8_UNORM, 1, 1, 4, true, false, false, "RGBA8_TYPELESS"},
    {F::kRGBA8Unorm, VK_FORMAT_R8G8B8A8_UNORM, 1, 1, 4, false, false, false, "RGBA8_UNORM"},
    {F::kRGBA8UnormSrgb, VK_FORMAT_R8G8B8A8_SRGB, 1, 1, 4, false, false, false, "RGBA8_UNORM_SRGB"},
    {F::kRGBA8Snorm, VK_FORMAT_R8G8B8A8_SNORM, 1, 1, 4, false, false, false, "RGBA8_SNORM"},
    {F::kRGBA8Uint, VK_FORMAT_R8G8B8A8_UINT, 1, 1, 4, false, false, false, "RGBA8_UINT"},
    {F::kBGRA8Typeless, VK_FORMAT_B8G8R8A8_UNORM, 1, 1, 4, true, false, false, "BGRA8_TYPELESS"},
    {F::kBGRA8Unorm, VK_FORMAT_B8G8R8A8_UNORM, 1, 1, 4, false, false, false, "BGRA8_UNORM"},
    {F::kBGRA8UnormSrgb, VK_FORMAT_B8G8R8A8_SRGB, 1, 1, 4, false, false, false, "BGRA8_UNORM_SRGB"},
    {F::kRG16Float, VK_FORMAT_R16G16_SFLOAT, 1, 1, 4, false, false, false, "RG16_FLOAT"},
    {F::kRG16Unorm, VK_FORMAT_R16G16_UNORM, 1, 1, 4, false, false, false, "RG16_UNORM"},
    {F::kRG16Snorm, VK_FORMAT_R16G16_SNORM, 1, 1, 4, false, false, false, "RG16_SNORM"},
    {F::kRG16Uint, VK_FORMAT_R16G16_UINT, 1, 1, 4, false, false, false, "RG16_UINT"},
    {F::kR32Typeless, VK_FORMAT_R32_UINT, 1, 1, 4, true, false, false, "R32_TYPELESS"},
    {F::kR32Float, VK_FORMAT_R32_SFLOAT, 1, 1, 4, false, false, false, "R32_FLOAT"},
    {F::kR32Uint, VK_FORMAT_R32_UINT, 1, 1, 4, false, false, false, "R32_UINT"},
    {F::kRG8Unorm, VK_FORMAT_R8G8_UNORM, 1, 1, 2, false, false, false, "RG8_UNORM"},
    {F::kRG8Snorm, VK_FORMAT_R8G8_SNORM, 1, 1, 2, false, false, false, "RG8_SNORM"},
    {F::kR16Float, VK_FORMAT_R16_SFLOAT, 1, 1, 2, false, false, false, "R16_FLOAT"},
    {F::kR16Unorm, VK_FORMAT_R16_UNORM, 1, 1, 2, false, false, false, "R16_UNORM"},
    {F::kR16Snorm, VK_FORMAT_R16_SNORM, 1, 1, 2, false, false, false, "R16_SNORM"},
    {F::kR16Uint, VK_FORMAT_R16_UINT, 1, 1, 2, false, false, false, "R16_UINT"},
    {F::kR8Unorm, VK_FORMAT_R8_UNORM, 1, 1, 1, false, false, false, "R8_UNORM"},
    {F::kR8Snorm, VK_FORMAT_R8_SNORM, 1, 1, 1, false, false, false, "R8_SNORM"},
    {F::kR8Uint, VK_FORMAT_R8_UINT, 1, 1, 1, false, false, false, "R8_UINT"},
    {F::kB5G6R5Unorm, VK_FORMAT_R5G6B5_UNORM_PACK16, 1, 1, 2, false, false, false, "B5G6R5_UNORM"},
    {F::kB5G5R5A1Unorm, VK_FORMAT_A1R5G5B5_UNORM_PACK16, 1, 1, 2, false, false, false, "B5G5R5A1_UNORM"},
    {F::kRGBA4Unorm, VK_FORMAT_A4B4G4R4_UNORM_PACK16, 1, 1, 2, false, false, false, "RGBA4_UNORM"},
    {F::kD32Float, VK_FORMAT_D32_SFLOAT, 1, 1, 4, false, true, false, "D32_FLOAT"},
    {F::kD24UnormS8Uint, VK_FORMAT_D24_UNORM_S8_UINT, 1, 1, 4, false, true, true, "D24_UNORM_S8_UINT"},
    {F::kD32FloatS8Uint, VK_FORMAT_D32_SFLOAT_S8_UINT, 1, 1, 8, false, true, true, "D32_FLOAT_S8X24_UINT"},
    {F::kD16Unorm, VK_FORMAT_D16_UNORM, 1, 1, 2, false, true, false, "D16_UNORM"},
    {F::kBC1Typeless, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, 4, 4, 8, true, false, false, "BC1_TYPELESS"},
    {F::kBC1Unorm, VK_FORMAT_BC1_RGBA_UNORM_BLOCK, 4, 4, 8, false, false, false, "BC1_UNORM"},
    {F::kBC1UnormSrgb, VK_FORMAT_BC1_RGBA_SRGB_BLOCK, 4, 4, 8, false, false, false, "BC1_UNORM_SRGB"},
    {F::kBC2Typeless, VK_FORMAT_BC2_UNORM_BLOCK, 4, 4, 16, true, false, false, "BC2_TYPELESS"},
    {F::kBC2Unorm, VK_FORMAT_BC2_UNORM_BLOCK, 4, 4, 16, false, false, false, "BC2_UNORM"},
    {F::kBC2UnormSrgb, VK_FORMAT_BC2_SRGB_BLOCK, 4, 4, 16, false, false, false, "BC2_UNORM_SRGB"},
    {F::kBC3Typeless, VK_FORMAT_BC3_UNORM_BLOCK, 4, 4, 16, true, false, false, "BC3_TYPELESS"},
    {F::kBC3Unorm, VK_FORMAT_BC3_UNORM_BLOCK, 4, 4, 16, false, false, false, "BC3_UNORM"},
    {F::kBC3UnormSrgb, VK_FORMAT_BC3_SRGB_BLOCK, 4, 4, 16, false, false, false, "BC3_UNORM_SRGB"},
    {F::kBC4Typeless, VK_FORMAT_BC4_UNORM_BLOCK, 4, 4, 8, true, false, false, "BC4_TYPELESS"},
    {F::kBC4Unorm, VK_FORMAT_BC4_UNORM_BLOCK, 4, 4, 8, false, false, false, "BC4_UNORM"},
    {F::kBC4Snorm, VK_FORMAT_BC4_SNORM_BLOCK, 4, 4, 8, false, false, false, "BC4_SNORM"},
    {F::kBC5Typeless, VK_FORMAT_BC5_UNORM_BLOCK, 4, 4, 16, true, false, false, "BC5_TYPELESS"},
    {F::kBC5Unorm, VK_FORMAT_BC5_UNORM_BLOCK, 4, 4, 16, false, false, false, "BC5_UNORM"},
    {F::kBC5Snorm, VK_FORMAT_BC5_SNORM_BLOCK, 4, 4, 16, false, false, false, "BC5_SNORM"},
    {F::kBC6HTypeless, VK_FORMAT_BC6H_UFLOAT_BLOCK, 4, 4, 16, true, false, false, "BC6H_TYPELESS"},
    {F::kBC6HUfloat, VK_FORMAT_BC6H_UFLOAT_BLOCK, 4, 4, 16, false, false, false, "BC6H_UF16"},
    {F::kBC6HSfloat, VK_FORMAT_BC6H_SFLOAT_BLOCK, 4, 4, 16, false, false, false, "BC6H_SF16"},
    {F::kBC7Typeless, VK_FORMAT_BC7_UNORM_BLOCK, 4, 4, 16, true, false, false, "BC7_TYPELESS"},
    {F::kBC7Unorm, VK_FORMAT_BC7_UNORM_BLOCK, 4, 4, 16, false, false, false, "BC7_UNORM"},
    {F::kBC7UnormSrgb, VK_FORMAT_BC7_SRGB_BLOCK, 4, 4, 16, false, false, false, "BC7_UNORM_SRGB"},
};
static_assert(std::size(kFormats) == static_cast<size_t>(TextureFormat::kCount));

constexpr bool TableInOrder() {
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    if (static_cast<size_t>(kFormats[i].format) != i) return false;
  }
  return true;
}
static_assert(TableInOrder(), "format table rows follow the enumeration");

}  // namespace

const FormatInfo& GetFormatInfo(TextureFormat format) {
  size_t index = static_cast<size_t>(format);
  return index < std::size(kFormats) ? kFormats[index] : kFormats[0];
}

TextureFormat FormatFromVk(VkFormat format) {
  for (const FormatInfo& info : kFormats) {
    if (info.vk_format == format && !info.typeless) return info.format;
  }
  return TextureFormat::kUnknown;
}

VkImageAspectFlags FormatAspects(TextureFormat format) {
  const FormatInfo& info = GetFormatInfo(format);
  VkImageAspectFlags aspects = 0;
  if (info.has_depth) aspects |= VK_IMAGE_ASPECT_DEPTH_BIT;
  if (info.has_stencil) aspects |= VK_IMAGE_ASPECT_STENCIL_BIT;
  return aspects != 0 ? aspects : VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT};
}

uint32_t RowBytes(TextureFormat format, uint32_t width) {
  const FormatInfo& info = GetFormatInfo(format);
  return (width + info.block_width - 1) / info.block_width * info.block_bytes;
}

uint32_t SliceBytes(TextureFormat format, uint32_t width, uint32_t height) {
  const FormatInfo& info = GetFormatInfo(format);
  return RowBytes(format, width) * ((height + info.block_height - 1) / info.block_height);
}

}  // namespace brevane::gfx
