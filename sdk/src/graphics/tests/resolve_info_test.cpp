// Resolves read from register values: validation, the record, the copy shader and its dispatch.
// Registers are written by their console numbers.

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/cvar.h"
#include "kit/graphics/cvar_cache.h"
#include "kit/graphics/resolve_info.h"
#include "kit/testing/log_capture.h"

namespace kit::graphics::draw_util {
namespace {

constexpr uint32_t kVertexAddress = 0x1000;

class ResolveInfoTest : public ::testing::Test {
 protected:
  ResolveInfoTest() : regs(0x5003, 0), memory(0x10000, 0) {
    cvar::SetFlagByName("half_pixel_offset", "true");
    cvar::SetFlagByName("resolve_resolution_scale_fill_half_pixel_offset", "true");
    BumpCvarGeneration();
    regs[0x2302] = 1;           // PA_SU_VTX_CNTL: pixel centres at integers
    regs[0x2081] = 1u << 31;    // PA_SC_WINDOW_SCISSOR_TL 0,0 without the window offset
    regs[0x2082] = 0x3FFF3FFF;  // PA_SC_WINDOW_SCISSOR_BR
    regs[0x200F] = 0x3FFF3FFF;  // PA_SC_SCREEN_SCISSOR_BR
    regs[0x4800] = kVertexAddress | 3;  // vertex fetch constant 0
    regs[0x4801] = (6u << 2) | 2;       // six words, 8-in-32 swap
    Surface(1280, 0);
    ColorTarget(0, 0);
    regs[0x231A] = 1280 | (720u << 16);  // RB_COPY_DEST_PITCH
    regs[0x2319] = 0x10000000;           // RB_COPY_DEST_BASE
    Dest(6, 0);
    Rect(0, 0, 1280, 720);
  }

  void Surface(uint32_t pitch, uint32_t sample_code) { regs[0x2000] = pitch | (sample_code << 16); }
  void ColorTarget(uint32_t format, uint32_t base) { regs[0x2001] = (format << 16) | base; }
  void Copy(uint32_t source, uint32_t sample_select) { regs[0x2318] = source | (sample_select << 4); }
  void Dest(uint32_t format, uint32_t exp_bias) { regs[0x231B] = (format << 7) | ((exp_bias & 0x3F) << 16); }
  // Three corners, stored big-endian as the game writes them.
  void Rect(float x0, float y0, float x1, float y1) {
    const float values[6] = {x0, y0, x1, y0, x0, y1};
    for (int i = 0; i < 6; ++i) {
      const uint32_t word = __builtin_bswap32(std::bit_cast<uint32_t>(values[i]));
      std::memcpy(memory.data() + kVertexAddress + 4 * i, &word, 4);
    }
  }
  bool Get(uint32_t scale_x = 1, uint32_t scale_y = 1, bool raise_16_16 = false, bool raise_16_16_16_16 = false) {
    return GetResolveInfo(regs.data(), memory, scale_x, scale_y, raise_16_16, raise_16_16_16_16, info);
  }

