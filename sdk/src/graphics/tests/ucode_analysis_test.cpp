// What the analysis learns from a shader, and the translation driver over it.

#include <gtest/gtest.h>

#include "kit/graphics/shader.h"
#include "kit/graphics/shader_translator.h"
#include "kit/graphics/testing/ucode_assembler.h"
#include "kit/testing/log_capture.h"

namespace kit::graphics {
namespace {

std::unique_ptr<SpirvShader> Analysed(ShaderType type, std::string_view text) {
  const testing::AssembledUcode assembled = testing::AssembleUcode(text, type);
  EXPECT_TRUE(assembled.ok()) << assembled.error;
  auto shader = std::make_unique<SpirvShader>(type, 0x1F, assembled.words.data(), assembled.words.size(), false);
  AnalyzeUcode(*shader);
  return shader;
}

TEST(UcodeAnalysis, ProgramSizeComesFromTheFirstExecAddress) {
  // Pair 0: exec at address 2 with no instructions (w0 = 2, opcode 1 in w1 bits 12-15); pair 1:
  // two cnops; then three more pairs' worth of words that are not control flow.
  std::vector<uint32_t> words = {2, 1u << 12, 0, 0, 0, 0};
  words.resize(15, 0xFFFFFFFF);
  SpirvShader shader(ShaderType::kPixel, 0, words.data(), words.size(), false);
  AnalyzeUcode(shader);
  EXPECT_EQ(shader.analysis().cf_pair_count, 2u);
  EXPECT_TRUE(shader.is_analysed());
}

TEST(UcodeAnalysis, VertexShaderRegistersConstantsFetchesAndResults) {
  const auto vs = Analysed(ShaderType::kVertex,
                           "/* 0.0 */ cexec b9\n"
                           "  vfetch_full r2.xyz1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=3\n"
                           "  vfetch_mini r7.xy__, Offset=3, DataFormat=FMT_16_16_FLOAT\n"
                           "  vfetch_full r9.0001, r0.x, vf2, Stride=1\n"
                           "  mul r5, r2, c4\n"
                           "  + rcp r6.x___, c200.w\n"
                           "/* 0.1 */ loop i3, L3\n"
                           "/* 1.0 */ exec\n"
                           "  max4 o6.x___, r3\n"
                           "  max4 oPts.x___, r3\n"
                           "/* 1.1 */ endloop i3, L2\n"
                           "/* 2.0 */ exece\n"
                           "  dp4 oPos.x___, r2, c0\n"
                           "/* 2.1 */ cnop\n");
  const UcodeAnalysis& a = vs->analysis();
  EXPECT_EQ(a.cf_pair_count, 3u);
  EXPECT_EQ(a.labels, (std::set<uint32_t>{2, 3}));
  // r9 is written by a fetch that only writes constants: it still counts.
  EXPECT_EQ(a.register_count, 10u);
  EXPECT_FALSE(a.uses_register_addressing);
  EXPECT_EQ(a.float_constant_count, 3u);
  EXPECT_TRUE(a.IsFloatConstantUsed(0));
  EXPECT_TRUE(a.IsFloatConstantUsed(4));
  EXPECT_TRUE(a.IsFloatConstantUsed(200));
  EXPECT_TRUE(a.IsBoolConstantUsed(9));
  EXPECT_FALSE(a.IsBoolConstantUsed(8));
  EXPECT_EQ(a.loop_constants_used, 1u << 3);
  // vf0 is fetch slot 95, vf2 slot 93.
  EXPECT_TRUE(a.IsVertexFetchSlotUsed(95));
  EXPECT_TRUE(a.IsVertexFetchSlotUsed(93));
  ASSERT_EQ(a.vertex_bindings.size(), 1u);
  EXPECT_EQ(a.vertex_bindings[0].fetch_slot, 95u);
  EXPECT_EQ(a.vertex_bindings[0].stride_words, 3u);
  EXPECT_EQ(a.vertex_bindings[0].fetches.size(), 2u);
  EXPECT_EQ(a.interpolators_written, 1u << 6);
  EXPECT_EQ(a.point_size_components_written, 1u);
  EXPECT_FALSE(a.UsesMemExport());
}

TEST(UcodeAnalysis, RelativeAddressing) {
  const auto vs = Analysed(ShaderType::kVertex,
                           "/* 0.0 */ exece\n"
                           "  add r[1+aL], r2, c[3+a0]\n"
                           "/* 0.1 */ cnop\n");
  const UcodeAnalysis& a = vs->analysis();
  EXPECT_TRUE(a.uses_register_addressing);
  EXPECT_EQ(a.register_count, 3u);
  EXPECT_TRUE(a.float_constants_addressed_relatively);
  EXPECT_EQ(a.float_constant_count, 256u);
  EXPECT_TRUE(a.IsFloatConstantUsed(255));
}

TEST(UcodeAnalysis, PixelShaderTexturesTargetsDepthAndKills) {
  const auto ps = Analysed(ShaderType::kPixel,
                           "/* 0.0 */ exec\n"
                           "  tfetch2D r0, r1.xy, tf4\n"
                           "  tfetch2D r2.xy__, r1.zw, tf4\n"
                           "  setTexLOD r1.x, tf6\n"
                           "  tfetchCube r3.0001, r1.xyz, tf1\n"
                           "/* 0.1 */ alloc colors\n"
                           "/* 1.0 */ exece\n"
                           "  kill_gt r0._, r1, c2\n"
                           "  mul oC2, r0, r2\n"
                           "  max oDepth.x___, r0, r0\n"
                           "/* 1.1 */ cnop\n");
  const UcodeAnalysis& a = ps->analysis();
  ASSERT_EQ(a.texture_bindings.size(), 3u);
  EXPECT_EQ(a.texture_bindings[0].binding_index, 0u);
  EXPECT_EQ(a.texture_bindings[1].binding_index, 0u);
  EXPECT_EQ(a.texture_bindings[2].binding_index, 1u);
  EXPECT_EQ(a.texture_bindings[2].fetch_constant, 1u);
  EXPECT_EQ(a.UsedTextureFetchMask(), (1u << 4) | (1u << 1));
  EXPECT_TRUE(a.texture_results_used);
  EXPECT_EQ(a.color_targets_written, 1u << 2);
  EXPECT_TRUE(a.writes_depth);
  EXPECT_TRUE(a.kills_pixels);
}

TEST(UcodeAnalysis, TextureResultsOfConstantsOnlyAreNotUsed) {
  const auto ps = Analysed(ShaderType::kPixel,
                           "/* 0.0 */ exece\n"
                           "  tfetch2D r0.0001, r1.xy, tf0\n"
                           "/* 0.1 */ cnop\n");
  EXPECT_FALSE(ps->analysis().texture_results_used);
  EXPECT_EQ(ps->analysis().texture_bindings.size(), 1u);
}

TEST(UcodeAnalysis, UnsupportedExportIsLoggedAndWritesNothing) {
  // An export to index 40 in a vertex shader: d0 bits 0-5 = 40, export bit 15, vector mask xyzw.
  const uint32_t words[] = {
      0x00001001, 0x00002000, 0x00000000,  // exece at address 1, one ALU instruction; cnop
      40 | (1u << 15) | (0xFu << 16) | (50u << 26), 0, (1u << 24) | (7u << 29),
  };
  kit::testing::LogCapture log("gpu");
  SpirvShader shader(ShaderType::kVertex, 0, words, 6, false);
  AnalyzeUcode(shader);
  EXPECT_TRUE(log.Contains("Unsupported write to export 40"));
  EXPECT_EQ(shader.analysis().interpolators_written, 0u);
  EXPECT_EQ(shader.analysis().register_count, 1u);  // the operands r0
}

TEST(UcodeAnalysis, MemoryExportReachability) {
  const auto vs = Analysed(ShaderType::kVertex,
                           "/* 0.0 */ alloc export = 1\n"
                           "/* 0.1 */ exec\n"
                           "  mad eA, r0, r1, c5\n"
                           "  mul eM0, r0, r1\n"
                           "  mul eM2, r0, r1\n"
                           "/* 1.0 */ exec\n"
                           "  mul r3, r0, r1\n"
                           "/* 1.1 */ cexece b1\n"
                           "  mul r3, r0, r1\n"
                           "/* 2.0 */ alloc export = 1\n"
                           "/* 2.1 */ exece\n"
                           "  mul r4, r0, r1\n");
  const UcodeAnalysis& a = vs->analysis();
  EXPECT_EQ(a.memexport_data_written, 0x5u);
  EXPECT_EQ(a.memexport_stream_constants, (std::set<uint32_t>{5}));
  EXPECT_EQ(a.MemExportWrittenInBlock(1), 0x5u);
  EXPECT_EQ(a.MemExportWrittenBefore(1), 0u);
  EXPECT_EQ(a.MemExportWrittenBefore(2), 0x5u);
  EXPECT_EQ(a.MemExportWrittenBefore(3), 0x5u);
  EXPECT_EQ(a.MemExportWrittenBefore(4), 0x5u);  // reached past the conditional end
  EXPECT_EQ(a.MemExportWrittenBefore(5), 0u);    // behind the alloc that flushed them
  EXPECT_EQ(a.memexport_pending_at_end, 0x5u);   // the conditional end
}

TEST(UcodeAnalysis, ExportAddressWithoutAStreamConstantIsLogged) {
  kit::testing::LogCapture log("gpu");
  const auto vs = Analysed(ShaderType::kVertex,
                           "/* 0.0 */ exece\n"
                           "  add eA, r0, c7\n"
                           "/* 0.1 */ cnop\n");
  EXPECT_TRUE(log.Contains("Couldn't extract memexport stream constant index"));
  EXPECT_TRUE(vs->analysis().memexport_stream_constants.empty());
}

TEST(UcodeAnalysis, ExecPastTheMicrocodeStopsAtItsEnd) {
  // exece at address 1 with a count of 5 while only one instruction follows.
  const uint32_t words[] = {0x00005001, 0x00002200, 0, 50u << 26, 0, (2u << 24) | (7u << 29)};
  kit::testing::LogCapture log("gpu");
  SpirvShader shader(ShaderType::kPixel, 0, words, 6, false);
  AnalyzeUcode(shader);
  EXPECT_TRUE(log.Contains("reaches past the microcode"));
  EXPECT_EQ(shader.ucode_disassembly(),
            "/*    0.0 */       exece\n"
            "/*    0   */          nop\n"
            "/*    0.1 */       cnop\n");
}

TEST(UcodeAnalysis, InterpolatorInputMask) {
  const auto ps = Analysed(ShaderType::kPixel,
                           "/* 0.0 */ exece\n"
                           "  mul oC0, r3, r[0+aL]\n"
                           "/* 0.1 */ cnop\n");
  ASSERT_EQ(ps->analysis().register_count, 4u);
  // SQ_PROGRAM_CNTL bits 8-13: register count - 1 of the program; bit 18: parameter generation;
  // SQ_CONTEXT_MISC bits 8-15: the interpolator it replaces.
  const struct {
    uint32_t program_cntl, context_misc, mask, param_gen;
  } cases[] = {
      {0, 0, 0xF, 0xFFFFFFFF},
      {5u << 8, 0, 0x3F, 0xFFFFFFFF},                 // addressing raises the count to 6
      {40u << 8, 0, 0xFFFF, 0xFFFFFFFF},              // at most 16
      {1u << 18, 2u << 8, 0xB, 2},                    // parameter generation in interpolator 2
      {1u << 18, 9u << 8, 0xF, 0xFFFFFFFF},           // beyond the count: none
  };
  for (const auto& c : cases) {
    const InterpolatorInputs inputs = InterpolatorInputMask(*ps, c.program_cntl, c.context_misc);
    EXPECT_EQ(inputs.mask, c.mask) << c.program_cntl;
    EXPECT_EQ(inputs.param_gen_interpolator, c.param_gen) << c.program_cntl;
  }
}

// Records the handlers' calls as text.
class RecordingTranslator : public ShaderTranslator {
 public:
  std::string calls;
  bool fail_fatally = false;

