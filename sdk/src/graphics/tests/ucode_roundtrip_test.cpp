// Shaders written as text assemble to microcode whose listing prints back the same text: every
// control-flow form, vertex and texture fetches with their attributes, and vector and scalar ALU
// operations with their modifiers and exports.

#include <gtest/gtest.h>

#include "kit/graphics/shader.h"
#include "kit/graphics/testing/ucode_assembler.h"

namespace kit::graphics {
namespace {

struct RoundTripCase {
  const char* name;
  ShaderType type;
  const char* text;
};

class UcodeRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(UcodeRoundTrip, ListingPrintsBackTheText) {
  const RoundTripCase& c = GetParam();
  const testing::AssembledUcode assembled = testing::AssembleUcode(c.text, c.type);
  ASSERT_TRUE(assembled.ok()) << assembled.error;
  EXPECT_EQ(DisassembleUcode(c.type, assembled.words), c.text);
}

const RoundTripCase kRoundTripCases[] = {
    {"vertex_fetches_exports_and_paired_alu", ShaderType::kVertex,
     "/*    0.0 */       exec\n"
     "/*    0   */          vfetch_full r0.xyz1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=3\n"
     "/*    1   */          vfetch_mini r1.xy__, Offset=3, DataFormat=FMT_16_16_FLOAT\n"
     "/*    2   */          mul r2, r0.xxxx, c[4+a0]\n"
     "              +       rcp r3.x___, c5.w\n"
     "/*    3   */          max4_sat r4._y__, -r_abs[2]\n"
     "/*    4   */          dp4 oPos.x___, r0, c0\n"
     "/*    0.1 */       alloc interpolators\n"
     "/*    1.0 */       exece\n"
     "/*    0   */     (p0) mad eM0.xyz_, r0, c1, c3\n"
     "              +  (p0) adds eM0.___w, c3.wx\n"
     "/*    1   */          mad eA, r0, c1, c7\n"
     "/*    2   */    (!p0) nop\n"
     "/*    1.1 */       cnop\n"},
    {"texture_fetches_scalar_forms_and_pixel_exports", ShaderType::kPixel,
     "/*    0.0 */       cexec b3    // PredicateClean=false\n"
     "/*    0   */          tfetch2D r0, r1.xy, tf0, MagFilter=linear, MinFilter=linear, MipFilter=point\n"
     "/*    1   */          serialize\n"
     "                      tfetch3D r2.xyz_, r1.xyz, tf5, FetchValidOnly=false, UnnormalizedTextureCoords=true, AnisoFilter=max4to1, VolMagFilter=point, VolMinFilter=linear, UseComputedLOD=false, UseRegisterLOD=true, UseRegisterGradients=true, LODBias=-1.5, OffsetX=0.5, OffsetY=-2, OffsetZ=7.5\n"
     "/*    2   */    (!p0) tfetchCube r3.wzyx, r[1+aL].xyz, tf31\n"
     "/*    3   */          getWeights2D r4.x_y_, r0.zw, tf1, MipFilter=linear\n"
     "/*    4   */          setTexLOD r5.w, tf1\n"
     "/*    5   */          getGradients r6, r0.xy, tf2\n"
     "/*    0.1 */       cexece !b255, Yield=true\n"
     "/*    0   */          setGradientH r1.xyz, tf0\n"
     "/*    1   */          setGradientV r1.yzw, tf0\n"
     "/*    2   */          getBCF1D r7.x___, r0.x, tf3\n"
     "/*    3   */          getCompTexLOD3D r8.x___, r0.xyz, tf3\n"
     "/*    1.0 */ (!p0) exec Yield=true    // PredicateClean=false\n"
     "/*    0   */          mulsc r1.x___, c3.y, r5.z\n"
     "/*    1   */          addsc_sat r2._y__, -c[7+aL].x, -r2.w\n"
     "/*    2   */          subsc r3.__z_, c_abs[9].w, r_abs[62].x\n"
     "/*    3   */          kills_eq r0.x___, c4.x\n"
     "/*    4   */          setp_clr r0.___w\n"
     "/*    5   */          mul oC0.xyz_, r0, c0\n"
     "              +       muls oC0.___w, r1.xy\n"
     "/*    1.1 */       alloc colors\n"
     "/*    2.0 */       exece\n"
     "/*    0   */          kill_gt r0._, r1, c[2+a0]\n"
     "/*    1   */          sgt oDepth.x___, r0, c_abs[1+a0].wzyx\n"
     "/*    2   */          cndeq_sat r9, -c2, r_abs[3], -c[4+a0]\n"
     "/*    3   */          retain_prev r0.x___\n"
     "/*    2.1 */       exec\n"},
    {"loops_calls_jumps_allocs_and_labels", ShaderType::kVertex,
     "/*    0.0 */       alloc position\n"
     "/*    0.1 */       loop i7, L6, Repeat=true\n"
     "                label L2\n"
     "/*    1.0 */       exec\n"
     "/*    0   */          add r[1+aL], r1, c[0+aL]\n"
     "/*    1   */          mul o3._y_w, r1, c2\n"
     "/*    2   */          min oPts.x___, r1, c3\n"
     "/*    1.1 */ (!p0) endloop i7, L2\n"
     "/*    2.0 */       ccall !b12, L5\n"
     "                label L5\n"
     "/*    2.1 */  (p0) jmp L6\n"
     "                label L6\n"
     "/*    3.0 */       alloc export = 2\n"
     "/*    3.1 */       ret\n"
     "/*    4.0 */       cjmp b1, L2\n"
     "/*    4.1 */ /*    5.0 */       call L5\n"
     "/*    5.1 */       exece\n"
     "/*    0   */          vfetch_full r3.z01w, r[2+aL].w, vf95, RoundIndex=true, ExpAdjust=-5, Offset=-8, DataFormat=FMT_2_10_10_10, Stride=255, Signed=true, NumFormat=integer, PrefetchCount=8\n"
     "/*    1   */     (p0) vfetch_mini r4.x___, ExpAdjust=31, DataFormat=42\n"
     "/*    2   */          mad_sat eM[1+aL], r0, c1, c2\n"},
};

INSTANTIATE_TEST_SUITE_P(Shaders, UcodeRoundTrip, ::testing::ValuesIn(kRoundTripCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UcodeAssembler, LenientSpacingAndNoInstructionMarkers) {
  const testing::AssembledUcode assembled = testing::AssembleUcode(
      "/* 0.0 */ exece\n"
      "  mul r0, r1, c2\n"
      "  + rcp r3.x___, c2.w\n"
      "/* 0.1 */ cnop\n",
      ShaderType::kPixel);
  ASSERT_TRUE(assembled.ok()) << assembled.error;
  EXPECT_EQ(DisassembleUcode(ShaderType::kPixel, assembled.words),
            "/*    0.0 */       exece\n"
            "/*    0   */          mul r0, r1, c2\n"
            "              +       rcp r3.x___, c2.w\n"
            "/*    0.1 */       cnop\n");
}

TEST(UcodeAssembler, RefusesWhatTheMicrocodeCannotHold) {
  const struct {
    const char* text;
    const char* error_part;
  } cases[] = {
      {"/* 0.0 */ exece\n  mad r0, r1, r2, c3\n  + adds r1.x___, r4.xy\n", "same bits"},
      {"/* 0.0 */ exece\n  frobnicate r0, r1\n", "unknown instruction"},
      {"/* 0.0 */ exece\n  mul r0.yxzw, r1, r2\n", "not swizzled"},
      {"/* 0.0 */ exece\n  vfetch_full r0, r1.x, vf96\n", "vf0 to vf95"},
      {"/* 0.0 */ exece\n  mul oC0, r0, r1\n", "pixel shaders"},
      {"  mul r0, r1, r2\n", "before the first"},
      {"/* 0.0 */ loop i40, L2\n", "i0 to i31"},
  };
  for (const auto& c : cases) {
    const testing::AssembledUcode assembled = testing::AssembleUcode(c.text, ShaderType::kVertex);
    EXPECT_FALSE(assembled.ok()) << c.text;
    EXPECT_NE(assembled.error.find(c.error_part), std::string::npos) << assembled.error;
  }
}

}  // namespace
}  // namespace kit::graphics