  std::vector<uint32_t> regs;
  std::vector<uint8_t> memory;
  ResolveInfo info;
};

TEST_F(ResolveInfoTest, ColorResolveRecordAndDispatch) {
  ColorTarget(0, 100);
  regs[0x231D] = 0xFFFFFF00;  // RB_DEPTH_CLEAR
  regs[0x231E] = 0x11223344;  // RB_COLOR_CLEAR
  regs[0x231F] = 0x55667788;  // RB_COLOR_CLEAR_LO
  ASSERT_TRUE(Get());
  EXPECT_EQ(info.color_base, 100u);
  EXPECT_EQ(info.color_edram_info, 16u | (100u << 13));  // 1280 pixels are 16 tiles
  EXPECT_EQ(info.depth_edram_info, 0u);
  EXPECT_EQ(info.address_info, (160u << 5) | (1u << 16) | (1u << 19));
  EXPECT_EQ(info.height_div_8, 90u);
  EXPECT_EQ(info.copy_dest_info, 6u << 7);
  EXPECT_EQ(info.copy_dest_coordinate_info, 40u | (23u << 10));  // 1280 / 32, 736 / 32
  EXPECT_EQ(info.copy_dest_base, 0x10000000u);
  EXPECT_EQ(info.rb_depth_clear, 0xFFFFFF00u);
  EXPECT_EQ(info.rb_color_clear, 0x11223344u);
  EXPECT_EQ(info.rb_color_clear_lo, 0x55667788u);
  // 40 x 23 tiles of 32 x 32 pixels, 4 bytes each.
  EXPECT_EQ(info.copy_dest_extent_start, 0x10000000u);
  EXPECT_EQ(info.copy_dest_extent_length, 40u * 23u * 4096u);

  ResolveCopyConstants constants;
  uint32_t groups_x = 0, groups_y = 0;
  const ResolveCopyShader shader = info.GetCopyShader(1, 1, constants, groups_x, groups_y);
  EXPECT_EQ(CopyShaderInfo(shader).name, "Resolve Copy Fast 32bpp 1x/2xMSAA");
  EXPECT_EQ(groups_x, 20u);  // 1280 / 64
  EXPECT_EQ(groups_y, 90u);
  EXPECT_EQ(constants, (ResolveCopyConstants{info.color_edram_info, info.address_info, info.copy_dest_info,
                                             info.copy_dest_coordinate_info, 0x10000000}));
  info.GetCopyShader(3, 2, constants, groups_x, groups_y);
  EXPECT_EQ(groups_x, 60u);
  EXPECT_EQ(groups_y, 180u);
}

TEST_F(ResolveInfoTest, CopyShaderChoice) {
  struct Case {
    uint32_t color_format;
    uint32_t sample_code;
    uint32_t dest_format;
    uint32_t exp_bias;
    uint32_t sample_select;
    std::string_view shader;
    uint32_t groups_x;  // for 1280 pixels
  };
  const Case cases[] = {
      {0, 0, 6, 0, 0, "Resolve Copy Fast 32bpp 1x/2xMSAA", 20},   // k_8_8_8_8 to k_8_8_8_8
      {0, 2, 6, 0, 0, "Resolve Copy Fast 32bpp 4xMSAA", 20},
      {0, 0, 6, 1, 0, "Resolve Copy Full 32bpp", 40},              // exponent bias 1
      {0, 2, 6, 0, 6, "Resolve Copy Full 32bpp", 40},              // four samples averaged
      {1, 1, 50, 0, 1, "Resolve Copy Fast 32bpp 1x/2xMSAA", 20},  // gamma to k_8_8_8_8_AS_16_16_16_16
      {10, 0, 54, 0, 0, "Resolve Copy Fast 32bpp 1x/2xMSAA", 20},
      {7, 0, 32, 0, 0, "Resolve Copy Fast 64bpp 1x/2xMSAA", 40},  // k_16_16_16_16_FLOAT
      {15, 2, 37, 0, 3, "Resolve Copy Fast 64bpp 4xMSAA", 40},    // k_32_32_FLOAT
      {4, 0, 25, 0, 0, "Resolve Copy Full 32bpp", 40},             // k_16_16 to k_16_16
      {0, 0, 2, 0, 0, "Resolve Copy Full 8bpp", 20},               // to k_8
      {0, 0, 4, 0, 0, "Resolve Copy Full 16bpp", 40},              // to k_5_6_5
      {5, 0, 26, 0, 0, "Resolve Copy Full 64bpp", 40},             // k_16_16_16_16 to itself
      {15, 0, 38, 0, 0, "Resolve Copy Full 128bpp", 80},           // to k_32_32_32_32_FLOAT
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shader) + " from format " + std::to_string(c.color_format));
    ColorTarget(c.color_format, 0);
    Surface(1280, c.sample_code);
    Dest(c.dest_format, c.exp_bias);
    Copy(0, c.sample_select);
    ASSERT_TRUE(Get());
    ResolveCopyConstants constants;
    uint32_t groups_x = 0, groups_y = 0;
    const ResolveCopyShader shader = info.GetCopyShader(1, 1, constants, groups_x, groups_y);
    EXPECT_EQ(CopyShaderInfo(shader).name, c.shader);
    EXPECT_EQ(groups_x, c.groups_x);
  }
}

