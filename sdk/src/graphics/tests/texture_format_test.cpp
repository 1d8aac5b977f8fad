// Texture formats, fetch-constant decoding, guest layouts and tiled addresses.

#include <gtest/gtest.h>

#include <set>

#include "kit/graphics/texture_format.h"
#include "kit/graphics/texture_layout.h"

namespace kit::graphics {
namespace {

TEST(TextureFormat, BytesPerBlock) {
  const struct {
    TextureFormat format;
    const char* name;
    uint32_t bytes;
  } cases[] = {
      {TextureFormat::k_8_8_8_8, "k_8_8_8_8", 4},
      {TextureFormat::k_DXT1, "k_DXT1", 8},
      {TextureFormat::k_DXT2_3, "k_DXT2_3", 16},
      {TextureFormat::k_32_32_32_32_FLOAT, "k_32_32_32_32_FLOAT", 16},
      {TextureFormat::k_Cr_Y1_Cb_Y0_REP, "k_Cr_Y1_Cb_Y0_REP", 4},
      {TextureFormat::k_32_AS_8, "k_32_AS_8", 4},
      {TextureFormat::k_32_32_32_FLOAT, "k_32_32_32_FLOAT", 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextureFormatInfo(c.format).name, c.name);
    EXPECT_EQ(TextureFormatInfo(c.format).bytes_per_block(), c.bytes) << c.name;
  }
  for (uint32_t code = 0; code < 64; ++code) EXPECT_EQ(TextureFormatInfo(code).code, code);
}

// A fetch constant: dimension in word 5 bits 9-10, mip page in 12-28; base page word 1 bits 12-28.
FetchConstant Fetch(uint32_t dimension, uint32_t size_word, uint32_t base_page, uint32_t mip_page,
                    uint32_t lowest = 0, uint32_t highest = 15, bool stacked = false) {
  FetchConstant fetch = {};
  fetch[1] = (base_page << 12) | (stacked ? 1u << 10 : 0);
  fetch[2] = size_word;
  fetch[4] = (lowest << 2) | (highest << 6);
  fetch[5] = (dimension << 9) | (mip_page << 12);
  return fetch;
}

TEST(TextureFormat, FetchConstantSubresources) {
  FetchSubresources s;
  // 2D 256 x 64: width - 1 = 255 (bits 0-12), height - 1 = 63 (bits 13-25); levels up to 8.
  EXPECT_EQ(FetchConstantSubresources(Fetch(1, 255 | (63u << 13), 0x100, 0x200, 0, 10), s), 8u);
  EXPECT_EQ(s.width_minus_1, 255u);
  EXPECT_EQ(s.height_minus_1, 63u);
  EXPECT_EQ(s.base_page, 0x100u);
  EXPECT_EQ(s.lowest_level, 0u);
  EXPECT_EQ(s.highest_level, 8u);

  // A cube's depth is 5 whatever bits 26-31 hold.
  FetchConstantSubresources(Fetch(3, 15 | (15u << 13) | (9u << 26), 1, 0), s);
  EXPECT_EQ(s.depth_or_array_minus_1, 5u);

  // No mip page: highest level 0, the base page kept.
  EXPECT_EQ(FetchConstantSubresources(Fetch(1, 255 | (255u << 13), 0x123, 0), s), 0u);
  EXPECT_EQ(s.base_page, 0x123u);
  EXPECT_EQ(s.highest_level, 0u);

  // Mips without a base page: the lowest level becomes 1.
  FetchConstantSubresources(Fetch(1, 255 | (255u << 13), 0, 0x40, 0, 4), s);
  EXPECT_EQ(s.lowest_level, 1u);
  EXPECT_EQ(s.highest_level, 4u);

  // A lowest level above 0 drops the base page.
  FetchConstantSubresources(Fetch(1, 255 | (255u << 13), 0x10, 0x40, 2, 4), s);
  EXPECT_EQ(s.base_page, 0u);
  EXPECT_EQ(s.lowest_level, 2u);

  // Highest level 0 with a mip page: no mips at all.
  FetchConstantSubresources(Fetch(1, 255 | (255u << 13), 0x10, 0x40, 0, 0), s);
  EXPECT_EQ(s.mip_page, 0u);

  // Stacked 2D: array size - 1 from bits 26-31; 3D: depth from bits 22-31 counts for levels.
  FetchConstantSubresources(Fetch(1, 3 | (3u << 13) | (7u << 26), 1, 0, 0, 15, true), s);
  EXPECT_EQ(s.depth_or_array_minus_1, 7u);
  EXPECT_EQ(FetchConstantSubresources(Fetch(2, 3 | (3u << 11) | (63u << 22), 1, 2), s), 6u);
  EXPECT_EQ(s.depth_or_array_minus_1, 63u);
  // 1D: 24 bits of width.
  FetchConstantSubresources(Fetch(0, 0x123456, 1, 0), s);
  EXPECT_EQ(s.width_minus_1, 0x123456u);
  EXPECT_EQ(s.height_minus_1, 0u);
}

TEST(TextureFormat, AddressModesByDimension) {
  FetchConstant fetch = {};
  fetch[0] = (1u << 10) | (3u << 13) | (5u << 16);
  fetch[5] = 0u << 9;
  EXPECT_EQ(FetchConstantAddressModes(fetch), (std::array<uint32_t, 3>{1, 2, 2}));
  fetch[5] = 1u << 9;
  EXPECT_EQ(FetchConstantAddressModes(fetch), (std::array<uint32_t, 3>{1, 3, 2}));
  fetch[5] = 2u << 9;
  EXPECT_EQ(FetchConstantAddressModes(fetch), (std::array<uint32_t, 3>{1, 3, 5}));
  fetch[5] = 3u << 9;
  EXPECT_EQ(FetchConstantAddressModes(fetch), (std::array<uint32_t, 3>{2, 2, 2}));
}

TEST(TextureFormat, SwizzledSigns) {
  // Swizzle codes in word 3 bits 1-12: x, y, 0 (4), 1 (5) = 0, 1, 4, 5; signs in word 0 bits 2-9.
  const uint32_t swizzle_xy01 = (0u | (1u << 3) | (4u << 6) | (5u << 9)) << 1;
  const struct {
    uint32_t swizzle;
    uint32_t signs;  // x, y, z, w two bits each
    uint32_t expected;
  } cases[] = {
      {swizzle_xy01, 0x05, 0x55},  // x, y signed: the constants follow
      {swizzle_xy01, 0x01, 0x01},  // only x signed
      {(3u | (2u << 3) | (1u << 6) | (0u << 9)) << 1, 0x1B, 0xE4},  // wzyx over signs 3, 2, 1, 0
      {(4u | (4u << 3) | (5u << 6) | (6u << 9)) << 1, 0x55, 0x55},  // all constant, all signed
      {(4u | (4u << 3) | (5u << 6) | (6u << 9)) << 1, 0x54, 0x00},
  };
  for (const auto& c : cases) {
    FetchConstant fetch = {};
    fetch[0] = c.signs << 2;
    fetch[3] = c.swizzle;
    EXPECT_EQ(SwizzledSigns(fetch), c.expected) << std::hex << c.swizzle << " " << c.signs;
  }
}

TEST(TextureLayout, ZeroSizeGivesAnEmptyLayout) {
  EXPECT_EQ(ComputeGuestLayout(1, 8, 0, 256, 1, true, TextureFormat::k_8_8_8_8, false, true, 8), GuestLayout{});
  EXPECT_EQ(ComputeGuestLayout(1, 8, 256, 256, 0, true, TextureFormat::k_8_8_8_8, false, true, 8), GuestLayout{});
  EXPECT_EQ(ComputeGuestLayout(2, 8, 256, 256, 0, true, TextureFormat::k_8_8_8_8, false, true, 8), GuestLayout{});
}

TEST(TextureLayout, TiledPowerOfTwoLevelsFillWholeTiles) {
  const GuestLayout layout = ComputeGuestLayout(1, 8, 256, 256, 1, true, TextureFormat::k_8_8_8_8, false, true, 2);
  EXPECT_EQ(layout.max_level, 2u);
  EXPECT_EQ(layout.packed_level, ~0u);
  EXPECT_EQ(layout.base.row_pitch_bytes, 1024u);
  EXPECT_EQ(layout.base.depth_stride_block_rows, 256u);
  EXPECT_EQ(layout.base.array_slice_stride_bytes, 262144u);
  EXPECT_EQ(layout.base.level_data_extent_bytes, 262144u);
  EXPECT_EQ(layout.mips[1].row_pitch_bytes, 512u);
  EXPECT_EQ(layout.mips[1].level_data_extent_bytes, 65536u);
  EXPECT_EQ(layout.mips[2].level_data_extent_bytes, 16384u);
  EXPECT_EQ(layout.mip_offsets_bytes[1], 0u);
  EXPECT_EQ(layout.mip_offsets_bytes[2], 65536u);
  EXPECT_EQ(layout.mips_total_extent_bytes, 81920u);
  EXPECT_EQ(layout.mips[3], LevelLayout{});
}

TEST(TextureLayout, LinearLevels) {
  // 100 x 50 k_8 linear, pitch 4 x 32 texels: base rows of 128 bytes (32-block multiples), mips
  // padded to 256-byte rows.
  const GuestLayout layout = ComputeGuestLayout(1, 4, 100, 50, 1, false, TextureFormat::k_8, false, true, 6);
  EXPECT_EQ(layout.max_level, 6u);
  EXPECT_EQ(layout.base.row_pitch_bytes, 128u);
  EXPECT_EQ(layout.base.depth_stride_block_rows, 64u);
  EXPECT_EQ(layout.base.array_slice_data_extent_bytes, 128u * 49 + 100);
  for (uint32_t level = 1; level <= 6; ++level) {
    EXPECT_EQ(layout.mips[level].row_pitch_bytes % 256, 0u) << level;
    EXPECT_GT(layout.mips[level].row_pitch_bytes, 0u) << level;
  }
  // Stacked: slices one stride apart.
  const GuestLayout stacked = ComputeGuestLayout(1, 4, 100, 50, 3, false, TextureFormat::k_8, false, true, 0);
  EXPECT_EQ(stacked.array_size, 3u);
  EXPECT_EQ(stacked.base.array_slice_stride_bytes, 8192u);
  EXPECT_EQ(stacked.base.level_data_extent_bytes, 128u * 49 + 100 + 2 * 8192);
}

TEST(TextureLayout, OneBitFormatsTakeAByteABlock) {
  const GuestLayout layout = ComputeGuestLayout(1, 1, 32, 32, 1, true, TextureFormat::k_1, false, true, 0);
  EXPECT_EQ(layout.base.row_pitch_bytes, 32u);
  EXPECT_EQ(layout.base.level_data_extent_bytes, TiledExtent2D(32, 32, 32, 0));
}

TEST(TextureLayout, PackedTails) {
  // 16 x 16: packed level 0; slot 0 holds the tail and is the only mip slot.
  const GuestLayout small = ComputeGuestLayout(1, 1, 16, 16, 1, true, TextureFormat::k_8_8_8_8, true, true, 4);
  EXPECT_EQ(small.packed_level, 0u);
  EXPECT_NE(small.mips[0], LevelLayout{});
  EXPECT_EQ(small.mips[1], LevelLayout{});
  EXPECT_EQ(small.mips[0].x_extent_blocks, 32u);  // level 0 at x 16 plus its 16 blocks
  EXPECT_EQ(small.mips[0].y_extent_blocks, 16u);
  EXPECT_EQ(small.mip_offsets_bytes[0], 0u);

  // 1024 x 256: packed level 4; levels 1 to 3 have their own slots, slot 4 starts the tail.
  const GuestLayout large = ComputeGuestLayout(1, 32, 1024, 256, 1, true, TextureFormat::k_DXT1, true, true, 10);
  EXPECT_EQ(large.packed_level, 4u);
  EXPECT_EQ(large.max_level, 10u);
  for (uint32_t slot = 1; slot <= 4; ++slot) EXPECT_NE(large.mips[slot], LevelLayout{}) << slot;
  EXPECT_EQ(large.mips[5], LevelLayout{});
  EXPECT_LT(large.mip_offsets_bytes[3], large.mip_offsets_bytes[4]);
  EXPECT_GE(large.mips_total_extent_bytes, large.mip_offsets_bytes[4] + large.mips[4].level_data_extent_bytes);
}

TEST(TextureLayout, PackedMipOffsets) {
  const struct {
    uint32_t width, height, depth, level;
    TextureFormat format;
    PackedMipPlace expected;
  } cases[] = {
      {64, 16, 1, 0, TextureFormat::k_8_8_8_8, {true, 0, 16, 0}},
      {64, 16, 1, 3, TextureFormat::k_8_8_8_8, {true, 32, 0, 0}},
      {64, 16, 1, 0, TextureFormat::k_DXT1, {true, 0, 4, 0}},  // 16 texels / block height 4
      {16, 16, 1, 1, TextureFormat::k_8_8_8_8, {true, 8, 0, 0}},
      {16, 16, 1, 3, TextureFormat::k_8_8_8_8, {true, 0, 8, 0}},
      {256, 256, 1, 3, TextureFormat::k_8_8_8_8, {false, 0, 0, 0}},  // above the tail
      {16, 16, 16, 5, TextureFormat::k_8_8_8_8, {true, 0, 2, 4}},     // o < 4: z from the depth
  };
  for (const auto& c : cases) {
    const PackedMipPlace place = PackedMipOffset(c.width, c.height, c.depth, c.format, c.level);
    EXPECT_EQ(place.is_packed, c.expected.is_packed) << c.width << "x" << c.height << " level " << c.level;
    EXPECT_EQ(place.x_blocks, c.expected.x_blocks) << c.width << "x" << c.height << " level " << c.level;
    EXPECT_EQ(place.y_blocks, c.expected.y_blocks) << c.width << "x" << c.height << " level " << c.level;
    EXPECT_EQ(place.z, c.expected.z) << c.width << "x" << c.height << " level " << c.level;
  }
}

TEST(TiledAddress, KnownOffsets) {
  EXPECT_EQ(TiledAddress2D(0, 0, 64, 2), 0);
  EXPECT_EQ(TiledAddress2D(0, 0, 1234, 4), 0);
  EXPECT_EQ(TiledAddress2D(8, 0, 32, 0), 64);
  EXPECT_EQ(TiledAddress2D(1, 0, 32, 2), 4);
  EXPECT_EQ(TiledAddress3D(0, 0, 0, 32, 32, 2), 0);
  EXPECT_EQ(TiledExtent2D(1, 1, 32, 2), 4096u);
  EXPECT_EQ(TiledExtent2D(1, 1, 32, 0), 2560u);
  EXPECT_EQ(TiledExtent2D(1, 1, 32, 1), 3072u);
  EXPECT_EQ(TiledExtent2D(0, 5, 32, 1), 0u);
  EXPECT_EQ(TiledExtent3D(3, 0, 1, 32, 32, 1), 0u);
}

// Every block of a tiled surface lands on its own bytes, inside the extent the layout gives it,
// for every block size.
TEST(TiledAddress, BlocksAreDistinctAndInsideTheExtent2D) {
  for (uint32_t log2_bpb = 0; log2_bpb <= 4; ++log2_bpb) {
    const uint32_t bpb = 1u << log2_bpb;
    const uint32_t width = 64, height = 40, pitch = 64;
    const uint32_t extent = TiledExtent2D(width, height, pitch, log2_bpb);
    std::set<int32_t> seen;
    for (int32_t y = 0; y < int32_t(height); ++y) {
      for (int32_t x = 0; x < int32_t(width); ++x) {
        const int32_t offset = TiledAddress2D(x, y, pitch, log2_bpb);
        ASSERT_GE(offset, 0);
        ASSERT_EQ(offset % int32_t(bpb), 0);
        ASSERT_LE(uint32_t(offset) + bpb, extent) << x << "," << y << " bpb " << bpb;
        ASSERT_TRUE(seen.insert(offset).second) << x << "," << y << " bpb " << bpb;
      }
    }
  }
}

TEST(TiledAddress, BlocksAreDistinctAndInsideTheExtent3D) {
  for (uint32_t log2_bpb = 0; log2_bpb <= 4; ++log2_bpb) {
    const uint32_t bpb = 1u << log2_bpb;
    const uint32_t width = 32, height = 32, depth = 8, pitch = 32;
    const uint32_t extent = TiledExtent3D(width, height, depth, pitch, height, log2_bpb);
    std::set<int32_t> seen;
    for (int32_t z = 0; z < int32_t(depth); ++z) {
      for (int32_t y = 0; y < int32_t(height); ++y) {
        for (int32_t x = 0; x < int32_t(width); ++x) {
          const int32_t offset = TiledAddress3D(x, y, z, pitch, height, log2_bpb);
          ASSERT_GE(offset, 0);
          ASSERT_LE(uint32_t(offset) + bpb, extent) << x << "," << y << "," << z << " bpb " << bpb;
          ASSERT_TRUE(seen.insert(offset).second) << x << "," << y << "," << z << " bpb " << bpb;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kit::graphics
