// Parsers that turn one microcode instruction into its parsed record.

#include <cmath>

#include "kit/graphics/gpu_log.h"
#include "kit/graphics/ucode.h"

namespace kit::graphics {

// ---------------------------------------------------------------------------------------------
// Control flow

bool ControlFlowInstructionAt(std::span<const uint32_t> ucode, uint32_t index, ControlFlowInstruction& out) {
  const size_t base = size_t(index / 2) * 3;
  if (base + 3 > ucode.size()) return false;
  if ((index & 1) == 0) {
    out.w0 = ucode[base];
    out.w1 = ucode[base + 1] & 0xFFFF;
  } else {
    out.w0 = (ucode[base + 1] >> 16) | (ucode[base + 2] << 16);
    out.w1 = ucode[base + 2] >> 16;
  }
  return true;
}

std::array<uint32_t, 3> PackControlFlowPair(const ControlFlowInstruction& even, const ControlFlowInstruction& odd) {
  return {even.w0, (even.w1 & 0xFFFF) | (odd.w0 << 16), (odd.w0 >> 16) | (odd.w1 << 16)};
}

bool IsExecOpcode(ControlFlowOpcode opcode) {
  switch (opcode) {
    case ControlFlowOpcode::kExec:
    case ControlFlowOpcode::kExecEnd:
    case ControlFlowOpcode::kCondExec:
    case ControlFlowOpcode::kCondExecEnd:
    case ControlFlowOpcode::kCondExecPred:
    case ControlFlowOpcode::kCondExecPredEnd:
    case ControlFlowOpcode::kCondExecPredClean:
    case ControlFlowOpcode::kCondExecPredCleanEnd:
      return true;
    default:
      return false;
  }
}

bool HasLabelAddress(ControlFlowOpcode opcode) {
  return opcode == ControlFlowOpcode::kLoopStart || opcode == ControlFlowOpcode::kLoopEnd ||
         opcode == ControlFlowOpcode::kCondCall || opcode == ControlFlowOpcode::kCondJmp;
}

uint32_t ControlFlowAddress(const ControlFlowInstruction& instruction) {
  return IsExecOpcode(instruction.opcode()) ? Bits(instruction.w0, 0, 12) : Bits(instruction.w0, 0, 13);
}

ParsedExec ParseExec(const ControlFlowInstruction& cf, uint32_t cf_index) {
  ParsedExec exec;
  exec.cf_index = cf_index;
  exec.opcode = cf.opcode();
  exec.address = Bits(cf.w0, 0, 12);
  exec.count = Bits(cf.w0, 12, 3);
  exec.is_yield = Bit(cf.w0, 15);
  exec.sequence = Bits(cf.w0, 16, 12);
  switch (exec.opcode) {
    case ControlFlowOpcode::kExec:
    case ControlFlowOpcode::kExecEnd:
      exec.name = exec.opcode == ControlFlowOpcode::kExec ? "exec" : "exece";
      exec.is_end = exec.opcode == ControlFlowOpcode::kExecEnd;
      exec.condition_kind = ConditionKind::kUnconditional;
      exec.is_predicate_clean = Bit(cf.w1, 9);
      break;
    case ControlFlowOpcode::kCondExec:
    case ControlFlowOpcode::kCondExecEnd:
    case ControlFlowOpcode::kCondExecPredClean:
    case ControlFlowOpcode::kCondExecPredCleanEnd:
      exec.is_end = exec.opcode == ControlFlowOpcode::kCondExecEnd ||
                    exec.opcode == ControlFlowOpcode::kCondExecPredCleanEnd;
      exec.name = exec.is_end ? "cexece" : "cexec";
      exec.condition_kind = ConditionKind::kBoolConstant;
      exec.bool_constant = Bits(cf.w1, 2, 8);
      exec.condition = Bit(cf.w1, 10);
      exec.is_predicate_clean = exec.opcode == ControlFlowOpcode::kCondExecPredClean ||
                                exec.opcode == ControlFlowOpcode::kCondExecPredCleanEnd;
      break;
    case ControlFlowOpcode::kCondExecPred:
    case ControlFlowOpcode::kCondExecPredEnd:
      exec.is_end = exec.opcode == ControlFlowOpcode::kCondExecPredEnd;
      exec.name = exec.is_end ? "exece" : "exec";
      exec.condition_kind = ConditionKind::kPredicate;
      exec.condition = Bit(cf.w1, 10);
      exec.is_predicate_clean = Bit(cf.w1, 9);
      break;
    default:
      break;
  }
  return exec;
}

ParsedLoopStart ParseLoopStart(const ControlFlowInstruction& cf, uint32_t cf_index) {
  ParsedLoopStart loop;
  loop.cf_index = cf_index;
  loop.address = Bits(cf.w0, 0, 13);
  loop.is_repeat = Bit(cf.w0, 13);
  loop.loop_constant = Bits(cf.w0, 16, 5);
  return loop;
}

ParsedLoopEnd ParseLoopEnd(const ControlFlowInstruction& cf, uint32_t cf_index) {
  ParsedLoopEnd loop;
  loop.cf_index = cf_index;
  loop.address = Bits(cf.w0, 0, 13);
  loop.loop_constant = Bits(cf.w0, 16, 5);
  loop.is_predicated_break = Bit(cf.w0, 21);
  loop.condition = Bit(cf.w1, 10);
  return loop;
}

namespace {
ParsedBranch ParseBranch(const ControlFlowInstruction& cf, uint32_t cf_index) {
  ParsedBranch branch;
  branch.cf_index = cf_index;
  branch.address = Bits(cf.w0, 0, 13);
  if (Bit(cf.w0, 13)) {
    branch.condition_kind = ConditionKind::kUnconditional;
  } else if (Bit(cf.w0, 14)) {
    branch.condition_kind = ConditionKind::kPredicate;
  } else {
    branch.condition_kind = ConditionKind::kBoolConstant;
  }
  branch.bool_constant = Bits(cf.w1, 2, 8);
  branch.condition = Bit(cf.w1, 10);
  return branch;
}
}  // namespace

ParsedCall ParseCall(const ControlFlowInstruction& cf, uint32_t cf_index) { return {ParseBranch(cf, cf_index)}; }
ParsedJump ParseJump(const ControlFlowInstruction& cf, uint32_t cf_index) { return {ParseBranch(cf, cf_index)}; }
ParsedReturn ParseReturn(const ControlFlowInstruction&, uint32_t cf_index) { return {cf_index}; }

ParsedAlloc ParseAlloc(const ControlFlowInstruction& cf, uint32_t cf_index, ShaderType type) {
  ParsedAlloc alloc;
  alloc.cf_index = cf_index;
  alloc.size = Bits(cf.w0, 0, 3);
  alloc.alloc_type = static_cast<AllocType>(Bits(cf.w1, 9, 2));
  alloc.is_vertex_shader = type == ShaderType::kVertex;
  return alloc;
}

// ---------------------------------------------------------------------------------------------
// Results

uint32_t ResultTargetComponentCount(ResultTarget target) {
  switch (target) {
    case ResultTarget::kNone: return 0;
    case ResultTarget::kPointSize: return 3;
    case ResultTarget::kDepth: return 1;
    default: return 4;
  }
}

uint32_t InstructionResult::ResultComponentsFromData() const {
  uint32_t mask = 0;
  const uint32_t used = UsedWriteMask();
  for (uint32_t i = 0; i < 4; ++i) {
    if ((used >> i & 1) && components[i] < kComponentZero) mask |= 1u << i;
  }
  return mask;
}

namespace {

// Fetch results: the write mask starts at all four components and each 3-bit swizzle code picks
// x, y, z, w (0-3), 1 (5), 0 (4 and 6), or leaves the component unwritten (7).
void ParseFetchResult(uint32_t reg, bool relative, uint32_t swizzle, InstructionResult& result) {
  result.target = ResultTarget::kRegister;
  result.index = reg;
  result.addressing_mode = relative ? AddressingMode::kLoopRelative : AddressingMode::kAbsolute;
  result.write_mask = 0xF;
  result.is_clamped = false;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t code = Bits(swizzle, 3 * i, 3);
    switch (code) {
      case 7: result.write_mask &= ~(1u << i); result.components[i] = uint8_t(i); break;
      case 5: result.components[i] = kComponentOne; break;
      case 4:
      case 6: result.components[i] = kComponentZero; break;
      default: result.components[i] = uint8_t(code); break;
    }
  }
}

InstructionOperand RegisterOperand(uint32_t reg, bool relative) {
  InstructionOperand operand;
  operand.storage_source = StorageSource::kRegister;
  operand.storage_index = reg;
  operand.addressing_mode = relative ? AddressingMode::kLoopRelative : AddressingMode::kAbsolute;
  return operand;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Vertex fetch

bool ParseVertexFetch(const ExecInstructionWords& d, const ExecInstructionWords& previous_full,
                      ParsedVertexFetch& out) {
  out = ParsedVertexFetch{};
  const bool is_mini = Bit(d[1], 30);
  // A mini fetch takes its source, fetch slot, stride and index rounding from the full fetch.
  const ExecInstructionWords& source = is_mini ? previous_full : d;
  out.is_mini = is_mini;
  out.opcode_name = is_mini ? "vfetch_mini" : "vfetch_full";
  out.is_predicated = Bit(d[1], 31);
  out.predicate_condition = Bit(d[2], 31);
  ParseFetchResult(Bits(d[0], 12, 6), Bit(d[0], 18), Bits(d[1], 0, 12), out.result);

  out.operand_count = 2;
  out.operands[0] = RegisterOperand(Bits(source[0], 5, 6), Bit(source[0], 11));
  out.operands[0].component_count = 1;
  out.operands[0].components = {uint8_t(Bits(source[0], 30, 2)), 1, 2, 3};
  out.operands[1] = InstructionOperand{};
  out.operands[1].storage_source = StorageSource::kVertexFetchConstant;
  out.operands[1].storage_index = Bits(source[0], 20, 5) * 3 + Bits(source[0], 25, 2);
  out.operands[1].component_count = 0;

  out.is_index_rounded = Bit(source[1], 15);
  out.stride = Bits(source[2], 0, 8);
  out.prefetch_count = Bits(d[0], 27, 3);
  out.is_signed = Bit(d[1], 12);
  out.is_integer = Bit(d[1], 13);
  out.format_flag = Bit(d[1], 14);
  out.data_format = Bits(d[1], 16, 6);
  out.exp_adjust = SignedBits(d[1], 24, 6);
  out.offset = SignedBits(d[2], 8, 23);
  return !is_mini;
}

// ---------------------------------------------------------------------------------------------
// Texture fetch

namespace {

std::string_view TextureFetchName(TextureFetchOpcode opcode, TextureDimension dimension) {
  static constexpr std::string_view kFetch[] = {"tfetch1D", "tfetch2D", "tfetch3D", "tfetchCube"};
  static constexpr std::string_view kBcf[] = {"getBCF1D", "getBCF2D", "getBCF3D", "getBCFCube"};
  static constexpr std::string_view kLod[] = {"getCompTexLOD1D", "getCompTexLOD2D", "getCompTexLOD3D",
                                              "getCompTexLODCube"};
  static constexpr std::string_view kWeights[] = {"getWeights1D", "getWeights2D", "getWeights3D",
                                                  "getWeightsCube"};
  const auto dim = static_cast<uint32_t>(dimension) & 3;
  switch (opcode) {
    case TextureFetchOpcode::kTextureFetch: return kFetch[dim];
    case TextureFetchOpcode::kGetBorderColorFraction: return kBcf[dim];
    case TextureFetchOpcode::kGetComputedTexLod: return kLod[dim];
    case TextureFetchOpcode::kGetGradients: return "getGradients";
    case TextureFetchOpcode::kGetWeights: return kWeights[dim];
    case TextureFetchOpcode::kSetTexLod: return "setTexLOD";
    case TextureFetchOpcode::kSetGradientH: return "setGradientH";
    case TextureFetchOpcode::kSetGradientV: return "setGradientV";
  }
  return {};
}

}  // namespace

void ParseTextureFetch(const ExecInstructionWords& d, ParsedTextureFetch& out) {
  const auto opcode = static_cast<TextureFetchOpcode>(Bits(d[0], 0, 5));
  const auto dimension = static_cast<TextureDimension>(Bits(d[2], 14, 2));
  const uint32_t dimension_components[] = {1, 2, 3, 3};
  uint32_t source_components = 0;
  bool has_result = true;
  switch (opcode) {
    case TextureFetchOpcode::kTextureFetch:
    case TextureFetchOpcode::kGetBorderColorFraction:
    case TextureFetchOpcode::kGetComputedTexLod:
    case TextureFetchOpcode::kGetWeights:
      source_components = dimension_components[static_cast<uint32_t>(dimension)];
      break;
    case TextureFetchOpcode::kGetGradients: source_components = 2; break;
    case TextureFetchOpcode::kSetTexLod: source_components = 1; has_result = false; break;
    case TextureFetchOpcode::kSetGradientH:
    case TextureFetchOpcode::kSetGradientV: source_components = 3; has_result = false; break;
    default:
      return;  // not a texture fetch: the record keeps what it held
  }

  out = ParsedTextureFetch{};
  out.is_valid = true;
  out.opcode = opcode;
  out.dimension = dimension;
  out.opcode_name = TextureFetchName(opcode, dimension);
  out.is_predicated = Bit(d[1], 31);
  out.predicate_condition = Bit(d[2], 31);
  if (has_result) {
    ParseFetchResult(Bits(d[0], 12, 6), Bit(d[0], 18), Bits(d[1], 0, 12), out.result);
  }

  out.operand_count = 2;
  out.operands[0] = RegisterOperand(Bits(d[0], 5, 6), Bit(d[0], 11));
  out.operands[0].component_count = source_components;
  for (uint32_t i = 0; i < 3; ++i) out.operands[0].components[i] = uint8_t(Bits(d[0], 26 + 2 * i, 2));
  out.operands[0].components[3] = 3;
  out.operands[1] = InstructionOperand{};
  out.operands[1].storage_source = StorageSource::kTextureFetchConstant;
  out.operands[1].storage_index = Bits(d[0], 20, 5);
  out.operands[1].component_count = 0;

  out.fetch_valid_only = Bit(d[0], 19);
  out.unnormalized_coordinates = Bit(d[0], 25);
  out.mag_filter = Bits(d[1], 12, 2);
  out.min_filter = Bits(d[1], 14, 2);
  out.mip_filter = Bits(d[1], 16, 2);
  out.aniso_filter = Bits(d[1], 18, 3);
  out.vol_mag_filter = Bits(d[1], 24, 2);
  out.vol_min_filter = Bits(d[1], 26, 2);
  out.use_computed_lod = Bit(d[1], 28);
  out.use_register_lod = Bit(d[1], 29);
  out.use_register_gradients = Bit(d[2], 0);
  out.lod_bias = float(SignedBits(d[2], 2, 7)) / 16.0f;
  out.offset_x = float(SignedBits(d[2], 16, 5)) / 2.0f;
  out.offset_y = float(SignedBits(d[2], 21, 5)) / 2.0f;
  out.offset_z = float(SignedBits(d[2], 26, 5)) / 2.0f;
}

uint32_t NonZeroResultComponents(const ParsedTextureFetch& fetch) {
  uint32_t fetched = 0;
  switch (fetch.opcode) {
    case TextureFetchOpcode::kTextureFetch:
    case TextureFetchOpcode::kGetGradients: fetched = 0xF; break;
    case TextureFetchOpcode::kGetBorderColorFraction:
    case TextureFetchOpcode::kGetComputedTexLod: fetched = 0x1; break;
    case TextureFetchOpcode::kGetWeights:
      switch (fetch.dimension) {
        case TextureDimension::k1D: fetched = 0x9; break;
        case TextureDimension::k2D: fetched = 0xB; break;
        case TextureDimension::k3D: fetched = 0xF; break;
        case TextureDimension::kCube: fetched = 0xB; break;
      }
      if (fetch.mip_filter == 0 || fetch.mip_filter == 2) fetched &= ~0x8u;
      break;
    default: return 0;
  }
  if (!fetch.is_valid) return 0;
  uint32_t reached = 0;
  const uint32_t written = fetch.result.UsedWriteMask();
  for (uint32_t i = 0; i < 4; ++i) {
    const uint8_t component = fetch.result.components[i];
    if ((written >> i & 1) && component < kComponentZero) reached |= 1u << component;
  }
  return fetched & reached;
}

// ---------------------------------------------------------------------------------------------
// ALU

namespace {

// Component i of a four-component operand is (field i + i) mod 4.
std::array<uint8_t, 4> FourComponentSwizzle(uint32_t swizzle) {
  std::array<uint8_t, 4> components{};
  for (uint32_t i = 0; i < 4; ++i) components[i] = uint8_t((Bits(swizzle, 2 * i, 2) + i) & 3);
  return components;
}

// One or two scalar components: the first from field 3, the second from field 0.
std::array<uint8_t, 4> ScalarSwizzle(uint32_t swizzle) {
  return {uint8_t((Bits(swizzle, 6, 2) + 3) & 3), uint8_t(Bits(swizzle, 0, 2)), 2, 3};
}

// The export target of an index for the stage, or kNone with the index logged.
ResultTarget ExportTarget(uint32_t index, ShaderType type, uint32_t& target_index) {
  target_index = 0;
  if (index == 32) return ResultTarget::kExportAddress;
  if (index >= 33 && index <= 37) {
    target_index = index - 33;
    return ResultTarget::kExportData;
  }
  if (type == ShaderType::kPixel) {
    if (index <= 3) {
      target_index = index;
      return ResultTarget::kColor;
    }
    if (index == 61) return ResultTarget::kDepth;
  } else {
    if (index <= 15) {
      target_index = index;
      return ResultTarget::kInterpolator;
    }
    if (index == 62) return ResultTarget::kPosition;
    if (index == 63) return ResultTarget::kPointSize;
  }
  KIT_LOG(GpuLogger(), spdlog::level::err, "ShaderTranslator::ParseAluInstruction: Unsupported write to export {}",
          index);
  return ResultTarget::kNone;
}

}  // namespace

void ParseAluInstruction(const ExecInstructionWords& d, ShaderType type, ParsedAluInstruction& out) {
  out = ParsedAluInstruction{};
  out.is_predicated = Bit(d[1], 28);
  out.predicate_condition = Bit(d[1], 27);

  const auto vector_opcode = static_cast<AluVectorOpcode>(Bits(d[2], 24, 5));
  const auto scalar_opcode = static_cast<AluScalarOpcode>(Bits(d[0], 26, 6));
  const AluVectorOpcodeInfo& vector_info = VectorOpcodeInfo(vector_opcode);
  const AluScalarOpcodeInfo& scalar_info = ScalarOpcodeInfo(scalar_opcode);
  out.vector_opcode = vector_opcode;
  out.scalar_opcode = scalar_opcode;

  const uint32_t vector_mask = Bits(d[0], 16, 4);
  const uint32_t scalar_mask = Bits(d[0], 20, 4);
  const bool is_export = Bit(d[0], 15);
  InstructionResult& vr = out.vector_result;
  InstructionResult& sr = out.scalar_result;
  vr.is_clamped = Bit(d[0], 24);
  sr.is_clamped = Bit(d[0], 25);
  if (is_export) {
    uint32_t target_index = 0;
    const ResultTarget target = ExportTarget(Bits(d[0], 0, 6), type, target_index);
    const AddressingMode mode = Bit(d[0], 6) ? AddressingMode::kLoopRelative : AddressingMode::kAbsolute;
    const bool zero_unwritten = Bit(d[0], 14);
    for (InstructionResult* result : {&vr, &sr}) {
      result->target = target;
      result->index = target_index;
      result->addressing_mode = target == ResultTarget::kNone ? AddressingMode::kAbsolute : mode;
    }
    if (target != ResultTarget::kNone) {
      for (uint32_t i = 0; i < 4; ++i) {
        const bool in_vector = vector_mask >> i & 1;
        const bool in_scalar = scalar_mask >> i & 1;
        if (in_vector && in_scalar) {
          vr.write_mask |= 1u << i;
          vr.components[i] = kComponentOne;
        } else if (in_vector) {
          vr.write_mask |= 1u << i;
        } else if (in_scalar) {
          sr.write_mask |= 1u << i;
        } else if (zero_unwritten) {
          vr.write_mask |= 1u << i;
          vr.components[i] = kComponentZero;
        }
      }
    }
  } else {
    vr.target = ResultTarget::kRegister;
    vr.index = Bits(d[0], 0, 6);
    vr.addressing_mode = Bit(d[0], 6) ? AddressingMode::kLoopRelative : AddressingMode::kAbsolute;
    vr.write_mask = vector_mask;
    sr.target = ResultTarget::kRegister;
    sr.index = Bits(d[0], 8, 6);
    sr.addressing_mode = Bit(d[0], 14) ? AddressingMode::kLoopRelative : AddressingMode::kAbsolute;
    sr.write_mask = scalar_mask;
  }

  // Operand slots A, B, C: their fields, swizzles, negation and register flags.
  const uint32_t fields[3] = {Bits(d[2], 16, 8), Bits(d[2], 8, 8), Bits(d[2], 0, 8)};
  const uint32_t swizzles[3] = {Bits(d[1], 16, 8), Bits(d[1], 8, 8), Bits(d[1], 0, 8)};
  const bool negates[3] = {Bit(d[1], 26), Bit(d[1], 25), Bit(d[1], 24)};
  const bool is_register[3] = {Bit(d[2], 31), Bit(d[2], 30), Bit(d[2], 29)};
  const bool constant_abs = Bit(d[0], 7);
  const AddressingMode constant_relative_mode =
      Bit(d[1], 29) ? AddressingMode::kAddressRegister : AddressingMode::kLoopRelative;
  // The first constant slot takes d1 bit 31 as its relative flag, the second bit 30.
  bool slot_relative[3] = {false, false, false};
  {
    unsigned constant_number = 0;
    for (int slot = 0; slot < 3; ++slot) {
      if (is_register[slot]) continue;
      slot_relative[slot] = Bit(d[1], constant_number == 0 ? 31 : 30);
      ++constant_number;
    }
  }
  auto slot_operand = [&](int slot) {
    InstructionOperand operand;
    if (is_register[slot]) {
      operand.storage_source = StorageSource::kRegister;
      operand.storage_index = Bits(fields[slot], 0, 6);
      operand.addressing_mode = Bit(fields[slot], 6) ? AddressingMode::kLoopRelative : AddressingMode::kAbsolute;
      operand.is_absolute_value = Bit(fields[slot], 7);
    } else {
      operand.storage_source = StorageSource::kFloatConstant;
      operand.storage_index = fields[slot];
      operand.addressing_mode = slot_relative[slot] ? constant_relative_mode : AddressingMode::kAbsolute;
      operand.is_absolute_value = constant_abs;
    }
    operand.is_negated = negates[slot];
    return operand;
  };

  out.vector_operand_count = vector_info.operand_count;
  for (uint32_t i = 0; i < vector_info.operand_count; ++i) {
    InstructionOperand operand = slot_operand(int(i));
    operand.component_count = 4;
    operand.components = FourComponentSwizzle(swizzles[i]);
    out.vector_operands[i] = operand;
  }

  switch (scalar_info.operand_kind) {
    case AluScalarOperandKind::kNone:
      out.scalar_operand_count = 0;
      break;
    case AluScalarOperandKind::kOne: {
      InstructionOperand operand = slot_operand(2);
      operand.component_count = scalar_info.two_components ? 2 : 1;
      operand.components = ScalarSwizzle(swizzles[2]);
      if (!scalar_info.two_components) operand.components[1] = 1;
      out.scalar_operand_count = 1;
      out.scalar_operands[0] = operand;
      break;
    }
    case AluScalarOperandKind::kConstantAndRegister: {
      InstructionOperand constant;
      constant.storage_source = StorageSource::kFloatConstant;
      constant.storage_index = Bits(d[2], 0, 8);
      const bool relative = (Bit(d[2], 30) && Bit(d[2], 31)) ? Bit(d[1], 31) : Bit(d[1], 30);
      constant.addressing_mode = relative ? constant_relative_mode : AddressingMode::kAbsolute;
      constant.is_negated = Bit(d[1], 24);
      constant.is_absolute_value = constant_abs;
      constant.component_count = 1;
      constant.components = {uint8_t((Bits(d[1], 6, 2) + 3) & 3), 1, 2, 3};

      InstructionOperand reg;
      reg.storage_source = StorageSource::kRegister;
      reg.storage_index = uint32_t(Bit(d[0], 26)) | (uint32_t(Bit(d[2], 29)) << 1) | (Bits(d[1], 2, 4) << 2);
      reg.addressing_mode = AddressingMode::kAbsolute;
      reg.is_negated = Bit(d[1], 24);
      reg.is_absolute_value = constant_abs;
      reg.component_count = 1;
      reg.components = {uint8_t(Bits(d[1], 0, 2)), 1, 2, 3};

      out.scalar_operand_count = 2;
      out.scalar_operands[0] = constant;
      out.scalar_operands[1] = reg;
      break;
    }
  }
}

namespace {
bool IsRegisterZeroAbsolute(const InstructionResult& result) {
  return result.target == ResultTarget::kRegister && result.index == 0 &&
         result.addressing_mode == AddressingMode::kAbsolute;
}
bool IsPlainRegisterZero(const InstructionOperand& operand) {
  return operand.storage_source == StorageSource::kRegister && operand.storage_index == 0 &&
         operand.addressing_mode == AddressingMode::kAbsolute && operand.IsStandardSwizzle() &&
         !operand.is_negated && !operand.is_absolute_value;
}
}  // namespace

bool ScalarOpIsNop(const ParsedAluInstruction& alu) {
  const InstructionResult& result = alu.scalar_result;
  return alu.scalar_opcode == AluScalarOpcode::kRetainPrev && result.write_mask == 0 && !result.is_clamped &&
         (result.target != ResultTarget::kRegister || IsRegisterZeroAbsolute(result));
}

bool VectorOpIsNop(const ParsedAluInstruction& alu) {
  const InstructionResult& result = alu.vector_result;
  if (alu.vector_opcode != AluVectorOpcode::kMax || result.write_mask != 0 || result.is_clamped) return false;
  if (!IsPlainRegisterZero(alu.vector_operands[0]) || !IsPlainRegisterZero(alu.vector_operands[1])) return false;
  if (IsRegisterZeroAbsolute(result)) return true;
  return result.target != ResultTarget::kRegister && !ScalarOpIsNop(alu);
}

bool DoesNothing(const ParsedAluInstruction& alu) {
  return alu.scalar_opcode == AluScalarOpcode::kRetainPrev && alu.vector_result.write_mask == 0 &&
         alu.scalar_result.write_mask == 0 && VectorOpcodeInfo(alu.vector_opcode).flags == 0;
}

int32_t MemExportStreamConstant(const ParsedAluInstruction& alu) {
  const InstructionResult& result = alu.vector_result;
  if (alu.vector_opcode != AluVectorOpcode::kMad || result.target != ResultTarget::kExportAddress) return -1;
  if (result.is_clamped) return -1;
  uint32_t taken = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    if (result.write_mask >> i & 1 && result.components[i] < kComponentZero) taken |= 1u << result.components[i];
  }
  if (taken != 0xF) return -1;
  const InstructionOperand& stream = alu.vector_operands[2];
  if (stream.storage_source != StorageSource::kFloatConstant ||
      stream.addressing_mode != AddressingMode::kAbsolute || !stream.IsStandardSwizzle() || stream.is_negated ||
      stream.is_absolute_value) {
    return -1;
  }
  return int32_t(stream.storage_index);
}

}  // namespace kit::graphics