TEST_F(ResolveInfoTest, DepthResolveUsesTheFastShaderAndTheDepthFormat) {
  regs[0x2002] = (1u << 16) | 37;  // RB_DEPTH_INFO: float depth, base tile 37
  Surface(1280, 2);
  Copy(4, 5);  // samples 2 and 3 of a depth buffer: sample 2
  kit::testing::LogCapture log("gpu");
  ASSERT_TRUE(Get());
  EXPECT_TRUE(log.Contains("Incorrect resolve sample selected for 4-sample depth: 5, treating like 2"));
  EXPECT_EQ(info.copy_dest_coordinate_info >> 28, 2u);
  EXPECT_EQ(info.depth_base, 37u);
  EXPECT_EQ(info.depth_edram_info, 32u | (2u << 10) | (37u << 13) | (1u << 24));
  EXPECT_EQ(info.copy_dest_info, 23u << 7);  // k_24_8_FLOAT
  EXPECT_EQ(info.copy_dest_extent_length, 40u * 23u * 4096u);
  ResolveCopyConstants constants;
  uint32_t groups_x = 0, groups_y = 0;
  EXPECT_EQ(CopyShaderInfo(info.GetCopyShader(1, 1, constants, groups_x, groups_y)).name,
            "Resolve Copy Fast 32bpp 4xMSAA");
  EXPECT_EQ(constants.edram_info, info.depth_edram_info);
}

TEST_F(ResolveInfoTest, SampleSelectSanitizing) {
  struct Case {
    uint32_t select, sample_code;
    bool depth;
    uint32_t used;
  };
  const Case cases[] = {
      {3, 0, false, 0}, {6, 0, true, 0},   {3, 1, false, 1}, {2, 1, false, 0}, {5, 1, false, 4},
      {4, 1, true, 0},  {1, 1, true, 1},   {7, 2, false, 6}, {6, 2, true, 0},  {4, 2, true, 0},
      {5, 2, true, 2},  {5, 2, false, 5},  {3, 2, true, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SanitizeSampleSelect(c.select, c.sample_code, c.depth), c.used)
        << c.select << " with sample code " << c.sample_code << (c.depth ? " depth" : " colour");
  }

  Surface(1280, 1);
  Copy(0, 3);
  kit::testing::LogCapture log("gpu");
  ASSERT_TRUE(Get());
  EXPECT_EQ(info.copy_dest_coordinate_info >> 28, 1u);
  EXPECT_TRUE(log.Contains("warning|Incorrect resolve sample selected for 2-sample color: 3, treating like 1"));
}

TEST_F(ResolveInfoTest, RegionIsClampedToThePitchAndHeight) {
  Surface(1024, 0);
  kit::testing::LogCapture log("gpu");
  ASSERT_TRUE(Get());
  EXPECT_TRUE(log.Contains("error|Resolve region 0 <= x < 1280 is outside the surface pitch 1024"));
  EXPECT_EQ(info.address_info >> 5 & 0x7FF, 128u);

  Surface(1280, 0);
  Rect(0, 0, 64, 20000);  // the scissor stops it at 16383
  ASSERT_TRUE(Get());
  EXPECT_TRUE(log.Contains("Resolve region 0 <= y < 16384 is taller than 16376"));
  EXPECT_EQ(info.height_div_8, 16376u / 8);
}

