#pragma once
// The console GPU's shader microcode: instruction layouts, opcode tables and the parsed records
// that analysis, disassembly and translation share.
//
// A program is a sequence of 32-bit words in host order. It starts with the control-flow section:
// 48-bit control-flow instructions packed in pairs into three words. Execution instructions (ALU
// and fetch) are 96 bits, three words each; exec addresses count in these three-word units.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kit::graphics {

enum class ShaderType : uint32_t { kVertex = 0, kPixel = 1 };

// Bits [first, first + count) of a word.
constexpr uint32_t Bits(uint32_t word, unsigned first, unsigned count) {
  return (word >> first) & (count >= 32 ? ~0u : ((1u << count) - 1u));
}
constexpr bool Bit(uint32_t word, unsigned bit) { return ((word >> bit) & 1u) != 0; }
// Sign-extends the low `count` bits.
constexpr int32_t SignedBits(uint32_t word, unsigned first, unsigned count) {
  const uint32_t value = Bits(word, first, count);
  const uint32_t sign = 1u << (count - 1);
  return static_cast<int32_t>((value ^ sign) - sign);
}

// ---------------------------------------------------------------------------------------------
// Control flow

enum class ControlFlowOpcode : uint32_t {
  kNop = 0,
  kExec = 1,
  kExecEnd = 2,
  kCondExec = 3,
  kCondExecEnd = 4,
  kCondExecPred = 5,
  kCondExecPredEnd = 6,
  kLoopStart = 7,
  kLoopEnd = 8,
  kCondCall = 9,
  kReturn = 10,
  kCondJmp = 11,
  kAlloc = 12,
  kCondExecPredClean = 13,
  kCondExecPredCleanEnd = 14,
  kMarkVsFetchDone = 15,
};

// One 48-bit control-flow instruction: w0 its low 32 bits, w1 its high 16 bits.
struct ControlFlowInstruction {
  uint32_t w0 = 0;
  uint32_t w1 = 0;
  ControlFlowOpcode opcode() const { return static_cast<ControlFlowOpcode>(Bits(w1, 12, 4)); }
  // The instruction in the low 48 bits of a 64-bit word.
  uint64_t packed() const { return uint64_t(w0) | (uint64_t(w1 & 0xFFFF) << 32); }
};

// Control-flow instruction `index` (2p or 2p + 1) of the program; false when its three words are
// not all inside the microcode.
bool ControlFlowInstructionAt(std::span<const uint32_t> ucode, uint32_t index, ControlFlowInstruction& out);
// The words of control-flow pair `pair` from its two instructions.
std::array<uint32_t, 3> PackControlFlowPair(const ControlFlowInstruction& even, const ControlFlowInstruction& odd);

bool IsExecOpcode(ControlFlowOpcode opcode);
// Whether the control-flow instruction branches to (or loops at) an address that is a label.
bool HasLabelAddress(ControlFlowOpcode opcode);
// The 13-bit address of a loop start, loop end, call or jump; the 12-bit address of an exec.
uint32_t ControlFlowAddress(const ControlFlowInstruction& instruction);

// ---------------------------------------------------------------------------------------------
// Operands and results

enum class StorageSource : uint8_t {
  kRegister = 0,
  kFloatConstant = 1,
  kVertexFetchConstant = 2,
  kTextureFetchConstant = 3,
};

enum class AddressingMode : uint8_t { kAbsolute = 0, kAddressRegister = 1, kLoopRelative = 2 };

// Component selectors: 0-3 = x, y, z, w; 4 = constant 0; 5 = constant 1.
inline constexpr uint8_t kComponentZero = 4;
inline constexpr uint8_t kComponentOne = 5;

struct InstructionOperand {
  StorageSource storage_source = StorageSource::kRegister;
  uint32_t storage_index = 0;
  AddressingMode addressing_mode = AddressingMode::kAbsolute;
  bool is_negated = false;
  bool is_absolute_value = false;
  uint32_t component_count = 0;
  std::array<uint8_t, 4> components = {0, 1, 2, 3};

