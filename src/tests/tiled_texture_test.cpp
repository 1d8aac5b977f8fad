#include "button_prompts/tiled_texture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

using veskara::TextureDesc;

// A zeroed texture blob with a valid header.
std::vector<uint8_t> Blob(uint32_t width, uint32_t height, uint8_t levels, size_t data_size) {
  std::vector<uint8_t> blob(4096 + data_size, 0);
  blob[0] = 0xAF, blob[3] = 0x08;
  blob[36] = static_cast<uint8_t>(width >> 8), blob[37] = static_cast<uint8_t>(width);
  blob[38] = static_cast<uint8_t>(height >> 8), blob[39] = static_cast<uint8_t>(height);
  blob[45] = levels;
  blob[47] = 1;
  return blob;
}

// Texel (tx, ty) of a level read back with the layout rules, for blocks whose indices are all 0
// (one colour, one alpha), or the nearer endpoint otherwise.
std::array<int, 4> Texel(const uint8_t* level, uint32_t pitch, uint32_t tx, uint32_t ty, uint32_t px = 0,
                         uint32_t py = 0) {
  const uint8_t* g = level + veskara::TiledBlockAddress(tx / 4 + px, ty / 4 + py, pitch, 4);
  uint8_t b[16];
  for (int i = 0; i < 16; ++i) b[i] = g[i ^ 1];
  const int t = static_cast<int>((ty % 4) * 4 + tx % 4);
  const uint64_t alpha_bits = b[2] | uint64_t{b[3]} << 8 | uint64_t{b[4]} << 16 | uint64_t{b[5]} << 24 |
                              uint64_t{b[6]} << 32 | uint64_t{b[7]} << 40;
  const uint32_t colour_bits = b[12] | b[13] << 8 | b[14] << 16 | uint32_t{b[15]} << 24;
  const int ai = (alpha_bits >> (3 * t)) & 7, ci = (colour_bits >> (2 * t)) & 3;
  const int a = ai == 1 ? b[1] : b[0];
  const uint16_t c = ci == 1 || ci == 3 ? (b[10] | b[11] << 8) : (b[8] | b[9] << 8);
  return {((c >> 11) & 31) * 255 / 31, ((c >> 5) & 63) * 255 / 63, (c & 31) * 255 / 31, a};
}

TEST(TiledTexture, LayoutOfTheTwoTextureKinds) {
  const auto atlas = veskara::ComputeTiledLayout(512, 512, 10);
  EXPECT_EQ(atlas.base_pitch, 128u);
  EXPECT_EQ(atlas.base_size, 0x40000u);
  EXPECT_EQ(atlas.packed_level, 5u);
  EXPECT_EQ(atlas.size[1], 0x10000u);
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(atlas.size[i], 0x4000u) << i;
  EXPECT_EQ(atlas.offset[5], 0x1C000u);
  EXPECT_EQ(atlas.mip_extent, 0x20000u);
  const auto sprite = veskara::ComputeTiledLayout(128, 128, 8);
  EXPECT_EQ(sprite.base_size, 0x4000u);
  EXPECT_EQ(sprite.packed_level, 3u);
  EXPECT_EQ(sprite.offset[3], 0x8000u);
  EXPECT_EQ(sprite.mip_extent, 0xC000u);
}

TEST(TiledTexture, BlockAddressesAndThePackedTail) {
  struct Address {
    uint32_t x, y, pitch, expected;
  };
  for (const auto& a : {Address{0, 0, 32, 0}, Address{1, 0, 32, 32}, Address{0, 1, 32, 16},
                        Address{8, 0, 32, 64}, Address{0, 32, 32, 16384}})
    EXPECT_EQ(veskara::TiledBlockAddress(a.x, a.y, a.pitch, 4), a.expected) << a.x << "," << a.y;
  struct Tail {
    uint32_t level, x, y;
  };
  for (const auto& t : {Tail{3, 4, 0}, Tail{4, 2, 0}, Tail{5, 1, 0}, Tail{6, 0, 2}, Tail{7, 0, 1}, Tail{2, 0, 0}}) {
    uint32_t x = 99, y = 99;
    veskara::PackedTailOffset(128, 128, t.level, x, y);
    EXPECT_EQ(x, t.x) << t.level;
    EXPECT_EQ(y, t.y) << t.level;
  }
}

TEST(TiledTexture, HeadersAreChecked) {
  TextureDesc desc;
  auto sprite = Blob(128, 128, 8, 0x10000);
  ASSERT_TRUE(veskara::ParseTextureHeader(sprite.data(), sprite.size(), desc));
  EXPECT_EQ(desc.base_level, sprite.data() + 4096);
  EXPECT_EQ(desc.mip_chain, sprite.data() + 4096 + 0x4000);
  EXPECT_EQ(desc.levels, 8u);
  EXPECT_TRUE(veskara::ParseTextureHeader(sprite.data(), 0, desc));
  EXPECT_FALSE(veskara::ParseTextureHeader(sprite.data(), sprite.size() - 1, desc));
  EXPECT_FALSE(veskara::ParseTextureHeader(sprite.data(), 4095, desc));
  EXPECT_FALSE(veskara::ParseTextureHeader(nullptr, 0, desc));
  auto levels14 = Blob(128, 128, 14, 0x10000);
  auto width0 = Blob(0, 128, 8, 0x10000);
  auto not_tiled = Blob(128, 128, 8, 0x10000);
  not_tiled[47] = 2;
  auto magic = Blob(128, 128, 8, 0x10000);
  magic[3] = 0x09;
  for (auto* blob : {&levels14, &width0, &not_tiled, &magic})
    EXPECT_FALSE(veskara::ParseTextureHeader(blob->data(), blob->size(), desc));
}

