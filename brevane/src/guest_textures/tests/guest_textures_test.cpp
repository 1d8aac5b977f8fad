// Guest textures on lavapipe: host formats and creation, loads of linear and tiled data through
// the compute shaders, block decompression, skipped loads of unchanged data and reloads after a
// guest write.

#include "guest_textures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/format_info.h"
#include "device/texture.h"
#include "guest_memory_fixture.h"
#include "kit/graphics/texture_layout.h"
#include "kit/graphics/xenos_registers.h"
#include "targets/resolved_textures.h"

namespace brevane {
namespace {

namespace reg = kit::graphics::reg;
using kit::graphics::TextureFormat;

struct Fetch {
  uint32_t format = 6;  // k_8_8_8_8
  uint32_t base_page = 0x100;
  uint32_t width = 32, height = 16, depth = 1;
  uint32_t dimension = 1;  // 2D
  bool tiled = false;
  uint32_t endian = 2;  // 8-in-32
  uint32_t max_level = 0;
  uint32_t mip_page = 0;
  uint32_t pitch() const { return (width + 31) / 32; }
};

class GuestTexturesTest : public testing::GuestMemoryDeviceTest {
 protected:
  void SetUp() override {
    testing::GuestMemoryDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    registers_.assign(reg::kRegisterCount, 0);
    resolved_ = std::make_unique<ResolvedTextures>();
    resolved_->Initialize(device(), {1.0f, 1.0f}, {1.0f, 1.0f});
    textures_ = std::make_unique<GuestTextures>(registers_.data(), guest_.physical(), *memory_, resolved_.get(),
                                                device(), context());
    ASSERT_TRUE(textures_->Initialize());
    textures_->BeginFrame(1, 0);
  }
  void ReleaseUsers() override {
    textures_.reset();
    resolved_.reset();
  }

  void SetFetch(uint32_t slot, const Fetch& f) {
    uint32_t* w = registers_.data() + reg::kShaderConstantFetch00_0 + 6 * slot;
    w[0] = 2u | (f.pitch() << 22) | (f.tiled ? 1u << 31 : 0);
    w[1] = f.format | (f.endian << 6) | (f.base_page << 12);
    w[2] = f.dimension == 2 ? (f.width - 1) | ((f.height - 1) << 11) | ((f.depth - 1) << 22)
                            : (f.width - 1) | ((f.height - 1) << 13) | ((f.depth - 1) << 26);
    w[3] = (0u | (1u << 3) | (2u << 6) | (3u << 9)) << 1;
    w[4] = f.max_level << 6;
    w[5] = (f.dimension << 9) | (f.mip_page << 12);
    if (f.depth > 1 && f.dimension == 1) w[1] |= 1u << 10;  // stacked
  }
  kit::graphics::GuestLayout Layout(const Fetch& f) {
    const auto format = static_cast<TextureFormat>(f.format);
    return kit::graphics::ComputeGuestLayout(f.dimension, f.pitch(), f.width, f.height, f.depth, f.tiled, format,
                                             false, true, f.max_level);
  }
  // Writes 32-bit texels value(x, y) of a k_8_8_8_8 texture, stored 8-in-32 swapped.
  template <typename Value>
  void Write8888(const Fetch& f, Value value) {
    const kit::graphics::GuestLayout layout = Layout(f);
    std::vector<uint8_t> bytes(layout.base.level_data_extent_bytes, 0);
    const uint32_t pitch_blocks = layout.base.row_pitch_bytes / 4;
    for (uint32_t y = 0; y < f.height; ++y) {
      for (uint32_t x = 0; x < f.width; ++x) {
        const uint32_t offset = f.tiled ? uint32_t(kit::graphics::TiledAddress2D(int32_t(x), int32_t(y), pitch_blocks, 2))
                                        : y * layout.base.row_pitch_bytes + x * 4;
        const uint32_t swapped = __builtin_bswap32(value(x, y));
        std::memcpy(bytes.data() + offset, &swapped, 4);
      }
    }
    guest_.Write(f.base_page * 4096, bytes.data(), uint32_t(bytes.size()));
  }
  std::vector<uint32_t> Texels(gfx::TextureView* view) {
    std::vector<uint8_t> bytes = ReadBack(*view->texture());
    std::vector<uint32_t> texels(bytes.size() / 4);
    std::memcpy(texels.data(), bytes.data(), bytes.size());
    return texels;
  }
  gfx::TextureView* Bound(uint32_t slot, uint32_t kind = 1, bool is_signed = false) {
    bool mismatch = false;
    return textures_->BoundTexture(slot, kind, is_signed, mismatch);
  }

