// Guest texture layouts and tiled addressing.

#include "kit/graphics/texture_layout.h"

#include <algorithm>
#include <bit>

namespace kit::graphics {
namespace {

uint32_t BitLength(uint32_t value) { return uint32_t(std::bit_width(value)); }
uint32_t NextPow2(uint32_t value) { return value <= 1 ? 1 : std::bit_ceil(value); }
uint32_t Align(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }
uint32_t DivideRoundUp(uint32_t value, uint32_t divisor) { return (value + divisor - 1) / divisor; }

}  // namespace

PackedMipPlace PackedMipOffset(uint32_t width, uint32_t height, uint32_t depth, TextureFormat format,
                               uint32_t level) {
  PackedMipPlace place;
  const uint32_t lw = BitLength(width - 1);
  const uint32_t lh = BitLength(height - 1);
  const bool wider = lh < lw;
  const uint32_t ls = std::min(lw, lh);
  if (level + 4 < ls) return place;
  const uint32_t pb = ls > 4 ? ls - 4 : 0;
  const uint32_t p = level - pb;
  uint32_t x = 0, y = 0, z = 0;
  if (p <= 2) {
    const uint32_t o = 16u >> p;
    (wider ? y : x) = o;
  } else {
    const uint32_t shift = (wider ? lw : lh) - pb;
    const uint32_t o = shift >= 32 || (p - 2) >= 32 ? 0 : (1u << shift) >> (p - 2);
    (wider ? x : y) = o;
    if (o < 4) {
      const uint32_t ld = BitLength(depth - 1);
      z = (p + 1 < ld) ? (ld - p) * 4 : 4;
    }
  }
  const TextureFormatRecord& info = TextureFormatInfo(format);
  place.is_packed = true;
  place.x_blocks = x / info.block_width;
  place.y_blocks = y / info.block_height;
  place.z = z;
  return place;
}

GuestLayout ComputeGuestLayout(uint32_t dimension, uint32_t base_pitch_32, uint32_t width, uint32_t height,
                               uint32_t depth_or_array_size, bool tiled, TextureFormat format, bool packed_mips,
                               bool has_base, uint32_t max_level) {
  GuestLayout layout;
  uint32_t depth = 1;
  uint32_t array_size = 1;
  switch (dimension) {
    case kDimension1D: height = 1; break;
    case kDimension2D: array_size = depth_or_array_size; break;
    case kDimension3D: depth = depth_or_array_size; break;
    default: array_size = 6; break;
  }
  if (width == 0 || height == 0 || depth == 0 || array_size == 0) return layout;
  layout.array_size = array_size;
  const uint32_t largest_levels = BitLength(std::max({width, height, depth})) - 1;
  layout.max_level = std::min(largest_levels, max_level);
  if (packed_mips) {
    const uint32_t smaller = BitLength(std::min(width, height) - 1);
    layout.packed_level = smaller > 4 ? smaller - 4 : 0;
  } else {
    layout.packed_level = ~0u;
  }
  uint32_t last_slot;
  if (layout.packed_level == 0) {
    last_slot = layout.max_level > 0 ? 1 : 0;
  } else {
    last_slot = std::min(layout.packed_level, layout.max_level);
  }
  last_slot = std::min(last_slot, kMaxMipSlots - 1);

  const TextureFormatRecord& info = TextureFormatInfo(format);
  // The 1-bit formats hold less than a byte per block: they are laid out as one byte per block,
  // so that no size or shift comes out zero or negative.
  const uint32_t bytes_per_block = std::max(1u, info.bytes_per_block());
  const uint32_t log2_bpb = BitLength(bytes_per_block) - 1;
  uint32_t running = 0;
  for (uint32_t i = has_base ? 0 : 1; i <= last_slot; ++i) {
    const uint32_t n = layout.packed_level == 0 ? 0 : i;
    LevelLayout& level = i == 0 ? layout.base : layout.mips[n];
    const uint32_t row_texels = i == 0 ? base_pitch_32 * 32 : std::max(1u, NextPow2(width) >> n);
    const uint32_t pitch_blocks = DivideRoundUp(row_texels, info.block_width);
    level.row_pitch_bytes = Align(pitch_blocks, 32) * bytes_per_block;
    if (i > 0 && !tiled) level.row_pitch_bytes = Align(level.row_pitch_bytes, 256);
    const uint32_t level_height = i == 0 ? height : std::max(1u, NextPow2(height) >> n);
    level.depth_stride_block_rows =
        dimension == kDimension1D ? 1 : Align(DivideRoundUp(level_height, info.block_height), 32);
    level.array_slice_stride_bytes = Align(
        level.depth_stride_block_rows * level.row_pitch_bytes * (dimension == kDimension3D ? Align(depth, 4) : 1),
        4096);
    if (n == layout.packed_level) {
      const uint32_t last_level = i == 0 ? 0 : layout.max_level;
      for (uint32_t j = layout.packed_level; j <= last_level; ++j) {
        const PackedMipPlace place = PackedMipOffset(width, height, depth, format, j);
        level.x_extent_blocks =
            std::max(level.x_extent_blocks, place.x_blocks + DivideRoundUp(std::max(1u, width >> j), info.block_width));
        level.y_extent_blocks = std::max(
            level.y_extent_blocks, place.y_blocks + DivideRoundUp(std::max(1u, height >> j), info.block_height));
        level.z_extent = std::max(level.z_extent, place.z + std::max(1u, depth >> j));
      }
    } else {
      level.x_extent_blocks = DivideRoundUp(std::max(1u, width >> n), info.block_width);
      level.y_extent_blocks = DivideRoundUp(std::max(1u, height >> n), info.block_height);
      level.z_extent = std::max(1u, depth >> n);
    }
    if (tiled && dimension == kDimension3D) {
      level.array_slice_data_extent_bytes = TiledExtent3D(level.x_extent_blocks, level.y_extent_blocks,
                                                          level.z_extent, pitch_blocks, level.y_extent_blocks, log2_bpb);
    } else if (tiled) {
      level.array_slice_data_extent_bytes =
          TiledExtent2D(level.x_extent_blocks, level.y_extent_blocks, pitch_blocks, log2_bpb);
    } else {
      level.array_slice_data_extent_bytes = level.depth_stride_block_rows * level.row_pitch_bytes *
                                                (level.z_extent - 1) +
                                            level.row_pitch_bytes * (level.y_extent_blocks - 1) +
                                            bytes_per_block * level.x_extent_blocks;
    }
    level.level_data_extent_bytes =
        level.array_slice_data_extent_bytes + (array_size - 1) * level.array_slice_stride_bytes;
    if (i > 0) {
      layout.mip_offsets_bytes[n] = running;
      layout.mips_total_extent_bytes = std::max(layout.mips_total_extent_bytes, running + level.level_data_extent_bytes);
      running += array_size * level.array_slice_stride_bytes;
    }
  }
  return layout;
}

// Computed in 64 bits so that large coordinates wrap instead of overflowing; x and y shift
// arithmetically.
int32_t TiledAddress2D(int32_t x_in, int32_t y_in, uint32_t pitch_blocks, uint32_t log2_bpb) {
  const int64_t x = x_in, y = y_in;
  const int64_t macro = ((x >> 5) + (y >> 5) * int64_t((pitch_blocks + 31) >> 5)) * (int64_t(1) << (log2_bpb + 7));
  const int64_t micro = ((x & 7) + ((y & 0xE) << 2)) << log2_bpb;
  const int64_t offset = macro + ((micro & ~int64_t(0xF)) << 1) + (micro & 0xF) + ((y & 1) << 4);
  return int32_t(uint32_t(((offset & ~int64_t(0x1FF)) * 8) + ((offset & 0x1C0) << 2) + ((y & 0x10) << 7) +
                          (((((y >> 2) & 2) + (x >> 3)) & 3) << 6) + (offset & 0x3F)));
}

int32_t TiledAddress3D(int32_t x_in, int32_t y_in, int32_t z_in, uint32_t pitch_blocks, uint32_t height_blocks,
                       uint32_t log2_bpb) {
  const int64_t x = x_in, y = y_in, z = z_in;
  const int64_t macro =
      ((((z >> 2) * int64_t(((height_blocks + 31) >> 4) & ~1u)) + (y >> 4)) * int64_t((pitch_blocks + 31) >> 5) +
       (x >> 5)) *
          (int64_t(1) << (log2_bpb + 6)) &
      0x0FFFFFFF;
  const int64_t micro = ((x & 7) + ((y & 6) << 2)) << log2_bpb;
  const int64_t offset =
      ((y & 1) << 4) + ((z & 3) << (log2_bpb + 6)) + (micro & 0xF) + 2 * ((micro & 0x7FFFFFF0) + 2 * macro);
  const int64_t t = (y >> 3) + (z >> 2);
  const int64_t bank = ((offset >> 3) & 0x38) | ((t & 1) << 6) | ((((x >> 2) & 6) + 4 * t) & 6);
  return int32_t(uint32_t((((bank << 5) + ((offset & ~int64_t(0x1FF)) * 8)) & ~int64_t(0x3F)) | (offset & 0x3F)));
}

uint32_t TiledExtent2D(uint32_t right, uint32_t bottom, uint32_t pitch_blocks, uint32_t log2_bpb) {
  if (right == 0 || bottom == 0) return 0;
  const uint32_t m = (((right - 1) >> 5) + ((bottom - 1) >> 5) * ((pitch_blocks + 31) >> 5)) << (log2_bpb + 7);
  uint32_t result = (m & 0x3F) + ((m & 0x1C0) << 2) + ((m & ~0x1FFu) << 3);
  result += log2_bpb == 0 ? 2560 : log2_bpb == 1 ? 3072 : (1024u << log2_bpb);
  return result;
}

uint32_t TiledExtent3D(uint32_t right, uint32_t bottom, uint32_t back, uint32_t pitch_blocks, uint32_t height_blocks,
                       uint32_t log2_bpb) {
  if (right == 0 || bottom == 0 || back == 0) return 0;
  const uint32_t m = (((((height_blocks + 31) >> 4) & ~1u) * ((back - 1) >> 2) + ((bottom - 1) >> 5) * 2) *
                          ((pitch_blocks + 31) >> 5) +
                      ((right - 1) >> 5))
                     << (log2_bpb + 6);
  uint32_t result = (((back - 1) & 4) ? 0x880u : 0u) | ((m & 0x70) << 4) | ((m & ~0x7Fu) << 5) | ((m << 2) & 0x3C);
  const uint32_t q = pitch_blocks + 31;
  if (log2_bpb == 0) {
    result += ((q << 6) & ~0xFFFu) + ((q & 0x20) << 5) + 0xC00;
  } else {
    result += (((q << 6) & ~0x7FFu) + 0x800) << log2_bpb;
  }
  return result;
}

}  // namespace kit::graphics
