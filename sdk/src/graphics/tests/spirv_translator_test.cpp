// The SPIR-V translator: every module it makes for a table of assembled shaders must pass the
// SPIR-V validator, and the module's layout must match what the renderer fills.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spirv-tools/libspirv.hpp>

#include "kit/graphics/gpu_log.h"
#include "kit/graphics/shader.h"
#include "kit/graphics/spirv_module_passes.h"
#include "kit/graphics/spirv_shader_translator.h"
#include "kit/graphics/testing/ucode_assembler.h"

namespace kit::graphics {
namespace {

using Features = SpirvShaderTranslator::TranslatorFeatures;

std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> words(bytes.size() / 4);
  if (!words.empty()) std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

// Empty when the module is valid, else the validator's messages.
std::string Validate(const std::vector<uint32_t>& words, uint32_t spirv_version) {
  const spv_target_env env = spirv_version >= 0x10500   ? SPV_ENV_VULKAN_1_2
                             : spirv_version >= 0x10300 ? SPV_ENV_VULKAN_1_1
                                                        : SPV_ENV_VULKAN_1_0;
  spvtools::SpirvTools tools(env);
  std::string messages;
  tools.SetMessageConsumer([&messages](spv_message_level_t, const char*, const spv_position_t& position,
                                       const char* message) {
    messages += "word " + std::to_string(position.index) + ": " + message + "\n";
  });
  spvtools::ValidatorOptions options;
  // The system constants use scalar packing, which the renderer's devices support.
  options.SetScalarBlockLayout(true);
  if (!tools.Validate(words.data(), words.size(), options) && messages.empty()) messages = "invalid";
  return messages;
}

std::string Disassemble(const std::vector<uint32_t>& words) {
  spvtools::SpirvTools tools(SPV_ENV_UNIVERSAL_1_5);
  std::string text;
  tools.Disassemble(words, &text, SPV_BINARY_TO_TEXT_OPTION_FRIENDLY_NAMES);
  return text;
}

struct TranslatedShader {
  std::unique_ptr<SpirvShader> shader;
  Shader::Translation* translation = nullptr;
  bool valid = false;
  std::vector<uint32_t> words;
};

TranslatedShader Translate(std::string_view text, ShaderType type, uint64_t modification,
                           const Features& features = Features()) {
  const testing::AssembledUcode assembled = testing::AssembleUcode(text, type);
  EXPECT_TRUE(assembled.ok()) << assembled.error;
  TranslatedShader result;
  result.shader = std::make_unique<SpirvShader>(type, 0x1234, assembled.words.data(), assembled.words.size(), false);
  AnalyzeUcode(*result.shader);
  result.translation = result.shader->FindOrAddTranslation(modification);
  SpirvShaderTranslator translator(features);
  result.valid = translator.TranslateAnalyzedShader(*result.translation);
  result.words = Words(result.translation->translated_binary());
  return result;
}


// A program of exec blocks of at most six instructions each, ended by an alloc and a last exec
// that writes the stage's outputs.
std::string ExecBlocks(std::initializer_list<const char*> instructions, ShaderType type) {
  std::vector<std::string> lines(instructions.begin(), instructions.end());
  std::string text;
  uint32_t cf = 0;
  auto marker = [&cf] { return "/* " + std::to_string(cf / 2) + "." + std::to_string(cf % 2) + " */ "; };
  for (size_t i = 0; i < lines.size(); i += 6) {
    text += marker() + "exec\n";
    ++cf;
    for (size_t j = i; j < std::min(lines.size(), i + 6); ++j) text += "  " + lines[j] + "\n";
  }
  text += marker() + (type == ShaderType::kPixel ? "alloc colors\n" : "alloc position\n");
  ++cf;
  text += marker() + "exece\n";
  text += type == ShaderType::kPixel ? "  mul oC0, r0, c0\n  add oC1.xy__, r1, c1\n" : "  max oPos, r6, r6\n";
  return text;
}

struct ShaderCase {
  const char* name;
  ShaderType type;
  std::string text;
};

// Every ALU operation with its modifiers, predicates, relative addressing and both result kinds,
// and control flow with conditionals, loops, calls and predicated jumps.
const ShaderCase kShaderCases[] = {
    {"vector_alu", ShaderType::kVertex,
     ExecBlocks({"add r1, r0, c0", "mul r2, r1, c[1+a0]", "mul r2, r1, r1", "max r3, r2, -c_abs[2]", "min r3.x_z_, r2, c2",
                 "seq r4, r3, c3", "sgt r4, r3, c3", "sge r4, r3, c3", "sne r4, r3, c3", "frc r5, r4", "trunc r5, r4",
                 "floor r5, r4", "mad_sat r6, r5, c4, c5", "cndeq r7, r6, r5, r4", "cndge r7, r6, r5, r4",
                 "cndgt r7.x_z_, r6, r5, r4", "dp4 r8.x___, r7, c6", "dp3 r8._y__, r7, r7", "dp2add r8.__z_, r7, c6, c7",
                 "cube r9, r8.zzxy, r8.yxzz", "cube r9.___w, r8.zzxy, r8.yxzz", "max4 r10.x___, r9", "dst r11, r10, c8",
                 "maxa r12, r11, c9", "maxa r12._, r11, c9", "mul r[2+aL], r1, c[0+a0]", "dp4 r6.x___, r12, c0"},
                ShaderType::kVertex)},
    {"scalar_alu", ShaderType::kVertex,
     ExecBlocks({"adds r1.x___, c0.xy", "adds_prev r1._y__, c0.x", "muls r1.__z_, c0.xy", "muls r1.__z_, c0.xx",
                 "muls_prev r1.x___, c0.x", "muls_prev2 r1.x___, c0.xy", "maxs r1.x___, c0.xy", "mins r1.x___, c0.xy",
                 "seqs r2.x___, c0.x", "sgts r2.x___, c0.x", "sges r2.x___, c0.x", "snes r2.x___, c0.x",
                 "frcs r2.x___, c0.x", "truncs r2.x___, c0.x", "floors r2.x___, c0.x", "exp r2.x___, c0.x",
                 "logc r2.x___, c0.x", "log r2.x___, c0.x", "rcpc r2.x___, c0.x", "rcpf r2.x___, c0.x",
                 "rcp r2.x___, c0.x", "rsqc r2.x___, c0.x", "rsqf r2.x___, c0.x", "rsq r2.x___, c0.x",
                 "maxas r2.x___, c0.xy", "maxasf r2.x___, c0.xy", "subs r2.x___, c0.xy", "subs_prev r2.x___, c0.x",
                 "setp_eq r3.x___, c1.x", "setp_ne r3.x___, c1.x", "setp_gt r3.x___, c1.x", "setp_ge r3.x___, c1.x",
                 "setp_inv r3.x___, c1.x", "setp_pop r3.x___, c1.x", "setp_clr r3.x___", "setp_rstr r3.x___, c1.x",
                 "sqrt r4.x___, c2.x", "sin r4.x___, c2.x", "cos r4.x___, c2.x", "mulsc r4.x___, c3.y, r2.z",
                 "addsc_sat r4._y__, -c[7+a0].x, -r2.w", "subsc r4.__z_, c_abs[9].w, r_abs[3].x", "retain_prev r5.x___",
                 "(p0) add r6, r5, c0", "(!p0) add r6, r5, c0"},
                ShaderType::kVertex)},
    {"pixel_kills_and_colors", ShaderType::kPixel,
     ExecBlocks({"kill_eq r0._, r1, c0", "kill_gt r0._, r1, c0", "kill_ge r0._, r1, c0", "kill_ne r0._, r1, c0",
                 "kills_eq r0.x___, c1.x", "kills_gt r0.x___, c1.x", "kills_ge r0.x___, c1.x", "kills_ne r0.x___, c1.x",
                 "kills_one r0.x___, c1.x", "setp_eq_push r2, r1, c2", "setp_ne_push r2, r1, c2",
                 "setp_gt_push r2, r1, c2", "setp_ge_push r2._, r1, c2"},
                ShaderType::kPixel)},
    {"control_flow", ShaderType::kVertex,
     "/* 0.0 */ alloc position\n"
     "/* 0.1 */ loop i7, L6, Repeat=true\n"
     "label L2\n"
     "/* 1.0 */ exec\n"
     "  add r[1+aL], r1, c[0+aL]\n"
     "/* 1.1 */ (!p0) endloop i7, L2\n"
     "/* 2.0 */ ccall !b12, L5\n"
     "label L5\n"
     "/* 2.1 */ (p0) jmp L6\n"
     "label L6\n"
     "/* 3.0 */ cexec b3\n"
     "  add r2, r1, c1\n"
     "/* 3.1 */ cexec b3\n"
     "  (p0) add r2, r1, c1\n"
     "/* 4.0 */ cjmp b1, L2\n"
     "/* 4.1 */ (p0) exec\n"
     "  setp_eq r3.x___, c2.x\n  (p0) mul r4, r2, c1\n"
     "/* 5.0 */ loop i0, L7\n"
     "label L8\n"
     "/* 5.1 */ exec\n"
     "  add r0, r0, c0\n"
     "/* 6.0 */ (p0) endloop i0, L8\n"
     "label L7\n"
     "/* 6.1 */ exece\n"
     "  max oPos, r4, r4\n"},
    {"labels_only_at_start", ShaderType::kPixel,
     "label L0\n"
     "/* 0.0 */ exec\n"
     "  add r0, r0, c0\n"
     "/* 0.1 */ (p0) jmp L0\n"
     "/* 1.0 */ alloc colors\n"
     "/* 1.1 */ exece\n"
     "  max oC0, r0, r0\n"},
    {"empty_vertex", ShaderType::kVertex, "/* 0.0 */ exece\n"},
    {"vertex_fetch_formats", ShaderType::kVertex,
     ExecBlocks({"vfetch_full r1, r0.x, vf0, DataFormat=FMT_8_8_8_8, Stride=4",
                 "vfetch_mini r2, DataFormat=FMT_2_10_10_10, Signed=true, Offset=1",
                 "vfetch_mini r3.xyz1, DataFormat=FMT_10_11_11", "vfetch_mini r3.xyz1, DataFormat=FMT_11_11_10, Signed=true",
                 "vfetch_mini r4.xy01, DataFormat=FMT_16_16, NumFormat=integer",
                 "vfetch_mini r5, DataFormat=FMT_16_16_16_16, Signed=true, ExpAdjust=-3",
                 "vfetch_full r6.xy__, r0.y, vf1, DataFormat=FMT_16_16_FLOAT, Stride=1, RoundIndex=true",
                 "vfetch_mini r6.___w, DataFormat=FMT_16_16_16_16_FLOAT", "vfetch_full r7.x___, r0.z, vf95, DataFormat=FMT_32",
                 "vfetch_mini r7._y__, DataFormat=FMT_32, Signed=true",
                 "vfetch_mini r8, DataFormat=FMT_32_32, Signed=true, NumFormat=integer",
                 "vfetch_mini r8.wzyx, DataFormat=FMT_32_32_32_32, Signed=true",
                 "vfetch_mini r9, DataFormat=FMT_32_FLOAT", "vfetch_mini r9, DataFormat=FMT_32_32_FLOAT",
                 "vfetch_mini r10, DataFormat=FMT_32_32_32_32_FLOAT, ExpAdjust=4",
                 "vfetch_mini r10.zyx1, DataFormat=FMT_32_32_32_FLOAT",
                 "(p0) vfetch_full r11, r3.w, vf5, DataFormat=FMT_32_32_32_FLOAT, Stride=3",
                 "vfetch_full r12.____, r0.x, vf2, DataFormat=FMT_8_8_8_8, Stride=2",
                 "vfetch_mini r12.__zw, DataFormat=FMT_16_16", "vfetch_mini r13, DataFormat=42"},
                ShaderType::kVertex)},
    {"texture_fetch_every_dimension", ShaderType::kPixel,
     ExecBlocks({"tfetch1D r1, r0.x, tf0", "tfetch2D r2, r0.xy, tf1, MagFilter=linear, MinFilter=linear, MipFilter=point, OffsetX=0.5, OffsetY=-2",
                 "tfetch2D r2.x_z_, r0.xy, tf1, UnnormalizedTextureCoords=true, AnisoFilter=max4to1",
                 "tfetch3D r3, r0.xyz, tf2, VolMagFilter=linear, VolMinFilter=point",
                 "tfetch3D r3, r0.xyz, tf2, UnnormalizedTextureCoords=true, UseRegisterGradients=true, UseRegisterLOD=true",
                 "tfetch3D r3.zyx1, r0.xyz, tf2, UseComputedLOD=false, VolMagFilter=linear, VolMinFilter=linear",
                 "tfetchCube r4, r0.xyz, tf3, LODBias=-1.5, OffsetZ=1", "tfetchCube r4, r0.xyz, tf3, UseRegisterGradients=true",
                 "setTexLOD r0.x, tf0", "setGradientH r1.xyz, tf0", "setGradientV r2.zyx, tf0", "getGradients r5, r0.xy, tf0",
                 "getWeights2D r6, r0.xy, tf1, UnnormalizedTextureCoords=true", "getWeights3D r6, r0.xyz, tf2",
                 "getWeightsCube r6, r0.xyz, tf3", "getWeights1D r6.x01_, r0.x, tf0", "getCompTexLOD2D r7.x___, r0.xy, tf1",
                 "getCompTexLOD3D r7._y__, r0.xyz, tf2", "getCompTexLODCube r7.__z_, r0.xyz, tf3",
                 "getCompTexLOD1D r7.___w, r0.x, tf0", "getBCF2D r7.___w, r0.xy, tf1", "tfetch2D r8.____, r0.xy, tf4",
                 "(p0) tfetch2D r8, r0.xy, tf4, UseComputedLOD=false", "(!p0) tfetch2D r8.wzyx, r0.yx, tf31, MipFilter=keep"},
                ShaderType::kPixel)},
    {"vertex_memory_export", ShaderType::kVertex,
     "/* 0.0 */ alloc export = 1\n"
     "/* 0.1 */ exec\n"
     "  mad eA, r0, r1, c2\n  mul eM0, r0, r1\n  mul eM1, r1, r1\n"
     "/* 1.0 */ alloc export = 1\n"
     "/* 1.1 */ exec\n"
     "  mul eA, r0, c3\n  mul eM4, r0, r1\n  (p0) mul eM2, r0, r1\n"
     "/* 2.0 */ alloc position\n"
     "/* 2.1 */ exece\n"
     "  max oPos, r0, r0\n"},
    {"pixel_memory_export", ShaderType::kPixel,
     "/* 0.0 */ exec\n"
     "  kill_gt r0._, r1, c0\n"
     "/* 0.1 */ alloc export = 1\n"
     "/* 1.0 */ exec\n"
     "  mad eA, r0, r1, c2\n  mul eM0, r0, r1\n  mul eM3, r1, r1\n"
     "/* 1.1 */ alloc colors\n"
     "/* 2.0 */ exece\n"
     "  max oC0, r0, r0\n"},
    {"vertex_texture_fetch", ShaderType::kVertex,
     ExecBlocks({"tfetch2D r1, r0.xy, tf0", "tfetch3D r2, r0.xyz, tf1", "tfetchCube r3, r0.xyz, tf2, UseRegisterGradients=true",
                 "getGradients r4, r0.xy, tf0", "getCompTexLOD2D r5.x___, r0.xy, tf0",
                 "tfetch3D r6, r0.xyz, tf5, UseRegisterGradients=true, VolMagFilter=point, VolMinFilter=linear",
                 "tfetch1D r7, r0.x, tf6, UseRegisterGradients=true, UnnormalizedTextureCoords=true"},
                ShaderType::kVertex)},
};

class SpirvTranslatorModules : public ::testing::TestWithParam<ShaderCase> {};

// Translates with five feature sets (SPIR-V 1.0 to 1.5, one to four shared-memory buffers, with
// and without demotion) and validates each module.
void ExpectValidForEveryFeatureSet(const char* name, std::string_view text, ShaderType type, uint64_t modification) {
  Features narrow_buffers;
  narrow_buffers.max_storage_buffer_range = 0x0FFFFFFF;
  Features two_buffers = Features::Everything();
  two_buffers.spirv_version = 0x10300;
  two_buffers.max_storage_buffer_range = 0x1FFFFFFF;
  Features demote = Features::Everything();
  demote.demote_to_helper = false;
  for (const Features& features : {Features(), narrow_buffers, two_buffers, Features::Everything(), demote}) {
    const TranslatedShader translated = Translate(text, type, modification, features);
    ASSERT_TRUE(translated.valid) << name;
    ASSERT_FALSE(translated.words.empty());
    const std::string messages = Validate(translated.words, features.spirv_version);
    EXPECT_EQ(messages, "") << name << " at SPIR-V " << std::hex << features.spirv_version << "\n"
                            << Disassemble(translated.words);
  }
}

TEST_P(SpirvTranslatorModules, PassTheValidatorForEveryFeatureSet) {
  const ShaderCase& c = GetParam();
  const uint64_t modification = c.type == ShaderType::kPixel ? SpirvShaderTranslator::PixelModification(16) | 0x3
                                                             : SpirvShaderTranslator::VertexModification(16, 0) | 0x3;
  ExpectValidForEveryFeatureSet(c.name, c.text, c.type, modification);
}

INSTANTIATE_TEST_SUITE_P(Shaders, SpirvTranslatorModules, ::testing::ValuesIn(kShaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Stage variants chosen by the modification word: host stages, clip planes, point sprites,
// vertex kill, generated parameters, depth modes and alpha to coverage.
TEST(SpirvTranslator, EveryStageVariantPassesTheValidator) {
  const std::string vertex =
      "/* 0.0 */ alloc position\n"
      "/* 0.1 */ exec\n"
      "  max oPos, r0, r1\n"
      "  max oPts.x_z_, r1, r1\n"
      "/* 1.0 */ alloc interpolators\n"
      "/* 1.1 */ exece\n"
      "  max o0, r0, r0\n  max o1, r1, r1\n";
  const std::string pixel =
      "/* 0.0 */ exec\n"
      "  kill_gt r0._, r1, c0\n"
      "/* 0.1 */ alloc colors\n"
      "/* 1.0 */ exece\n"
      "  max oC0, r0, r1\n  max oC2, r1, r1\n  max oDepth.x___, r2, r2\n";
  const std::string pixel_color_only = "/* 0.0 */ alloc colors\n/* 0.1 */ exece\n  max oC0, r0, r1\n";
  const std::string vertex_export =
      "/* 0.0 */ alloc export = 1\n"
      "/* 0.1 */ exec\n"
      "  mad eA, r0, r1, c2\n  mul eM0, r0, r1\n"
      "/* 1.0 */ alloc position\n"
      "/* 1.1 */ exece\n"
      "  max oPos, r0, r1\n  mul eM1, r1, r1\n";
  const std::string vertex_labels =
      "label L0\n"
      "/* 0.0 */ exec\n"
      "  add r1, r1, c0\n"
      "/* 0.1 */ (p0) jmp L0\n"
      "/* 1.0 */ alloc position\n"
      "/* 1.1 */ exece\n"
      "  max oPos, r0, r1\n";
  const std::string pixel_export =
      "/* 0.0 */ alloc export = 1\n/* 0.1 */ exec\n  mad eA, r0, r1, c2\n  mul eM0, r0, r1\n"
      "/* 1.0 */ alloc colors\n/* 1.1 */ exece\n  max oC0, r0, r0\n";
  auto v = [](uint32_t registers, uint32_t stage, uint64_t extra) {
    return SpirvShaderTranslator::VertexModification(registers, stage) | extra;
  };
  auto p = [](uint32_t registers, uint64_t extra) { return SpirvShaderTranslator::PixelModification(registers) | extra; };
  struct Case {
    const char* name;
    const std::string* text;
    ShaderType type;
    uint64_t modification;
  };
  const Case cases[] = {
      {"vertex_clip_planes", &vertex, ShaderType::kVertex, v(4, 0, 0x3 | 6u << 25)},
      {"vertex_cull_planes_and_kill", &vertex, ShaderType::kVertex, v(4, 0, 0x3 | 3u << 25 | 1u << 28 | 1u << 29)},
      {"vertex_kill_as_w", &vertex, ShaderType::kVertex, v(4, 0, 0x3 | 1u << 16)},
      {"point_sprite_corners", &vertex, ShaderType::kVertex, v(4, 9, 0x3 | 1u << 16 | 2u << 25 | 3ull << 30)},
      {"point_sprite_cull_corners", &vertex, ShaderType::kVertex, v(4, 9, 0x1 | 2u << 25 | 1u << 28 | 3ull << 30)},
      {"tessellation_isolines", &vertex, ShaderType::kVertex, v(4, 1, 0x3)},
      {"tessellation_triangles", &vertex, ShaderType::kVertex, v(4, 3, 0x3 | 1ull << 36)},
      {"tessellation_triangle_patches", &vertex, ShaderType::kVertex, v(4, 4, 0x3)},
      {"tessellation_quads", &vertex, ShaderType::kVertex, v(4, 5, 0x3)},
      {"tessellation_quad_patches", &vertex, ShaderType::kVertex, v(1, 6, 0x3)},
      {"rectangles", &vertex, ShaderType::kVertex, v(4, 10, 0x3 | 1u << 16)},
      {"rectangles_clip_and_kill_cull", &vertex, ShaderType::kVertex, v(4, 10, 0x3 | 2u << 25 | 1u << 29)},
      {"rectangles_cull_planes", &vertex, ShaderType::kVertex, v(2, 10, 0x1 | 3u << 25 | 1u << 28)},
      {"rectangles_without_registers", &vertex, ShaderType::kVertex, v(0, 10, 0x1)},
      {"memory_export_compute", &vertex_export, ShaderType::kVertex, v(4, 8, 0)},
      {"memory_export_compute_one_register", &vertex_export, ShaderType::kVertex, v(1, 8, 0)},
      {"memory_export_point_sprites", &vertex_export, ShaderType::kVertex, v(4, 9, 0x1 | 1u << 16)},
      {"memory_export_rectangles", &vertex_export, ShaderType::kVertex, v(4, 10, 0x1)},
      {"rectangles_with_labels", &vertex_labels, ShaderType::kVertex, v(4, 10, 0x1)},
      {"pixel_export_per_sample", &pixel_export, ShaderType::kPixel, p(2, 0x1 | 3ull << 46)},
      {"pixel_param_gen", &pixel, ShaderType::kPixel, p(4, 0x5 | 1ull << 20 | 1ull << 40 | 3ull << 41)},
      {"pixel_point_param_gen", &pixel, ShaderType::kPixel, p(4, 0x1 | 1ull << 40 | 2ull << 41 | 1ull << 45)},
      {"pixel_depth_truncated", &pixel_color_only, ShaderType::kPixel, p(2, 0x1 | 2ull << 46)},
      {"pixel_depth_rounded", &pixel, ShaderType::kPixel, p(2, 0x1 | 3ull << 46)},
      {"pixel_early_depth", &pixel_color_only, ShaderType::kPixel, p(2, 0x1 | 1ull << 46)},
      {"pixel_early_depth_killing", &pixel, ShaderType::kPixel, p(2, 0x1 | 1ull << 46)},
  };
  for (const Case& c : cases) ExpectValidForEveryFeatureSet(c.name, *c.text, c.type, c.modification);
}

TEST(SpirvTranslator, HostStagesChooseTheExecutionModel) {
  const std::string text =
      "/* 0.0 */ alloc export = 1\n/* 0.1 */ exec\n  mad eA, r0, r1, c2\n  mul eM0, r0, r1\n"
      "/* 1.0 */ alloc position\n/* 1.1 */ exece\n  max oPos, r0, r1\n";
  // The export compute stage: one invocation per vertex, nothing but memory written.
  const std::string compute =
      Disassemble(Translate(text, ShaderType::kVertex, SpirvShaderTranslator::VertexModification(2, 8) | 0x3).words);
  EXPECT_NE(compute.find("OpEntryPoint GLCompute %main \"main\" %gl_GlobalInvocationID"), std::string::npos) << compute;
  EXPECT_NE(compute.find("OpExecutionMode %main LocalSize 1 1 1"), std::string::npos) << compute;
  EXPECT_EQ(compute.find("gl_Position"), std::string::npos) << compute;
  EXPECT_EQ(compute.find("xe_out_interpolator"), std::string::npos) << compute;
  EXPECT_NE(compute.find("%uint_65535"), std::string::npos) << compute;
  EXPECT_NE(compute.find("%uint_4294836225"), std::string::npos) << compute;  // 0xFFFE0001 per z step

  // Rectangles keep what their three guest vertices output and loop back for each of them.
  const uint64_t rectangle = SpirvShaderTranslator::VertexModification(2, 10) | 0x1 | 1u << 25;
  const std::string expanded = Disassemble(Translate(text, ShaderType::kVertex, rectangle).words);
  EXPECT_NE(expanded.find("OpEntryPoint Vertex"), std::string::npos) << expanded;
  for (const char* name : {"xe_var_rectangle_guest_vertex_index", "xe_var_rectangle_per_vertex",
                           "xe_var_rectangle_clip_distance_0", "xe_var_rectangle_interpolator_0"}) {
    EXPECT_NE(expanded.find(std::string("OpName %") + name + " \"" + name + "\""), std::string::npos) << name;
  }
  EXPECT_EQ(expanded.find("xe_var_rectangle_clip_distance_1"), std::string::npos) << expanded;
  EXPECT_EQ(expanded.find("xe_var_rectangle_cull_distance"), std::string::npos) << expanded;
}

TEST(SpirvTranslator, ScaledPixelsExportFromTheirCentreHostPixel) {
  const std::string text =
      "/* 0.0 */ alloc export = 1\n/* 0.1 */ exec\n  mad eA, r0, r1, c2\n  mul eM0, r0, r1\n"
      "/* 1.0 */ alloc colors\n/* 1.1 */ exece\n  max oC0, r0, r0\n";
  Features features = Features::Everything();
  features.draw_resolution_scale_x = 3;
  const TranslatedShader scaled = Translate(text, ShaderType::kPixel, SpirvShaderTranslator::PixelModification(2), features);
  EXPECT_EQ(Validate(scaled.words, features.spirv_version), "");
  const std::string disassembly = Disassemble(scaled.words);
  // x mod 3 == 1; y is not scaled and takes no condition.
  EXPECT_NE(disassembly.find("OpUMod %uint %"), std::string::npos) << disassembly;
  EXPECT_NE(disassembly.find("%uint_3"), std::string::npos) << disassembly;
  EXPECT_NE(disassembly.find("BuiltIn FragCoord"), std::string::npos) << disassembly;
  features.draw_resolution_scale_x = 1;
  const std::string plain =
      Disassemble(Translate(text, ShaderType::kPixel, SpirvShaderTranslator::PixelModification(2), features).words);
  EXPECT_EQ(plain.find("OpUMod"), std::string::npos) << plain;
}

// The interlock output path cannot run on the software device (it has no fragment shader
// interlock): its modules are checked by the validator and by what they declare.
TEST(SpirvTranslator, InterlockModulesPassTheValidator) {
  const std::string color_only = "/* 0.0 */ alloc colors\n/* 0.1 */ exece\n  max oC0, r0, r1\n  max oC3, r1, r1\n";
  const std::string killing =
      "/* 0.0 */ exec\n  kill_gt r0._, r1, c0\n/* 0.1 */ alloc colors\n/* 1.0 */ exece\n  max oC0, r0, r1\n  max oC1, r1, r1\n";
  const std::string depth =
      "/* 0.0 */ alloc colors\n/* 0.1 */ exece\n  max oC2, r0, r1\n  max oDepth.x___, r2, r2\n";
  const std::string exporting =
      "/* 0.0 */ alloc export = 1\n/* 0.1 */ exec\n  mad eA, r0, r1, c2\n  mul eM0, r0, r1\n"
      "/* 1.0 */ alloc colors\n/* 1.1 */ exece\n  max oC0, r0, r0\n";
  const std::string labels =
      "label L0\n/* 0.0 */ exec\n  add r0, r0, c0\n/* 0.1 */ (p0) jmp L0\n/* 1.0 */ alloc colors\n/* 1.1 */ (p0) exece\n"
      "  max oC0, r0, r0\n";
  Features base;
  base.fragment_shader_interlock = true;
  Features sample = Features::Everything();
  sample.fragment_shader_interlock = true;
  Features no_demote = sample;
  no_demote.demote_to_helper = false;
  no_demote.native_2x_msaa = false;
  no_demote.spirv_version = 0x10300;
  no_demote.fragment_stores = true;
  Features scaled = sample;
  scaled.sample_interlock = false;
  scaled.draw_resolution_scale_x = scaled.draw_resolution_scale_y = 2;
  const uint64_t modification = SpirvShaderTranslator::PixelModification(4) | 0x3;
  for (const Features& features : {base, sample, no_demote, scaled}) {
    for (const std::string* text : {&color_only, &killing, &depth, &exporting, &labels}) {
      for (uint64_t depth_mode : {0ull, 1ull, 2ull}) {
        const TranslatedShader translated = Translate(*text, ShaderType::kPixel, modification | depth_mode << 46, features);
        ASSERT_TRUE(translated.valid);
        EXPECT_EQ(Validate(translated.words, features.spirv_version), "")
            << *text << "\n" << Disassemble(translated.words);
      }
    }
    SpirvShaderTranslator translator(features);
    const std::vector<uint32_t> depth_only = translator.MakeDepthOnlyPixelShader(0);
    EXPECT_EQ(Validate(depth_only, features.spirv_version), "") << Disassemble(depth_only);
    const std::string text = Disassemble(depth_only);
    EXPECT_NE(text.find("OpBeginInvocationInterlockEXT"), std::string::npos) << text;
    EXPECT_NE(text.find("OpEndInvocationInterlockEXT"), std::string::npos) << text;
    EXPECT_EQ(text.find("BuiltIn FragDepth"), std::string::npos) << text;
  }
}

TEST(SpirvTranslator, InterlockKeepsColoursAndDepthInTheShader) {
  Features features = Features::Everything();
  features.fragment_shader_interlock = true;
  const std::string killing =
      "/* 0.0 */ exec\n  kill_gt r0._, r1, c0\n/* 0.1 */ alloc colors\n/* 1.0 */ exece\n  max oC0, r0, r1\n  max oC1, r1, r1\n";
  const std::string text = Disassemble(
      Translate(killing, ShaderType::kPixel, SpirvShaderTranslator::PixelModification(2) | 1ull << 46, features).words);
  EXPECT_EQ(text.find("xe_out_fragment_data"), std::string::npos) << text;
  EXPECT_EQ(text.find("EarlyFragmentTests"), std::string::npos) << text;
  EXPECT_NE(text.find("OpName %xe_var_fragment_data_1 \"xe_var_fragment_data_1\""), std::string::npos) << text;
  EXPECT_NE(text.find("OpName %xe_var_fsi_color_written \"xe_var_fsi_color_written\""), std::string::npos) << text;
  EXPECT_NE(text.find("OpDecorate %xe_edram Binding 1"), std::string::npos) << text;
  EXPECT_NE(text.find("OpMemberDecorate %XeEdram 0 Coherent"), std::string::npos) << text;
  EXPECT_NE(text.find("OpExecutionMode %main SampleInterlockOrderedEXT"), std::string::npos) << text;
  EXPECT_NE(text.find("BuiltIn SampleMask"), std::string::npos) << text;
  // The early test runs before the microcode: the interlock begins before the main loop.
  EXPECT_LT(text.find("OpBeginInvocationInterlockEXT"), text.find("OpLoopMerge")) << text;
  EXPECT_GT(text.find("OpEndInvocationInterlockEXT"), text.find("OpLoopMerge")) << text;
  EXPECT_NE(text.find("OpDPdxFine"), std::string::npos) << text;

  // A shader writing depth is tested after its microcode, at pixel granularity without sample
  // interlock.
  features.sample_interlock = false;
  const std::string depth = Disassemble(
      Translate("/* 0.0 */ alloc colors\n/* 0.1 */ exece\n  max oC0, r0, r1\n  max oDepth.x___, r2, r2\n", ShaderType::kPixel,
                SpirvShaderTranslator::PixelModification(3), features)
          .words);
  EXPECT_GT(depth.find("OpBeginInvocationInterlockEXT"), depth.find("OpLoopMerge")) << depth;
  EXPECT_NE(depth.find("OpName %xe_var_fragment_depth \"xe_var_fragment_depth\""), std::string::npos) << depth;
  EXPECT_NE(depth.find("OpExecutionMode %main PixelInterlockOrderedEXT"), std::string::npos) << depth;
  EXPECT_EQ(depth.find("BuiltIn FragDepth"), std::string::npos) << depth;
}

TEST(SpirvTranslator, DepthOnlyPixelShadersHaveNoMicrocodeState) {
  Features narrow;
  narrow.max_storage_buffer_range = 0x0FFFFFFF;
  for (const Features& features : {Features(), narrow, Features::Everything()}) {
    SpirvShaderTranslator translator(features);
    for (uint32_t mode = 0; mode < 4; ++mode) {
      const std::vector<uint32_t> words = translator.MakeDepthOnlyPixelShader(mode);
      ASSERT_FALSE(words.empty()) << mode;
      EXPECT_EQ(Validate(words, features.spirv_version), "") << "depth mode " << mode << "\n" << Disassemble(words);
      const std::string text = Disassemble(words);
      EXPECT_NE(text.find("OpEntryPoint Fragment"), std::string::npos) << text;
      for (const char* absent : {"xe_uniform_float_constants", "xe_uniform_bool_loop_constants",
                                 "xe_uniform_fetch_constants", "xe_shared_memory", "xe_var_registers",
                                 "xe_var_predicate", "OpLoopMerge", "xe_out_fragment_data"}) {
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in depth mode " << mode;
      }
      // Modes 2 and 3 convert the depth per sample; 2 never increases it.
      const bool converts = mode >= 2;
      EXPECT_EQ(text.find("BuiltIn FragDepth") != std::string::npos, converts) << mode;
      EXPECT_EQ(text.find("BuiltIn SampleId") != std::string::npos, converts) << mode;
      EXPECT_EQ(text.find("DepthLess") != std::string::npos, mode == 2) << mode;
    }
    // The translator goes on translating shaders with microcode afterwards.
    const std::string color = "/* 0.0 */ alloc colors\n/* 0.1 */ exece\n  max oC0, r0, r1\n";
    const TranslatedShader after = Translate(color, ShaderType::kPixel, SpirvShaderTranslator::PixelModification(2));
    EXPECT_NE(Disassemble(after.words).find("xe_var_registers"), std::string::npos);
  }
}

TEST(SpirvTranslator, InterpolatorsTakeConsecutiveLocations) {
  // Interpolators 0 and 5, the second sampled at the centroid (bit 16 + 5).
  const uint64_t modification = SpirvShaderTranslator::PixelModification(6) | 0x21 | 1ull << 21;
  const TranslatedShader pixel = Translate("/* 0.0 */ alloc colors\n/* 0.1 */ exece\n  max oC0, r5, r0\n",
                                           ShaderType::kPixel, modification);
  const std::string text = Disassemble(pixel.words);
  EXPECT_NE(text.find("OpDecorate %xe_in_interpolator_0 Location 0"), std::string::npos) << text;
  EXPECT_NE(text.find("OpDecorate %xe_in_interpolator_5 Location 1"), std::string::npos) << text;
  EXPECT_NE(text.find("OpDecorate %xe_in_interpolator_5 Centroid"), std::string::npos) << text;
  EXPECT_EQ(text.find("OpDecorate %xe_in_interpolator_0 Centroid"), std::string::npos) << text;

  const TranslatedShader vertex = Translate("/* 0.0 */ alloc interpolators\n/* 0.1 */ exece\n  max o5, r0, r0\n",
                                            ShaderType::kVertex, SpirvShaderTranslator::VertexModification(2, 0) | 0x21);
  const std::string vertex_text = Disassemble(vertex.words);
  EXPECT_NE(vertex_text.find("OpDecorate %xe_out_interpolator_5 Location 1"), std::string::npos) << vertex_text;
}

TEST(SpirvTranslator, EarlyDepthHintKeepsEarlyTestsForPlainColorShaders) {
  const std::string color_only = "/* 0.0 */ alloc colors\n/* 0.1 */ exece\n  max oC0, r0, r1\n";
  const std::string killing = "/* 0.0 */ exec\n  kill_gt r0._, r1, c0\n/* 0.1 */ alloc colors\n/* 1.0 */ exece\n  max oC0, r0, r1\n";
  const uint64_t early = SpirvShaderTranslator::PixelModification(2) | 1ull << 46;
  const Features features = Features::Everything();
  const std::string plain = Disassemble(Translate(color_only, ShaderType::kPixel, early, features).words);
  EXPECT_NE(plain.find("OpExecutionMode %main EarlyFragmentTests"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("gl_SampleMask"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("gl_FragCoord"), std::string::npos) << plain;
  const std::string kills = Disassemble(Translate(killing, ShaderType::kPixel, early, features).words);
  EXPECT_EQ(kills.find("EarlyFragmentTests"), std::string::npos) << kills;
  EXPECT_NE(kills.find("gl_SampleMask"), std::string::npos) << kills;
  // Converted depth without shader depth runs per sample and never increases depth in mode 2.
  const std::string converted = Disassemble(
      Translate(color_only, ShaderType::kPixel, SpirvShaderTranslator::PixelModification(2) | 2ull << 46, features).words);
  EXPECT_NE(converted.find("OpExecutionMode %main DepthLess"), std::string::npos) << converted;
  EXPECT_NE(converted.find("BuiltIn SampleId"), std::string::npos) << converted;
}

TEST(SpirvTranslator, MemoryExportNeedsStoresOnTheStage) {
  const std::string text =
      "/* 0.0 */ alloc export = 1\n/* 0.1 */ exec\n  mad eA, r0, r1, c2\n  mul eM0, r0, r1\n"
      "/* 1.0 */ alloc colors\n/* 1.1 */ exece\n  max oC0, r0, r0\n";
  const uint64_t modification = SpirvShaderTranslator::PixelModification(2);
  const std::string without = Disassemble(Translate(text, ShaderType::kPixel, modification, Features()).words);
  EXPECT_EQ(without.find("xe_var_memexport"), std::string::npos) << without;
  EXPECT_NE(without.find("OpMemberDecorate %XeSharedMemory 0 NonWritable"), std::string::npos) << without;
  Features stores;
  stores.fragment_stores = true;
  const TranslatedShader with = Translate(text, ShaderType::kPixel, modification, stores);
  const std::string text_with = Disassemble(with.words);
  EXPECT_NE(text_with.find("xe_var_memexport_data_0"), std::string::npos) << text_with;
  EXPECT_EQ(text_with.find("NonWritable"), std::string::npos) << text_with;
  EXPECT_NE(text_with.find("OpAtomicAnd"), std::string::npos) << text_with;  // byte and 16-bit lanes
  EXPECT_EQ(Validate(with.words, 0x10000), "");
  // A vertex shader translated for the export compute stage may export without vertex stores.
  const std::string vertex =
      "/* 0.0 */ alloc export = 1\n/* 0.1 */ exece\n  mad eA, r0, r1, c2\n  mul eM0, r0, r1\n";
  const std::string compute = Disassemble(
      Translate(vertex, ShaderType::kVertex, SpirvShaderTranslator::VertexModification(2, 8), Features()).words);
  EXPECT_NE(compute.find("xe_var_memexport_address"), std::string::npos) << compute;
}

TEST(SpirvTranslator, SystemConstantsMatchTheRendererLayout) {
  const auto& offsets = SpirvShaderTranslator::SystemConstantOffsets();
  EXPECT_EQ(offsets[0], 0u);
  EXPECT_EQ(offsets[7], 28u);    // user_clip_planes
  EXPECT_EQ(offsets[8], 496u);   // vertex_index_min
  EXPECT_EQ(offsets[10], 124u);  // ndc_scale
  EXPECT_EQ(offsets[23], 288u);  // color_exp_bias
  EXPECT_EQ(offsets[35], 480u);  // edram_blend_constant
  EXPECT_EQ(offsets[37], 528u);  // pixel_position_scale_reciprocal

  Features dynamic;
  dynamic.dynamic_resolution_scale = true;
  for (const auto& [features, last_member] : {std::pair{Features(), "edram_blend_constant"},
                                              std::pair{dynamic, "pixel_position_scale_reciprocal"}}) {
    const TranslatedShader translated = Translate("/* 0.0 */ exece\n", ShaderType::kPixel, 0, features);
    const std::string text = Disassemble(translated.words);
    EXPECT_NE(text.find(std::string("OpMemberName %XeSystemConstants ") + (features.dynamic_resolution_scale ? "37" : "35") +
                        " \"" + last_member + "\""),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("OpMemberName %XeSystemConstants 36 \"texture_resolution_scale\"") != std::string::npos,
              features.dynamic_resolution_scale);
  }
}

TEST(SpirvTranslator, ModificationWordsAndRegisterCounts) {
  EXPECT_EQ(SpirvShaderTranslator::VertexModification(0x1FF, 0x18), (uint64_t(0xFF) << 17) | (uint64_t(8) << 32));
  EXPECT_EQ(SpirvShaderTranslator::PixelModification(0x140), uint64_t(0x40) << 32);
  // A vertex shader addressing registers dynamically gets the modification's 24 registers.
  const TranslatedShader translated =
      Translate("/* 0.0 */ exece\n  add r0, r[0+aL], c0\n", ShaderType::kVertex,
                SpirvShaderTranslator::VertexModification(24, 0));
  EXPECT_NE(Disassemble(translated.words).find("%_arr_v4float_uint_24"), std::string::npos)
      << Disassemble(translated.words);
}

TEST(SpirvTranslator, UnusedFloatConstantsDeclareNoBlock) {
  const TranslatedShader without = Translate("/* 0.0 */ exece\n  add r0, r0, r0\n", ShaderType::kVertex, 0);
  EXPECT_EQ(Disassemble(without.words).find("xe_uniform_float_constants"), std::string::npos);
  const TranslatedShader with = Translate("/* 0.0 */ exece\n  add r0, r0, c9\n", ShaderType::kVertex, 0);
  EXPECT_NE(Disassemble(with.words).find("xe_uniform_float_constants"), std::string::npos);
}

TEST(SpirvTranslator, UnknownOperationsFailTheTranslationButStillValidate) {
  const TranslatedShader translated = Translate("/* 0.0 */ exece\n  opcode_30 r0\n", ShaderType::kVertex, 0);
  EXPECT_FALSE(translated.valid);
  ASSERT_FALSE(translated.translation->errors().empty());
  EXPECT_EQ(translated.translation->errors()[0].message, "Unknown ALU vector operation");
  EXPECT_EQ(Validate(translated.words, 0x10000), "");
}

TEST(SpirvTranslator, VertexFetchReadsOnlyTheWordsItsComponentsNeed) {
  struct Case {
    uint32_t format;
    uint32_t used;
    uint32_t words;
  };
  const Case cases[] = {
      {6, 0b1000, 0b0001},  {7, 0b0001, 0b0001},  {16, 0b1000, 0b0000}, {17, 0b0100, 0b0001},
      {25, 0b0100, 0b0000}, {25, 0b0010, 0b0001}, {26, 0b0100, 0b0010}, {26, 0b0011, 0b0001},
      {31, 0b0001, 0b0001}, {32, 0b1000, 0b0010}, {32, 0b1001, 0b0011}, {33, 0b0010, 0b0000},
      {34, 0b0010, 0b0010}, {35, 0b1010, 0b1010}, {36, 0b0001, 0b0001}, {37, 0b0011, 0b0011},
      {38, 0b0100, 0b0100}, {57, 0b1100, 0b0100}, {57, 0b0000, 0b0000}, {42, 0b1111, 0b0000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SpirvShaderTranslator::VertexFetchWordMask(c.format, c.used), c.words)
        << "format " << c.format << " components " << c.used;
  }
}

TEST(SpirvTranslator, VertexFetchAddressesComeFromTheFetchConstant) {
  // vf0 is slot 95: its base address is word 190 of the fetch constants, element 47 word 2.
  const TranslatedShader translated =
      Translate("/* 0.0 */ exece\n  vfetch_full r1, r0.x, vf0, DataFormat=FMT_32_32_32_32_FLOAT, Stride=4\n",
                ShaderType::kVertex, SpirvShaderTranslator::VertexModification(4, 0));
  ASSERT_TRUE(translated.valid);
  const std::string text = Disassemble(translated.words);
  EXPECT_NE(text.find("%int_47 %int_2"), std::string::npos) << text;
  EXPECT_NE(text.find("%int_47 %int_3"), std::string::npos) << text;  // the endian mode
  EXPECT_NE(text.find("OpStore %xe_var_vfetch_address"), std::string::npos) << text;
  EXPECT_EQ(Validate(translated.words, 0x10000), "");
}

TEST(SpirvTranslator, TextureFetchesShareBindingsByKey) {
  const TranslatedShader translated = Translate(
      "/* 0.0 */ alloc colors\n"
      "/* 0.1 */ exece\n"
      "  tfetch2D r0, r0.xy, tf3, MagFilter=linear, MinFilter=linear, MipFilter=point, AnisoFilter=max4to1\n"
      "  tfetch2D r1, r0.xy, tf3, MagFilter=linear, MinFilter=linear, MipFilter=point, AnisoFilter=max4to1\n"
      "  tfetch2D r1, r0.xy, tf3, MagFilter=linear, MinFilter=linear, MipFilter=linear, AnisoFilter=max4to1\n"
      "  tfetchCube r2, r0.xyz, tf5, UseComputedLOD=false\n"
      "  add oC0, r0, r1\n",
      ShaderType::kPixel, SpirvShaderTranslator::PixelModification(4), Features::Everything());
  ASSERT_TRUE(translated.valid);
  EXPECT_EQ(Validate(translated.words, 0x10500), "");
  const std::string text = Disassemble(translated.words);
  // Set 3 in a pixel shader; textures take bindings 0-3, the samplers follow them.
  for (const char* name : {"xe_texture3_2d_u", "xe_texture3_2d_s", "xe_texture5_cube_u", "xe_texture5_cube_s",
                           "xe_sampler3_llp_a4", "xe_sampler3_lll_a4", "xe_sampler5_fff_a0"}) {
    EXPECT_NE(text.find(std::string("OpName %") + name + " \"" + name + "\""), std::string::npos) << name << "\n" << text;
  }
  EXPECT_NE(text.find("OpDecorate %xe_sampler3_llp_a4 Binding 4"), std::string::npos) << text;
  EXPECT_NE(text.find("OpDecorate %xe_sampler5_fff_a0 Binding 6"), std::string::npos) << text;
  EXPECT_NE(text.find("OpDecorate %xe_texture5_cube_s Binding 3"), std::string::npos) << text;
  EXPECT_NE(text.find("OpDecorate %xe_texture3_2d_u DescriptorSet 3"), std::string::npos) << text;

  const SpirvShader& shader = *translated.shader;
  ASSERT_TRUE(shader.bindings_prepared());
  // Fetch constant | dimension << 5 | signed << 7.
  EXPECT_EQ(shader.texture_binding_words(), (std::vector<uint32_t>{3 | 1 << 5, 3 | 1 << 5 | 1 << 7, 5 | 3 << 5,
                                                                    5 | 3 << 5 | 1 << 7}));
  // Fetch constant | mag << 5 | min << 7 | mip << 9 | aniso << 11; no LOD source keeps no aniso.
  EXPECT_EQ(shader.sampler_binding_words(),
            (std::vector<uint32_t>{3 | 1 << 5 | 1 << 7 | 0 << 9 | 3 << 11, 3 | 1 << 5 | 1 << 7 | 1 << 9 | 3 << 11,
                                   5 | 3 << 5 | 3 << 7 | 3 << 9 | 0 << 11}));
  EXPECT_EQ(shader.used_texture_mask(), (1u << 3) | (1u << 5));
}

TEST(SpirvTranslator, TextureQueriesThatCannotRunReportAndYieldZeros) {
  const TranslatedShader translated =
      Translate("/* 0.0 */ exece\n  getCompTexLOD2D r1.x___, r0.xy, tf0\n  getBCF2D r2.x___, r0.xy, tf0\n",
                ShaderType::kVertex, SpirvShaderTranslator::VertexModification(4, 0));
  // Both are reported but neither is fatal.
  EXPECT_TRUE(translated.valid);
  const auto& errors = translated.translation->errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].message, "getCompTexLOD used with explicit LOD or gradients - contradicts MSDN");
  EXPECT_EQ(errors[1].message, "getBCF is unimplemented");
  EXPECT_EQ(Disassemble(translated.words).find("OpImage"), std::string::npos);
  EXPECT_EQ(Validate(translated.words, 0x10000), "");
}

TEST(SpirvModulePasses, ResourceNamesAddOneSourceAndNameVariablesWithTheirBlocks) {
  const TranslatedShader translated = Translate("/* 0.0 */ exece\n  add r0, r0, c3\n", ShaderType::kVertex,
                                                SpirvShaderTranslator::VertexModification(2, 0));
  ASSERT_TRUE(translated.valid);
  const std::vector<uint32_t> named = AddResourceNames(translated.words.data(), translated.words.size(),
                                                       {{1, 0, 0, "SystemBlock"}, {0, 0, 1, "Push"}});
  const std::string text = Disassemble(named);
  EXPECT_EQ(Validate(named, 0x10000), "");
  EXPECT_NE(text.find("OpSource Unknown 0"), std::string::npos) << text;
  EXPECT_NE(text.find("OpName %SystemBlock \"SystemBlock\""), std::string::npos) << text;
  // Both the variable and its block type carry the name: the disassembler tells them apart.
  EXPECT_NE(text.find("OpName %SystemBlock_0 \"SystemBlock\""), std::string::npos) << text;
  EXPECT_EQ(text.find("Push"), std::string::npos) << text;  // no push constants in the module
  // A module that has a source gains no second one.
  const std::vector<uint32_t> again = AddResourceNames(named.data(), named.size(), {});
  const std::string again_text = Disassemble(again);
  EXPECT_EQ(again_text.find("OpSource"), again_text.rfind("OpSource"));
  EXPECT_EQ(again.size(), named.size());
}

TEST(SpirvModulePasses, TexturesAndSamplersAreNamedByTheirPlace) {
  // Two fetch constants give four textures (unsigned and signed) at 0-3 and two samplers at 4-5.
  const TranslatedShader translated = Translate(
      "/* 0.0 */ alloc colors\n"
      "/* 0.1 */ exece\n"
      "  tfetch2D r0, r0.xy, tf1, MagFilter=linear\n"
      "  tfetch2D r1, r0.xy, tf7, MagFilter=point\n"
      "  add oC0, r0, r1\n",
      ShaderType::kPixel, SpirvShaderTranslator::PixelModification(2) | 0x1);
  ASSERT_TRUE(translated.valid);
  std::vector<uint32_t> words = translated.words;
  ASSERT_TRUE(NameTexturesByPlace(words, 3, "xe_ps_", 32, 16));
  const std::string text = Disassemble(words);
  for (const char* name : {"xe_ps_t0", "xe_ps_t1", "xe_ps_t2", "xe_ps_t3", "xe_ps_s0", "xe_ps_s1"}) {
    EXPECT_NE(text.find(std::string("OpName %") + name + " \"" + name + "\""), std::string::npos) << name << "\n" << text;
  }
  EXPECT_NE(text.find("OpDecorate %xe_ps_s1 Binding 5"), std::string::npos) << text;
  EXPECT_EQ(text.find("xe_texture1_2d_u"), std::string::npos) << text;
  EXPECT_EQ(Validate(words, 0x10000), "");

  // The uniform blocks' set holds more than textures; too many textures leave a module alone.
  std::vector<uint32_t> blocks = translated.words;
  EXPECT_FALSE(NameTexturesByPlace(blocks, 1, "xe_ps_", 32, 16));
  EXPECT_EQ(blocks, translated.words);
  std::vector<uint32_t> limited = translated.words;
  EXPECT_FALSE(NameTexturesByPlace(limited, 3, "xe_ps_", 3, 16));
  EXPECT_EQ(limited, translated.words);
}

TEST(SpirvModulePasses, MotionVariantRunsTheBodyWithBothConstantSets) {
  const std::string text =
      "/* 0.0 */ alloc position\n/* 0.1 */ exec\n  mul oPos, r0, c4\n/* 1.0 */ alloc interpolators\n"
      "/* 1.1 */ exece\n  add o0, r0, c2\n";
  const uint64_t modification = SpirvShaderTranslator::VertexModification(2, 0) | 0x1;
  Features features = Features::Everything();
  features.spirv_version = 0x10400;
  const TranslatedShader translated = Translate(text, ShaderType::kVertex, modification, features);
  ASSERT_TRUE(translated.valid);
  const std::vector<uint32_t> motion = MakeMotionVertexShader(translated.words.data(), translated.words.size(), 30, 31);
  ASSERT_FALSE(motion.empty());
  EXPECT_EQ(Validate(motion, 0x10500), "") << Disassemble(motion);
  const std::string disassembly = Disassemble(motion);
  EXPECT_NE(disassembly.find("OpDecorate %xe_out_motion_previous Location 30"), std::string::npos) << disassembly;
  EXPECT_NE(disassembly.find("OpDecorate %xe_out_motion_current Location 31"), std::string::npos) << disassembly;
  // The float constants are at set 1, binding 1: the previous ones take the next free binding 5.
  EXPECT_NE(disassembly.find("OpDecorate %xe_uniform_float_constants_previous Binding 5"), std::string::npos)
      << disassembly;
  EXPECT_NE(disassembly.find("OpSelect"), std::string::npos);

  // Before SPIR-V 1.4, or with a requested location taken, there is no variant.
  const TranslatedShader old = Translate(text, ShaderType::kVertex, modification, Features());
  EXPECT_TRUE(MakeMotionVertexShader(old.words.data(), old.words.size(), 30, 31).empty());
  EXPECT_TRUE(MakeMotionVertexShader(translated.words.data(), translated.words.size(), 0, 31).empty());
}

}  // namespace
}  // namespace kit::graphics
