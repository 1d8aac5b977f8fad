// The builder's additions to glslang's SPIR-V builder.

#include "kit/graphics/spirv_builder.h"

#include <cstring>
#include <memory>

namespace kit::graphics {

SpirvBuilder::~SpirvBuilder() = default;

namespace {
// Kinds of remembered ids; a pointer's kind is its storage class past these.
enum KnownKind : uint64_t { kKnownInt, kKnownUint, kKnownFloat, kKnownPointer };
uint64_t KnownKey(uint64_t kind, uint32_t bits) { return kind << 32 | bits; }
}  // namespace

spv::Id SpirvBuilder::makeIntConstant(int value, bool spec_constant) {
  if (spec_constant) return spv::Builder::makeIntConstant(value, true);
  spv::Id& id = known_ids_[KnownKey(kKnownInt, uint32_t(value))];
  if (!id) id = spv::Builder::makeIntConstant(value);
  return id;
}

spv::Id SpirvBuilder::makeUintConstant(unsigned int value, bool spec_constant) {
  if (spec_constant) return spv::Builder::makeUintConstant(value, true);
  spv::Id& id = known_ids_[KnownKey(kKnownUint, value)];
  if (!id) id = spv::Builder::makeUintConstant(value);
  return id;
}

spv::Id SpirvBuilder::makeFloatConstant(float value, bool spec_constant) {
  if (spec_constant) return spv::Builder::makeFloatConstant(value, true);
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  spv::Id& id = known_ids_[KnownKey(kKnownFloat, bits)];
  if (!id) id = spv::Builder::makeFloatConstant(value);
  return id;
}

spv::Id SpirvBuilder::makePointer(spv::StorageClass storage_class, spv::Id pointee) {
  spv::Id& id = known_ids_[KnownKey(kKnownPointer + uint64_t(storage_class), pointee)];
  if (!id) id = spv::Builder::makePointer(storage_class, pointee);
  return id;
}

spv::Id SpirvBuilder::CreateFourOperandOp(spv::Op opcode, spv::Id type, spv::Id a, spv::Id b, spv::Id c, spv::Id d) {
  if (isInSpecConstCodeGenMode()) return createSpecConstantOp(opcode, type, {a, b, c, d}, {});
  auto instruction = std::make_unique<spv::Instruction>(getUniqueId(), type, opcode);
  for (spv::Id operand : {a, b, c, d}) instruction->addIdOperand(operand);
  const spv::Id result = instruction->getResultId();
  getBuildPoint()->addInstruction(std::move(instruction));
  return result;
}

spv::Id SpirvBuilder::CreateNoContractionUnaryOp(spv::Op opcode, spv::Id type, spv::Id operand) {
  const spv::Id result = createUnaryOp(opcode, type, operand);
  addDecoration(result, spv::DecorationNoContraction);
  return result;
}

spv::Id SpirvBuilder::CreateNoContractionBinOp(spv::Op opcode, spv::Id type, spv::Id a, spv::Id b) {
  const spv::Id result = createBinOp(opcode, type, a, b);
  addDecoration(result, spv::DecorationNoContraction);
  return result;
}

namespace {
spv::Id ExtInst(SpirvBuilder& builder, spv::Id type, spv::Id set, GLSLstd450 instruction,
                std::initializer_list<spv::Id> operands) {
  auto inst = std::make_unique<spv::Instruction>(builder.getUniqueId(), type, spv::OpExtInst);
  inst->addIdOperand(set);
  inst->addImmediateOperand(unsigned(instruction));
  for (spv::Id operand : operands) inst->addIdOperand(operand);
  const spv::Id result = inst->getResultId();
  builder.getBuildPoint()->addInstruction(std::move(inst));
  return result;
}
}  // namespace

spv::Id SpirvBuilder::CreateGlslStd450Call(spv::Id type, spv::Id set, GLSLstd450 instruction, spv::Id a) {
  return ExtInst(*this, type, set, instruction, {a});
}
spv::Id SpirvBuilder::CreateGlslStd450Call(spv::Id type, spv::Id set, GLSLstd450 instruction, spv::Id a, spv::Id b) {
  return ExtInst(*this, type, set, instruction, {a, b});
}
spv::Id SpirvBuilder::CreateGlslStd450Call(spv::Id type, spv::Id set, GLSLstd450 instruction, spv::Id a, spv::Id b,
                                           spv::Id c) {
  return ExtInst(*this, type, set, instruction, {a, b, c});
}

spv::Id SpirvBuilder::MakeArrayType(spv::Id element, unsigned int count, unsigned int stride) {
  const spv::Id length = makeUintConstant(count);
  auto type = std::make_unique<spv::Instruction>(getUniqueId(), spv::NoType, spv::OpTypeArray);
  type->addIdOperand(element);
  type->addIdOperand(length);
  const spv::Id result = type->getResultId();
  module.mapInstruction(type.get());
  constantsTypesGlobals.push_back(std::move(type));
  if (stride != 0) addDecoration(result, spv::DecorationArrayStride, int(stride));
  return result;
}

void SpirvBuilder::DefineIntConstant(spv::Id id, int value) {
  auto constant = std::make_unique<spv::Instruction>(id, makeIntType(32), spv::OpConstant);
  constant->addImmediateOperand(unsigned(value));
  module.mapInstruction(constant.get());
  constantsTypesGlobals.push_back(std::move(constant));
}

spv::Id SpirvBuilder::CreateAccessChain(spv::StorageClass storage_class, spv::Id base,
                                        const std::vector<spv::Id>& indices) {
  spv::Id type = getContainedTypeId(getTypeId(base));
  for (spv::Id index : indices) {
    type = getTypeClass(type) == spv::OpTypeStruct ? getContainedTypeId(type, int(getConstantScalar(index)))
                                                   : getContainedTypeId(type);
  }
  auto chain = std::make_unique<spv::Instruction>(getUniqueId(), makePointer(storage_class, type), spv::OpAccessChain);
  chain->addIdOperand(base);
  for (spv::Id index : indices) chain->addIdOperand(index);
  const spv::Id result = chain->getResultId();
  getBuildPoint()->addInstruction(std::move(chain));
  return result;
}

bool SpirvBuilder::IsTerminated(const spv::Block& block) {
  const auto& instructions = block.getInstructions();
  if (instructions.empty()) return false;
  const spv::Op op = instructions.back()->getOpCode();
  return op >= spv::OpBranch && op <= spv::OpUnreachable;
}

spv::Block* SpirvBuilder::NewBlock() { return new spv::Block(getUniqueId(), getBuildPoint()->getParent()); }

void SpirvBuilder::AppendBlock(spv::Block* block) { block->getParent().addBlock(block); }

void SpirvBuilder::ConditionalBranch(spv::Id condition, spv::Block* then_block, spv::Block* else_block,
                                     unsigned int then_weight, unsigned int else_weight) {
  spv::Block* header = getBuildPoint();
  auto branch = std::make_unique<spv::Instruction>(spv::OpBranchConditional);
  branch->addIdOperand(condition);
  branch->addIdOperand(then_block->getId());
  branch->addIdOperand(else_block->getId());
  if (then_weight != 0 || else_weight != 0) {
    branch->addImmediateOperand(then_weight);
    branch->addImmediateOperand(else_weight);
  }
  header->addInstruction(std::move(branch));
  then_block->addPredecessor(header);
  else_block->addPredecessor(header);
}

SpirvBuilder::IfBuilder::IfBuilder(spv::Id condition, unsigned int control, SpirvBuilder& builder,
                                   unsigned int then_weight, unsigned int else_weight)
    : builder_(builder),
      condition_(condition),
      control_(control),
      then_weight_(then_weight),
      else_weight_(else_weight),
      function_(builder.getBuildPoint()->getParent()),
      header_(builder.getBuildPoint()) {
  then_block_ = new spv::Block(builder.getUniqueId(), function_);
  merge_block_ = new spv::Block(builder.getUniqueId(), function_);
  then_phi_parent_ = else_phi_parent_ = header_->getId();
  function_.addBlock(then_block_);
  builder.setBuildPoint(then_block_);
}

void SpirvBuilder::IfBuilder::BeginElse(bool branch_to_merge) {
  if (branch_to_merge && !IsTerminated(*builder_.getBuildPoint())) {
    then_phi_parent_ = builder_.getBuildPoint()->getId();
    builder_.createBranch(merge_block_);
  }
  else_block_ = new spv::Block(builder_.getUniqueId(), function_);
  function_.addBlock(else_block_);
  builder_.setBuildPoint(else_block_);
}

void SpirvBuilder::IfBuilder::EndIf(bool branch_to_merge) {
  if (branch_to_merge && !IsTerminated(*builder_.getBuildPoint())) {
    (else_block_ ? else_phi_parent_ : then_phi_parent_) = builder_.getBuildPoint()->getId();
    builder_.createBranch(merge_block_);
  }
  builder_.setBuildPoint(header_);
  builder_.createSelectionMerge(merge_block_, control_);
  builder_.ConditionalBranch(condition_, then_block_, else_block_ ? else_block_ : merge_block_, then_weight_,
                             else_weight_);
  function_.addBlock(merge_block_);
  builder_.setBuildPoint(merge_block_);
}

spv::Id SpirvBuilder::IfBuilder::MergePhi(spv::Id then_value, spv::Id else_value) const {
  auto phi = std::make_unique<spv::Instruction>(builder_.getUniqueId(), builder_.getTypeId(then_value), spv::OpPhi);
  phi->addIdOperand(then_value);
  phi->addIdOperand(then_phi_parent_);
  phi->addIdOperand(else_value);
  phi->addIdOperand(else_phi_parent_);
  const spv::Id result = phi->getResultId();
  builder_.getBuildPoint()->addInstruction(std::move(phi));
  return result;
}

SpirvBuilder::SwitchBuilder::SwitchBuilder(spv::Id selector, unsigned int control, SpirvBuilder& builder)
    : builder_(builder),
      selector_(selector),
      control_(control),
      function_(builder.getBuildPoint()->getParent()),
      header_(builder.getBuildPoint()) {
  default_phi_parent_ = header_->getId();
  merge_block_ = new spv::Block(builder.getUniqueId(), function_);
}

void SpirvBuilder::SwitchBuilder::EndBranch() {
  if (state_ == 1 || state_ == 2) {
    if (!IsTerminated(*builder_.getBuildPoint())) {
      if (state_ == 1) default_phi_parent_ = builder_.getBuildPoint()->getId();
      builder_.createBranch(merge_block_);
    }
  }
  state_ = 0;
}

void SpirvBuilder::SwitchBuilder::BeginDefault() {
  EndBranch();
  default_block_ = new spv::Block(builder_.getUniqueId(), function_);
  function_.addBlock(default_block_);
  default_block_->addPredecessor(header_);
  builder_.setBuildPoint(default_block_);
  state_ = 1;
}

void SpirvBuilder::SwitchBuilder::BeginCase(unsigned int literal) {
  EndBranch();
  last_case_block_ = new spv::Block(builder_.getUniqueId(), function_);
  function_.addBlock(last_case_block_);
  cases_.emplace_back(literal, last_case_block_->getId());
  last_case_block_->addPredecessor(header_);
  builder_.setBuildPoint(last_case_block_);
  state_ = 2;
}

void SpirvBuilder::SwitchBuilder::AddCaseLiteral(unsigned int literal) {
  if (last_case_block_) cases_.emplace_back(literal, last_case_block_->getId());
}

void SpirvBuilder::SwitchBuilder::EndSwitch() {
  EndBranch();
  builder_.setBuildPoint(header_);
  builder_.createSelectionMerge(merge_block_, control_);
  auto instruction = std::make_unique<spv::Instruction>(spv::OpSwitch);
  instruction->addIdOperand(selector_);
  if (default_block_) {
    instruction->addIdOperand(default_block_->getId());
  } else {
    instruction->addIdOperand(merge_block_->getId());
    merge_block_->addPredecessor(header_);
  }
  for (const auto& [literal, label] : cases_) {
    instruction->addImmediateOperand(literal);
    instruction->addIdOperand(label);
  }
  header_->addInstruction(std::move(instruction));
  function_.addBlock(merge_block_);
  builder_.setBuildPoint(merge_block_);
  state_ = 3;
}

}  // namespace kit::graphics