  bool IsStandardSwizzle() const {
    return component_count == 4 && components == std::array<uint8_t, 4>{0, 1, 2, 3};
  }
};

enum class ResultTarget : uint8_t {
  kNone = 0,
  kRegister = 1,
  kInterpolator = 2,
  kPosition = 3,
  kPointSize = 4,
  kExportAddress = 5,
  kExportData = 6,
  kColor = 7,
  kDepth = 8,
};

// Components a target holds: 0 for none, 3 for the point size, 1 for depth, else 4.
uint32_t ResultTargetComponentCount(ResultTarget target);

struct InstructionResult {
  ResultTarget target = ResultTarget::kNone;
  uint32_t index = 0;
  AddressingMode addressing_mode = AddressingMode::kAbsolute;
  uint32_t write_mask = 0;  // x = bit 0
  std::array<uint8_t, 4> components = {0, 1, 2, 3};
  bool is_clamped = false;

  // The write mask limited to the components the target holds.
  uint32_t UsedWriteMask() const { return write_mask & ((1u << ResultTargetComponentCount(target)) - 1u); }
  bool IsStandardSwizzle() const {
    return write_mask == 0xF && components == std::array<uint8_t, 4>{0, 1, 2, 3};
  }
  // Written components whose value comes from the instruction's result (not a constant).
  uint32_t ResultComponentsFromData() const;
};

// ---------------------------------------------------------------------------------------------
// Parsed control-flow records

enum class ConditionKind : uint8_t { kUnconditional = 0, kBoolConstant = 1, kPredicate = 2 };

struct ParsedExec {
  uint32_t cf_index = 0;
  ControlFlowOpcode opcode = ControlFlowOpcode::kNop;
  std::string_view name;
  uint32_t address = 0;
  uint32_t count = 0;
  ConditionKind condition_kind = ConditionKind::kUnconditional;
  uint32_t bool_constant = 0;
  bool condition = false;
  bool is_end = false;
  bool is_predicate_clean = false;
  bool is_yield = false;
  uint32_t sequence = 0;

  // Sequence bits of instruction n of the block.
  bool IsFetch(uint32_t n) const { return Bit(sequence, 2 * n); }
  bool IsSerialize(uint32_t n) const { return Bit(sequence, 2 * n + 1); }
};

struct ParsedLoopStart {
  uint32_t cf_index = 0;
  uint32_t loop_constant = 0;
  bool is_repeat = false;
  uint32_t address = 0;
};

struct ParsedLoopEnd {
  uint32_t cf_index = 0;
  bool is_predicated_break = false;
  bool condition = false;
  uint32_t loop_constant = 0;
  uint32_t address = 0;
};

// Call and jump share one layout.
struct ParsedBranch {
  uint32_t cf_index = 0;
  uint32_t address = 0;
  ConditionKind condition_kind = ConditionKind::kUnconditional;
  uint32_t bool_constant = 0;
  bool condition = false;
};
struct ParsedCall : ParsedBranch {};
struct ParsedJump : ParsedBranch {};

struct ParsedReturn {
  uint32_t cf_index = 0;
};

enum class AllocType : uint8_t { kNone = 0, kPosition = 1, kInterpolators = 2, kMemory = 3 };

struct ParsedAlloc {
  uint32_t cf_index = 0;
  AllocType alloc_type = AllocType::kNone;
  uint32_t size = 0;
  bool is_vertex_shader = false;
};

ParsedExec ParseExec(const ControlFlowInstruction& cf, uint32_t cf_index);
ParsedLoopStart ParseLoopStart(const ControlFlowInstruction& cf, uint32_t cf_index);
ParsedLoopEnd ParseLoopEnd(const ControlFlowInstruction& cf, uint32_t cf_index);
ParsedCall ParseCall(const ControlFlowInstruction& cf, uint32_t cf_index);
ParsedJump ParseJump(const ControlFlowInstruction& cf, uint32_t cf_index);
ParsedReturn ParseReturn(const ControlFlowInstruction& cf, uint32_t cf_index);
ParsedAlloc ParseAlloc(const ControlFlowInstruction& cf, uint32_t cf_index, ShaderType type);

