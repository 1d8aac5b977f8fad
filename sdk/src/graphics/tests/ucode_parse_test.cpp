// Instruction parsers and their text lines, from raw microcode words.

#include <gtest/gtest.h>

#include "kit/graphics/ucode.h"
#include "kit/graphics/ucode_disasm.h"
#include "kit/testing/log_capture.h"

namespace kit::graphics {
namespace {

std::string Text(const auto& record) {
  string::StringBuffer buffer;
  DisassembleInstruction(record, buffer);
  return buffer.text();
}

// A vector "max" writing nothing from r0, r0 and a scalar retain_prev writing nothing: d0 holds
// scalar opcode 50 in bits 26-31, d2 vector opcode 2 in bits 24-28 and all three register flags.
constexpr ExecInstructionWords kNopAlu = {50u << 26, 0, (2u << 24) | (7u << 29)};

TEST(UcodeParse, ControlFlowPairsSplitIntoTwoInstructions) {
  // Instruction 0: w0 = 0x11112222, w1 = 0x3333; instruction 1: w0 = 0x55554444, w1 = 0x6666.
  const uint32_t words[] = {0x11112222, 0x44443333, 0x66665555};
  ControlFlowInstruction even, odd;
  ASSERT_TRUE(ControlFlowInstructionAt(words, 0, even));
  ASSERT_TRUE(ControlFlowInstructionAt(words, 1, odd));
  EXPECT_EQ(even.w0, 0x11112222u);
  EXPECT_EQ(even.w1, 0x3333u);
  EXPECT_EQ(odd.w0, 0x55554444u);
  EXPECT_EQ(odd.w1, 0x6666u);
  const std::array<uint32_t, 3> packed = PackControlFlowPair(even, odd);
  EXPECT_EQ(packed, (std::array<uint32_t, 3>{0x11112222, 0x44443333, 0x66665555}));
  ControlFlowInstruction beyond;
  EXPECT_FALSE(ControlFlowInstructionAt(words, 2, beyond));
}

TEST(UcodeParse, ExecFieldsAndNames) {
  const struct {
    uint32_t w0, w1;
    const char* text;
  } cases[] = {
      // opcode 1, address 5, count 2, predicate clean (w1 bit 9).
      {0x00002005, (1u << 12) | (1u << 9), "      exec\n"},
      // opcode 2 without predicate clean.
      {0x00001005, 2u << 12, "      exece    // PredicateClean=false\n"},
      // opcode 3: bool constant 5 (w1 bits 2-9), condition false, yield (w0 bit 15).
      {0x00008000, (3u << 12) | (5u << 2), "      cexec !b5, Yield=true    // PredicateClean=false\n"},
      // opcode 14: predicate-clean conditional end on b7 true.
      {0, (14u << 12) | (7u << 2) | (1u << 10), "      cexece b7\n"},
      // opcode 6: predicated end, condition true, yield.
      {0x00008000, (6u << 12) | (1u << 10) | (1u << 9), " (p0) exece Yield=true\n"},
      // opcode 5: predicated on false.
      {0, (5u << 12) | (1u << 9), "(!p0) exec\n"},
  };
  for (const auto& c : cases) {
    const ParsedExec exec = ParseExec({c.w0, c.w1}, 0);
    EXPECT_EQ(Text(exec), c.text);
  }
  const ParsedExec exec = ParseExec({0x00002005u | (0x9u << 16), 1u << 12}, 3);
  EXPECT_EQ(exec.address, 5u);
  EXPECT_EQ(exec.count, 2u);
  EXPECT_TRUE(exec.IsFetch(0));
  EXPECT_FALSE(exec.IsSerialize(0));
  EXPECT_FALSE(exec.IsFetch(1));
  EXPECT_TRUE(exec.IsSerialize(1));
}

TEST(UcodeParse, BranchConditionKinds) {
  // Call (opcode 9) to 0x123: unconditional with w0 bit 13, predicated with bit 14, else on a
  // bool constant.
  EXPECT_EQ(Text(ParseCall({0x123 | (1u << 13), 9u << 12}, 0)), "      call L291\n");
  EXPECT_EQ(Text(ParseCall({0x123 | (1u << 14), 9u << 12}, 0)), "(!p0) call L291\n");
  EXPECT_EQ(Text(ParseJump({0x3 | (1u << 14), (11u << 12) | (1u << 10)}, 0)), " (p0) jmp L3\n");
  EXPECT_EQ(Text(ParseJump({0x3, (11u << 12) | (9u << 2)}, 0)), "      cjmp !b9, L3\n");
  EXPECT_EQ(Text(ParseLoopStart({4 | (1u << 13) | (3u << 16), 7u << 12}, 0)), "      loop i3, L4, Repeat=true\n");
  EXPECT_EQ(Text(ParseLoopEnd({2 | (3u << 16) | (1u << 21), 8u << 12}, 0)), "(!p0) endloop i3, L2\n");
  EXPECT_EQ(Text(ParseReturn({0, 10u << 12}, 0)), "      ret\n");
  EXPECT_EQ(Text(ParseAlloc({3, (12u << 12) | (3u << 9)}, 0, ShaderType::kPixel)), "      alloc export = 3\n");
  EXPECT_EQ(Text(ParseAlloc({0, (12u << 12) | (2u << 9)}, 0, ShaderType::kPixel)), "      alloc colors\n");
  EXPECT_EQ(Text(ParseAlloc({0, (12u << 12) | (2u << 9)}, 0, ShaderType::kVertex)), "      alloc interpolators\n");
  EXPECT_EQ(Text(ParseAlloc({0, 12u << 12}, 0, ShaderType::kVertex)), "      alloc \n");
}

TEST(UcodeParse, MiniFetchTakesSourceSlotAndStrideOfTheFullFetch) {
  // Full fetch: source r3 (d0 bits 5-10), fetch constant 2 (bits 20-24), slot 1 (bits 25-26),
  // result swizzle xyzw (0x688), stride 12 (d2 bits 0-7).
  const ExecInstructionWords full = {(3u << 5) | (2u << 20) | (1u << 25), 0x688, 12};
  // Mini fetch (d1 bit 30): its own source r9, constant 5 and stride 99 are not used; offset 4.
  const ExecInstructionWords mini = {(9u << 5) | (5u << 20) | (4u << 12), (1u << 30) | 0xFC8, 99 | (4u << 8)};
  ParsedVertexFetch parsed;
  EXPECT_TRUE(ParseVertexFetch(full, {}, parsed));
  EXPECT_EQ(parsed.fetch_slot(), 7u);
  EXPECT_FALSE(ParseVertexFetch(mini, full, parsed));
  EXPECT_TRUE(parsed.is_mini);
  EXPECT_EQ(parsed.fetch_slot(), 7u);
  EXPECT_EQ(parsed.stride, 12u);
  EXPECT_EQ(parsed.operands[0].storage_index, 3u);
  EXPECT_EQ(parsed.offset, 4);
  EXPECT_EQ(parsed.result.index, 4u);
  // Result swizzle 0xFC8: x (0), y (1), z and w unwritten (7).
  EXPECT_EQ(Text(parsed), "         vfetch_mini r4.xy__, Offset=4\n");
}

TEST(UcodeParse, VertexFetchConstantPrintsCountedFromTheTop) {
  // Fetch constant 31, slot 2: fetch slot 95, printed vf0; source component w (d0 bits 30-31).
  const ExecInstructionWords d = {(31u << 20) | (2u << 25) | (3u << 30), 0x688, 0};
  ParsedVertexFetch parsed;
  ParseVertexFetch(d, {}, parsed);
  EXPECT_EQ(Text(parsed), "         vfetch_full r0, r0.w, vf0\n");
}

TEST(UcodeParse, TextureFetchOutsideTheOpcodeListIsNotParsed) {
  ParsedTextureFetch parsed;
  parsed.offset_x = 42.0f;  // a marker the parser must leave alone
  ParseTextureFetch({20, 0, 0}, parsed);
  EXPECT_FALSE(parsed.is_valid);
  EXPECT_EQ(parsed.offset_x, 42.0f);
}

TEST(UcodeParse, TextureFetchAtDefaultsPrintsNoAttribute) {
  // tfetch2D r1, r2.xy, tf3: opcode 1, source r2, result r1, fetch valid only (d0 bit 19),
  // source swizzle x, y (0 then 1 << 28); filters 3, anisotropy 7, volume filters 3, computed
  // LOD (d1 bit 28); dimension 2D (d2 bits 14-15).
  const ExecInstructionWords d = {1 | (2u << 5) | (1u << 12) | (1u << 19) | (3u << 20) | (1u << 28),
                                  0x688 | (0xFFu << 12) | (0xFu << 24) | (1u << 28) | (1u << 20) | (1u << 19) |
                                      (1u << 18),
                                  1u << 14};
  ParsedTextureFetch parsed;
  ParseTextureFetch(d, parsed);
  ASSERT_TRUE(parsed.is_valid);
  EXPECT_EQ(parsed.aniso_filter, 7u);
  EXPECT_EQ(Text(parsed), "         tfetch2D r1, r2.xy, tf3\n");
}

TEST(UcodeParse, NonZeroResultComponentsByOpcode) {
  const struct {
    uint32_t opcode;
    uint32_t dimension;
    uint32_t mip_filter;
    uint32_t result_swizzle;  // 3 bits per component
    uint32_t expected;
  } cases[] = {
      {1, 1, 3, 0x688, 0xF},         // tfetch: all four
      {1, 1, 3, 0xFC0, 0x1},         // tfetch writing x from x only
      {16, 1, 3, 0x688, 0x1},        // getBCF: x
      {19, 0, 1, 0x688, 0x9},        // getWeights1D: x and w
      {19, 1, 1, 0x688, 0xB},        // getWeights2D: x, y, w
      {19, 1, 0, 0x688, 0x3},        // ... without w under a point mip filter
      {19, 2, 2, 0x688, 0x7},        // getWeights3D under a base-map mip filter: no w
      {19, 3, 1, 0x688, 0xB},        // getWeightsCube
      {18, 1, 3, 0x688 | 0, 0xF},    // getGradients
      {1, 1, 3, 0x924, 0x0},         // every component written as a constant (4)
  };
  for (const auto& c : cases) {
    const ExecInstructionWords d = {c.opcode, c.result_swizzle | (c.mip_filter << 16), c.dimension << 14};
    ParsedTextureFetch parsed;
    ParseTextureFetch(d, parsed);
    EXPECT_EQ(NonZeroResultComponents(parsed), c.expected) << c.opcode << " " << c.dimension;
  }
}

TEST(UcodeParse, AluSwizzlesModifiersAndRelativeConstants) {
  // mul r2, -r1.wzyx, c[4+a0] + rcp r3.x___, c5.w (slot C, first constant, relative via a0).
  ExecInstructionWords d = kNopAlu;
  d[0] = 2 | (0xFu << 16) | (3u << 8) | (1u << 20) | (19u << 26);
  // A: r1 with swizzle w,z,y,x: fields (3-0, 2-1, 1-2, 0-3) mod 4 = 3, 1, 3, 1 -> 0x77.
  // B: c4, relative first constant (d1 bit 31) through a0 (bit 29). C: c5, scalar reads field 3
  // + 3 = w, so field 3 = 0.
  d[1] = (0x77u << 16) | (1u << 26) | (1u << 31) | (1u << 29);
  d[2] = (1u << 16) | (4u << 8) | 5 | (1u << 24) | (1u << 31);
  ParsedAluInstruction alu;
  ParseAluInstruction(d, ShaderType::kVertex, alu);
  EXPECT_EQ(Text(alu),
            "         mul r2, -r1.wzyx, c[4+a0]\n"
            "              +       rcp r3.x___, c5.w\n");
  EXPECT_EQ(alu.vector_operands[1].addressing_mode, AddressingMode::kAddressRegister);
  EXPECT_EQ(alu.scalar_operands[0].addressing_mode, AddressingMode::kAbsolute);
}

TEST(UcodeParse, ConstantAndRegisterScalarOpcodesCarryARegisterBitInTheOpcode) {
  // mulsc (42) and 43 differ in d0 bit 26 only: bit 0 of the register. The register's bit 1 is
  // d2 bit 29 and bits 2-5 are d1 bits 2-5.
  for (uint32_t opcode : {42u, 43u}) {
    ExecInstructionWords d = kNopAlu;
    d[0] = (opcode << 26) | (1u << 20);
    d[1] = (1u << 2) | 2;                             // register bits 2-5 = 1 -> 4; register component z
    d[2] = (2u << 24) | (3u << 30) | (1u << 29) | 7;  // A, B registers; register bit 1; constant c7
    ParsedAluInstruction alu;
    ParseAluInstruction(d, ShaderType::kPixel, alu);
    ASSERT_EQ(alu.scalar_operand_count, 2u);
    EXPECT_EQ(alu.scalar_opcode_name(), "mulsc");
    EXPECT_EQ(alu.scalar_operands[1].storage_index, 6u + (opcode & 1));
    EXPECT_EQ(alu.scalar_operands[1].components[0], 2);
    EXPECT_EQ(alu.scalar_operands[0].storage_index, 7u);
    EXPECT_EQ(alu.scalar_operands[0].components[0], 3);  // field 0 + 3
  }
}

TEST(UcodeParse, ExportTargetsByStage) {
  kit::testing::LogCapture log("gpu");
  const struct {
    uint32_t index;
    ShaderType type;
    ResultTarget target;
    uint32_t target_index;
  } cases[] = {
      {61, ShaderType::kPixel, ResultTarget::kDepth, 0},
      {61, ShaderType::kVertex, ResultTarget::kNone, 0},
      {2, ShaderType::kPixel, ResultTarget::kColor, 2},
      {15, ShaderType::kVertex, ResultTarget::kInterpolator, 15},
      {62, ShaderType::kVertex, ResultTarget::kPosition, 0},
      {63, ShaderType::kVertex, ResultTarget::kPointSize, 0},
      {32, ShaderType::kPixel, ResultTarget::kExportAddress, 0},
      {37, ShaderType::kVertex, ResultTarget::kExportData, 4},
      {40, ShaderType::kVertex, ResultTarget::kNone, 0},
  };
  for (const auto& c : cases) {
    ExecInstructionWords d = kNopAlu;
    d[0] |= c.index | (1u << 15) | (1u << 16);
    ParsedAluInstruction alu;
    ParseAluInstruction(d, c.type, alu);
    EXPECT_EQ(alu.vector_result.target, c.target) << c.index;
    EXPECT_EQ(alu.vector_result.index, c.target_index) << c.index;
  }
  EXPECT_TRUE(log.Contains("ShaderTranslator::ParseAluInstruction: Unsupported write to export 61"));
  EXPECT_TRUE(log.Contains("ShaderTranslator::ParseAluInstruction: Unsupported write to export 40"));
  EXPECT_EQ(ResultTargetComponentCount(ResultTarget::kDepth), 1u);
  EXPECT_EQ(ResultTargetComponentCount(ResultTarget::kPointSize), 3u);
}

TEST(UcodeParse, ExportComponentsFromBothMasks) {
  // oC0 with vector mask x, y (d0 16-19 = 3) and scalar mask y, z (20-23 = 6): x vector, y both
  // (constant 1), z scalar, w neither: constant 0 with d0 bit 14, else unwritten.
  for (bool zero_unwritten : {false, true}) {
    ExecInstructionWords d = kNopAlu;
    d[0] = (1u << 15) | (3u << 16) | (6u << 20) | (zero_unwritten ? 1u << 14 : 0) | (2u << 26);
    d[2] = (1u << 24) | (7u << 29);  // mul r0, r0 ; muls r0.xy
    ParsedAluInstruction alu;
    ParseAluInstruction(d, ShaderType::kPixel, alu);
    EXPECT_EQ(alu.vector_result.write_mask, zero_unwritten ? 0xBu : 0x3u);
    EXPECT_EQ(alu.vector_result.components[1], kComponentOne);
    EXPECT_EQ(alu.scalar_result.write_mask, 0x4u);
    EXPECT_EQ(Text(alu), zero_unwritten ? "         mul oC0.x1_0, r0, r0\n"
                                          "              +       muls oC0.__z_, r0.wx\n"
                                        : "         mul oC0.x1__, r0, r0\n"
                                          "              +       muls oC0.__z_, r0.wx\n");
  }
}

TEST(UcodeParse, DefaultNopsAndDoesNothing) {
  ParsedAluInstruction alu;
  ParseAluInstruction(kNopAlu, ShaderType::kPixel, alu);
  EXPECT_TRUE(VectorOpIsNop(alu));
  EXPECT_TRUE(ScalarOpIsNop(alu));
  EXPECT_TRUE(DoesNothing(alu));
  EXPECT_EQ(Text(alu), "         nop\n");

  // Only a scalar operation: one line that begins with three spaces.
  ExecInstructionWords scalar_only = kNopAlu;
  scalar_only[0] = (19u << 26) | (1u << 20) | (5u << 8);
  ParseAluInstruction(scalar_only, ShaderType::kPixel, alu);
  EXPECT_TRUE(VectorOpIsNop(alu));
  EXPECT_FALSE(ScalarOpIsNop(alu));
  EXPECT_EQ(Text(alu), "         rcp r5.x___, r0.w\n");

  // kill_eq writing nothing still does something (its table flags).
  ExecInstructionWords kill = kNopAlu;
  kill[2] = (24u << 24) | (7u << 29);
  ParseAluInstruction(kill, ShaderType::kPixel, alu);
  EXPECT_FALSE(DoesNothing(alu));
}

TEST(UcodeParse, MemExportStreamConstant) {
  // mad eA, r0, r1, c9: export 32, vector mask xyzw; C is the constant c9.
  ExecInstructionWords d = kNopAlu;
  d[0] = 32 | (1u << 15) | (0xFu << 16) | (50u << 26);
  d[2] = (11u << 24) | (3u << 30) | (1u << 8) | 9;
  ParsedAluInstruction alu;
  ParseAluInstruction(d, ShaderType::kVertex, alu);
  EXPECT_EQ(MemExportStreamConstant(alu), 9);
  ExecInstructionWords negated = d;
  negated[1] |= 1u << 24;  // C negated
  ParseAluInstruction(negated, ShaderType::kVertex, alu);
  EXPECT_EQ(MemExportStreamConstant(alu), -1);
  ExecInstructionWords partial = d;
  partial[0] = (partial[0] & ~(0xFu << 16)) | (0x7u << 16);  // w not written
  ParseAluInstruction(partial, ShaderType::kVertex, alu);
  EXPECT_EQ(MemExportStreamConstant(alu), -1);
}

TEST(UcodeDisassembly, OperandAndResultText) {
  const struct {
    InstructionOperand operand;
    const char* text;
  } operands[] = {
      {{StorageSource::kRegister, 5, AddressingMode::kAbsolute, false, false, 4, {0, 1, 2, 3}}, "r5"},
      {{StorageSource::kRegister, 5, AddressingMode::kAbsolute, false, false, 4, {0, 0, 0, 0}}, "r5.xxxx"},
      {{StorageSource::kFloatConstant, 3, AddressingMode::kAddressRegister, true, true, 4, {3, 2, 1, 0}},
       "-c_abs[3+a0].wzyx"},
      {{StorageSource::kRegister, 7, AddressingMode::kAbsolute, false, true, 1, {2, 1, 2, 3}}, "r_abs[7].z"},
      {{StorageSource::kRegister, 1, AddressingMode::kLoopRelative, false, false, 0, {0, 1, 2, 3}}, "r[1+aL]."},
  };
  for (const auto& c : operands) {
    string::StringBuffer buffer;
    DisassembleOperand(c.operand, buffer);
    EXPECT_EQ(buffer.text(), c.text);
  }
  const struct {
    InstructionResult result;
    const char* text;
  } results[] = {
      {{ResultTarget::kRegister, 4, AddressingMode::kAbsolute, 0, {0, 1, 2, 3}, false}, "r4._"},
      {{ResultTarget::kRegister, 4, AddressingMode::kAbsolute, 2, {0, 2, 2, 3}, false}, "r4._z__"},
      {{ResultTarget::kColor, 1, AddressingMode::kAbsolute, 0xF, {0, 1, 2, 3}, false}, "oC1"},
      {{ResultTarget::kExportData, 2, AddressingMode::kAddressRegister, 0xF, {0, 1, 2, 3}, false}, "eM[2+a0]"},
      {{ResultTarget::kPosition, 0, AddressingMode::kAbsolute, 0xF, {0, 1, 4, 5}, false}, "oPos.xy01"},
      {{ResultTarget::kDepth, 0, AddressingMode::kAbsolute, 1, {0, 1, 2, 3}, false}, "oDepth.x___"},
      {{ResultTarget::kNone, 0, AddressingMode::kAbsolute, 0, {0, 1, 2, 3}, false}, "._"},
  };
  for (const auto& c : results) {
    string::StringBuffer buffer;
    DisassembleResult(c.result, buffer);
    EXPECT_EQ(buffer.text(), c.text);
  }
}

}  // namespace
}  // namespace kit::graphics