TEST_F(ResolveInfoTest, RegionIsAlignedAndOffset) {
  Rect(13, 5, 100, 30);
  ASSERT_TRUE(Get());
  // 8 <= x < 104, 0 <= y < 32: start column 1, width 12, height 4.
  EXPECT_EQ(info.address_info & 0x7FFF, 1u | (12u << 5));
  EXPECT_EQ(info.height_div_8, 4u);

  // Window offset applied to the rectangle (bit 16 of PA_SU_SC_MODE_CNTL): 88 <= x, 24 <= y.
  regs[0x2205] = 1u << 16;
  regs[0x2080] = 80 | (24u << 16);  // PA_SC_WINDOW_OFFSET
  ColorTarget(0, 10);
  ASSERT_TRUE(Get());
  EXPECT_EQ(info.address_info & 0x1F, 1u | (1u << 4));
  // The band from x 80, y 16: one tile right, one row of 16 tiles down.
  EXPECT_EQ(info.color_edram_info >> 13 & 0x7FF, 10u + 1u + 16u);

  // The scissor cuts the rectangle.
  regs[0x2205] = 0;
  regs[0x2082] = 64 | (16u << 16);
  ASSERT_TRUE(Get());
  EXPECT_EQ(info.address_info & 0x7FFF, 1u | (7u << 5));
  EXPECT_EQ(info.height_div_8, 2u);
}

TEST_F(ResolveInfoTest, RefusedResolves) {
  kit::testing::LogCapture log("gpu");
  regs[0x2318] = 2u << 20;  // copy command: constant one
  EXPECT_FALSE(Get());
  EXPECT_TRUE(log.Contains("error|Unsupported resolve copy command 2. Report the game"));
  regs[0x2318] = 0;

  regs[0x4801] = (4u << 2) | 2;
  EXPECT_FALSE(Get());
  EXPECT_TRUE(log.Contains("Unsupported resolve vertex buffer format"));
  regs[0x4801] = (6u << 2) | 2;

  regs[0x4800] = 0xFFF0 | 3;  // the six words would end past the memory given
  EXPECT_FALSE(Get());
  EXPECT_TRUE(log.Contains("Resolve vertex buffer at 0x0000FFF0 is outside guest memory"));
  regs[0x4800] = kVertexAddress | 3;

  Surface(1280, 3);
  EXPECT_FALSE(Get());
  EXPECT_TRUE(log.Contains("8x MSAA requested by the guest in a resolve, Xenos only supports up to 4x"));
  Surface(1280, 0);

  Rect(64, 64, 64, 200);
  EXPECT_FALSE(Get());
  EXPECT_TRUE(log.Contains("Resolve region is empty"));
}

TEST_F(ResolveInfoTest, DestinationFormats) {
  kit::testing::LogCapture log("gpu");
  Dest(8, 0);  // k_8_A
  ASSERT_TRUE(Get());
  EXPECT_TRUE(log.Contains("warning|Resolving to format k_8_A, which is untested - treating like k_8."));
  EXPECT_EQ(info.copy_dest_info >> 7 & 0x3F, 2u);
  Dest(14, 0);  // k_8_8_8_8_A
  ASSERT_TRUE(Get());
  EXPECT_EQ(info.copy_dest_info >> 7 & 0x3F, 6u);

  Dest(18, 0);  // k_DXT1
  ASSERT_TRUE(Get());
  EXPECT_TRUE(log.Contains("error|Tried to resolve to format k_DXT1, which is not a ColorFormat"));
  EXPECT_EQ(info.copy_dest_extent_start, 0x10000000u);
  EXPECT_EQ(info.copy_dest_extent_length, 0u);

  // A destination near the end of guest memory keeps its extent inside it.
  Dest(6, 0);
  regs[0x2319] = 0x1FFFF000;
  ASSERT_TRUE(Get());
  EXPECT_EQ(info.copy_dest_extent_start, 0x1FFFF000u);
  EXPECT_EQ(info.copy_dest_extent_length, 0x1000u);

  // A 3D destination reaches the slice being written: slice 4 starts the second group of four.
  regs[0x2319] = 0x10000000;
  regs[0x231A] = 32 | (32u << 16);
  regs[0x231B] = (6u << 7) | (1u << 3) | (4u << 4);
  ASSERT_TRUE(Get());
  uint32_t slice0 = 0;
  {
    const uint32_t saved = regs[0x231B];
    regs[0x231B] = (6u << 7) | (1u << 3);
    ASSERT_TRUE(Get());
    slice0 = info.copy_dest_extent_length;
    regs[0x231B] = saved;
    ASSERT_TRUE(Get());
  }
  EXPECT_GT(info.copy_dest_extent_length, slice0);
}

