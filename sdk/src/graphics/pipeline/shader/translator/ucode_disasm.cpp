// The text of parsed microcode instructions. The spacing, punctuation and the order of the
// optional attributes are part of the format.

#include "kit/graphics/ucode_disasm.h"

namespace kit::graphics {
namespace {

constexpr char kComponentNames[] = "xyzw01";
constexpr std::string_view kFilterNames[] = {"point", "linear", "basemap", "keep"};
constexpr std::string_view kAnisoFilterNames[] = {"disabled", "max1to1", "max2to1", "max4to1",
                                                  "max8to1",  "max16to1", "keep", "keep"};

char ComponentName(uint8_t component) { return component < 6 ? kComponentNames[component] : '?'; }

void AppendPredicate(bool is_predicated, bool condition, string::StringBuffer& out) {
  if (!is_predicated) {
    out.Append("      ");
  } else {
    out.Append(condition ? " (p0) " : "(!p0) ");
  }
}

void AppendIndex(uint32_t index, AddressingMode mode, bool bracket_absolute, string::StringBuffer& out) {
  switch (mode) {
    case AddressingMode::kLoopRelative: out.AppendFormat("[{}+aL]", index); break;
    case AddressingMode::kAddressRegister: out.AppendFormat("[{}+a0]", index); break;
    case AddressingMode::kAbsolute:
      if (bracket_absolute) {
        out.AppendFormat("[{}]", index);
      } else {
        out.AppendFormat("{}", index);
      }
      break;
  }
}

void AppendBranchTarget(const ParsedBranch& branch, std::string_view name, string::StringBuffer& out) {
  switch (branch.condition_kind) {
    case ConditionKind::kPredicate:
      AppendPredicate(true, branch.condition, out);
      out.AppendFormat("{} ", name);
      break;
    case ConditionKind::kBoolConstant:
      out.AppendFormat("      c{} {}b{}, ", name, branch.condition ? "" : "!", branch.bool_constant);
      break;
    case ConditionKind::kUnconditional:
      out.AppendFormat("      {} ", name);
      break;
  }
  out.AppendFormat("L{}\n", branch.address);
}

}  // namespace

void DisassembleOperand(const InstructionOperand& operand, string::StringBuffer& out) {
  if (operand.is_negated) out.Append('-');
  switch (operand.storage_source) {
    case StorageSource::kRegister: out.Append('r'); break;
    case StorageSource::kFloatConstant: out.Append('c'); break;
    default: break;
  }
  if (operand.is_absolute_value) out.Append("_abs");
  AppendIndex(operand.storage_index, operand.addressing_mode, operand.is_absolute_value, out);
  if (operand.IsStandardSwizzle()) return;
  out.Append('.');
  for (uint32_t i = 0; i < operand.component_count && i < 4; ++i) out.Append(ComponentName(operand.components[i]));
}

void DisassembleResult(const InstructionResult& result, string::StringBuffer& out) {
  switch (result.target) {
    case ResultTarget::kNone: break;
    case ResultTarget::kRegister: out.Append('r'); AppendIndex(result.index, result.addressing_mode, false, out); break;
    case ResultTarget::kInterpolator:
      out.Append('o');
      AppendIndex(result.index, result.addressing_mode, false, out);
      break;
    case ResultTarget::kPosition: out.Append("oPos"); break;
    case ResultTarget::kPointSize: out.Append("oPts"); break;
    case ResultTarget::kExportAddress: out.Append("eA"); break;
    case ResultTarget::kExportData:
      out.Append("eM");
      AppendIndex(result.index, result.addressing_mode, false, out);
      break;
    case ResultTarget::kColor:
      out.Append("oC");
      AppendIndex(result.index, result.addressing_mode, false, out);
      break;
    case ResultTarget::kDepth: out.Append("oDepth"); break;
  }
  if (result.IsStandardSwizzle()) return;
  if (result.write_mask == 0) {
    out.Append("._");
    return;
  }
  out.Append('.');
  for (uint32_t i = 0; i < 4; ++i) out.Append((result.write_mask >> i & 1) ? ComponentName(result.components[i]) : '_');
}

void DisassembleInstruction(const ParsedExec& exec, string::StringBuffer& out) {
  switch (exec.condition_kind) {
    case ConditionKind::kPredicate:
      AppendPredicate(true, exec.condition, out);
      out.Append(exec.name);
      break;
    case ConditionKind::kBoolConstant:
      out.AppendFormat("      {} {}b{}", exec.name, exec.condition ? "" : "!", exec.bool_constant);
      break;
    case ConditionKind::kUnconditional:
      out.AppendFormat("      {}", exec.name);
      break;
  }
  if (exec.is_yield) {
    if (exec.condition_kind == ConditionKind::kBoolConstant) out.Append(',');
    out.Append(" Yield=true");
  }
  if (!exec.is_predicate_clean) out.Append("    // PredicateClean=false");
  out.Append('\n');
}

void DisassembleInstruction(const ParsedLoopStart& loop, string::StringBuffer& out) {
  out.AppendFormat("      loop i{}, L{}", loop.loop_constant, loop.address);
  if (loop.is_repeat) out.Append(", Repeat=true");
  out.Append('\n');
}

void DisassembleInstruction(const ParsedLoopEnd& loop, string::StringBuffer& out) {
  AppendPredicate(loop.is_predicated_break, loop.condition, out);
  out.AppendFormat("endloop i{}, L{}\n", loop.loop_constant, loop.address);
}

void DisassembleInstruction(const ParsedCall& call, string::StringBuffer& out) { AppendBranchTarget(call, "call", out); }

void DisassembleInstruction(const ParsedReturn&, string::StringBuffer& out) { out.Append("      ret\n"); }

void DisassembleInstruction(const ParsedJump& jump, string::StringBuffer& out) { AppendBranchTarget(jump, "jmp", out); }

void DisassembleInstruction(const ParsedAlloc& alloc, string::StringBuffer& out) {
  out.Append("      alloc ");
  switch (alloc.alloc_type) {
    case AllocType::kMemory: out.AppendFormat("export = {}", int32_t(alloc.size)); break;
    case AllocType::kInterpolators: out.Append(alloc.is_vertex_shader ? "interpolators" : "colors"); break;
    case AllocType::kPosition: out.Append("position"); break;
    case AllocType::kNone: break;
  }
  out.Append('\n');
}

void DisassembleInstruction(const ParsedVertexFetch& fetch, string::StringBuffer& out) {
  out.Append("   ");
  AppendPredicate(fetch.is_predicated, fetch.predicate_condition, out);
  out.AppendFormat("{} ", fetch.opcode_name);
  DisassembleResult(fetch.result, out);
  if (!fetch.is_mini) {
    out.Append(", ");
    DisassembleOperand(fetch.operands[0], out);
    out.AppendFormat(", vf{}", 95 - int32_t(fetch.operands[1].storage_index));
    if (fetch.is_index_rounded) out.Append(", RoundIndex=true");
  }
  if (fetch.exp_adjust != 0) out.AppendFormat(", ExpAdjust={}", fetch.exp_adjust);
  if (fetch.offset != 0) out.AppendFormat(", Offset={}", fetch.offset);
  if (fetch.data_format != 0) {
    const std::string_view name = VertexFormatName(fetch.data_format);
    if (name.empty()) {
      out.AppendFormat(", DataFormat={}", fetch.data_format);
    } else {
      out.AppendFormat(", DataFormat={}", name);
    }
  }
  if (!fetch.is_mini && fetch.stride != 0) out.AppendFormat(", Stride={}", fetch.stride);
  if (fetch.is_signed) out.Append(", Signed=true");
  if (fetch.is_integer) out.Append(", NumFormat=integer");
  if (fetch.prefetch_count != 0) out.AppendFormat(", PrefetchCount={}", fetch.prefetch_count + 1);
  out.Append('\n');
}

void DisassembleInstruction(const ParsedTextureFetch& fetch, string::StringBuffer& out) {
  out.Append("   ");
  AppendPredicate(fetch.is_predicated, fetch.predicate_condition, out);
  out.AppendFormat("{} ", fetch.opcode_name);
  if (fetch.result.target != ResultTarget::kNone) {
    DisassembleResult(fetch.result, out);
    out.Append(", ");
  }
  DisassembleOperand(fetch.operands[0], out);
  if (fetch.operand_count > 1) out.AppendFormat(", tf{}", fetch.operands[1].storage_index);
  if (!fetch.fetch_valid_only) out.Append(", FetchValidOnly=false");
  if (fetch.unnormalized_coordinates) out.Append(", UnnormalizedTextureCoords=true");
  if (fetch.mag_filter != kFilterUseFetchConst) out.AppendFormat(", MagFilter={}", kFilterNames[fetch.mag_filter & 3]);
  if (fetch.min_filter != kFilterUseFetchConst) out.AppendFormat(", MinFilter={}", kFilterNames[fetch.min_filter & 3]);
  if (fetch.mip_filter != kFilterUseFetchConst) out.AppendFormat(", MipFilter={}", kFilterNames[fetch.mip_filter & 3]);
  if (fetch.aniso_filter != kAnisoFilterUseFetchConst) {
    out.AppendFormat(", AnisoFilter={}", kAnisoFilterNames[fetch.aniso_filter & 7]);
  }
  if (fetch.vol_mag_filter != kFilterUseFetchConst) {
    out.AppendFormat(", VolMagFilter={}", kFilterNames[fetch.vol_mag_filter & 3]);
  }
  if (fetch.vol_min_filter != kFilterUseFetchConst) {
    out.AppendFormat(", VolMinFilter={}", kFilterNames[fetch.vol_min_filter & 3]);
  }
  if (!fetch.use_computed_lod) out.Append(", UseComputedLOD=false");
  if (fetch.use_register_lod) out.Append(", UseRegisterLOD=true");
  if (fetch.use_register_gradients) out.Append(", UseRegisterGradients=true");
  if (!(fetch.lod_bias == 0.0f)) out.AppendFormat(", LODBias={:g}", fetch.lod_bias);
  if (!(fetch.offset_x == 0.0f)) out.AppendFormat(", OffsetX={:g}", fetch.offset_x);
  if (fetch.dimension != TextureDimension::k1D && !(fetch.offset_y == 0.0f)) {
    out.AppendFormat(", OffsetY={:g}", fetch.offset_y);
  }
  if ((fetch.dimension == TextureDimension::k3D || fetch.dimension == TextureDimension::kCube) &&
      !(fetch.offset_z == 0.0f)) {
    out.AppendFormat(", OffsetZ={:g}", fetch.offset_z);
  }
  out.Append('\n');
}

void DisassembleInstruction(const ParsedAluInstruction& alu, string::StringBuffer& out) {
  const bool vector_nop = VectorOpIsNop(alu);
  const bool scalar_nop = ScalarOpIsNop(alu);
  if (vector_nop && scalar_nop) {
    out.Append("   ");
    AppendPredicate(alu.is_predicated, alu.predicate_condition, out);
    out.Append("nop\n");
    return;
  }
  if (!vector_nop) {
    out.Append("   ");
    AppendPredicate(alu.is_predicated, alu.predicate_condition, out);
    out.Append(alu.vector_opcode_name());
    if (alu.vector_result.is_clamped) out.Append("_sat");
    out.Append(' ');
    DisassembleResult(alu.vector_result, out);
    for (uint32_t i = 0; i < alu.vector_operand_count; ++i) {
      out.Append(", ");
      DisassembleOperand(alu.vector_operands[i], out);
    }
    out.Append('\n');
  }
  if (!scalar_nop) {
    out.Append(vector_nop ? "   " : "              + ");
    AppendPredicate(alu.is_predicated, alu.predicate_condition, out);
    out.Append(alu.scalar_opcode_name());
    if (alu.scalar_result.is_clamped) out.Append("_sat");
    out.Append(' ');
    DisassembleResult(alu.scalar_result, out);
    for (uint32_t i = 0; i < alu.scalar_operand_count; ++i) {
      out.Append(", ");
      DisassembleOperand(alu.scalar_operands[i], out);
    }
    out.Append('\n');
  }
}

}  // namespace kit::graphics