// ---------------------------------------------------------------------------------------------
// Fetch instructions

// Three words of one execution instruction.
using ExecInstructionWords = std::array<uint32_t, 3>;

inline bool IsFetchVertex(const ExecInstructionWords& d) { return Bits(d[0], 0, 5) == 0; }

struct ParsedVertexFetch {
  std::string_view opcode_name;  // "vfetch_full" or "vfetch_mini"
  bool is_mini = false;
  bool is_predicated = false;
  bool predicate_condition = false;
  InstructionResult result;
  // Source register (one component) and the fetch constant (storage index = fetch slot,
  // fetch constant x 3 + slot, 0-95).
  uint32_t operand_count = 2;
  std::array<InstructionOperand, 2> operands;
  bool is_index_rounded = false;
  int32_t exp_adjust = 0;
  int32_t offset = 0;  // in words
  uint32_t data_format = 0;
  uint32_t stride = 0;  // in words
  bool is_signed = false;
  bool is_integer = false;
  bool format_flag = false;  // d1 bit 14, kept as it stands
  uint32_t prefetch_count = 0;

  uint32_t fetch_slot() const { return operands[1].storage_index; }
};

// Parses a vertex fetch. `previous_full` holds the words of the most recent full fetch (zeros when
// none) and lends a mini fetch its source, fetch slot, stride and index rounding. Returns true
// when `d` is a full fetch: the caller then remembers it.
bool ParseVertexFetch(const ExecInstructionWords& d, const ExecInstructionWords& previous_full,
                      ParsedVertexFetch& out);

enum class TextureFetchOpcode : uint32_t {
  kTextureFetch = 1,
  kGetBorderColorFraction = 16,
  kGetComputedTexLod = 17,
  kGetGradients = 18,
  kGetWeights = 19,
  kSetTexLod = 24,
  kSetGradientH = 25,
  kSetGradientV = 26,
};

enum class TextureDimension : uint8_t { k1D = 0, k2D = 1, k3D = 2, kCube = 3 };

// Filter codes: 0 point, 1 linear, 2 base map, 3 take the fetch constant's.
inline constexpr uint32_t kFilterUseFetchConst = 3;
// Anisotropic filter codes 0-6, 7 takes the fetch constant's.
inline constexpr uint32_t kAnisoFilterUseFetchConst = 7;

struct ParsedTextureFetch {
  bool is_valid = false;  // false for an opcode outside the list: the record keeps its initial values
  TextureFetchOpcode opcode = TextureFetchOpcode::kTextureFetch;
  std::string_view opcode_name;
  TextureDimension dimension = TextureDimension::k1D;
  bool is_predicated = false;
  bool predicate_condition = false;
  InstructionResult result;
  uint32_t operand_count = 0;
  std::array<InstructionOperand, 2> operands;  // source register, texture fetch constant
  bool fetch_valid_only = true;
  bool unnormalized_coordinates = false;
  uint32_t mag_filter = kFilterUseFetchConst;
  uint32_t min_filter = kFilterUseFetchConst;
  uint32_t mip_filter = kFilterUseFetchConst;
  uint32_t aniso_filter = kAnisoFilterUseFetchConst;
  uint32_t vol_mag_filter = kFilterUseFetchConst;
  uint32_t vol_min_filter = kFilterUseFetchConst;
  bool use_computed_lod = true;
  bool use_register_lod = false;
  bool use_register_gradients = false;
  float lod_bias = 0.0f;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  float offset_z = 0.0f;

  uint32_t fetch_constant() const { return operands[1].storage_index; }
};

void ParseTextureFetch(const ExecInstructionWords& d, ParsedTextureFetch& out);
// Which fetched components (x = bit 0) may be non-zero and reach a written result component.
uint32_t NonZeroResultComponents(const ParsedTextureFetch& fetch);

