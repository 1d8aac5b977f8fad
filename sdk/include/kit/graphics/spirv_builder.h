#pragma once
// The SPIR-V module builder the shader translator writes through: glslang's builder plus the few
// operations the translator needs that it lacks: four-operand instructions, arithmetic that must
// not be fused (NoContraction), GLSL.std.450 calls, and structured if/else and switch helpers.
//
//   kit::graphics::SpirvBuilder builder(0x10300, 1, nullptr);
//   kit::graphics::SpirvBuilder::IfBuilder branch(condition, spv::SelectionControlMaskNone, builder);
//   spv::Id a = ...;
//   branch.BeginElse();
//   spv::Id b = ...;
//   branch.EndIf();
//   spv::Id value = branch.MergePhi(a, b);

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glslang/SPIRV/GLSL.std.450.h>
#include <glslang/SPIRV/SpvBuilder.h>

namespace kit::graphics {

class SpirvBuilder : public spv::Builder {
 public:
  SpirvBuilder(unsigned int spirv_version, unsigned int user_number, spv::SpvBuildLogger* logger)
      : spv::Builder(spirv_version, user_number, logger) {}
  // Defined with the builder so that its type information is made there, without RTTI, as
  // glslang's own is.
  ~SpirvBuilder() override;

  // Scalar constants and pointer types are looked up in a hash map before the base builder,
  // which searches all of its constants or types of the kind in turn: that search dominated
  // translation. The ids are the base builder's, so the module is the same.
  spv::Id makeIntConstant(int value, bool spec_constant = false);
  spv::Id makeUintConstant(unsigned int value, bool spec_constant = false);
  spv::Id makeFloatConstant(float value, bool spec_constant = false);
  spv::Id makePointer(spv::StorageClass storage_class, spv::Id pointee);

  spv::Id CreateFourOperandOp(spv::Op opcode, spv::Id type, spv::Id a, spv::Id b, spv::Id c, spv::Id d);
  spv::Id CreateNoContractionUnaryOp(spv::Op opcode, spv::Id type, spv::Id operand);
  spv::Id CreateNoContractionBinOp(spv::Op opcode, spv::Id type, spv::Id a, spv::Id b);
  spv::Id CreateGlslStd450Call(spv::Id type, spv::Id set, GLSLstd450 instruction, spv::Id a);
  spv::Id CreateGlslStd450Call(spv::Id type, spv::Id set, GLSLstd450 instruction, spv::Id a, spv::Id b);
  spv::Id CreateGlslStd450Call(spv::Id type, spv::Id set, GLSLstd450 instruction, spv::Id a, spv::Id b, spv::Id c);

  // A new array type (never shared with another array of the same shape), with an ArrayStride
  // decoration unless `stride` is 0: layouts of blocks and function-local arrays stay apart.
  spv::Id MakeArrayType(spv::Id element, unsigned int count, unsigned int stride);

  // An integer constant under an id reserved earlier (for a value referenced before it is known).
  void DefineIntConstant(spv::Id id, int value);

  // OpAccessChain into `base` (a pointer); struct members are indexed by integer constants.
  spv::Id CreateAccessChain(spv::StorageClass storage_class, spv::Id base, const std::vector<spv::Id>& indices);

  // Whether the block ends in a branch, switch, kill, return or unreachable.
  static bool IsTerminated(const spv::Block& block);
  // Makes a block of the current function; the caller appends it (AppendBlock) later.
  spv::Block* NewBlock();
  void AppendBlock(spv::Block* block);
  // OpSelectionMerge in the current block.
  void SelectionMerge(spv::Block* merge, unsigned int control) { createSelectionMerge(merge, control); }
  // OpBranchConditional with optional weights (both left out when both are 0).
  void ConditionalBranch(spv::Id condition, spv::Block* then_block, spv::Block* else_block, unsigned int then_weight = 0,
                         unsigned int else_weight = 0);

  // An if/else on the caller's stack: the then block is current after construction.
  class IfBuilder {
   public:
    IfBuilder(spv::Id condition, unsigned int control, SpirvBuilder& builder, unsigned int then_weight = 0,
              unsigned int else_weight = 0);
    void BeginElse(bool branch_to_merge = true);
    void EndIf(bool branch_to_merge = true);
    spv::Id MergePhi(spv::Id then_value, spv::Id else_value) const;
    spv::Id then_phi_parent() const { return then_phi_parent_; }
    spv::Id else_phi_parent() const { return else_phi_parent_; }

   private:
    SpirvBuilder& builder_;
    spv::Id condition_;
    unsigned int control_;
    unsigned int then_weight_;
    unsigned int else_weight_;
    spv::Function& function_;
    spv::Block* header_;
    spv::Block* then_block_;
    spv::Block* else_block_ = nullptr;
    spv::Block* merge_block_;
    spv::Id then_phi_parent_;
    spv::Id else_phi_parent_;
  };

  // A switch on the caller's stack: open the default and the cases in any order, then EndSwitch.
  class SwitchBuilder {
   public:
    SwitchBuilder(spv::Id selector, unsigned int control, SpirvBuilder& builder);
    void BeginDefault();
    void BeginCase(unsigned int literal);
    void AddCaseLiteral(unsigned int literal);
    void EndSwitch();
    spv::Id default_phi_parent() const { return default_phi_parent_; }

   private:
    void EndBranch();
    SpirvBuilder& builder_;
    spv::Id selector_;
    unsigned int control_;
    spv::Function& function_;
    spv::Block* header_;
    spv::Block* merge_block_;
    spv::Block* default_block_ = nullptr;
    std::vector<std::pair<unsigned int, spv::Id>> cases_;
    spv::Block* last_case_block_ = nullptr;
    spv::Id default_phi_parent_;
    int state_ = 0;  // 0 none open, 1 default open, 2 case open, 3 ended
  };

 private:
  // Keyed by kind in the upper half and the value's bits or the pointee in the lower.
  std::unordered_map<uint64_t, spv::Id> known_ids_;
};

}  // namespace kit::graphics
