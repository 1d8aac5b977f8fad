#pragma once
// What the layer knows of each texture format: its Vulkan format, block size and aspects.

#include <cstdint>

#include "device/graphics_types.h"
#include "device/vulkan_api.h"

namespace brevane::gfx {

struct FormatInfo {
  TextureFormat format;
  VkFormat vk_format;      // for a typeless format, the format its image is created with
  uint8_t block_width;     // 4 for block-compressed formats, else 1
  uint8_t block_height;
  uint8_t block_bytes;     // bytes per block (per texel when uncompressed)
  bool typeless;           // views must name a typed format
  bool has_depth;
  bool has_stencil;
  const char* name;
};

const FormatInfo& GetFormatInfo(TextureFormat format);
// The layer's format for a Vulkan format, or kUnknown.
TextureFormat FormatFromVk(VkFormat format);
VkImageAspectFlags FormatAspects(TextureFormat format);
// Bytes of one row of blocks and of one slice, for a mip of the given size.
uint32_t RowBytes(TextureFormat format, uint32_t width);
uint32_t SliceBytes(TextureFormat format, uint32_t width, uint32_t height);

}  // namespace brevane::gfx