 protected:
  uint32_t ModificationRegisterCount() const override { return 32; }
  void BeginModule() override { calls += "begin;"; }
  std::vector<uint8_t> FinishModule() override {
    calls += "finish;";
    return {1, 2, 3};
  }
  void RecordBindings() override { calls += "bindings;"; }
  void PreProcessControlFlowInstructions(const std::vector<uint64_t>& instructions) override {
    calls += "cf" + std::to_string(instructions.size()) + ";";
  }
  void OpenLabel(uint32_t index) override { calls += "label" + std::to_string(index) + ";"; }
  void ProcessExecInstructionBegin(const ParsedExec& exec) override { calls += std::string(exec.name) + "{"; }
  void ProcessExecInstructionEnd(const ParsedExec&) override { calls += "};"; }
  void ProcessJumpInstruction(const ParsedJump& jump) override { calls += "jmp" + std::to_string(jump.address) + ";"; }
  void ProcessAllocInstruction(const ParsedAlloc&, uint8_t before) override {
    calls += "alloc" + std::to_string(before) + ";";
  }
  void ProcessTextureFetchInstruction(const ParsedTextureFetch& fetch) override {
    calls += std::string(fetch.opcode_name) + ";";
  }
  void ProcessVertexFetchInstruction(const ParsedVertexFetch& fetch) override {
    calls += std::string(fetch.opcode_name) + ";";
  }
  void ProcessAluInstruction(const ParsedAluInstruction& alu, uint8_t memexport) override {
    calls += std::string(alu.vector_opcode_name()) + "/" + std::to_string(memexport) + ";";
    if (fail_fatally) EmitTranslationError("cannot", true);
  }
};

TEST(ShaderTranslator, WalksControlFlowAndStoresTheResult) {
  const auto vs = Analysed(ShaderType::kVertex,
                           "/* 0.0 */ exec\n"
                           "  vfetch_full r0, r0.x, vf0\n"
                           "  mul eM1, r0, r1\n"
                           "  add r2, r[0+aL], r1\n"
                           "/* 0.1 */ cjmp b0, L3\n"
                           "/* 1.0 */ alloc export = 1\n"
                           "/* 1.1 */ exece\n"
                           "  mul r0, r0, r1\n");
  RecordingTranslator translator;
  Shader::Translation* translation = vs->FindOrAddTranslation(7);
  EXPECT_TRUE(translator.TranslateAnalyzedShader(*translation));
  // eM1 (mask 2) written in the first block reaches the alloc, and the last block through the
  // conditional jump that skips the alloc.
  EXPECT_EQ(translator.calls,
            "begin;cf4;exec{vfetch_full;mul/2;add/2;};jmp3;alloc2;label3;exece{mul/2;};finish;bindings;");
  EXPECT_TRUE(translation->is_translated());
  EXPECT_TRUE(translation->is_valid());
  EXPECT_EQ(translation->translated_binary(), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(ShaderTranslator, FatalErrorsMakeTheTranslationInvalid) {
  const auto ps = Analysed(ShaderType::kPixel, "/* 0.0 */ exece\n  mul oC0, r0, r1\n/* 0.1 */ cnop\n");
  kit::testing::LogCapture log("gpu");
  RecordingTranslator translator;
  translator.fail_fatally = true;
  Shader::Translation* translation = ps->FindOrAddTranslation(0);
  EXPECT_FALSE(translator.TranslateAnalyzedShader(*translation));
  EXPECT_TRUE(translation->is_translated());
  EXPECT_FALSE(translation->is_valid());
  ASSERT_EQ(translation->errors().size(), 1u);
  EXPECT_EQ(translation->errors()[0].message, "cannot");
  EXPECT_TRUE(log.Contains("Shader translation fatal error: cannot"));
}

TEST(ShaderTranslator, RefusesAShaderThatWasNotAnalysed) {
  const uint32_t words[] = {0, 0, 0};
  SpirvShader shader(ShaderType::kPixel, 0, words, 3, false);
  kit::testing::LogCapture log("gpu");
  RecordingTranslator translator;
  EXPECT_FALSE(translator.TranslateAnalyzedShader(*shader.FindOrAddTranslation(0)));
  EXPECT_TRUE(log.Contains("AnalyzeUcode must be done on the shader before translation"));
  EXPECT_TRUE(translator.calls.empty());
}

}  // namespace
}  // namespace kit::graphics