// A picture of 4x4 tiles, each one colour that R5G6B5 holds exactly.
std::vector<uint8_t> Tiles(uint32_t w, uint32_t h) {
  std::vector<uint8_t> pixels(w * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t tile = (x / 4) * 7 + (y / 4) * 3;
      uint8_t* p = &pixels[(y * w + x) * 4];
      p[0] = static_cast<uint8_t>((tile % 32) * 255 / 31);
      p[1] = static_cast<uint8_t>((tile * 5 % 64) * 255 / 63);
      p[2] = static_cast<uint8_t>((31 - tile % 32) * 255 / 31);
      p[3] = 255;
    }
  }
  return pixels;
}

TEST(TiledTexture, APictureDeTiledComesBackAsItWasDrawn) {
  auto blob = Blob(128, 128, 8, 0x10000);
  TextureDesc desc;
  ASSERT_TRUE(veskara::ParseTextureHeader(blob.data(), blob.size(), desc));
  const auto pixels = Tiles(64, 32);
  veskara::WriteTiledTexture(desc, 32, 64, pixels.data(), 64, 32, 1);
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      const uint8_t* p = &pixels[(y * 64 + x) * 4];
      EXPECT_EQ(Texel(desc.base_level, 32, 32 + x, 64 + y), (std::array<int, 4>{p[0], p[1], p[2], p[3]}))
          << x << "," << y;
    }
  }
  EXPECT_EQ(Texel(desc.base_level, 32, 0, 0), (std::array<int, 4>{0, 0, 0, 0}));
  // Only level 0 was asked for.
  for (size_t i = 0; i < 0xC000; ++i) ASSERT_EQ(desc.mip_chain[i], 0) << i;
}

TEST(TiledTexture, MipLevelsAverageTheirFootprint) {
  auto blob = Blob(128, 128, 8, 0x10000);
  TextureDesc desc;
  ASSERT_TRUE(veskara::ParseTextureHeader(blob.data(), blob.size(), desc));
  // Columns of red and blue: at level 1 every texel is their mix; at the packed levels too.
  std::vector<uint8_t> pixels(128 * 128 * 4);
  for (uint32_t i = 0; i < 128 * 128; ++i) {
    pixels[i * 4 + (i % 2 == 0 ? 0 : 2)] = 255;
    pixels[i * 4 + 3] = 255;
  }
  veskara::WriteTiledTexture(desc, 0, 0, pixels.data(), 128, 128, 0xFFFFFFFF);
  const auto layout = veskara::ComputeTiledLayout(128, 128, 8);
  auto near_purple = [](std::array<int, 4> t) {
    return std::abs(t[0] - 128) <= 8 && t[1] == 0 && std::abs(t[2] - 128) <= 8 && t[3] == 255;
  };
  EXPECT_TRUE(near_purple(Texel(desc.mip_chain, layout.pitch[1], 5, 9)));
  uint32_t px, py;
  veskara::PackedTailOffset(128, 128, 7, px, py);
  EXPECT_TRUE(near_purple(Texel(desc.mip_chain + layout.offset[3], layout.pitch[3], 0, 0, px, py)));
  // A fully transparent picture clears every covered texel of every level.
  std::vector<uint8_t> clear(16 * 16 * 4, 0);
  veskara::WriteTiledTexture(desc, 0, 0, clear.data(), 16, 16, 0xFFFFFFFF);
  EXPECT_EQ(Texel(desc.base_level, 32, 15, 15), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(Texel(desc.mip_chain, layout.pitch[1], 7, 7), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_TRUE(near_purple(Texel(desc.mip_chain, layout.pitch[1], 8, 7)));
}

TEST(TiledTexture, OtherShapesAreRefused) {
  // A 2066x1 texture's packed levels would lie far beyond its storage.
  for (auto [w, h, levels] : {std::array<uint32_t, 3>{2066, 1, 10}, {256, 256, 9}, {128, 128, 9}}) {
    auto blob = Blob(w, h, static_cast<uint8_t>(levels), 0);
    TextureDesc desc;
    ASSERT_TRUE(veskara::ParseTextureHeader(blob.data(), 0, desc));
    const std::vector<uint8_t> pixels(4 * 4 * 4, 255);
    EXPECT_FALSE(veskara::WriteTiledTexture(desc, 0, 0, pixels.data(), 4, 4, 0xFFFFFFFF)) << w;
  }
}

TEST(TiledTexture, UncoveredTexelsOfEdgeBlocksKeepTheirColour) {
  auto blob = Blob(128, 128, 8, 0x10000);
  TextureDesc desc;
  ASSERT_TRUE(veskara::ParseTextureHeader(blob.data(), blob.size(), desc));
  std::vector<uint8_t> white(4 * 4 * 4, 255);
  veskara::WriteTiledTexture(desc, 0, 0, white.data(), 4, 4, 1);
  std::vector<uint8_t> black(2 * 4 * 4, 0);
  for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
  veskara::WriteTiledTexture(desc, 0, 0, black.data(), 2, 4, 1);
  for (uint32_t y = 0; y < 4; ++y) {
    EXPECT_LE(Texel(desc.base_level, 32, 1, y)[0], 24) << y;
    EXPECT_GE(Texel(desc.base_level, 32, 2, y)[0], 224) << y;
    EXPECT_GE(Texel(desc.base_level, 32, 3, y)[2], 224) << y;  // re-encoded, within DXT5 error
  }
}

}  // namespace
