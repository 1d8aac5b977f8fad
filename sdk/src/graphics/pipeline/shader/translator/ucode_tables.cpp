// Opcode tables of the ALU and the names of vertex data formats.

#include <array>

#include "kit/graphics/ucode.h"

namespace kit::graphics {
namespace {

constexpr uint8_t kXYZW = 0xF;

constexpr std::array<AluVectorOpcodeInfo, 32> kVectorOpcodes = {{
    {"add", 2, {kXYZW, kXYZW, 0}, 0},
    {"mul", 2, {kXYZW, kXYZW, 0}, 0},
    {"max", 2, {kXYZW, kXYZW, 0}, 0},
    {"min", 2, {kXYZW, kXYZW, 0}, 0},
    {"seq", 2, {kXYZW, kXYZW, 0}, 0},
    {"sgt", 2, {kXYZW, kXYZW, 0}, 0},
    {"sge", 2, {kXYZW, kXYZW, 0}, 0},
    {"sne", 2, {kXYZW, kXYZW, 0}, 0},
    {"frc", 1, {kXYZW, 0, 0}, 0},
    {"trunc", 1, {kXYZW, 0, 0}, 0},
    {"floor", 1, {kXYZW, 0, 0}, 0},
    {"mad", 3, {kXYZW, kXYZW, kXYZW}, 0},
    {"cndeq", 3, {kXYZW, kXYZW, kXYZW}, 0},
    {"cndge", 3, {kXYZW, kXYZW, kXYZW}, 0},
    {"cndgt", 3, {kXYZW, kXYZW, kXYZW}, 0},
    {"dp4", 2, {kXYZW, kXYZW, 0}, 0},
    {"dp3", 2, {0x7, 0x7, 0}, 0},
    {"dp2add", 3, {0x3, 0x3, 0x1}, 0},
    {"cube", 2, {kXYZW, kXYZW, 0}, 0},
    {"max4", 1, {kXYZW, 0, 0}, 0},
    {"setp_eq_push", 2, {0x9, 0x9, 0}, kAluFlagSetsPredicate},
    {"setp_ne_push", 2, {0x9, 0x9, 0}, kAluFlagSetsPredicate},
    {"setp_gt_push", 2, {0x9, 0x9, 0}, kAluFlagSetsPredicate},
    {"setp_ge_push", 2, {0x9, 0x9, 0}, kAluFlagSetsPredicate},
    {"kill_eq", 2, {kXYZW, kXYZW, 0}, kAluFlagKills},
    {"kill_gt", 2, {kXYZW, kXYZW, 0}, kAluFlagKills},
    {"kill_ge", 2, {kXYZW, kXYZW, 0}, kAluFlagKills},
    {"kill_ne", 2, {kXYZW, kXYZW, 0}, kAluFlagKills},
    {"dst", 2, {0x6, 0xA, 0}, 0},
    {"maxa", 2, {kXYZW, kXYZW, 0}, kAluFlagAddressRegister},
    {"opcode_30", 0, {0, 0, 0}, 0},
    {"opcode_31", 0, {0, 0, 0}, 0},
}};

using Kind = AluScalarOperandKind;
constexpr std::array<AluScalarOpcodeInfo, 64> kScalarOpcodes = {{
    {"adds", Kind::kOne, true, 0},
    {"adds_prev", Kind::kOne, false, 0},
    {"muls", Kind::kOne, true, 0},
    {"muls_prev", Kind::kOne, false, 0},
    {"muls_prev2", Kind::kOne, true, 0},
    {"maxs", Kind::kOne, true, 0},
    {"mins", Kind::kOne, true, 0},
    {"seqs", Kind::kOne, false, 0},
    {"sgts", Kind::kOne, false, 0},
    {"sges", Kind::kOne, false, 0},
    {"snes", Kind::kOne, false, 0},
    {"frcs", Kind::kOne, false, 0},
    {"truncs", Kind::kOne, false, 0},
    {"floors", Kind::kOne, false, 0},
    {"exp", Kind::kOne, false, 0},
    {"logc", Kind::kOne, false, 0},
    {"log", Kind::kOne, false, 0},
    {"rcpc", Kind::kOne, false, 0},
    {"rcpf", Kind::kOne, false, 0},
    {"rcp", Kind::kOne, false, 0},
    {"rsqc", Kind::kOne, false, 0},
    {"rsqf", Kind::kOne, false, 0},
    {"rsq", Kind::kOne, false, 0},
    {"maxas", Kind::kOne, true, kAluFlagAddressRegister},
    {"maxasf", Kind::kOne, true, kAluFlagAddressRegister},
    {"subs", Kind::kOne, true, 0},
    {"subs_prev", Kind::kOne, false, 0},
    {"setp_eq", Kind::kOne, false, kAluFlagSetsPredicate},
    {"setp_ne", Kind::kOne, false, kAluFlagSetsPredicate},
    {"setp_gt", Kind::kOne, false, kAluFlagSetsPredicate},
    {"setp_ge", Kind::kOne, false, kAluFlagSetsPredicate},
    {"setp_inv", Kind::kOne, false, kAluFlagSetsPredicate},
    {"setp_pop", Kind::kOne, false, kAluFlagSetsPredicate},
    {"setp_clr", Kind::kNone, false, kAluFlagSetsPredicate},
    {"setp_rstr", Kind::kOne, false, kAluFlagSetsPredicate},
    {"kills_eq", Kind::kOne, false, kAluFlagKills},
    {"kills_gt", Kind::kOne, false, kAluFlagKills},
    {"kills_ge", Kind::kOne, false, kAluFlagKills},
    {"kills_ne", Kind::kOne, false, kAluFlagKills},
    {"kills_one", Kind::kOne, false, kAluFlagKills},
    {"sqrt", Kind::kOne, false, 0},
    {"opcode_41", Kind::kNone, false, 0},
    {"mulsc", Kind::kConstantAndRegister, false, 0},
    {"mulsc", Kind::kConstantAndRegister, false, 0},
    {"addsc", Kind::kConstantAndRegister, false, 0},
    {"addsc", Kind::kConstantAndRegister, false, 0},
    {"subsc", Kind::kConstantAndRegister, false, 0},
    {"subsc", Kind::kConstantAndRegister, false, 0},
    {"sin", Kind::kOne, false, 0},
    {"cos", Kind::kOne, false, 0},
    {"retain_prev", Kind::kNone, false, 0},
    {"opcode_51", Kind::kNone, false, 0},
    {"opcode_52", Kind::kNone, false, 0},
    {"opcode_53", Kind::kNone, false, 0},
    {"opcode_54", Kind::kNone, false, 0},
    {"opcode_55", Kind::kNone, false, 0},
    {"opcode_56", Kind::kNone, false, 0},
    {"opcode_57", Kind::kNone, false, 0},
    {"opcode_58", Kind::kNone, false, 0},
    {"opcode_59", Kind::kNone, false, 0},
    {"opcode_60", Kind::kNone, false, 0},
    {"opcode_61", Kind::kNone, false, 0},
    {"opcode_62", Kind::kNone, false, 0},
    {"opcode_63", Kind::kNone, false, 0},
}};

}  // namespace

const AluVectorOpcodeInfo& VectorOpcodeInfo(AluVectorOpcode opcode) {
  return kVectorOpcodes[static_cast<uint32_t>(opcode) & 31];
}

const AluScalarOpcodeInfo& ScalarOpcodeInfo(AluScalarOpcode opcode) {
  return kScalarOpcodes[static_cast<uint32_t>(opcode) & 63];
}

std::string_view VertexFormatName(uint32_t data_format) {
  switch (data_format) {
    case 6: return "FMT_8_8_8_8";
    case 7: return "FMT_2_10_10_10";
    case 16: return "FMT_10_11_11";
    case 17: return "FMT_11_11_10";
    case 25: return "FMT_16_16";
    case 26: return "FMT_16_16_16_16";
    case 31: return "FMT_16_16_FLOAT";
    case 32: return "FMT_16_16_16_16_FLOAT";
    case 33: return "FMT_32";
    case 34: return "FMT_32_32";
    case 35: return "FMT_32_32_32_32";
    case 36: return "FMT_32_FLOAT";
    case 37: return "FMT_32_32_FLOAT";
    case 38: return "FMT_32_32_32_32_FLOAT";
    case 57: return "FMT_32_32_32_FLOAT";
    default: return {};
  }
}

}  // namespace kit::graphics