  std::vector<uint32_t> registers_;
  std::unique_ptr<ResolvedTextures> resolved_;
  std::unique_ptr<GuestTextures> textures_;
};

uint32_t Pattern(uint32_t x, uint32_t y) { return x | (y << 8) | (0xABu << 16) | (0xCDu << 24); }

TEST_F(GuestTexturesTest, LinearAndTiledTexturesLoadUntiledAndInTheHostsByteOrder) {
  for (bool tiled : {false, true}) {
    Fetch f;
    f.tiled = tiled;
    f.base_page = tiled ? 0x200 : 0x100;
    Write8888(f, Pattern);
    SetFetch(0, f);
    textures_->PrepareTextures(0x1);
    gfx::TextureView* view = Bound(0);
    ASSERT_NE(view, nullptr) << tiled;
    const std::vector<uint32_t> texels = Texels(view);
    ASSERT_EQ(texels.size(), 32u * 16);
    for (uint32_t y = 0; y < 16; ++y) {
      for (uint32_t x = 0; x < 32; ++x) ASSERT_EQ(texels[y * 32 + x], Pattern(x, y)) << tiled << " " << x << "," << y;
    }
  }
  EXPECT_EQ(textures_->statistics().loads, 2u);
}

TEST_F(GuestTexturesTest, UnchangedDataIsSkippedAndARewriteIsNoticed) {
  Fetch f;
  Write8888(f, Pattern);
  SetFetch(3, f);
  textures_->PrepareTextures(0x8);
  ASSERT_NE(Bound(3), nullptr);
  const uint64_t dispatches = textures_->dispatches();
  EXPECT_EQ(textures_->statistics().loads, 1u);

  // The guest writes the same bytes: the watch fires, the hash says nothing changed.
  Write8888(f, Pattern);
  textures_->PrepareTextures(0x8);
  EXPECT_EQ(textures_->statistics().skipped_loads, 1u);
  EXPECT_EQ(textures_->dispatches(), dispatches);

  // New bytes: loaded again.
  Write8888(f, [](uint32_t x, uint32_t y) { return Pattern(x, y) ^ 0xFF; });
  textures_->PrepareTextures(0x8);
  EXPECT_EQ(textures_->statistics().loads, 2u);
  EXPECT_GT(textures_->dispatches(), dispatches);
  EXPECT_EQ(Texels(Bound(3))[5], Pattern(5, 0) ^ 0xFF);
}

TEST_F(GuestTexturesTest, ABaseLevelAResolveWroteIsNotLoadedFromGuestMemory) {
  Fetch f;
  Write8888(f, Pattern);
  ResolvedTexture* resolve = resolved_->GetOrCreate(f.base_page * 4096, 6, f.width, f.height, 1, false, false, false);
  ASSERT_NE(resolve, nullptr);
  resolved_->NoteResolve(*resolve, 0);
  SetFetch(0, f);
  textures_->PrepareTextures(0x1);
  EXPECT_NE(Bound(0), nullptr);
  EXPECT_EQ(textures_->dispatches(), 0u);
  EXPECT_EQ(textures_->statistics().loads, 0u);
}

TEST_F(GuestTexturesTest, K8888HasAnUnsignedAndASignedView) {
  Fetch f;
  Write8888(f, Pattern);
  SetFetch(0, f);
  textures_->PrepareTextures(0x1);
  gfx::TextureView* unsigned_view = Bound(0, 1, false);
  gfx::TextureView* signed_view = Bound(0, 1, true);
  ASSERT_NE(unsigned_view, nullptr);
  ASSERT_NE(signed_view, nullptr);
  EXPECT_NE(unsigned_view, signed_view);
  EXPECT_EQ(unsigned_view->texture()->desc().format, gfx::TextureFormat::kRGBA8Typeless);
  EXPECT_EQ(unsigned_view->desc().format, gfx::TextureFormat::kRGBA8Unorm);
  EXPECT_EQ(signed_view->desc().format, gfx::TextureFormat::kRGBA8Snorm);
  EXPECT_EQ(unsigned_view->texture()->desc().name, "Brevane texture 1048576 format 6");
}

TEST_F(GuestTexturesTest, BlockCompressedDataThatIsNotWholeBlocksIsDecompressed) {
  // 30 x 32 k_DXT1, 8-in-16: every block's first row red (index 0), the others black (index 1).
  Fetch f;
  f.format = 18;
  f.width = 30;
  f.height = 32;
  f.endian = 1;
  const kit::graphics::GuestLayout layout = Layout(f);
  std::vector<uint8_t> bytes(layout.base.level_data_extent_bytes, 0);
  for (uint32_t by = 0; by < 8; ++by) {
    for (uint32_t bx = 0; bx < 8; ++bx) {
      // Words after the swap: colours 0xF800 (red) and 0x0000; indices: row 0 zero, rows 1-3 one.
      const uint8_t block[8] = {0xF8, 0x00, 0x00, 0x00, 0x55, 0x00, 0x55, 0x55};
      std::memcpy(bytes.data() + by * layout.base.row_pitch_bytes + bx * 8, block, 8);
    }
  }
  guest_.Write(f.base_page * 4096, bytes.data(), uint32_t(bytes.size()));
  SetFetch(0, f);
  EXPECT_EQ(textures_->EntryFor([&] {
    kit::graphics::TextureKey key;
    key.set_format(TextureFormat::k_DXT1);
    key.set_width_minus_1(29);
    key.set_height_minus_1(31);
    return key;
  }()).load_shader, 26);
  textures_->PrepareTextures(0x1);
  gfx::TextureView* view = Bound(0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->texture()->desc().format, gfx::TextureFormat::kRGBA8Unorm);
  const std::vector<uint32_t> texels = Texels(view);
  ASSERT_EQ(texels.size(), 30u * 32);
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 30; ++x) {
      ASSERT_EQ(texels[y * 30 + x], y % 4 == 0 ? 0xFF0000FFu : 0xFF000000u) << x << "," << y;
    }
  }
}

