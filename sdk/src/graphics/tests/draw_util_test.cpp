// Draw state, viewport, scissor and memory-export ranges from register values.

#include <bit>

#include <gtest/gtest.h>

#include "kit/cvar.h"
#include "kit/graphics/cvar_cache.h"
#include "kit/graphics/draw_util.h"
#include "kit/graphics/testing/ucode_assembler.h"
#include "kit/graphics/xenos_registers.h"
#include "kit/testing/log_capture.h"

namespace kit::graphics::draw_util {
namespace {

uint32_t F(float value) { return std::bit_cast<uint32_t>(value); }

class DrawUtilTest : public ::testing::Test {
 protected:
  DrawUtilTest() : regs(reg::kRegisterCount, 0) {
    regs[reg::kRbModecontrol] = 4;           // colour and depth
    regs[reg::kRbSurfaceInfo] = 1280;        // pitch
    cvar::SetFlagByName("half_pixel_offset", "false");
    BumpCvarGeneration();
  }
  std::vector<uint32_t> regs;
};

TEST_F(DrawUtilTest, MayRasterize) {
  EXPECT_TRUE(MayRasterize(regs.data(), true));
  regs[reg::kPaSuScModeCntl] = 3;  // both faces culled
  EXPECT_FALSE(MayRasterize(regs.data(), true));
  EXPECT_TRUE(MayRasterize(regs.data(), false));
  regs[reg::kPaSuScModeCntl] = 0;
  regs[reg::kRbModecontrol] = 6;
  EXPECT_FALSE(MayRasterize(regs.data(), true));
  regs[reg::kRbModecontrol] = 5;
  EXPECT_TRUE(MayRasterize(regs.data(), true));
  regs[reg::kSqProgramCntl] = 7u << 24;
  EXPECT_FALSE(MayRasterize(regs.data(), true));
  regs[reg::kSqProgramCntl] = 0;
  regs[reg::kRbSurfaceInfo] = 0;
  EXPECT_FALSE(MayRasterize(regs.data(), true));
}

std::unique_ptr<Shader> PixelShader(const char* text) {
  const testing::AssembledUcode assembled = testing::AssembleUcode(text, ShaderType::kPixel);
  EXPECT_TRUE(assembled.ok()) << assembled.error;
  auto shader = std::make_unique<Shader>(ShaderType::kPixel, 1, assembled.words.data(), assembled.words.size(), false);
  AnalyzeUcode(*shader);
  return shader;
}

TEST_F(DrawUtilTest, PixelShaderNeededAndColorMasks) {
  const auto target1 = PixelShader("/* 0.0 */ exece\n  mul oC1, r0, r1\n/* 0.1 */ cnop\n");
  regs[reg::kRbColor1Info] = 4u << 16;  // k_16_16: two components
  regs[reg::kRbColorMask] = 0x8u << 4;  // target 1 writes only w
  EXPECT_FALSE(PixelShaderNeeded(target1.get(), regs.data(), true));
  regs[reg::kRbColorMask] = 0x1u << 4;
  EXPECT_TRUE(PixelShaderNeeded(target1.get(), regs.data(), true));
  EXPECT_FALSE(PixelShaderNeeded(nullptr, regs.data(), true));

  const auto kills = PixelShader("/* 0.0 */ exece\n  kill_gt r0._, r1, c2\n/* 0.1 */ cnop\n");
  regs[reg::kRbColorMask] = 0;
  EXPECT_TRUE(PixelShaderNeeded(kills.get(), regs.data(), true));
  regs[reg::kRbModecontrol] = 5;
  EXPECT_FALSE(PixelShaderNeeded(kills.get(), regs.data(), true));
  regs[reg::kRbModecontrol] = 4;

  // Alpha test that can fail makes target 0 matter even with no colour written.
  const auto target0 = PixelShader("/* 0.0 */ exece\n  mul oC0, r0, r1\n/* 0.1 */ cnop\n");
  regs[reg::kRbColorcontrol] = (1u << 3) | 3;
  EXPECT_TRUE(PixelShaderNeeded(target0.get(), regs.data(), false));
  regs[reg::kRbColorcontrol] = (1u << 3) | 7;  // "always"
  EXPECT_FALSE(PixelShaderNeeded(target0.get(), regs.data(), false));

  // k_32_FLOAT (one component): x written gives all four bits; without x nothing.
  regs[reg::kRbColorInfo] = 14u << 16;
  regs[reg::kRbColorMask] = 0x1;
  EXPECT_EQ(EffectiveColorMask(regs.data(), 1), 0xFu);
  regs[reg::kRbColorMask] = 0xE;
  EXPECT_EQ(EffectiveColorMask(regs.data(), 1), 0u);
  regs[reg::kRbColorInfo] = 0;  // k_8_8_8_8
  regs[reg::kRbColorMask] = 0x5A;
  EXPECT_EQ(EffectiveColorMask(regs.data(), 0x3), 0xDAu);  // target 1 is k_16_16: z and w free
  EXPECT_EQ(EffectiveColorMask(regs.data(), 0x1), 0xAu);
}

TEST_F(DrawUtilTest, EffectiveDepthControl) {
  regs[reg::kRbDepthcontrol] = 0x2 | (7u << 4);  // test on, writes off, always
  EXPECT_EQ(EffectiveDepthControl(regs.data()), 7u << 4);
  regs[reg::kRbDepthcontrol] = 0x6 | (1u << 4);
  EXPECT_EQ(EffectiveDepthControl(regs.data()), 0x6u | (1u << 4));
  regs[reg::kRbModecontrol] = 6;
  EXPECT_EQ(EffectiveDepthControl(regs.data()), 0u);
}

TEST_F(DrawUtilTest, PolygonOffset) {
  regs[reg::kPaSuPolyOffsetFrontScale] = F(2.0f);
  regs[reg::kPaSuPolyOffsetFrontOffset] = F(3.0f);
  regs[reg::kPaSuPolyOffsetBackScale] = F(4.0f);
  regs[reg::kPaSuPolyOffsetBackOffset] = F(5.0f);
  float scale, offset;
  regs[reg::kPaSuScModeCntl] = (1u << 11) | (1u << 12);
  PickPolygonOffset(regs.data(), true, scale, offset);
  EXPECT_EQ(scale, 2.0f);
  regs[reg::kPaSuScModeCntl] = (1u << 11) | (1u << 12) | 1;  // front culled: back values
  PickPolygonOffset(regs.data(), true, scale, offset);
  EXPECT_EQ(scale, 4.0f);
  EXPECT_EQ(offset, 5.0f);
  regs[reg::kPaSuScModeCntl] = 1u << 13;
  PickPolygonOffset(regs.data(), false, scale, offset);
  EXPECT_EQ(offset, 3.0f);
  PickPolygonOffset(regs.data(), true, scale, offset);
  EXPECT_EQ(offset, 0.0f);
}

TEST_F(DrawUtilTest, Viewport) {
  // 1280 x 720 viewport: x scale 640 offset 640, y scale -360 offset 360, z 0..1 (scale 0.5,
  // offset 0.5 before the depth step).
  regs[reg::kPaClVteCntl] = 0x3F;
  regs[reg::kPaClVportXscale] = F(640.0f);
  regs[reg::kPaClVportXoffset] = F(640.0f);
  regs[reg::kPaClVportYscale] = F(-360.0f);
  regs[reg::kPaClVportYoffset] = F(360.0f);
  regs[reg::kPaClVportZscale] = F(0.5f);
  regs[reg::kPaClVportZoffset] = F(0.5f);
  HostViewport viewport;
  ComputeHostViewport(regs.data(), 1, 1, true, 8192, 8192, true, 0, false, false, false, viewport);
  EXPECT_EQ(viewport.left, 0u);
  EXPECT_EQ(viewport.width, 1280u);
  EXPECT_EQ(viewport.height, 720u);
  EXPECT_FLOAT_EQ(viewport.ndc_scale[0], 1.0f);
  EXPECT_FLOAT_EQ(viewport.ndc_offset[0], 0.0f);
  EXPECT_FLOAT_EQ(viewport.ndc_scale[1], 1.0f);  // -1, flipped
  EXPECT_FLOAT_EQ(viewport.z_min, 0.0f);
  EXPECT_FLOAT_EQ(viewport.z_max, 1.0f);
  EXPECT_FLOAT_EQ(viewport.ndc_scale[2], 0.5f);

  // Zero width: NDC x scale 1, offset 0.
  regs[reg::kPaClVportXscale] = F(0.0f);
  ComputeHostViewport(regs.data(), 1, 1, false, 8192, 8192, true, 0, false, false, false, viewport);
  EXPECT_EQ(viewport.width, 0u);
  EXPECT_EQ(viewport.ndc_scale[0], 1.0f);
  EXPECT_EQ(viewport.ndc_offset[0], 0.0f);

  // A negative z scale without reverse depth: ascending range, negated NDC z.
  regs[reg::kPaClVportZscale] = F(-0.5f);
  ComputeHostViewport(regs.data(), 1, 1, false, 8192, 8192, false, 0, false, false, false, viewport);
  EXPECT_LE(viewport.z_min, viewport.z_max);
  EXPECT_FLOAT_EQ(viewport.ndc_scale[2], -0.5f);
  EXPECT_FLOAT_EQ(viewport.ndc_offset[2], 0.5f);

  // Clipping off: the whole limit, scaled.
  regs[reg::kPaClClipCntl] = 1u << 16;
  ComputeHostViewport(regs.data(), 2, 2, false, 2560, 1440, true, 0, false, false, false, viewport);
  EXPECT_EQ(viewport.width, 2560u);
  EXPECT_EQ(viewport.height, 1440u);
}

TEST_F(DrawUtilTest, Scissor) {
  regs[reg::kPaScWindowScissorTl] = 10 | (20u << 16);
  regs[reg::kPaScWindowScissorBr] = 2000 | (300u << 16);
  regs[reg::kPaScScreenScissorTl] = 0;
  regs[reg::kPaScScreenScissorBr] = 4000 | (4000u << 16);
  regs[reg::kPaScWindowOffset] = 5 | (0x7FFFu << 16);  // y -1
  ScissorRect rect;
  ComputeScissor(regs.data(), true, rect);
  EXPECT_EQ(rect.left, 15u);
  EXPECT_EQ(rect.top, 19u);
  EXPECT_EQ(rect.width, 1280u - 15u);  // clamped to the pitch
  EXPECT_EQ(rect.height, 280u);
  regs[reg::kPaScWindowScissorTl] |= 1u << 31;  // window offset off for the scissor
  ComputeScissor(regs.data(), false, rect);
  EXPECT_EQ(rect.left, 10u);
  EXPECT_EQ(rect.width, 1990u);
}

TEST_F(DrawUtilTest, MemExportRangesMergeByBase) {
  const testing::AssembledUcode assembled = testing::AssembleUcode(
      "/* 0.0 */ alloc export = 1\n"
      "/* 0.1 */ exece\n"
      "  mad eA, r0, r1, c2\n"
      "  mad eA, r0, r1, c3\n"
      "  mul eM0, r0, r1\n",
      ShaderType::kVertex);
  ASSERT_TRUE(assembled.ok()) << assembled.error;
  Shader shader(ShaderType::kVertex, 1, assembled.words.data(), assembled.words.size(), false);
  AnalyzeUcode(shader);
  regs[reg::kSqVsConst] = 10;  // constants 12 and 13
  auto stream = [&](uint32_t constant, uint32_t base, uint32_t format, uint32_t count) {
    uint32_t* words = regs.data() + reg::kShaderConstant000X + 4 * constant;
    words[0] = base | (1u << 30);
    words[2] = 0x4B000000 | (format << 8);
    words[3] = 0x4B000000 | count;
  };
  stream(12, 0x1000, 6, 16);  // k_8_8_8_8: 64 bytes
  stream(13, 0x1000, 6, 64);  // 256 bytes
  std::vector<MemExportRange> ranges;
  AddMemExportRanges(regs.data(), shader, ranges);
  EXPECT_EQ(ranges, (std::vector<MemExportRange>{{0x1000, 256}}));

  kit::testing::LogCapture log("gpu");
  stream(13, 0x2000, 18, 64);  // k_DXT1: not writable
  ranges.clear();
  AddMemExportRanges(regs.data(), shader, ranges);
  EXPECT_EQ(ranges, (std::vector<MemExportRange>{{0x1000, 64}}));
  EXPECT_TRUE(log.Contains("Unsupported memexport format k_DXT1"));
}

}  // namespace
}  // namespace kit::graphics::draw_util
