// The SPIR-V translator's control flow: the whole program runs in one loop around a switch on the
// control-flow address, so that the console's jumps and loops become structured SPIR-V. A jump
// records its target and continues the loop; the continue block's phi picks the next address.

#include "kit/graphics/spirv_shader_translator.h"

#include <cstring>
#include <memory>
#include <unordered_set>

namespace kit::graphics {

void SpirvShaderTranslator::OpenMainLoop() {
  SpirvBuilder& b = *builder_;
  if (rectangle()) {
    // One iteration per guest vertex of the rectangle, each running the whole microcode.
    rectangle_header_ = b.NewBlock();
    spv::Block* body = b.NewBlock();
    rectangle_continue_ = b.NewBlock();
    rectangle_merge_ = b.NewBlock();
    b.createBranch(rectangle_header_);
    b.AppendBlock(rectangle_header_);
    b.setBuildPoint(rectangle_header_);
    b.createLoopMerge(rectangle_merge_, rectangle_continue_, spv::LoopControlDontUnrollMask, {});
    b.createBranch(body);
    b.AppendBlock(body);
    b.setBuildPoint(body);
  }
  entry_block_id_ = b.getBuildPoint()->getId();
  loop_header_ = b.NewBlock();
  loop_body_ = b.NewBlock();
  loop_continue_ = b.NewBlock();
  loop_end_ = b.NewBlock();
  b.createBranch(loop_header_);
  b.AppendBlock(loop_header_);
  b.setBuildPoint(loop_header_);
  if (has_labels()) {
    next_address_id_ = b.getUniqueId();
    auto phi = std::make_unique<spv::Instruction>(b.getUniqueId(), type_int_, spv::OpPhi);
    phi->addIdOperand(const_int_0_);
    phi->addIdOperand(entry_block_id_);
    phi->addIdOperand(next_address_id_);
    phi->addIdOperand(loop_continue_->getId());
    address_phi_ = phi->getResultId();
    loop_header_->addInstruction(std::move(phi));
  }
  b.createLoopMerge(loop_end_, loop_continue_, spv::LoopControlDontUnrollMask, {});
  b.createBranch(loop_body_);
  b.AppendBlock(loop_body_);
  b.setBuildPoint(loop_body_);
  if (has_labels()) {
    switch_merge_ = b.NewBlock();
    b.SelectionMerge(switch_merge_, spv::SelectionControlDontFlattenMask);
    spv::Block* case_zero = b.NewBlock();
    switch_cases_.emplace_back(0, case_zero->getId());
    case_zero->addPredecessor(loop_body_);
    b.AppendBlock(case_zero);
    b.setBuildPoint(case_zero);
  }
}

void SpirvShaderTranslator::OpenLabel(uint32_t cf_index) {
  if (cf_index == 0 || !switch_merge_) return;
  CloseConditionals();
  SpirvBuilder& b = *builder_;
  spv::Block* block = b.NewBlock();
  switch_cases_.emplace_back(cf_index, block->getId());
  block->addPredecessor(loop_body_);
  if (!SpirvBuilder::IsTerminated(*b.getBuildPoint())) b.createBranch(block);
  b.AppendBlock(block);
  b.setBuildPoint(block);
}

void SpirvShaderTranslator::EnsureOpenBlock() {
  SpirvBuilder& b = *builder_;
  if (!SpirvBuilder::IsTerminated(*b.getBuildPoint())) return;
  spv::Block* block = b.NewBlock();
  b.AppendBlock(block);
  b.setBuildPoint(block);
}

void SpirvShaderTranslator::CloseInstructionPredicate() {
  if (!predicate_merge_) return;
  SpirvBuilder& b = *builder_;
  if (!SpirvBuilder::IsTerminated(*b.getBuildPoint())) b.createBranch(predicate_merge_);
  b.AppendBlock(predicate_merge_);
  b.setBuildPoint(predicate_merge_);
  predicate_merge_ = nullptr;
}

void SpirvShaderTranslator::CloseConditionals() {
  CloseInstructionPredicate();
  if (exec_merge_) {
    SpirvBuilder& b = *builder_;
    if (!SpirvBuilder::IsTerminated(*b.getBuildPoint())) b.createBranch(exec_merge_);
    b.AppendBlock(exec_merge_);
    b.setBuildPoint(exec_merge_);
    exec_merge_ = nullptr;
  }
  predicate_written_ = false;
}

void SpirvShaderTranslator::UpdateExecConditional(ConditionKind kind, uint32_t bool_constant, bool condition) {
  if (kind == ConditionKind::kUnconditional) {
    CloseConditionals();
    return;
  }
  SpirvBuilder& b = *builder_;
  const int64_t tested = kind == ConditionKind::kBoolConstant ? int64_t(bool_constant) : -1;
  if (exec_merge_ && exec_bool_constant_ == tested && exec_condition_ == condition &&
      (kind == ConditionKind::kBoolConstant || !predicate_written_)) {
    return;
  }
  CloseConditionals();
  EnsureOpenBlock();
  spv::Id value;
  if (kind == ConditionKind::kBoolConstant) {
    const uint32_t index = bool_constant & 0xFF;
    const spv::Id word = b.createLoad(
        b.CreateAccessChain(spv::StorageClassUniform, bool_loop_constants_,
                            {const_int_0_, b.makeIntConstant(int(index >> 7)), b.makeIntConstant(int((index >> 5) & 3))}),
        spv::NoPrecision);
    value = b.createBinOp(spv::OpINotEqual, type_bool_,
                          b.createBinOp(spv::OpBitwiseAnd, type_uint_, word, b.makeUintConstant(1u << (index & 31))),
                          const_uint_0_);
  } else {
    value = b.createLoad(var_predicate_, spv::NoPrecision);
  }
  exec_bool_constant_ = tested;
  exec_condition_ = condition;
  exec_merge_ = b.NewBlock();
  spv::Block* body = b.NewBlock();
  b.SelectionMerge(exec_merge_, spv::SelectionControlDontFlattenMask);
  b.ConditionalBranch(value, condition ? body : exec_merge_, condition ? exec_merge_ : body);
  b.AppendBlock(body);
  b.setBuildPoint(body);
}

void SpirvShaderTranslator::EnterInstructionPredicate(bool predicated, bool condition) {
  if (!predicated) {
    CloseInstructionPredicate();
    return;
  }
  if (predicate_merge_ && predicate_condition_ == condition) return;
  CloseInstructionPredicate();
  if (!predicate_written_ && exec_merge_ && exec_bool_constant_ == -1 && exec_condition_ == condition) return;
  SpirvBuilder& b = *builder_;
  EnsureOpenBlock();
  predicate_condition_ = condition;
  const spv::Id value = b.createLoad(var_predicate_, spv::NoPrecision);
  predicate_merge_ = b.NewBlock();
  spv::Block* body = b.NewBlock();
  b.SelectionMerge(predicate_merge_, spv::SelectionControlMaskNone);
  b.ConditionalBranch(value, condition ? body : predicate_merge_, condition ? predicate_merge_ : body);
  b.AppendBlock(body);
  b.setBuildPoint(body);
}

void SpirvShaderTranslator::ProcessExecInstructionBegin(const ParsedExec& exec) {
  UpdateExecConditional(exec.condition_kind, exec.bool_constant, exec.condition);
}

void SpirvShaderTranslator::ProcessExecInstructionEnd(const ParsedExec& exec) {
  if (exec.is_end) {
    CloseInstructionPredicate();
    SpirvBuilder& b = *builder_;
    if (!SpirvBuilder::IsTerminated(*b.getBuildPoint())) b.createBranch(switch_merge_ ? switch_merge_ : loop_end_);
  }
  UpdateExecConditional(exec.condition_kind, exec.bool_constant, exec.condition);
}

void SpirvShaderTranslator::JumpToAddress(uint32_t address) {
  SpirvBuilder& b = *builder_;
  if (SpirvBuilder::IsTerminated(*b.getBuildPoint())) return;
  if (has_labels()) next_addresses_.emplace_back(b.makeIntConstant(int(address)), b.getBuildPoint()->getId());
  b.createBranch(loop_continue_);
}

spv::Id SpirvShaderTranslator::LoadLoopConstant(uint32_t index) {
  SpirvBuilder& b = *builder_;
  index &= 31;
  return b.createLoad(b.CreateAccessChain(spv::StorageClassUniform, bool_loop_constants_,
                                          {b.makeIntConstant(1), b.makeIntConstant(int(index >> 2)),
                                           b.makeIntConstant(int(index & 3))}),
                      spv::NoPrecision);
}

void SpirvShaderTranslator::ProcessLoopStartInstruction(const ParsedLoopStart& loop) {
  CloseConditionals();
  EnsureOpenBlock();
  SpirvBuilder& b = *builder_;
  const spv::Id constant = LoadLoopConstant(loop.loop_constant);
  const spv::Id count = b.createBinOp(spv::OpBitwiseAnd, type_uint_, constant, b.makeUintConstant(0xFF));
  const spv::Id counts = b.createLoad(var_loop_count_, spv::NoPrecision);
  b.createStore(b.createCompositeConstruct(type_uint_vec_[3],
                                           {count, b.createCompositeExtract(counts, type_uint_, 0),
                                            b.createCompositeExtract(counts, type_uint_, 1),
                                            b.createCompositeExtract(counts, type_uint_, 2)}),
                var_loop_count_);
  const spv::Id addresses = b.createLoad(var_loop_address_, spv::NoPrecision);
  const spv::Id old_x = b.createCompositeExtract(addresses, type_int_, 0);
  const spv::Id start =
      loop.is_repeat ? old_x
                     : b.createUnaryOp(spv::OpBitcast, type_int_,
                                       b.createTriOp(spv::OpBitFieldUExtract, type_uint_, constant, b.makeUintConstant(8),
                                                     b.makeUintConstant(8)));
  b.createStore(b.createCompositeConstruct(type_int_vec_[3], {start, old_x, b.createCompositeExtract(addresses, type_int_, 1),
                                                              b.createCompositeExtract(addresses, type_int_, 2)}),
                var_loop_address_);
  const spv::Id skip = b.createBinOp(spv::OpIEqual, type_bool_, count, const_uint_0_);
  spv::Block* skip_block = b.NewBlock();
  spv::Block* body = b.NewBlock();
  b.SelectionMerge(body, spv::SelectionControlMaskNone);
  b.ConditionalBranch(skip, skip_block, body, 1, 2);
  b.AppendBlock(skip_block);
  b.setBuildPoint(skip_block);
  JumpToAddress(loop.address);
  b.AppendBlock(body);
  b.setBuildPoint(body);
}

void SpirvShaderTranslator::ProcessLoopEndInstruction(const ParsedLoopEnd& loop) {
  CloseConditionals();
  EnsureOpenBlock();
  SpirvBuilder& b = *builder_;
  const spv::Id counts = b.createLoad(var_loop_count_, spv::NoPrecision);
  const spv::Id count = b.createBinOp(spv::OpISub, type_uint_, b.createCompositeExtract(counts, type_uint_, 0),
                                      b.makeUintConstant(1));
  const spv::Id addresses = b.createLoad(var_loop_address_, spv::NoPrecision);
  spv::Id back = b.createBinOp(spv::OpINotEqual, type_bool_, count, const_uint_0_);
  if (loop.is_predicated_break) {
    const spv::Id predicate = b.createLoad(var_predicate_, spv::NoPrecision);
    if (loop.condition) {
      back = b.createUnaryOp(spv::OpLogicalNot, type_bool_, b.createBinOp(spv::OpLogicalOr, type_bool_,
                                                                       b.createUnaryOp(spv::OpLogicalNot, type_bool_, back), predicate));
    } else {
      back = b.createBinOp(spv::OpLogicalAnd, type_bool_, back, predicate);
    }
  }
  spv::Block* loop_back = b.NewBlock();
  spv::Block* exit = b.NewBlock();
  b.SelectionMerge(exit, spv::SelectionControlMaskNone);
  b.ConditionalBranch(back, loop_back, exit, 2, 1);
  b.AppendBlock(loop_back);
  b.setBuildPoint(loop_back);
  b.createStore(b.createCompositeInsert(count, counts, type_uint_vec_[3], 0), var_loop_count_);
  const spv::Id step = b.createTriOp(spv::OpBitFieldSExtract, type_int_,
                                     b.createUnaryOp(spv::OpBitcast, type_int_, LoadLoopConstant(loop.loop_constant)),
                                     b.makeUintConstant(16), b.makeUintConstant(8));
  const spv::Id address = b.createBinOp(spv::OpIAdd, type_int_, b.createCompositeExtract(addresses, type_int_, 0), step);
  b.createStore(b.createCompositeInsert(address, addresses, type_int_vec_[3], 0), var_loop_address_);
  JumpToAddress(loop.address);
  b.AppendBlock(exit);
  b.setBuildPoint(exit);
  b.createStore(b.createCompositeConstruct(type_uint_vec_[3], {b.createCompositeExtract(counts, type_uint_, 1),
                                                               b.createCompositeExtract(counts, type_uint_, 2),
                                                               b.createCompositeExtract(counts, type_uint_, 3), const_uint_0_}),
                var_loop_count_);
  b.createStore(b.createCompositeConstruct(type_int_vec_[3], {b.createCompositeExtract(addresses, type_int_, 1),
                                                              b.createCompositeExtract(addresses, type_int_, 2),
                                                              b.createCompositeExtract(addresses, type_int_, 3), const_int_0_}),
                var_loop_address_);
}

void SpirvShaderTranslator::ProcessJumpInstruction(const ParsedJump& jump) {
  UpdateExecConditional(jump.condition_kind, jump.bool_constant, jump.condition);
  CloseInstructionPredicate();
  JumpToAddress(jump.address);
}

void SpirvShaderTranslator::ProcessAllocInstruction(const ParsedAlloc& alloc, uint8_t memexport_written_before) {
  // An alloc flushes the exports written before it; a memory alloc starts a new export address.
  const bool memory = alloc.alloc_type == AllocType::kMemory && current_shader().analysis().UsesMemExport();
  if (memexport_written_before == 0 && !memory) return;
  CloseConditionals();
  if (!var_memexport_address_) return;
  SpirvBuilder& b = *builder_;
  if (memexport_written_before != 0) {
    ExportToMemory(memexport_written_before);
    EnsureOpenBlock();
    b.createStore(const_uint_0_, var_memexport_data_written_);
    for (uint32_t n = 0; n < 5; ++n) {
      if ((memexport_written_before >> n & 1) && var_memexport_data_[n]) b.createStore(const_float_0_[3], var_memexport_data_[n]);
    }
  }
  if (memory) {
    EnsureOpenBlock();
    b.createStore(const_float_0_[3], var_memexport_address_);
  }
}

void SpirvShaderTranslator::CloseMainLoop() {
  SpirvBuilder& b = *builder_;
  CloseConditionals();
  if (!SpirvBuilder::IsTerminated(*b.getBuildPoint())) b.createBranch(switch_merge_ ? switch_merge_ : loop_end_);
  if (switch_merge_) {
    auto instruction = std::make_unique<spv::Instruction>(spv::OpSwitch);
    instruction->addIdOperand(address_phi_);
    instruction->addIdOperand(switch_merge_->getId());
    for (const auto& [address, label] : switch_cases_) {
      instruction->addImmediateOperand(address);
      instruction->addIdOperand(label);
    }
    loop_body_->addInstruction(std::move(instruction));
    switch_merge_->addPredecessor(loop_body_);
    b.AppendBlock(switch_merge_);
    b.setBuildPoint(switch_merge_);
    b.createBranch(loop_end_);
  }
  b.AppendBlock(loop_continue_);
  b.setBuildPoint(loop_continue_);
  if (switch_merge_) {
    // The module keeps only blocks reachable from the entry (code after a jump or the end is
    // dropped), so only jumps from reachable blocks feed the next address.
    std::unordered_set<spv::Id> reachable;
    std::vector<spv::Block*> pending = {main_->getEntryBlock()};
    while (!pending.empty()) {
      spv::Block* block = pending.back();
      pending.pop_back();
      if (!reachable.insert(block->getId()).second) continue;
      for (spv::Block* successor : block->getSuccessors()) pending.push_back(successor);
    }
    std::erase_if(next_addresses_, [&reachable](const auto& pair) { return !reachable.count(pair.second); });
    if (next_addresses_.empty()) {
      // Nothing jumps: -1 matches no case, so the switch leaves the loop.
      b.DefineIntConstant(next_address_id_, -1);
    } else {
      auto phi = std::make_unique<spv::Instruction>(next_address_id_, type_int_, spv::OpPhi);
      for (const auto& [address, block] : next_addresses_) {
        phi->addIdOperand(address);
        phi->addIdOperand(block);
      }
      loop_continue_->addInstruction(std::move(phi));
    }
  }
  b.createBranch(loop_header_);
  b.AppendBlock(loop_end_);
  b.setBuildPoint(loop_end_);
  if (rectangle()) {
    EmitRectangleExpansion();
    if (!SpirvBuilder::IsTerminated(*b.getBuildPoint())) b.createBranch(rectangle_merge_);
    b.AppendBlock(rectangle_continue_);
    b.setBuildPoint(rectangle_continue_);
    b.createBranch(rectangle_header_);
    b.AppendBlock(rectangle_merge_);
    b.setBuildPoint(rectangle_merge_);
  }
}

std::vector<uint8_t> SpirvShaderTranslator::FinishModule() {
  SpirvBuilder& b = *builder_;
  if (!features_.depth_only) CloseMainLoop();
  ExportToMemory(current_shader().analysis().memexport_pending_at_end);
  if (is_pixel_shader()) {
    EmitPixelShaderEpilogue();
  } else if (host_vertex_stage() != 8 && !rectangle()) {
    FinishVertexMain();
  }
  b.makeReturn(true);
  b.leaveFunction();

  spv::Instruction* entry_point = nullptr;
  const uint32_t stage = host_vertex_stage();
  if (is_pixel_shader()) {
    entry_point = b.addEntryPoint(spv::ExecutionModelFragment, main_, "main");
    AddPixelExecutionModes();
  } else if (stage == 8) {
    entry_point = b.addEntryPoint(spv::ExecutionModelGLCompute, main_, "main");
    b.addExecutionMode(main_, spv::ExecutionModeLocalSize, 1, 1, 1);
  } else if (stage >= 1 && stage <= 6) {
    entry_point = b.addEntryPoint(spv::ExecutionModelTessellationEvaluation, main_, "main");
    b.addExecutionMode(main_, stage <= 2 ? spv::ExecutionModeIsolines
                              : stage <= 4 ? spv::ExecutionModeTriangles
                                           : spv::ExecutionModeQuads);
    b.addExecutionMode(main_, (modification() >> 36 & 3) ? spv::ExecutionModeSpacingFractionalEven
                                                          : spv::ExecutionModeSpacingEqual);
    b.addExecutionMode(main_, spv::ExecutionModeVertexOrderCw);
  } else {
    entry_point = b.addEntryPoint(spv::ExecutionModelVertex, main_, "main");
  }
  auto float_control = [&](bool enabled, spv::Capability capability, spv::ExecutionMode mode) {
    if (!enabled) return;
    b.addCapability(capability);
    b.addExecutionMode(main_, mode, 32);
  };
  float_control(features_.denorm_flush_to_zero, spv::CapabilityDenormFlushToZero, spv::ExecutionModeDenormFlushToZero);
  float_control(features_.signed_zero_inf_nan_preserve, spv::CapabilitySignedZeroInfNanPreserve,
                spv::ExecutionModeSignedZeroInfNanPreserve);
  float_control(features_.rounding_mode_rte, spv::CapabilityRoundingModeRTE, spv::ExecutionModeRoundingModeRTE);
  for (spv::Id variable : interface_) entry_point->addIdOperand(variable);
  // Samplers follow the textures in their set (none without microcode).
  for (size_t i = 0; i < sampler_bindings_.size(); ++i) {
    b.addDecoration(sampler_bindings_[i].variable, spv::DecorationBinding, int(texture_bindings_.size() + i));
  }

  // Drops the blocks nothing reaches and the decorations of their instructions.
  b.postProcessCFG();
  std::vector<unsigned int> words;
  words.reserve(16384);  // most modules fit: no regrowth while the builder writes them
  b.dump(words);
  std::vector<uint8_t> bytes(words.size() * 4);
  if (!words.empty()) std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

}  // namespace kit::graphics
