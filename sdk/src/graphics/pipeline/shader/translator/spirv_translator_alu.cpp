// The SPIR-V translator's ALU instructions, with the console's arithmetic: a product with a zero
// factor is zero even against infinity or NaN, max/min pick by ordered comparison, and the
// clamped reciprocal and logarithm variants keep results finite.

#include <bit>
#include <cfloat>

#include "kit/graphics/spirv_shader_translator.h"

namespace kit::graphics {

namespace {
uint32_t OperandComponent(const InstructionOperand& operand, uint32_t position) {
  const uint32_t count = operand.component_count == 0 ? 1 : std::min(operand.component_count, 4u);
  return operand.components[std::min(position, count - 1)] & 3;
}

// Positions at which two operands certainly hold the same value.
uint32_t SameValueComponents(const InstructionOperand& a, const InstructionOperand& b) {
  if (a.storage_source != b.storage_source || a.storage_index != b.storage_index ||
      a.addressing_mode != b.addressing_mode || a.is_negated != b.is_negated || a.is_absolute_value != b.is_absolute_value) {
    return 0;
  }
  uint32_t mask = 0;
  for (uint32_t i = 0; i < 4; ++i) mask |= uint32_t(OperandComponent(a, i) == OperandComponent(b, i)) << i;
  return mask;
}

// The written components of a result that take a computed component, as a mask of those components.
uint32_t UsedComponents(const InstructionResult& result) {
  uint32_t used = 0;
  const uint32_t mask = result.UsedWriteMask();
  for (uint32_t i = 0; i < 4; ++i) {
    if ((mask >> i & 1) && result.components[i] < 4) used |= 1u << result.components[i];
  }
  return used;
}
}  // namespace

spv::Id SpirvShaderTranslator::SelectZeroProduct(spv::Id product, spv::Id abs_a, spv::Id abs_b) {
  SpirvBuilder& b = *builder_;
  const spv::Id type = b.getTypeId(product);
  const uint32_t width = uint32_t(b.getNumComponents(product));
  const spv::Id smallest = Glsl(type, GLSLstd450NMin, abs_a, abs_b);
  const spv::Id is_zero = b.createBinOp(spv::OpFOrdEqual, BoolType(type), smallest, const_float_0_[width - 1]);
  return b.createTriOp(spv::OpSelect, type, is_zero, const_float_0_[width - 1], product);
}

spv::Id SpirvShaderTranslator::ZeroProductMul(spv::Id a, spv::Id b_value, uint32_t width) {
  SpirvBuilder& b = *builder_;
  const spv::Id type = FloatType(width);
  const spv::Id product = b.CreateNoContractionBinOp(spv::OpFMul, type, a, b_value);
  return SelectZeroProduct(product, Glsl(type, GLSLstd450FAbs, a), Glsl(type, GLSLstd450FAbs, b_value));
}

void SpirvShaderTranslator::StoreAddressRegister(spv::Id value, bool round) {
  SpirvBuilder& b = *builder_;
  const spv::Id f = type_float_[0];
  if (round) value = b.CreateNoContractionBinOp(spv::OpFAdd, f, value, b.makeFloatConstant(0.5f));
  value = Glsl(f, GLSLstd450Floor, value);
  value = Glsl(f, GLSLstd450NClamp, value, b.makeFloatConstant(-256.0f), b.makeFloatConstant(255.0f));
  b.createStore(b.createUnaryOp(spv::OpConvertFToS, type_int_, value), var_address_register_);
}

void SpirvShaderTranslator::EmitPixelKill(spv::Id condition) {
  SpirvBuilder& b = *builder_;
  SpirvBuilder::IfBuilder kill(condition, spv::SelectionControlMaskNone, b);
  if (var_kill_pixel_) b.createStore(b.makeBoolConstant(true), var_kill_pixel_);
  if (features_.demote_to_helper && is_pixel_shader()) {
    b.addExtension("SPV_EXT_demote_to_helper_invocation");
    b.addCapability(spv::CapabilityDemoteToHelperInvocationEXT);
    b.createNoResultOp(spv::OpDemoteToHelperInvocationEXT);
  }
  kill.EndIf();
}

spv::Id SpirvShaderTranslator::TranslateVectorAluOp(const ParsedAluInstruction& alu, bool& predicate_written) {
  SpirvBuilder& b = *builder_;
  const AluVectorOpcode opcode = alu.vector_opcode;
  const AluVectorOpcodeInfo& info = VectorOpcodeInfo(opcode);
  if (opcode == AluVectorOpcode::kOpcode30 || opcode == AluVectorOpcode::kOpcode31) {
    EmitTranslationError("Unknown ALU vector operation");
    return spv::NoResult;
  }
  const uint32_t used = UsedComponents(alu.vector_result);
  if (used == 0 && info.flags == 0) return spv::NoResult;
  const uint32_t width = uint32_t(std::popcount(used));
  const spv::Id type = width ? FloatType(width) : spv::NoResult;
  const spv::Id f = type_float_[0];
  const InstructionOperand& oa = alu.vector_operands[0];
  const InstructionOperand& ob = alu.vector_operands[1];
  const uint32_t operand_count = opcode == AluVectorOpcode::kCube ? 1 : info.operand_count;
  std::array<spv::Id, 3> loaded = {};
  for (uint32_t i = 0; i < operand_count && i < 3; ++i) loaded[i] = LoadOperandSource(alu.vector_operands[i]);
  auto operand = [&](uint32_t i, uint32_t mask) {
    return ModifyOperand(SwizzleOperand(loaded[i], alu.vector_operands[i], mask), alu.vector_operands[i]);
  };
  auto component = [&](uint32_t i, uint32_t c) { return operand(i, 1u << c); };
  auto select_by = [&](spv::Op compare, spv::Id a, spv::Id bv, spv::Id yes, spv::Id no) {
    const spv::Id t = b.getTypeId(yes);
    return b.createTriOp(spv::OpSelect, t, b.createBinOp(compare, BoolType(t), a, bv), yes, no);
  };

  switch (opcode) {
    case AluVectorOpcode::kAdd:
      return b.CreateNoContractionBinOp(spv::OpFAdd, type, operand(0, used), operand(1, used));
    case AluVectorOpcode::kMul:
    case AluVectorOpcode::kMad: {
      const spv::Id a = operand(0, used), bv = operand(1, used);
      spv::Id product = b.CreateNoContractionBinOp(spv::OpFMul, type, a, bv);
      const uint32_t same = SameValueComponents(oa, ob);
      if ((used & ~same) != 0) {
        product = SelectZeroProduct(product, Glsl(type, GLSLstd450FAbs, a), Glsl(type, GLSLstd450FAbs, bv));
      }
      if (opcode == AluVectorOpcode::kMul) return product;
      return b.CreateNoContractionBinOp(spv::OpFAdd, type, product, operand(2, used));
    }
    case AluVectorOpcode::kMax:
    case AluVectorOpcode::kMin:
    case AluVectorOpcode::kMaxA: {
      if (opcode == AluVectorOpcode::kMaxA) StoreAddressRegister(component(0, 3), true);
      if (used == 0) return spv::NoResult;
      const spv::Id a = operand(0, used);
      if ((used & ~SameValueComponents(oa, ob)) == 0) return a;
      const spv::Id bv = operand(1, used);
      return opcode == AluVectorOpcode::kMin ? select_by(spv::OpFOrdLessThan, a, bv, a, bv)
                                             : select_by(spv::OpFOrdGreaterThanEqual, a, bv, a, bv);
    }
    case AluVectorOpcode::kSeq:
    case AluVectorOpcode::kSgt:
    case AluVectorOpcode::kSge:
    case AluVectorOpcode::kSne: {
      const spv::Op compare = opcode == AluVectorOpcode::kSeq   ? spv::OpFOrdEqual
                              : opcode == AluVectorOpcode::kSgt ? spv::OpFOrdGreaterThan
                              : opcode == AluVectorOpcode::kSge ? spv::OpFOrdGreaterThanEqual
                                                                : spv::OpFUnordNotEqual;
      return select_by(compare, operand(0, used), operand(1, used), const_float_1_[width - 1], const_float_0_[width - 1]);
    }
    case AluVectorOpcode::kFrc:
      return Glsl(type, GLSLstd450Fract, operand(0, used));
    case AluVectorOpcode::kTrunc:
      return Glsl(type, GLSLstd450Trunc, operand(0, used));
    case AluVectorOpcode::kFloor:
      return Glsl(type, GLSLstd450Floor, operand(0, used));
    case AluVectorOpcode::kCndEq:
    case AluVectorOpcode::kCndGe:
    case AluVectorOpcode::kCndGt: {
      const spv::Op compare = opcode == AluVectorOpcode::kCndEq   ? spv::OpFOrdEqual
                              : opcode == AluVectorOpcode::kCndGe ? spv::OpFOrdGreaterThanEqual
                                                                  : spv::OpFOrdGreaterThan;
      return select_by(compare, operand(0, used), const_float_0_[width - 1], operand(1, used), operand(2, used));
    }
    case AluVectorOpcode::kDp4:
    case AluVectorOpcode::kDp3:
    case AluVectorOpcode::kDp2Add: {
      const uint32_t count = opcode == AluVectorOpcode::kDp4 ? 4 : opcode == AluVectorOpcode::kDp3 ? 3 : 2;
      const uint32_t same = SameValueComponents(oa, ob);
      spv::Id sum = spv::NoResult;
      for (uint32_t c = 0; c < count; ++c) {
        const spv::Id a = component(0, c), bv = component(1, c);
        const spv::Id product = (same >> c & 1) ? b.CreateNoContractionBinOp(spv::OpFMul, f, a, bv) : ZeroProductMul(a, bv, 1);
        sum = sum == spv::NoResult ? product : b.CreateNoContractionBinOp(spv::OpFAdd, f, sum, product);
      }
      if (opcode == AluVectorOpcode::kDp2Add) sum = b.CreateNoContractionBinOp(spv::OpFAdd, f, sum, component(2, 0));
      return sum;
    }
    case AluVectorOpcode::kMax4: {
      const spv::Id whole = ModifyOperand(loaded[0], oa);
      uint32_t components = 0;
      for (uint32_t i = 0; i < 4; ++i) components |= 1u << OperandComponent(oa, i);
      spv::Id result = spv::NoResult;
      for (uint32_t c = 0; c < 4; ++c) {
        if (!(components >> c & 1)) continue;
        const spv::Id value = b.createCompositeExtract(whole, f, c);
        result = result == spv::NoResult ? value : Glsl(f, GLSLstd450NMax, result, value);
      }
      return result;
    }
    case AluVectorOpcode::kSetpEqPush:
    case AluVectorOpcode::kSetpNePush:
    case AluVectorOpcode::kSetpGtPush:
    case AluVectorOpcode::kSetpGePush: {
      const spv::Op compare = opcode == AluVectorOpcode::kSetpEqPush   ? spv::OpFOrdEqual
                              : opcode == AluVectorOpcode::kSetpNePush ? spv::OpFUnordNotEqual
                              : opcode == AluVectorOpcode::kSetpGtPush ? spv::OpFOrdGreaterThan
                                                                       : spv::OpFOrdGreaterThanEqual;
      const spv::Id zero = const_float_0_[0];
      const spv::Id predicate =
          b.createBinOp(spv::OpLogicalAnd, type_bool_, b.createBinOp(spv::OpFOrdEqual, type_bool_, component(0, 3), zero),
                        b.createBinOp(compare, type_bool_, component(1, 3), zero));
      b.createStore(predicate, var_predicate_);
      predicate_written = true;
      if (used == 0) return spv::NoResult;
      const spv::Id ax = component(0, 0);
      const spv::Id condition =
          b.createBinOp(spv::OpLogicalAnd, type_bool_, b.createBinOp(spv::OpFOrdEqual, type_bool_, ax, zero),
                        b.createBinOp(compare, type_bool_, component(1, 0), zero));
      return b.CreateNoContractionBinOp(spv::OpFAdd, f,
                                        b.createTriOp(spv::OpSelect, f, condition, b.makeFloatConstant(-1.0f), ax),
                                        const_float_1_[0]);
    }
    case AluVectorOpcode::kKillEq:
    case AluVectorOpcode::kKillGt:
    case AluVectorOpcode::kKillGe:
    case AluVectorOpcode::kKillNe: {
      const spv::Op compare = opcode == AluVectorOpcode::kKillEq   ? spv::OpFOrdEqual
                              : opcode == AluVectorOpcode::kKillGt ? spv::OpFOrdGreaterThan
                              : opcode == AluVectorOpcode::kKillGe ? spv::OpFOrdGreaterThanEqual
                                                                   : spv::OpFUnordNotEqual;
      const spv::Id condition =
          b.createUnaryOp(spv::OpAny, type_bool_, b.createBinOp(compare, type_bool_vec_[3], operand(0, 0xF), operand(1, 0xF)));
      EmitPixelKill(condition);
      return used ? const_float_0_[0] : spv::NoResult;
    }
    case AluVectorOpcode::kDst: {
      std::vector<spv::Id> parts;
      if (used & 1) parts.push_back(const_float_1_[0]);
      if (used & 2) {
        const spv::Id a = component(0, 1), bv = component(1, 1);
        parts.push_back((SameValueComponents(oa, ob) & 2) ? b.CreateNoContractionBinOp(spv::OpFMul, f, a, bv)
                                                         : ZeroProductMul(a, bv, 1));
      }
      if (used & 4) parts.push_back(component(0, 2));
      if (used & 8) parts.push_back(component(1, 3));
      return parts.size() == 1 ? parts[0] : b.createCompositeConstruct(type, parts);
    }
    case AluVectorOpcode::kCube: {
      // The operand's x, z and w positions hold the direction's z, x and y.
      const spv::Id whole = ModifyOperand(loaded[0], oa);
      const spv::Id za = b.createCompositeExtract(whole, f, OperandComponent(oa, 0));
      const spv::Id xa = b.createCompositeExtract(whole, f, OperandComponent(oa, 2));
      const spv::Id ya = b.createCompositeExtract(whole, f, OperandComponent(oa, 3));
      auto magnitude = [&](spv::Id v) { return (oa.is_absolute_value && !oa.is_negated) ? v : Glsl(f, GLSLstd450FAbs, v); };
      const spv::Id abs_z = magnitude(za), abs_x = magnitude(xa), abs_y = magnitude(ya);
      auto negative = [&](spv::Id v) { return b.createBinOp(spv::OpFOrdLessThan, type_bool_, v, const_float_0_[0]); };
      auto negate = [&](spv::Id v) { return b.CreateNoContractionUnaryOp(spv::OpFNegate, f, v); };
      auto pick = [&](spv::Id condition, spv::Id yes, spv::Id no) { return b.createTriOp(spv::OpSelect, f, condition, yes, no); };
      auto axis = [&](int major) {
        std::vector<spv::Id> parts;
        const spv::Id two = b.makeFloatConstant(2.0f);
        if (used & 1) parts.push_back(major == 1 ? pick(negative(ya), negate(za), za) : negate(ya));
        if (used & 2) {
          parts.push_back(major == 2   ? pick(negative(za), negate(xa), xa)
                          : major == 1 ? xa
                                       : pick(negative(xa), za, negate(za)));
        }
        if (used & 4) parts.push_back(b.CreateNoContractionBinOp(spv::OpFMul, f, two, major == 2 ? za : major == 1 ? ya : xa));
        if (used & 8) {
          const spv::Id v = major == 2 ? za : major == 1 ? ya : xa;
          const float base = major == 2 ? 4.0f : major == 1 ? 2.0f : 0.0f;
          parts.push_back(pick(negative(v), b.makeFloatConstant(base + 1.0f), b.makeFloatConstant(base)));
        }
        return parts;
      };
      if (used == 0) return spv::NoResult;
      const spv::Id z_major = b.createBinOp(spv::OpLogicalAnd, type_bool_,
                                            b.createBinOp(spv::OpFOrdGreaterThanEqual, type_bool_, abs_z, abs_y),
                                            b.createBinOp(spv::OpFOrdGreaterThanEqual, type_bool_, abs_z, abs_x));
      SpirvBuilder::IfBuilder z_branch(z_major, spv::SelectionControlMaskNone, b);
      const std::vector<spv::Id> z_parts = axis(2);
      z_branch.BeginElse();
      const spv::Id y_major = b.createBinOp(spv::OpFOrdGreaterThanEqual, type_bool_, abs_y, abs_x);
      SpirvBuilder::IfBuilder y_branch(y_major, spv::SelectionControlMaskNone, b);
      const std::vector<spv::Id> y_parts = axis(1);
      y_branch.BeginElse();
      const std::vector<spv::Id> x_parts = axis(0);
      y_branch.EndIf();
      std::vector<spv::Id> yx_parts;
      for (size_t i = 0; i < y_parts.size(); ++i) yx_parts.push_back(y_branch.MergePhi(y_parts[i], x_parts[i]));
      z_branch.EndIf();
      std::vector<spv::Id> parts;
      for (size_t i = 0; i < z_parts.size(); ++i) parts.push_back(z_branch.MergePhi(z_parts[i], yx_parts[i]));
      return parts.size() == 1 ? parts[0] : b.createCompositeConstruct(type, parts);
    }
    default:
      return spv::NoResult;
  }
}

spv::Id SpirvShaderTranslator::TranslateScalarAluOp(const ParsedAluInstruction& alu, bool& predicate_written) {
  SpirvBuilder& b = *builder_;
  const AluScalarOpcode opcode = alu.scalar_opcode;
  const spv::Id f = type_float_[0];
  const spv::Id zero = const_float_0_[0], one = const_float_1_[0];
  const spv::Id flt_max = b.makeFloatConstant(FLT_MAX), neg_flt_max = b.makeFloatConstant(-FLT_MAX);
  if (opcode == AluScalarOpcode::kRetainPrev) return spv::NoResult;
  if (opcode == AluScalarOpcode::kOpcode41 || uint32_t(opcode) > uint32_t(AluScalarOpcode::kRetainPrev)) {
    EmitTranslationError("Unknown ALU scalar operation");
    return spv::NoResult;
  }
  const InstructionOperand& oa = alu.scalar_operands[0];
  spv::Id ax = spv::NoResult, ay = spv::NoResult;
  const bool two_operands = ScalarOpcodeInfo(opcode).operand_kind == AluScalarOperandKind::kConstantAndRegister;
  if (ScalarOpcodeInfo(opcode).operand_kind != AluScalarOperandKind::kNone) {
    const spv::Id loaded = LoadOperandSource(oa);
    if (ScalarOpcodeInfo(opcode).two_components) {
      OperandScalarXY(loaded, oa, ax, ay);
    } else {
      ax = ModifyOperand(SwizzleOperand(loaded, oa, 1), oa);
    }
  }
  spv::Id bx = spv::NoResult;
  if (two_operands) {
    const InstructionOperand& ob = alu.scalar_operands[1];
    bx = ModifyOperand(SwizzleOperand(LoadOperandSource(ob), ob, 1), ob);
  }
  const bool same_xy = ax == ay;
  auto ps = [&] { return b.createLoad(var_previous_scalar_, spv::NoPrecision); };
  auto add = [&](spv::Id x, spv::Id y) { return b.CreateNoContractionBinOp(spv::OpFAdd, f, x, y); };
  auto sub = [&](spv::Id x, spv::Id y) { return b.CreateNoContractionBinOp(spv::OpFSub, f, x, y); };
  auto compare = [&](spv::Op op, spv::Id x, spv::Id y) { return b.createBinOp(op, type_bool_, x, y); };
  auto pick = [&](spv::Id c, spv::Id yes, spv::Id no) { return b.createTriOp(spv::OpSelect, f, c, yes, no); };
  auto set_predicate = [&](spv::Id value) {
    b.createStore(value, var_predicate_);
    predicate_written = true;
  };
  auto replace = [&](spv::Id value, spv::Id what, spv::Id with) {
    return pick(compare(spv::OpFOrdEqual, value, what), with, value);
  };
  const spv::Id inf = b.makeFloatConstant(std::bit_cast<float>(0x7F800000u));
  const spv::Id neg_inf = b.makeFloatConstant(std::bit_cast<float>(0xFF800000u));

  switch (opcode) {
    case AluScalarOpcode::kAdds: return add(ax, ay);
    case AluScalarOpcode::kSubs: return sub(ax, ay);
    case AluScalarOpcode::kAddsPrev: return add(ax, ps());
    case AluScalarOpcode::kSubsPrev: return sub(ax, ps());
    case AluScalarOpcode::kMuls:
      return same_xy ? b.CreateNoContractionBinOp(spv::OpFMul, f, ax, ay) : ZeroProductMul(ax, ay, 1);
    case AluScalarOpcode::kMulsPrev: return ZeroProductMul(ax, ps(), 1);
    case AluScalarOpcode::kMulsPrev2: {
      const spv::Id previous = ps();
      const spv::Id abs_y = Glsl(f, GLSLstd450FAbs, ay);
      spv::Id condition = compare(spv::OpFUnordNotEqual, previous, neg_flt_max);
      condition = b.createBinOp(spv::OpLogicalAnd, type_bool_, condition,
                                compare(spv::OpFOrdLessThanEqual, Glsl(f, GLSLstd450FAbs, previous), flt_max));
      condition = b.createBinOp(spv::OpLogicalAnd, type_bool_, condition, compare(spv::OpFOrdLessThanEqual, abs_y, flt_max));
      condition = b.createBinOp(spv::OpLogicalAnd, type_bool_, condition, compare(spv::OpFOrdGreaterThan, ay, zero));
      SpirvBuilder::IfBuilder branch(condition, spv::SelectionControlMaskNone, b);
      const spv::Id product = ZeroProductMul(same_xy ? ay : ax, previous, 1);
      branch.EndIf();
      return branch.MergePhi(product, neg_flt_max);
    }
    case AluScalarOpcode::kMaxs:
    case AluScalarOpcode::kMins:
    case AluScalarOpcode::kMaxAs:
    case AluScalarOpcode::kMaxAsf: {
      if (opcode == AluScalarOpcode::kMaxAs || opcode == AluScalarOpcode::kMaxAsf) {
        StoreAddressRegister(ax, opcode == AluScalarOpcode::kMaxAs);
      }
      if (same_xy) return ax;
      return opcode == AluScalarOpcode::kMins ? pick(compare(spv::OpFOrdLessThan, ax, ay), ax, ay)
                                              : pick(compare(spv::OpFOrdGreaterThanEqual, ax, ay), ax, ay);
    }
    case AluScalarOpcode::kSeqs: return pick(compare(spv::OpFOrdEqual, ax, zero), one, zero);
    case AluScalarOpcode::kSgts: return pick(compare(spv::OpFOrdGreaterThan, ax, zero), one, zero);
    case AluScalarOpcode::kSges: return pick(compare(spv::OpFOrdGreaterThanEqual, ax, zero), one, zero);
    case AluScalarOpcode::kSnes: return pick(compare(spv::OpFUnordNotEqual, ax, zero), one, zero);
    case AluScalarOpcode::kFrcs: return Glsl(f, GLSLstd450Fract, ax);
    case AluScalarOpcode::kTruncs: return Glsl(f, GLSLstd450Trunc, ax);
    case AluScalarOpcode::kFloors: return Glsl(f, GLSLstd450Floor, ax);
    case AluScalarOpcode::kExp: return Glsl(f, GLSLstd450Exp2, ax);
    case AluScalarOpcode::kLog: return Glsl(f, GLSLstd450Log2, ax);
    case AluScalarOpcode::kLogc: return replace(Glsl(f, GLSLstd450Log2, ax), neg_inf, neg_flt_max);
    case AluScalarOpcode::kRsq: return Glsl(f, GLSLstd450InverseSqrt, ax);
    case AluScalarOpcode::kSqrt: return Glsl(f, GLSLstd450Sqrt, ax);
    case AluScalarOpcode::kSin: return Glsl(f, GLSLstd450Sin, ax);
    case AluScalarOpcode::kCos: return Glsl(f, GLSLstd450Cos, ax);
    case AluScalarOpcode::kRcp: return b.CreateNoContractionBinOp(spv::OpFDiv, f, one, ax);
    case AluScalarOpcode::kRcpc:
    case AluScalarOpcode::kRsqc:
    case AluScalarOpcode::kRcpf:
    case AluScalarOpcode::kRsqf: {
      const bool reciprocal = opcode == AluScalarOpcode::kRcpc || opcode == AluScalarOpcode::kRcpf;
      spv::Id value = reciprocal ? b.CreateNoContractionBinOp(spv::OpFDiv, f, one, ax) : Glsl(f, GLSLstd450InverseSqrt, ax);
      if (opcode == AluScalarOpcode::kRcpc || opcode == AluScalarOpcode::kRsqc) {
        value = replace(value, neg_inf, neg_flt_max);
        return replace(value, inf, flt_max);
      }
      value = replace(value, inf, zero);
      const spv::Id negative_zero = b.createUnaryOp(spv::OpBitcast, f, b.makeUintConstant(0x80000000u));
      return replace(value, neg_inf, negative_zero);
    }
    case AluScalarOpcode::kSetpEq:
    case AluScalarOpcode::kSetpNe:
    case AluScalarOpcode::kSetpGt:
    case AluScalarOpcode::kSetpGe: {
      const spv::Op op = opcode == AluScalarOpcode::kSetpEq   ? spv::OpFOrdEqual
                         : opcode == AluScalarOpcode::kSetpNe ? spv::OpFUnordNotEqual
                         : opcode == AluScalarOpcode::kSetpGt ? spv::OpFOrdGreaterThan
                                                              : spv::OpFOrdGreaterThanEqual;
      const spv::Id predicate = compare(op, ax, zero);
      set_predicate(predicate);
      return pick(predicate, zero, one);
    }
    case AluScalarOpcode::kSetpInv: {
      const spv::Id is_one = compare(spv::OpFOrdEqual, ax, one);
      set_predicate(is_one);
      return pick(is_one, zero, pick(compare(spv::OpFOrdEqual, ax, zero), one, ax));
    }
    case AluScalarOpcode::kSetpPop: {
      const spv::Id t = sub(ax, one);
      const spv::Id predicate = compare(spv::OpFOrdLessThanEqual, t, zero);
      set_predicate(predicate);
      return pick(predicate, zero, t);
    }
    case AluScalarOpcode::kSetpClr:
      set_predicate(b.makeBoolConstant(false));
      return flt_max;
    case AluScalarOpcode::kSetpRstr: {
      const spv::Id predicate = compare(spv::OpFOrdEqual, ax, zero);
      set_predicate(predicate);
      return pick(predicate, zero, ax);
    }
    case AluScalarOpcode::kKillsEq:
    case AluScalarOpcode::kKillsGt:
    case AluScalarOpcode::kKillsGe:
    case AluScalarOpcode::kKillsNe:
    case AluScalarOpcode::kKillsOne: {
      const spv::Op op = opcode == AluScalarOpcode::kKillsEq   ? spv::OpFOrdEqual
                         : opcode == AluScalarOpcode::kKillsGt ? spv::OpFOrdGreaterThan
                         : opcode == AluScalarOpcode::kKillsGe ? spv::OpFOrdGreaterThanEqual
                         : opcode == AluScalarOpcode::kKillsNe ? spv::OpFUnordNotEqual
                                                               : spv::OpFOrdEqual;
      EmitPixelKill(compare(op, ax, opcode == AluScalarOpcode::kKillsOne ? one : zero));
      return zero;
    }
    case AluScalarOpcode::kMulsc0:
    case AluScalarOpcode::kMulsc1: {
      const InstructionOperand& ob = alu.scalar_operands[1];
      const bool same = (SameValueComponents(oa, ob) & 1) != 0;
      return same ? b.CreateNoContractionBinOp(spv::OpFMul, f, ax, bx) : ZeroProductMul(ax, bx, 1);
    }
    case AluScalarOpcode::kAddsc0:
    case AluScalarOpcode::kAddsc1: return add(ax, bx);
    case AluScalarOpcode::kSubsc0:
    case AluScalarOpcode::kSubsc1: return sub(ax, bx);
    default: return spv::NoResult;
  }
}

void SpirvShaderTranslator::ProcessAluInstruction(const ParsedAluInstruction& alu, uint8_t memexport_written) {
  (void)memexport_written;  // exports are flushed at allocs and at the end
  if (alu.scalar_opcode == AluScalarOpcode::kRetainPrev && alu.vector_result.UsedWriteMask() == 0 &&
      alu.scalar_result.UsedWriteMask() == 0 && VectorOpcodeInfo(alu.vector_opcode).flags == 0) {
    return;
  }
  EnsureOpenBlock();
  EnterInstructionPredicate(alu.is_predicated, alu.predicate_condition);
  bool vector_predicate = false, scalar_predicate = false;
  const spv::Id vector = TranslateVectorAluOp(alu, vector_predicate);
  spv::Id scalar = TranslateScalarAluOp(alu, scalar_predicate);
  SpirvBuilder& b = *builder_;
  if (scalar != spv::NoResult) {
    b.createStore(scalar, var_previous_scalar_);
  } else if (alu.scalar_result.UsedWriteMask() != 0) {
    scalar = b.createLoad(var_previous_scalar_, spv::NoPrecision);
  }
  StoreInstructionResult(alu.vector_result, vector);
  StoreInstructionResult(alu.scalar_result, scalar);
  if (vector_predicate || scalar_predicate) {
    CloseInstructionPredicate();
    predicate_written_ = true;
  }
}

}  // namespace kit::graphics