// ---------------------------------------------------------------------------------------------
// ALU instructions

enum class AluVectorOpcode : uint32_t {
  kAdd = 0, kMul, kMax, kMin, kSeq, kSgt, kSge, kSne, kFrc, kTrunc, kFloor, kMad, kCndEq, kCndGe,
  kCndGt, kDp4, kDp3, kDp2Add, kCube, kMax4, kSetpEqPush, kSetpNePush, kSetpGtPush, kSetpGePush,
  kKillEq, kKillGt, kKillGe, kKillNe, kDst, kMaxA, kOpcode30, kOpcode31,
};

enum class AluScalarOpcode : uint32_t {
  kAdds = 0, kAddsPrev, kMuls, kMulsPrev, kMulsPrev2, kMaxs, kMins, kSeqs, kSgts, kSges, kSnes,
  kFrcs, kTruncs, kFloors, kExp, kLogc, kLog, kRcpc, kRcpf, kRcp, kRsqc, kRsqf, kRsq, kMaxAs,
  kMaxAsf, kSubs, kSubsPrev, kSetpEq, kSetpNe, kSetpGt, kSetpGe, kSetpInv, kSetpPop, kSetpClr,
  kSetpRstr, kKillsEq, kKillsGt, kKillsGe, kKillsNe, kKillsOne, kSqrt, kOpcode41, kMulsc0,
  kMulsc1, kAddsc0, kAddsc1, kSubsc0, kSubsc1, kSin, kCos, kRetainPrev,
};

// Opcode table flags.
inline constexpr uint32_t kAluFlagAddressRegister = 1;
inline constexpr uint32_t kAluFlagSetsPredicate = 2;
inline constexpr uint32_t kAluFlagKills = 4;

struct AluVectorOpcodeInfo {
  std::string_view name;
  uint32_t operand_count;
  std::array<uint8_t, 3> operand_masks;  // components each operand uses
  uint32_t flags;
};

enum class AluScalarOperandKind : uint8_t { kNone = 0, kOne = 1, kConstantAndRegister = 2 };

struct AluScalarOpcodeInfo {
  std::string_view name;
  AluScalarOperandKind operand_kind;
  bool two_components;
  uint32_t flags;
};

const AluVectorOpcodeInfo& VectorOpcodeInfo(AluVectorOpcode opcode);
const AluScalarOpcodeInfo& ScalarOpcodeInfo(AluScalarOpcode opcode);

struct ParsedAluInstruction {
  bool is_predicated = false;
  bool predicate_condition = false;

  AluVectorOpcode vector_opcode = AluVectorOpcode::kMax;
  InstructionResult vector_result;
  uint32_t vector_operand_count = 0;
  std::array<InstructionOperand, 3> vector_operands;

  AluScalarOpcode scalar_opcode = AluScalarOpcode::kRetainPrev;
  InstructionResult scalar_result;
  uint32_t scalar_operand_count = 0;
  std::array<InstructionOperand, 2> scalar_operands;

  std::string_view vector_opcode_name() const { return VectorOpcodeInfo(vector_opcode).name; }
  std::string_view scalar_opcode_name() const { return ScalarOpcodeInfo(scalar_opcode).name; }
};

// Fills `out` from one ALU instruction. An export to an index the stage has no target for is
// logged and written nowhere.
void ParseAluInstruction(const ExecInstructionWords& d, ShaderType type, ParsedAluInstruction& out);

// Whether a half of the instruction is the parser's default no-operation.
bool ScalarOpIsNop(const ParsedAluInstruction& alu);
bool VectorOpIsNop(const ParsedAluInstruction& alu);
// The scalar half retains, nothing is written and the vector opcode has no side effect.
bool DoesNothing(const ParsedAluInstruction& alu);
// The float constant holding a memory-export stream description, or -1.
int32_t MemExportStreamConstant(const ParsedAluInstruction& alu);

// The name of a vertex fetch data format, or an empty view when the table has none.
std::string_view VertexFormatName(uint32_t data_format);

}  // namespace kit::graphics
