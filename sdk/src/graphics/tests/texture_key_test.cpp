// Texture keys from fetch constants.

#include <gtest/gtest.h>

#include "kit/cvar.h"
#include "kit/graphics/cvar_cache.h"
#include "kit/graphics/texture_key.h"
#include "kit/testing/log_capture.h"

namespace kit::graphics {
namespace {

// A valid 2D tiled texture: type 2 (word 0 bits 0-1), pitch 8 (bits 22-30), tiled (bit 31);
// format k_8_8_8_8 (word 1 bits 0-5), endianness 2 (bits 6-7), base page 0x123 (bits 12-28);
// 256 x 128 (word 2); swizzle x, y, z, w (word 3 bits 1-12); mip levels 0 to 3 (word 4);
// 2D (word 5 bits 9-10), mip page 0x456 (bits 12-28).
FetchConstant Texture2D() {
  return {2u | (8u << 22) | (1u << 31), 6u | (2u << 6) | (0x123u << 12), 255u | (127u << 13),
          (0u | (1u << 3) | (2u << 6) | (3u << 9)) << 1, 3u << 6, (1u << 9) | (0x456u << 12)};
}

TEST(TextureKey, FieldsFromAFetchConstant) {
  TextureKey key;
  uint8_t signs = 0xFF;
  BindingInfoFromFetchConstant(Texture2D(), key, &signs);
  ASSERT_TRUE(key.is_valid());
  EXPECT_EQ(key.base_page(), 0x123u);
  EXPECT_EQ(key.dimension(), 1u);
  EXPECT_EQ(key.width(), 256u);
  EXPECT_EQ(key.height(), 128u);
  EXPECT_TRUE(key.tiled());
  EXPECT_FALSE(key.packed_mips());
  EXPECT_EQ(key.mip_page(), 0x456u);
  EXPECT_EQ(key.depth_or_array_size(), 1u);
  EXPECT_EQ(key.pitch_32(), 8u);
  EXPECT_EQ(key.mip_max_level(), 3u);
  EXPECT_EQ(key.format(), TextureFormat::k_8_8_8_8);
  EXPECT_EQ(key.endianness(), 2u);
  EXPECT_FALSE(key.signed_separate());
  EXPECT_FALSE(key.scaled_resolve());
  EXPECT_EQ(signs, 0u);
  // The raw words: base page | 2D << 17 | 255 << 19; 127 | tiled << 13 | mip page << 15; ...
  EXPECT_EQ(key.words[0], 0x123u | (1u << 17) | (255u << 19));
  EXPECT_EQ(key.words[1], 127u | (1u << 13) | (0x456u << 15));
  EXPECT_EQ(key.words[2], (8u << 10) | (3u << 19) | (6u << 23) | (2u << 29));
  EXPECT_EQ(key.words[3], 2u);
}

TEST(TextureKey, AliasFormatsShareTheirBaseFormatsKey) {
  FetchConstant dxt1 = Texture2D();
  dxt1[1] = (dxt1[1] & ~0x3Fu) | 18;  // k_DXT1
  FetchConstant alias = Texture2D();
  alias[1] = (alias[1] & ~0x3Fu) | 51;  // k_DXT1_AS_16_16_16_16
  TextureKey a, b;
  BindingInfoFromFetchConstant(dxt1, a, nullptr);
  BindingInfoFromFetchConstant(alias, b, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(TextureKeyHash()(a), TextureKeyHash()(b));
}

TEST(TextureKey, Rejections) {
  kit::testing::LogCapture log("gpu");
  TextureKey key;
  uint8_t signs = 0xFF;

  FetchConstant type1 = Texture2D();
  type1[0] = (type1[0] & ~3u) | 1;
  BindingInfoFromFetchConstant(type1, key, &signs);
  EXPECT_FALSE(key.is_valid());
  EXPECT_EQ(signs, 0u);
  EXPECT_TRUE(log.Contains("is completely invalid!"));

  FetchConstant type0 = Texture2D();
  type0[0] &= ~3u;
  cvar::SetFlagByName("gpu_allow_invalid_fetch_constants", "false");
  BumpCvarGeneration();
  BindingInfoFromFetchConstant(type0, key, nullptr);
  EXPECT_FALSE(key.is_valid());
  EXPECT_TRUE(log.Contains("has \"invalid\" type!"));
  cvar::SetFlagByName("gpu_allow_invalid_fetch_constants", "true");
  BumpCvarGeneration();
  BindingInfoFromFetchConstant(type0, key, nullptr);
  EXPECT_TRUE(key.is_valid());
  cvar::SetFlagByName("gpu_allow_invalid_fetch_constants", "false");
  BumpCvarGeneration();

  const size_t lines_before = log.Lines().size();
  FetchConstant no_memory = Texture2D();
  no_memory[1] &= 0xFFF;
  no_memory[5] &= 0xFFF;
  BindingInfoFromFetchConstant(no_memory, key, nullptr);
  EXPECT_FALSE(key.is_valid());
  EXPECT_EQ(key, TextureKey{});
  EXPECT_EQ(log.Lines().size(), lines_before);  // no line for a texture without memory

  // 1D, 8193 wide and tiled: two errors.
  FetchConstant wide = Texture2D();
  wide[5] &= ~(3u << 9);
  wide[2] = 8192;
  BindingInfoFromFetchConstant(wide, key, nullptr);
  EXPECT_FALSE(key.is_valid());
  EXPECT_TRUE(log.Contains("1D texture is too wide (8193)"));
  EXPECT_TRUE(log.Contains("1D texture has tiling enabled"));
  EXPECT_FALSE(log.Contains("1D texture has packed mips"));
}

TEST(TextureKey, CombineSwizzles) {
  // Host swizzle: x <- 2 (z), y <- 1, z <- 0, w <- 5 (one).
  const uint32_t host = 2u | (1u << 3) | (0u << 6) | (5u << 9);
  const struct {
    uint32_t guest, expected;
  } cases[] = {
      {0u | (1u << 3) | (2u << 6) | (3u << 9), host},
      {6u | (1u << 3) | (2u << 6) | (3u << 9), 4u | (1u << 3) | (0u << 6) | (5u << 9)},  // 6 -> constant 0
      {7u | (4u << 3) | (5u << 6) | (0u << 9), 5u | (4u << 3) | (5u << 6) | (2u << 9)},
  };
  for (const auto& c : cases) EXPECT_EQ(CombineSwizzles(c.guest, host), c.expected);
}

TEST(TextureKey, DimensionNames) {
  EXPECT_EQ(DimensionName(0), "1D");
  EXPECT_EQ(DimensionName(3), "cube");
  EXPECT_EQ(DimensionName(4), "unknown");
}

}  // namespace
}  // namespace kit::graphics
