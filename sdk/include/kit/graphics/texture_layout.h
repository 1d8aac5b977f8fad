#pragma once
// How a console texture lies in guest memory: the layout of its base level and mip levels
// (including the packed tail where the smallest levels share one tile), and the byte offsets of
// blocks in the console's tiled arrangement.

#include <array>
#include <cstdint>

#include "kit/graphics/texture_format.h"

namespace kit::graphics {

struct LevelLayout {
  uint32_t row_pitch_bytes = 0;
  uint32_t depth_stride_block_rows = 0;
  uint32_t array_slice_stride_bytes = 0;
  uint32_t x_extent_blocks = 0;
  uint32_t y_extent_blocks = 0;
  uint32_t z_extent = 0;
  uint32_t array_slice_data_extent_bytes = 0;
  uint32_t level_data_extent_bytes = 0;

  bool operator==(const LevelLayout&) const = default;
};

inline constexpr uint32_t kMaxMipSlots = 14;

struct GuestLayout {
  LevelLayout base;
  // Slot n holds mip level n; slot 0 holds the packed tail when the packed level is 0.
  std::array<LevelLayout, kMaxMipSlots> mips{};
  std::array<uint32_t, kMaxMipSlots> mip_offsets_bytes{};
  uint32_t mips_total_extent_bytes = 0;
  uint32_t max_level = 0;
  uint32_t packed_level = 0;  // first level of the packed tail; all ones without packed mips
  uint32_t array_size = 0;

  bool operator==(const GuestLayout&) const = default;
};

// dimension: kDimension1D ... kDimensionCube; pitch in units of 32 texels.
GuestLayout ComputeGuestLayout(uint32_t dimension, uint32_t base_pitch_32, uint32_t width, uint32_t height,
                               uint32_t depth_or_array_size, bool tiled, TextureFormat format, bool packed_mips,
                               bool has_base, uint32_t max_level);

struct PackedMipPlace {
  bool is_packed = false;
  uint32_t x_blocks = 0;
  uint32_t y_blocks = 0;
  uint32_t z = 0;
};
PackedMipPlace PackedMipOffset(uint32_t width, uint32_t height, uint32_t depth, TextureFormat format,
                               uint32_t level);

int32_t TiledAddress2D(int32_t x, int32_t y, uint32_t pitch_blocks, uint32_t log2_bytes_per_block);
int32_t TiledAddress3D(int32_t x, int32_t y, int32_t z, uint32_t pitch_blocks, uint32_t height_blocks,
                       uint32_t log2_bytes_per_block);
uint32_t TiledExtent2D(uint32_t right, uint32_t bottom, uint32_t pitch_blocks, uint32_t log2_bytes_per_block);
uint32_t TiledExtent3D(uint32_t right, uint32_t bottom, uint32_t back, uint32_t pitch_blocks, uint32_t height_blocks,
                       uint32_t log2_bytes_per_block);

}  // namespace kit::graphics