TEST_F(ResolveInfoTest, ExponentBiasOfSixteenBitSources) {
  ColorTarget(4, 0);  // k_16_16
  Dest(25, 0);
  ASSERT_TRUE(Get(1, 1, true, false));
  EXPECT_EQ(info.copy_dest_info >> 16 & 0x3F, 5u);
  Dest(25, 30);
  ASSERT_TRUE(Get(1, 1, true, false));
  EXPECT_EQ(info.copy_dest_info >> 16 & 0x3F, 31u);
  ASSERT_TRUE(Get(1, 1, false, true));  // the other flag leaves k_16_16 alone
  EXPECT_EQ(info.copy_dest_info >> 16 & 0x3F, 30u);
  ColorTarget(5, 0);  // k_16_16_16_16
  Dest(26, uint32_t(-3));
  ASSERT_TRUE(Get(1, 1, false, true));
  EXPECT_EQ(info.copy_dest_info >> 16 & 0x3F, 2u);
  EXPECT_TRUE(info.color_edram_info >> 28 & 1);  // 64 bits per pixel
}

TEST_F(ResolveInfoTest, HalfPixelFillOfScaledResolves) {
  regs[0x2302] = 0;  // pixel centres at halves: vertices move by half a pixel
  Rect(-0.5f, -0.5f, 1279.5f, 719.5f);
  ASSERT_TRUE(Get(2, 2));
  EXPECT_TRUE(info.color_edram_info >> 29 & 1);
  EXPECT_EQ(info.address_info >> 16 & 0x3F, 2u | (2u << 3));
  EXPECT_EQ(info.address_info >> 5 & 0x7FF, 160u);
  ASSERT_TRUE(Get(1, 1));
  EXPECT_FALSE(info.color_edram_info >> 29 & 1);
  cvar::SetFlagByName("resolve_resolution_scale_fill_half_pixel_offset", "false");
  BumpCvarGeneration();
  ASSERT_TRUE(Get(2, 2));
  EXPECT_FALSE(info.color_edram_info >> 29 & 1);
}

TEST(EdramTileSpan, CountsTilesBySampleWordsAndRows) {
  struct Case {
    uint32_t edram_info, address_info, height_div_8;
    EdramSpan span;
  };
  const Case cases[] = {
      // One sample, 32 bpp, pitch 16, base 100: 8 <= y < 24 and 16 <= x < 96.
      {16 | (100u << 13), 2 | (1u << 4) | (10u << 5), 2, {100, 2, 2}},
      // Four samples, 64 bpp (4 words a pixel, 2 rows a row): 64 <= words < 384, rows 16 to 48.
      {16 | (2u << 10) | (100u << 13) | (1u << 28), 2 | (1u << 4) | (10u << 5), 2, {116, 5, 2}},
      // Two samples: rows double, words do not.
      {16 | (1u << 10) | (7u << 13), 0 | (80u << 5), 4, {7, 8, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EdramTileSpan(c.edram_info, c.address_info, c.height_div_8), c.span) << std::hex << c.edram_info;
  }
}

TEST(CopyShaders, NamesAndGroupSizes) {
  EXPECT_EQ(CopyShaderInfo(ResolveCopyShader::kFast64bpp4xMsaa).name, "Resolve Copy Fast 64bpp 4xMSAA");
  EXPECT_EQ(CopyShaderInfo(ResolveCopyShader::kFast64bpp4xMsaa).group_width_log2, 5u);
  EXPECT_EQ(CopyShaderInfo(ResolveCopyShader::kFull128bpp).group_width_log2, 4u);
  EXPECT_EQ(CopyShaderInfo(ResolveCopyShader::kFull8bpp).group_height_log2, 3u);
  EXPECT_EQ(CopyShaderInfo(ResolveCopyShader::kNone).name, "");
}

}  // namespace
}  // namespace kit::graphics::draw_util