TEST_F(GuestTexturesTest, PackedAndDepthFormatsAndSingleChannelBlocksAreConverted) {
  struct Case {
    uint32_t format;
    uint32_t width, height;
    std::vector<uint8_t> unit;  // repeated over the base level: a texel or a block
    gfx::TextureFormat host;
    std::vector<uint8_t> first_texel;
  };
  const Case cases[] = {
      // 5_6_5: red 31, green 0, blue 31.
      {4, 8, 2, {0x1F, 0xF8}, gfx::TextureFormat::kRGBA8Unorm, {0xFF, 0x00, 0xFF, 0xFF}},
      // 4_4_4_4: 1, 2, 4, 8 (times 17).
      {15, 8, 2, {0x21, 0x84}, gfx::TextureFormat::kRGBA8Unorm, {17, 34, 68, 136}},
      // 24_8 as unsigned normalised depth: all ones above the stencil byte is 1.0.
      {22, 8, 2, {0x00, 0xFF, 0xFF, 0xFF}, gfx::TextureFormat::kR32Float, {0x00, 0x00, 0x80, 0x3F}},
      // 24_8 as the console's float depth: 0xF00000 is 1.0.
      {23, 8, 2, {0x00, 0x00, 0x00, 0xF0}, gfx::TextureFormat::kR32Float, {0x00, 0x00, 0x80, 0x3F}},
      // DXN 6 x 4 (not whole blocks): red 255 everywhere, green 0.
      {49, 6, 4, {0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0, 0, 0, 0, 0, 0}, gfx::TextureFormat::kRG8Unorm,
       {0xFF, 0x00}},
      // DXT5A 6 x 4: endpoints 10 and 20, every texel index 1.
      {59, 6, 4, {10, 20, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24}, gfx::TextureFormat::kR8Unorm, {20}},
  };
  uint32_t page = 0x2000;
  for (const Case& c : cases) {
    Fetch f;
    f.format = c.format;
    f.width = c.width;
    f.height = c.height;
    f.endian = 0;
    f.base_page = page;
    page += 0x10;
    const kit::graphics::GuestLayout layout = Layout(f);
    std::vector<uint8_t> bytes(layout.base.level_data_extent_bytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = c.unit[i % c.unit.size()];
    guest_.Write(f.base_page * 4096, bytes.data(), uint32_t(bytes.size()));
    SetFetch(0, f);
    textures_->PrepareTextures(0x1);
    gfx::TextureView* view = Bound(0);
    ASSERT_NE(view, nullptr) << c.format;
    EXPECT_EQ(view->texture()->desc().format, c.host) << c.format;
    const std::vector<uint8_t> texels = ReadBack(*view->texture());
    const size_t texel_bytes = c.first_texel.size();
    ASSERT_EQ(texels.size(), size_t(c.width) * c.height * texel_bytes) << c.format;
    // Every texel holds the same value.
    for (size_t t = 0; t < texels.size(); t += texel_bytes) {
      ASSERT_EQ(std::vector<uint8_t>(texels.begin() + t, texels.begin() + t + texel_bytes), c.first_texel)
          << c.format << " texel " << t / texel_bytes;
    }
  }
}

TEST_F(GuestTexturesTest, WholeBlocksStayCompressedOnTheHost) {
  ASSERT_TRUE(textures_->bc_supported());
  Fetch f;
  f.format = 18;
  f.width = f.height = 8;
  f.endian = 0;
  const kit::graphics::GuestLayout layout = Layout(f);
  std::vector<uint8_t> bytes(layout.base.level_data_extent_bytes, 0);
  for (uint32_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13);
  guest_.Write(f.base_page * 4096, bytes.data(), uint32_t(bytes.size()));
  SetFetch(0, f);
  textures_->PrepareTextures(0x1);
  gfx::TextureView* view = Bound(0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->texture()->desc().format, gfx::TextureFormat::kBC1Unorm);
  const std::vector<uint8_t> blocks = ReadBack(*view->texture());
  ASSERT_EQ(blocks.size(), 4u * 8);
  for (uint32_t by = 0; by < 2; ++by) {
    EXPECT_EQ(std::vector<uint8_t>(blocks.begin() + by * 16, blocks.begin() + by * 16 + 16),
              std::vector<uint8_t>(bytes.begin() + by * layout.base.row_pitch_bytes,
                                   bytes.begin() + by * layout.base.row_pitch_bytes + 16));
  }
}

TEST_F(GuestTexturesTest, UnsupportedFormatsAreNotCreatedAndCountedOnce) {
  Fetch f;
  f.format = 35;  // k_32_32_32_32
  SetFetch(0, f);
  textures_->PrepareTextures(0x1);
  EXPECT_EQ(Bound(0), nullptr);
  EXPECT_EQ(textures_->statistics().not_created, 1u);
}

TEST_F(GuestTexturesTest, CubesHaveSixFacesAndKindsMustFit) {
  Fetch cube;
  cube.dimension = 3;
  cube.width = cube.height = 8;
  cube.depth = 1;
  SetFetch(0, cube);
  Fetch volume;
  volume.dimension = 2;
  volume.width = volume.height = 8;
  volume.depth = 4;
  volume.base_page = 0x300;
  SetFetch(1, volume);
  textures_->PrepareTextures(0x3);
  bool mismatch = false;
  gfx::TextureView* cube_view = textures_->BoundTexture(0, 3, false, mismatch);
  ASSERT_NE(cube_view, nullptr);
  EXPECT_FALSE(mismatch);
  EXPECT_EQ(cube_view->texture()->desc().depth_or_array_size, 6u);
  EXPECT_EQ(textures_->BoundTexture(0, 1, false, mismatch), nullptr);
  EXPECT_TRUE(mismatch);
  EXPECT_EQ(textures_->BoundTexture(1, 1, false, mismatch), nullptr);
  EXPECT_TRUE(mismatch);
  EXPECT_NE(textures_->BoundTexture(1, 2, false, mismatch), nullptr);
  EXPECT_FALSE(mismatch);
  EXPECT_EQ(textures_->BoundTexture(5, 1, false, mismatch), nullptr);
  EXPECT_FALSE(mismatch);
}

TEST_F(GuestTexturesTest, TheStagingBufferGrowsByDoublingFrom4MB) {
  Fetch small;
  Write8888(small, Pattern);
  SetFetch(0, small);
  textures_->PrepareTextures(0x1);
  EXPECT_EQ(textures_->staging_size(), 0x400000u);
  Fetch big;  // 1024 x 1536 k_8_8_8_8: 6 MB
  big.width = 1024;
  big.height = 1536;
  big.base_page = 0x1000;
  SetFetch(1, big);
  textures_->PrepareTextures(0x2);
  ASSERT_NE(Bound(1), nullptr);
  EXPECT_EQ(textures_->staging_size(), 0x800000u);
}

}  // namespace
}  // namespace brevane
