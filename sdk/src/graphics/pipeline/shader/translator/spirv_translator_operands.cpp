// The SPIR-V translator's operand loads, result stores and shared memory words.

#include <bit>

#include "kit/graphics/spirv_shader_translator.h"

namespace kit::graphics {

namespace {
// The operand's component at swizzle position `position`; positions past the count repeat the last.
uint32_t OperandComponent(const InstructionOperand& operand, uint32_t position) {
  const uint32_t count = operand.component_count == 0 ? 1 : std::min(operand.component_count, 4u);
  return operand.components[std::min(position, count - 1)] & 3;
}
}  // namespace

spv::Id SpirvShaderTranslator::OperandIndex(AddressingMode mode, uint32_t storage_index, bool is_float_constant) {
  SpirvBuilder& b = *builder_;
  const UcodeAnalysis& analysis = current_shader().analysis();
  if (mode == AddressingMode::kAbsolute) {
    if (!is_float_constant) return b.makeIntConstant(int(std::min(storage_index, std::max(register_count(), 1u) - 1)));
    if (storage_index > 255) return const_int_0_;
    if (analysis.float_constants_addressed_relatively) {
      return b.makeIntConstant(int(std::min(storage_index, std::max(float_constant_count_, 1u) - 1)));
    }
    if (!analysis.IsFloatConstantUsed(storage_index)) return const_int_0_;
    uint32_t packed = 0;
    for (uint32_t i = 0; i < storage_index; ++i) packed += analysis.IsFloatConstantUsed(i) ? 1 : 0;
    return b.makeIntConstant(int(packed));
  }
  spv::Id base;
  if (mode == AddressingMode::kLoopRelative) {
    base = b.createCompositeExtract(b.createLoad(var_loop_address_, spv::NoPrecision), type_int_, 0);
  } else {
    base = b.createLoad(var_address_register_, spv::NoPrecision);
  }
  spv::Id index = storage_index ? b.createBinOp(spv::OpIAdd, type_int_, base, b.makeIntConstant(int(storage_index))) : base;
  // A dynamic index never leaves its array, whatever the device's robustness.
  const uint32_t size = is_float_constant ? float_constant_count_ : register_count();
  return Glsl(type_int_, GLSLstd450SClamp, index, const_int_0_, b.makeIntConstant(int(std::max(size, 1u) - 1)));
}

spv::Id SpirvShaderTranslator::LoadOperandSource(const InstructionOperand& operand) {
  SpirvBuilder& b = *builder_;
  if (operand.storage_source == StorageSource::kFloatConstant) {
    if (!float_constants_) return const_float_0_[3];
    const spv::Id index = OperandIndex(operand.addressing_mode, operand.storage_index, true);
    return b.createLoad(b.CreateAccessChain(spv::StorageClassUniform, float_constants_, {const_int_0_, index}),
                        spv::NoPrecision);
  }
  if (operand.storage_source != StorageSource::kRegister || !var_registers_) return const_float_0_[3];
  const spv::Id index = OperandIndex(operand.addressing_mode, operand.storage_index, false);
  return b.createLoad(b.CreateAccessChain(spv::StorageClassFunction, var_registers_, {index}), spv::NoPrecision);
}

spv::Id SpirvShaderTranslator::ModifyOperand(spv::Id value, const InstructionOperand& operand, bool invert_negation,
                                             bool force_absolute) {
  if (value == spv::NoResult) return value;
  SpirvBuilder& b = *builder_;
  const spv::Id type = b.getTypeId(value);
  if (force_absolute || operand.is_absolute_value) value = Glsl(type, GLSLstd450FAbs, value);
  if (invert_negation != operand.is_negated) value = b.CreateNoContractionUnaryOp(spv::OpFNegate, type, value);
  return value;
}

spv::Id SpirvShaderTranslator::SwizzleOperand(spv::Id value, const InstructionOperand& operand, uint32_t component_mask) {
  component_mask &= 0xF;
  if (component_mask == 0) return spv::NoResult;
  SpirvBuilder& b = *builder_;
  if (component_mask == 0xF && operand.IsStandardSwizzle()) return value;
  const int count = std::popcount(component_mask);
  if (count == 1) {
    return b.createCompositeExtract(value, type_float_[0], OperandComponent(operand, uint32_t(std::countr_zero(component_mask))));
  }
  std::vector<spv::Id> words = {value, value};
  auto shuffle = std::make_unique<spv::Instruction>(b.getUniqueId(), FloatType(uint32_t(count)), spv::OpVectorShuffle);
  shuffle->addIdOperand(value);
  shuffle->addIdOperand(value);
  for (uint32_t i = 0; i < 4; ++i) {
    if (component_mask >> i & 1) shuffle->addImmediateOperand(OperandComponent(operand, i));
  }
  const spv::Id result = shuffle->getResultId();
  b.getBuildPoint()->addInstruction(std::move(shuffle));
  return result;
}

void SpirvShaderTranslator::OperandScalarXY(spv::Id value, const InstructionOperand& operand, spv::Id& x, spv::Id& y) {
  x = ModifyOperand(SwizzleOperand(value, operand, 0b0001), operand);
  if (OperandComponent(operand, 1) != OperandComponent(operand, 0)) {
    y = ModifyOperand(SwizzleOperand(value, operand, 0b0010), operand);
  } else {
    y = x;
  }
}

spv::Id SpirvShaderTranslator::AbsoluteOperand(spv::Id value, const InstructionOperand& operand) {
  if (operand.is_absolute_value && !operand.is_negated) return value;
  return Glsl(builder_->getTypeId(value), GLSLstd450FAbs, value);
}

uint32_t SpirvShaderTranslator::ReferencedValueComponents(const InstructionResult& result) {
  uint32_t referenced = 0;
  const uint32_t used = result.UsedWriteMask();
  for (uint32_t i = 0; i < 4; ++i) {
    if ((used >> i & 1) && result.components[i] < 4) referenced |= 1u << result.components[i];
  }
  return referenced;
}

void SpirvShaderTranslator::StoreInstructionResult(const InstructionResult& result, spv::Id value) {
  const uint32_t used = result.UsedWriteMask();
  if (used == 0) return;
  SpirvBuilder& b = *builder_;
  spv::Id target = spv::NoResult;
  const uint32_t target_components = ResultTargetComponentCount(result.target);
  switch (result.target) {
    case ResultTarget::kRegister:
      if (var_registers_) {
        target = b.CreateAccessChain(spv::StorageClassFunction, var_registers_,
                                     {OperandIndex(result.addressing_mode, result.index, false)});
      }
      break;
    case ResultTarget::kInterpolator:
      if (result.index < 16) target = output_interpolators_[result.index];
      break;
    case ResultTarget::kPosition:
      if (output_per_vertex_) target = b.CreateAccessChain(spv::StorageClassOutput, output_per_vertex_, {const_int_0_});
      break;
    case ResultTarget::kPointSize:
      target = var_point_size_edge_flag_kill_vertex_;
      break;
    case ResultTarget::kColor:
      if (result.index < 4) target = interlock() ? var_fragment_data_[result.index] : output_colors_[result.index];
      break;
    case ResultTarget::kDepth:
      target = interlock() ? var_fragment_depth_ : output_frag_depth_;
      break;
    case ResultTarget::kExportAddress:
      target = var_memexport_address_;
      break;
    case ResultTarget::kExportData:
      if (result.index < 5) target = var_memexport_data_[result.index];
      break;
    default:
      break;
  }
  if (result.target == ResultTarget::kColor && var_fsi_color_written_ && result.index < 4) {
    // The epilogue writes the EDRAM only for the colours the microcode wrote on this path.
    EnsureOpenBlock();
    b.createStore(b.createBinOp(spv::OpBitwiseOr, type_uint_, b.createLoad(var_fsi_color_written_, spv::NoPrecision),
                                b.makeUintConstant(1u << result.index)),
                  var_fsi_color_written_);
  }
  if (target == spv::NoResult) return;
  EnsureOpenBlock();
  if (result.target == ResultTarget::kExportData) {
    const spv::Id written = b.createBinOp(spv::OpBitwiseOr, type_uint_, b.createLoad(var_memexport_data_written_, spv::NoPrecision),
                                          b.makeUintConstant(1u << result.index));
    b.createStore(written, var_memexport_data_written_);
  }

  // Value components referenced by the selectors, in ascending order.
  uint32_t referenced = 0;
  for (uint32_t i = 0; i < target_components; ++i) {
    if ((used >> i & 1) && result.components[i] < 4) referenced |= 1u << result.components[i];
  }
  if (value != spv::NoResult && referenced != 0 && (result.is_clamped || result.target == ResultTarget::kDepth)) {
    const uint32_t width = uint32_t(b.getNumComponents(value));
    value = Glsl(FloatType(width), GLSLstd450NClamp, value, const_float_0_[width - 1], const_float_1_[width - 1]);
  }
  const uint32_t value_width = value == spv::NoResult ? 0 : uint32_t(b.getNumComponents(value));
  std::array<spv::Id, 4> channels = {};
  for (uint32_t i = 0; i < target_components; ++i) {
    if (!(used >> i & 1)) continue;
    const uint8_t selector = result.components[i];
    if (selector >= 4 || value == spv::NoResult) {
      channels[i] = selector == kComponentOne ? const_float_1_[0] : const_float_0_[0];
    } else if (value_width == 1) {
      channels[i] = value;
    } else {
      const uint32_t position = std::min(uint32_t(std::popcount(referenced & ((1u << selector) - 1))), value_width - 1);
      channels[i] = b.createCompositeExtract(value, type_float_[0], position);
    }
  }
  if (result.target == ResultTarget::kPointSize && (used & 1)) {
    // The point size stays within the draw's limits, compared as the floats' signed bit patterns.
    auto bits = [&](spv::Id value) { return b.createUnaryOp(spv::OpBitcast, type_int_, value); };
    auto limit = [&](uint32_t member) {
      return bits(b.createLoad(SystemConstantPointer(member, type_float_[0]), spv::NoPrecision));
    };
    const spv::Id clamped =
        Glsl(type_int_, GLSLstd450SMin,
             Glsl(type_int_, GLSLstd450SMax, bits(channels[0]), limit(kSystemConstantPointVertexDiameterMin)),
             limit(kSystemConstantPointVertexDiameterMax));
    channels[0] = b.createUnaryOp(spv::OpBitcast, type_float_[0], clamped);
  }
  spv::Id stored;
  if (target_components == 1) {
    stored = channels[0];
  } else if (used == (1u << target_components) - 1) {
    stored = b.createCompositeConstruct(FloatType(target_components), {channels.begin(), channels.begin() + target_components});
  } else {
    stored = b.createLoad(target, spv::NoPrecision);
    for (uint32_t i = 0; i < target_components; ++i) {
      if (used >> i & 1) stored = b.createCompositeInsert(channels[i], stored, FloatType(target_components), i);
    }
  }
  b.createStore(stored, target);
}

spv::Id SpirvShaderTranslator::SharedMemoryElement(spv::Id dword_address) {
  // One buffer holds all 512 MB: an address past it wraps as the console's does, never reading
  // outside the buffer.
  return builder_->createBinOp(spv::OpBitwiseAnd, type_uint_, dword_address, builder_->makeUintConstant(0x7FFFFFF));
}

spv::Id SpirvShaderTranslator::LoadSharedMemoryWord(spv::Id dword_address) {
  SpirvBuilder& b = *builder_;
  if (shared_memory_buffer_count_ == 1) {
    return b.createLoad(
        b.CreateAccessChain(buffer_storage_class_, shared_memory_, {const_int_0_, SharedMemoryElement(dword_address)}),
        spv::NoPrecision);
  }
  const uint32_t shift = shared_memory_buffer_count_ == 4 ? 25 : 26;
  const spv::Id buffer = b.createBinOp(spv::OpShiftRightLogical, type_uint_, dword_address, b.makeUintConstant(shift));
  const spv::Id element =
      b.createBinOp(spv::OpBitwiseAnd, type_uint_, dword_address, b.makeUintConstant((1u << shift) - 1));
  SpirvBuilder::SwitchBuilder cases(buffer, spv::SelectionControlDontFlattenMask, b);
  std::vector<std::pair<spv::Id, spv::Id>> loads;
  for (uint32_t i = 0; i < shared_memory_buffer_count_; ++i) {
    cases.BeginCase(i);
    const spv::Id word = b.createLoad(
        b.CreateAccessChain(buffer_storage_class_, shared_memory_, {b.makeIntConstant(int(i)), const_int_0_, element}),
        spv::NoPrecision);
    loads.emplace_back(word, b.getBuildPoint()->getId());
  }
  cases.EndSwitch();
  auto phi = std::make_unique<spv::Instruction>(b.getUniqueId(), type_uint_, spv::OpPhi);
  phi->addIdOperand(const_uint_0_);
  phi->addIdOperand(cases.default_phi_parent());
  for (const auto& [word, block] : loads) {
    phi->addIdOperand(word);
    phi->addIdOperand(block);
  }
  const spv::Id result = phi->getResultId();
  b.getBuildPoint()->addInstruction(std::move(phi));
  return result;
}

spv::Id SpirvShaderTranslator::EndianSwap32(spv::Id value, spv::Id endian) {
  SpirvBuilder& b = *builder_;
  const spv::Id type = b.getTypeId(value);
  const int width = b.getNumComponents(value);
  auto constant = [&](uint32_t c) {
    const spv::Id scalar = b.makeUintConstant(c);
    return width == 1 ? scalar : b.makeCompositeConstant(type, std::vector<spv::Id>(size_t(width), scalar));
  };
  // 8-in-16 for modes 1 and 2.
  {
    const spv::Id needed = b.createBinOp(
        spv::OpLogicalOr, type_bool_, b.createBinOp(spv::OpIEqual, type_bool_, endian, b.makeUintConstant(1)),
        b.createBinOp(spv::OpIEqual, type_bool_, endian, b.makeUintConstant(2)));
    SpirvBuilder::IfBuilder swap(needed, spv::SelectionControlMaskNone, b);
    const spv::Id mask = constant(0x00FF00FF);
    const spv::Id eight = constant(8);
    const spv::Id swapped = b.createBinOp(
        spv::OpBitwiseOr, type,
        b.createBinOp(spv::OpShiftLeftLogical, type, b.createBinOp(spv::OpBitwiseAnd, type, value, mask), eight),
        b.createBinOp(spv::OpBitwiseAnd, type, b.createBinOp(spv::OpShiftRightLogical, type, value, eight), mask));
    swap.EndIf();
    value = swap.MergePhi(swapped, value);
  }
  // 16-in-32 for modes 2 and 3.
  {
    const spv::Id needed = b.createBinOp(
        spv::OpLogicalOr, type_bool_, b.createBinOp(spv::OpIEqual, type_bool_, endian, b.makeUintConstant(2)),
        b.createBinOp(spv::OpIEqual, type_bool_, endian, b.makeUintConstant(3)));
    SpirvBuilder::IfBuilder swap(needed, spv::SelectionControlMaskNone, b);
    const spv::Id swapped = b.CreateFourOperandOp(spv::OpBitFieldInsert, type,
                                                  b.createBinOp(spv::OpShiftRightLogical, type, value, constant(16)), value,
                                                  b.makeUintConstant(16), b.makeUintConstant(16));
    swap.EndIf();
    value = swap.MergePhi(swapped, value);
  }
  return value;
}

}  // namespace kit::graphics
