// The interlock output path of pixel shaders: the shader emulates the console's EDRAM in a storage
// buffer, finds its guest samples and their words there, and runs the console's depth and stencil
// test on them inside the fragment-shader-interlock critical section, before the microcode when
// nothing the microcode does can change the outcome, else after it.

#include "kit/graphics/spirv_shader_translator.h"
#include "spirv_system_flags.h"

#include <memory>
#include <string>

namespace kit::graphics {

bool SpirvShaderTranslator::LateInterlockDepthTest() const {
  const UcodeAnalysis& analysis = current_shader().analysis();
  return features_.depth_only || analysis.writes_depth || analysis.UsesMemExport();
}

spv::Id SpirvShaderTranslator::LoadSampleMask() { return builder_->createLoad(var_fsi_sample_mask_, spv::NoPrecision); }
void SpirvShaderTranslator::StoreSampleMask(spv::Id mask) { builder_->createStore(mask, var_fsi_sample_mask_); }

spv::Id SpirvShaderTranslator::EdramPointer(spv::Id address) {
  SpirvBuilder& b = *builder_;
  if (b.getTypeId(address) != type_int_) address = b.createUnaryOp(spv::OpBitcast, type_int_, address);
  return b.CreateAccessChain(buffer_storage_class_, edram_, {const_int_0_, address});
}

spv::Id SpirvShaderTranslator::EmitMsaaSamplesField() {
  SpirvBuilder& b = *builder_;
  return b.createTriOp(spv::OpBitFieldUExtract, type_uint_, system_flags_, b.makeUintConstant(kFlagSampleCountShift),
                       b.makeUintConstant(2));
}

void SpirvShaderTranslator::DeclareInterlockVariables() {
  SpirvBuilder& b = *builder_;
  const UcodeAnalysis& analysis = current_shader().analysis();
  auto variable = [&b](spv::Id type, const char* name, spv::Id initializer) {
    return b.createVariable(spv::NoPrecision, spv::StorageClassFunction, type, name, initializer);
  };
  if (!features_.depth_only) {
    if (analysis.writes_depth) var_fragment_depth_ = variable(type_float_[0], "xe_var_fragment_depth", const_float_0_[0]);
    for (uint32_t n = 0; n < 4; ++n) {
      if (!(analysis.color_targets_written >> n & 1)) continue;
      const std::string name = "xe_var_fragment_data_" + std::to_string(n);
      var_fragment_data_[n] = variable(type_float_[3], name.c_str(), const_float_0_[3]);
    }
    if (analysis.color_targets_written & 0xF) {
      var_fsi_color_written_ = variable(type_uint_, "xe_var_fsi_color_written", const_uint_0_);
    }
  }
  var_fsi_sample_mask_ = variable(type_uint_, "xe_var_fsi_sample_mask", const_uint_0_);
  var_fsi_deferred_words_ = variable(type_uint_vec_[3], "xe_var_fsi_deferred_words", b.makeNullConstant(type_uint_vec_[3]));
}

void SpirvShaderTranslator::EmitGuestSampleMask(spv::Id msaa) {
  SpirvBuilder& b = *builder_;
  const spv::Id u = type_uint_;
  auto constant = [&](uint32_t value) { return b.makeUintConstant(value); };
  const spv::Id mask = b.createUnaryOp(
      spv::OpBitcast, u, b.createLoad(b.CreateAccessChain(spv::StorageClassInput, input_sample_mask_, {const_int_0_}),
                                      spv::NoPrecision));
  const spv::Id reversed = b.createUnaryOp(spv::OpBitReverse, u, mask);
  // Host samples to the console's order: at two samples either the two swapped or the second
  // taken from host sample 2; at four samples 1 and 2 exchange places.
  const spv::Id two = features_.native_2x_msaa
                          ? b.createBinOp(spv::OpShiftRightLogical, u, reversed, constant(30))
                          : b.CreateFourOperandOp(spv::OpBitFieldInsert, u, mask,
                                                  b.createBinOp(spv::OpShiftRightLogical, u, mask, constant(2)), constant(1),
                                                  constant(31));
  const spv::Id four = b.CreateFourOperandOp(spv::OpBitFieldInsert, u, mask,
                                             b.createBinOp(spv::OpShiftRightLogical, u, reversed, constant(29)),
                                             constant(1), constant(2));
  auto is = [&](uint32_t value) { return b.createBinOp(spv::OpIEqual, type_bool_, msaa, constant(value)); };
  StoreSampleMask(b.createTriOp(spv::OpSelect, u, is(1), two, b.createTriOp(spv::OpSelect, u, is(2), four, mask)));
}

void SpirvShaderTranslator::EmitEdramAddresses(spv::Id msaa) {
  SpirvBuilder& b = *builder_;
  const spv::Id u = type_uint_;
  auto constant = [&](uint32_t value) { return b.makeUintConstant(value); };
  auto op = [&](spv::Op opcode, spv::Id x, spv::Id y) { return b.createBinOp(opcode, u, x, y); };
  auto select = [&](spv::Id condition, spv::Id yes, spv::Id no) { return b.createTriOp(spv::OpSelect, u, condition, yes, no); };
  const uint32_t width = EdramTileWidth(), height = EdramTileHeight(), tile = width * height;
  const spv::Id frag_coord = b.createLoad(input_frag_coord_, spv::NoPrecision);
  const spv::Id x = b.createUnaryOp(spv::OpConvertFToU, u, b.createCompositeExtract(frag_coord, type_float_[0], 0));
  const spv::Id y = b.createUnaryOp(spv::OpConvertFToU, u, b.createCompositeExtract(frag_coord, type_float_[0], 1));
  // Samples of a pixel are neighbouring samples of the tile: two across at four samples, two down
  // at two or four.
  const spv::Id xs = select(b.createBinOp(spv::OpIEqual, type_bool_, msaa, constant(2)),
                            op(spv::OpShiftLeftLogical, x, constant(1)), x);
  const spv::Id ys = select(b.createBinOp(spv::OpINotEqual, type_bool_, msaa, const_uint_0_),
                            op(spv::OpShiftLeftLogical, y, constant(1)), y);
  const spv::Id tile_x = op(spv::OpUDiv, xs, constant(width / 2)), in_tile_x = op(spv::OpUMod, xs, constant(width / 2));
  const spv::Id tile_y = op(spv::OpUDiv, ys, constant(height)), in_tile_y = op(spv::OpUMod, ys, constant(height));
  const spv::Id row = op(spv::OpIMul, in_tile_y, constant(width));
  const spv::Id pitch =
      b.createLoad(SystemConstantPointer(kSystemConstantEdram32bppTilePitchDwordsScaled, u), spv::NoPrecision);
  const spv::Id base = op(spv::OpIAdd,
                          op(spv::OpIAdd, op(spv::OpIMul, pitch, tile_y),
                             op(spv::OpIMul, constant(tile), op(spv::OpShiftRightLogical, tile_x, constant(1)))),
                          op(spv::OpIAdd, row, in_tile_x));
  const spv::Id odd = b.createBinOp(spv::OpINotEqual, type_bool_, op(spv::OpBitwiseAnd, tile_x, constant(1)), const_uint_0_);
  // Depth tiles have their two 40-sample halves exchanged.
  const spv::Id depth_base =
      b.createLoad(SystemConstantPointer(kSystemConstantEdramDepthBaseDwordsScaled, u), spv::NoPrecision);
  fsi_depth_address_ = op(spv::OpUMod,
                          op(spv::OpIAdd, op(spv::OpIAdd, depth_base, base), select(odd, const_uint_0_, constant(width / 2))),
                          constant(EdramSize()));
  if (current_shader().analysis().color_targets_written & 0xF) {
    fsi_color_offset_32bpp_ = op(spv::OpIAdd, base, select(odd, constant(width / 2), const_uint_0_));
    fsi_color_offset_64bpp_ = op(
        spv::OpIAdd,
        op(spv::OpIAdd, op(spv::OpIMul, op(spv::OpShiftLeftLogical, pitch, constant(1)), tile_y),
           op(spv::OpIMul, constant(tile), tile_x)),
        op(spv::OpIAdd, row, op(spv::OpShiftLeftLogical, in_tile_x, constant(1))));
  }
}

spv::Id SpirvShaderTranslator::EmitSampleAddress(spv::Id address, uint32_t sample, spv::Id wide) {
  SpirvBuilder& b = *builder_;
  const spv::Id u = type_uint_;
  if (sample == 0) return address;
  // Sample 1 is in the next row of the tile, sample 2 in the next 32- or 64-bit column.
  if (sample & 1) address = b.createBinOp(spv::OpIAdd, u, address, b.makeUintConstant(EdramTileWidth()));
  if (sample & 2) {
    const spv::Id column = wide ? b.createTriOp(spv::OpSelect, u, wide, b.makeUintConstant(2), b.makeUintConstant(1))
                                : b.makeUintConstant(1);
    address = b.createBinOp(spv::OpIAdd, u, address, column);
  }
  return address;
}

void SpirvShaderTranslator::EmitDepthAndSlopes() {
  SpirvBuilder& b = *builder_;
  const spv::Id f = type_float_[0];
  if (!features_.depth_only && current_shader().analysis().writes_depth) {
    fsi_depth_ = b.createLoad(var_fragment_depth_, spv::NoPrecision);
    fsi_depth_dx_ = fsi_depth_dy_ = const_float_0_[0];
    return;
  }
  fsi_depth_ = b.createCompositeExtract(b.createLoad(input_frag_coord_, spv::NoPrecision), f, 2);
  b.addCapability(spv::CapabilityDerivativeControl);
  fsi_depth_dx_ = b.createUnaryOp(spv::OpDPdxCoarse, f, fsi_depth_);
  fsi_depth_dy_ = b.createUnaryOp(spv::OpDPdyCoarse, f, fsi_depth_);
}

void SpirvShaderTranslator::EmitDepthStencilTest(spv::Id msaa, bool mask_may_be_zero) {
  SpirvBuilder& b = *builder_;
  const UcodeAnalysis& analysis = current_shader().analysis();
  const spv::Id u = type_uint_, f = type_float_[0];
  auto constant = [&](uint32_t value) { return b.makeUintConstant(value); };
  auto op = [&](spv::Op opcode, spv::Id x, spv::Id y) { return b.createBinOp(opcode, u, x, y); };
  auto logical = [&](spv::Op opcode, spv::Id x, spv::Id y) { return b.createBinOp(opcode, type_bool_, x, y); };
  auto select = [&](spv::Id condition, spv::Id yes, spv::Id no) {
    return b.createTriOp(spv::OpSelect, b.getTypeId(yes), condition, yes, no);
  };
  auto field = [&](spv::Id value, uint32_t offset, uint32_t width) {
    return b.createTriOp(spv::OpBitFieldUExtract, u, value, constant(offset), constant(width));
  };
  auto bit = [&](spv::Id value, uint32_t index) {
    return logical(spv::OpINotEqual, op(spv::OpBitwiseAnd, value, constant(1u << index)), const_uint_0_);
  };
  auto load_constant = [&](uint32_t member, spv::Id type) {
    return b.createLoad(SystemConstantPointer(member, type), spv::NoPrecision);
  };
  const bool shader_depth = !features_.depth_only && analysis.writes_depth;
  const bool deferred = !features_.depth_only && !analysis.writes_depth && !analysis.UsesMemExport();
  const bool may_write_now = !analysis.kills_pixels && !shader_depth && !analysis.UsesMemExport();

  SpirvBuilder::IfBuilder enabled(SystemFlag(kFlagDepthStencil), spv::SelectionControlDontFlattenMask, b);
  std::unique_ptr<SpirvBuilder::IfBuilder> covered;
  if (mask_may_be_zero) {
    covered = std::make_unique<SpirvBuilder::IfBuilder>(logical(spv::OpINotEqual, LoadSampleMask(), const_uint_0_),
                                                        spv::SelectionControlDontFlattenMask, b);
  }
  const spv::Id front = b.createLoad(input_front_facing_, spv::NoPrecision);
  auto by_face = [&](uint32_t front_member, uint32_t back_member, spv::Id type) {
    const spv::Id front_value = load_constant(front_member, type), back_value = load_constant(back_member, type);
    if (b.getNumTypeComponents(type) == 1) return select(front, front_value, back_value);
    // A vector select needs a vector condition before SPIR-V 1.4.
    return b.createTriOp(spv::OpSelect, type, b.createCompositeConstruct(type_bool_vec_[1], {front, front}), front_value,
                         back_value);
  };
  spv::Id z = fsi_depth_;
  if (!shader_depth) {
    // Polygon offset by the larger slope.
    const spv::Id slope = Glsl(f, GLSLstd450FMax, Glsl(f, GLSLstd450FAbs, fsi_depth_dx_), Glsl(f, GLSLstd450FAbs, fsi_depth_dy_));
    const spv::Id scale = by_face(kSystemConstantEdramPolyOffsetFrontScale, kSystemConstantEdramPolyOffsetBackScale, f);
    const spv::Id offset = by_face(kSystemConstantEdramPolyOffsetFrontOffset, kSystemConstantEdramPolyOffsetBackOffset, f);
    z = b.CreateNoContractionBinOp(spv::OpFAdd, f, z,
                                   b.CreateNoContractionBinOp(spv::OpFAdd, f, b.CreateNoContractionBinOp(spv::OpFMul, f, slope, scale),
                                                              offset));
  }
  const spv::Id stencil = by_face(kSystemConstantEdramStencilFront, kSystemConstantEdramStencilBack, type_uint_vec_[1]);
  const spv::Id stencil_state = b.createCompositeExtract(stencil, u, 0);
  const spv::Id stencil_ops = b.createCompositeExtract(stencil, u, 1);
  const spv::Id reference = field(stencil_state, 0, 8), read_mask = field(stencil_state, 8, 8);
  const spv::Id write_mask = field(stencil_state, 16, 8);

  // Sample positions in pixels: one sample at the centre; two native or not; four from a table of
  // sixteenths read in the console's sample order.
  const float two_native[2][2] = {{-0.25f, -0.25f}, {0.25f, 0.25f}};
  const float two_other[2][2] = {{-0.125f, -0.375f}, {0.125f, 0.375f}};
  const float four[4][2] = {{-2.0f / 16, -6.0f / 16}, {-6.0f / 16, 2.0f / 16}, {6.0f / 16, -2.0f / 16}, {2.0f / 16, 6.0f / 16}};
  const auto& two = features_.native_2x_msaa ? two_native : two_other;
  const spv::Id is_two = logical(spv::OpIEqual, msaa, constant(1)), is_four = logical(spv::OpIEqual, msaa, constant(2));
  const spv::Id flags = system_flags_;

  for (uint32_t s = 0; s < 4; ++s) {
    SpirvBuilder::IfBuilder sample(bit(LoadSampleMask(), s), spv::SelectionControlDontFlattenMask, b);
    const spv::Id address = EmitSampleAddress(fsi_depth_address_, s, spv::NoResult);
    const spv::Id pointer = EdramPointer(address);
    const spv::Id old = b.createLoad(pointer, spv::NoPrecision);
    spv::Id depth;
    if (shader_depth) {
      depth = Glsl(f, GLSLstd450NClamp, z, const_float_0_[0], const_float_1_[0]);
    } else {
      auto offset = [&](uint32_t axis) {
        const float two_value = s < 2 ? two[s][axis] : 0.0f;
        return select(is_four, b.makeFloatConstant(four[s][axis]),
                      select(is_two, b.makeFloatConstant(two_value), const_float_0_[0]));
      };
      const spv::Id moved = b.CreateNoContractionBinOp(
          spv::OpFAdd, f,
          b.CreateNoContractionBinOp(spv::OpFAdd, f, z, b.CreateNoContractionBinOp(spv::OpFMul, f, fsi_depth_dx_, offset(0))),
          b.CreateNoContractionBinOp(spv::OpFMul, f, fsi_depth_dy_, offset(1)));
      depth = Glsl(f, GLSLstd450NClamp, moved, const_float_0_[0], const_float_1_[0]);
    }
    const spv::Id unorm = b.createUnaryOp(
        spv::OpConvertFToU, u,
        Glsl(f, GLSLstd450RoundEven, b.CreateNoContractionBinOp(spv::OpFMul, f, depth, b.makeFloatConstant(16777215.0f))));
    const spv::Id code = select(bit(flags, kFlagDepthFloat24), EncodeDepth20e4(b, depth, true, false, glsl_), unorm);
    const spv::Id stored_depth = op(spv::OpShiftRightLogical, old, constant(8));
    auto term = [&](uint32_t flag, spv::Op compare, spv::Id x, spv::Id y) {
      return logical(spv::OpLogicalAnd, bit(flags, flag), logical(compare, x, y));
    };
    const spv::Id depth_pass = logical(
        spv::OpLogicalOr,
        logical(spv::OpLogicalOr, term(kFlagDepthLess, spv::OpULessThan, code, stored_depth),
                term(kFlagDepthEqual, spv::OpIEqual, code, stored_depth)),
        term(kFlagDepthGreater, spv::OpUGreaterThan, code, stored_depth));

    SpirvBuilder::IfBuilder stencil_test(bit(flags, kFlagStencil), spv::SelectionControlDontFlattenMask, b);
    spv::Id stencil_pass, stencil_word;
    {
      const spv::Id r = op(spv::OpBitwiseAnd, reference, read_mask), v = op(spv::OpBitwiseAnd, old, read_mask);
      auto stencil_term = [&](uint32_t index, spv::Op compare) {
        return logical(spv::OpLogicalAnd, bit(stencil_ops, index), logical(compare, r, v));
      };
      stencil_pass = logical(spv::OpLogicalOr,
                             logical(spv::OpLogicalOr, stencil_term(0, spv::OpULessThan), stencil_term(1, spv::OpIEqual)),
                             stencil_term(2, spv::OpUGreaterThan));
      const spv::Id operation =
          select(stencil_pass, select(depth_pass, field(stencil_ops, 6, 3), field(stencil_ops, 9, 3)), field(stencil_ops, 3, 3));
      const spv::Id low = op(spv::OpBitwiseAnd, old, constant(0xFF));
      const spv::Id results[8] = {
          old,
          const_uint_0_,
          reference,
          op(spv::OpIAdd, Glsl(u, GLSLstd450UMin, low, constant(254)), constant(1)),
          op(spv::OpISub, Glsl(u, GLSLstd450UMax, low, constant(1)), constant(1)),
          b.createUnaryOp(spv::OpNot, u, old),
          op(spv::OpIAdd, old, constant(1)),
          op(spv::OpISub, old, constant(1)),
      };
      spv::Id result = old;
      for (uint32_t i = 1; i < 8; ++i) result = select(logical(spv::OpIEqual, operation, constant(i)), results[i], result);
      stencil_word = op(spv::OpBitwiseOr, op(spv::OpBitwiseAnd, result, write_mask),
                        op(spv::OpBitwiseAnd, old, b.createUnaryOp(spv::OpNot, u, write_mask)));
    }
    stencil_test.EndIf();
    stencil_pass = stencil_test.MergePhi(stencil_pass, b.makeBoolConstant(true));
    stencil_word = stencil_test.MergePhi(stencil_word, old);

    const spv::Id pass = logical(spv::OpLogicalAnd, depth_pass, stencil_pass);
    StoreSampleMask(select(pass, LoadSampleMask(), op(spv::OpBitwiseAnd, LoadSampleMask(), constant(~(1u << s)))));
    const spv::Id new_word = select(logical(spv::OpLogicalAnd, pass, bit(flags, kFlagDepthWrite)),
                                    b.CreateFourOperandOp(spv::OpBitFieldInsert, u, stencil_word, code, constant(8), constant(24)),
                                    stencil_word);
    const spv::Id changed = logical(spv::OpINotEqual, new_word, old);
    spv::Id write_now = changed;
    if (deferred) {
      // Kills, the alpha test and alpha to coverage may still drop the sample: its write waits for
      // the epilogue unless the shader can do none of them and the write may happen now.
      spv::Id defer = changed;
      if (may_write_now) {
        const spv::Id now = bit(flags, kFlagDepthStencilWriteNow);
        defer = logical(spv::OpLogicalAnd, changed, b.createUnaryOp(spv::OpLogicalNot, type_bool_, now));
        write_now = logical(spv::OpLogicalAnd, changed, now);
      } else {
        write_now = b.makeBoolConstant(false);
      }
      StoreSampleMask(select(defer, op(spv::OpBitwiseOr, LoadSampleMask(), constant(1u << (4 + s))), LoadSampleMask()));
      b.createStore(new_word, b.CreateAccessChain(spv::StorageClassFunction, var_fsi_deferred_words_,
                                                  {b.makeIntConstant(int(s))}));
    }
    if (!(deferred && !may_write_now)) {
      SpirvBuilder::IfBuilder write(write_now, spv::SelectionControlDontFlattenMask, b);
      b.createStore(new_word, pointer);
      write.EndIf();
    }
    sample.EndIf();
  }
  if (covered) covered->EndIf();
  enabled.EndIf();
}

void SpirvShaderTranslator::BeginInterlockEarlyTest() {
  SpirvBuilder& b = *builder_;
  const spv::Id f = type_float_[0];
  fsi_msaa_ = EmitMsaaSamplesField();
  EmitGuestSampleMask(fsi_msaa_);
  EmitEdramAddresses(fsi_msaa_);
  EmitDepthAndSlopes();
  b.createNoResultOp(spv::OpBeginInvocationInterlockEXT);
  EmitDepthStencilTest(fsi_msaa_, false);
  // A quad runs the microcode when any of its pixels survived, so that derivatives stay defined.
  spv::Id alive = b.createBinOp(spv::OpINotEqual, type_bool_, LoadSampleMask(), const_uint_0_);
  b.addCapability(spv::CapabilityDerivativeControl);
  for (spv::Op derivative : {spv::OpDPdxFine, spv::OpDPdyCoarse}) {
    const spv::Id value = b.createTriOp(spv::OpSelect, f, alive, const_float_1_[0], const_float_0_[0]);
    alive = b.createBinOp(spv::OpLogicalOr, type_bool_, alive,
                          b.createBinOp(spv::OpFOrdNotEqual, type_bool_, b.createUnaryOp(derivative, f, value),
                                        const_float_0_[0]));
  }
  fsi_alive_merge_ = b.NewBlock();
  spv::Block* body = b.NewBlock();
  b.SelectionMerge(fsi_alive_merge_, spv::SelectionControlDontFlattenMask);
  b.ConditionalBranch(alive, body, fsi_alive_merge_);
  b.AppendBlock(body);
  b.setBuildPoint(body);
}

void SpirvShaderTranslator::EmitInterlockEpilogue() {
  SpirvBuilder& b = *builder_;
  const UcodeAnalysis& analysis = current_shader().analysis();
  const spv::Id u = type_uint_, f = type_float_[0];
  auto constant = [&](uint32_t value) { return b.makeUintConstant(value); };
  auto equals = [&](spv::Id value, uint32_t constant_value) {
    return b.createBinOp(spv::OpIEqual, type_bool_, value, constant(constant_value));
  };
  auto field = [&](spv::Id value, uint32_t offset, uint32_t width) {
    return b.createTriOp(spv::OpBitFieldUExtract, u, value, constant(offset), constant(width));
  };
  auto select = [&](spv::Id condition, spv::Id yes, spv::Id no) { return b.createTriOp(spv::OpSelect, u, condition, yes, no); };
  auto demote_supported = [&] {
    b.addExtension("SPV_EXT_demote_to_helper_invocation");
    b.addCapability(spv::CapabilityDemoteToHelperInvocationEXT);
  };
  const bool late = LateInterlockDepthTest();
  spv::Id msaa = fsi_msaa_;
  if (late) {
    msaa = EmitMsaaSamplesField();
    EmitGuestSampleMask(msaa);
    EmitEdramAddresses(msaa);
    EmitDepthAndSlopes();
  }

  // Coverage the microcode may have reduced: kills, the alpha test and alpha to coverage.
  bool reduced = false;
  if (analysis.kills_pixels) {
    if (var_kill_pixel_) {
      StoreSampleMask(select(b.createLoad(var_kill_pixel_, spv::NoPrecision), const_uint_0_, LoadSampleMask()));
    }
    reduced = true;
  }
  if (var_fragment_data_[0]) {
    SpirvBuilder::IfBuilder written(
        b.createBinOp(spv::OpINotEqual, type_bool_,
                      b.createBinOp(spv::OpBitwiseAnd, u, b.createLoad(var_fsi_color_written_, spv::NoPrecision), constant(1)),
                      const_uint_0_),
        spv::SelectionControlDontFlattenMask, b, 2, 1);
    const spv::Id alpha = b.createCompositeExtract(b.createLoad(var_fragment_data_[0], spv::NoPrecision), f, 3);
    // Alpha test: function 7 always passes, 5 is not-equal, others a mask of less, equal, greater.
    const spv::Id function = field(system_flags_, kFlagAlphaTestShift, 3);
    {
      SpirvBuilder::IfBuilder test(b.createBinOp(spv::OpINotEqual, type_bool_, function, constant(7)),
                                   spv::SelectionControlDontFlattenMask, b);
      const spv::Id pass = AlphaTestPasses(alpha, function);
      if (features_.demote_to_helper) {
        SpirvBuilder::IfBuilder fail(b.createUnaryOp(spv::OpLogicalNot, type_bool_, pass), spv::SelectionControlDontFlattenMask, b);
        demote_supported();
        b.createNoResultOp(spv::OpDemoteToHelperInvocationEXT);
        fail.EndIf();
      } else {
        StoreSampleMask(select(pass, LoadSampleMask(), const_uint_0_));
      }
      test.EndIf();
    }
    {
      // Alpha to coverage: each guest sample is covered from its own threshold, with a 2x2 dither.
      const spv::Id alpha_to_mask = b.createLoad(SystemConstantPointer(kSystemConstantAlphaToMask, u), spv::NoPrecision);
      SpirvBuilder::IfBuilder coverage(b.createBinOp(spv::OpINotEqual, type_bool_, alpha_to_mask, const_uint_0_),
                                       spv::SelectionControlDontFlattenMask, b);
      const spv::Id dither = AlphaToCoverageDither(alpha_to_mask);
      const spv::Id mask = LoadSampleMask();
      auto sample = [&](spv::Id current, uint32_t guest_sample, float threshold, float step) {
        const spv::Id limit = b.CreateNoContractionBinOp(
            spv::OpFSub, f, b.makeFloatConstant(threshold),
            b.CreateNoContractionBinOp(spv::OpFMul, f, dither, b.makeFloatConstant(step)));
        const spv::Id covered = b.createBinOp(spv::OpFOrdGreaterThanEqual, type_bool_, alpha, limit);
        return select(covered, current, b.createBinOp(spv::OpBitwiseAnd, u, current, constant(~(0x11u << guest_sample))));
      };
      const spv::Id one = sample(mask, 0, 1.0f, 0.25f);
      const spv::Id two = sample(sample(mask, 0, 0.5f, 0.125f), 1, 1.0f, 0.125f);
      const spv::Id four =
          sample(sample(sample(sample(mask, 0, 0.75f, 0.0625f), 1, 0.25f, 0.0625f), 2, 0.5f, 0.0625f), 3, 1.0f, 0.0625f);
      StoreSampleMask(select(equals(msaa, 1), two, select(equals(msaa, 2), four, one)));
      coverage.EndIf();
    }
    written.EndIf();
    reduced = true;
  }
  if (reduced && features_.demote_to_helper) {
    demote_supported();
    const spv::Id helper = b.createOp(spv::OpIsHelperInvocationEXT, type_bool_, std::vector<spv::Id>{});
    StoreSampleMask(select(helper, const_uint_0_, LoadSampleMask()));
  }

  // The critical section begins once, before anything that depends on coverage.
  if (late) b.createNoResultOp(spv::OpBeginInvocationInterlockEXT);
  std::unique_ptr<SpirvBuilder::IfBuilder> any_sample;
  if (reduced) {
    any_sample = std::make_unique<SpirvBuilder::IfBuilder>(
        b.createBinOp(spv::OpINotEqual, type_bool_, LoadSampleMask(), const_uint_0_), spv::SelectionControlDontFlattenMask, b);
  }
  if (late) {
    EmitDepthStencilTest(msaa, reduced || var_fragment_data_[0] != 0);
  } else {
    // The early test's writes that waited for the microcode's verdict.
    for (uint32_t s = 0; s < 4; ++s) {
      SpirvBuilder::IfBuilder pending(
          b.createBinOp(spv::OpINotEqual, type_bool_, b.createBinOp(spv::OpBitwiseAnd, u, LoadSampleMask(), constant(1u << (4 + s))),
                        const_uint_0_),
          spv::SelectionControlDontFlattenMask, b);
      const spv::Id word = b.createLoad(
          b.CreateAccessChain(spv::StorageClassFunction, var_fsi_deferred_words_, {b.makeIntConstant(int(s))}), spv::NoPrecision);
      b.createStore(word, EdramPointer(EmitSampleAddress(fsi_depth_address_, s, spv::NoResult)));
      pending.EndIf();
    }
  }
  if (var_fsi_color_written_) {
    SpirvBuilder::IfBuilder covered(
        b.createBinOp(spv::OpINotEqual, type_bool_, b.createBinOp(spv::OpBitwiseAnd, u, LoadSampleMask(), constant(0xF)),
                      const_uint_0_),
        spv::SelectionControlDontFlattenMask, b);
    for (uint32_t t = 0; t < 4; ++t) {
      if (!var_fragment_data_[t]) continue;
      const spv::Id bias = b.createLoad(
          b.CreateAccessChain(spv::StorageClassUniform, system_constants_,
                              {b.makeIntConstant(int(kSystemConstantColorExpBias)), b.makeIntConstant(int(t))}),
          spv::NoPrecision);
      EmitEdramColorWrite(t, b.CreateNoContractionBinOp(spv::OpVectorTimesScalar, type_float_[3],
                                                        b.createLoad(var_fragment_data_[t], spv::NoPrecision), bias));
    }
    covered.EndIf();
  }
  if (any_sample) any_sample->EndIf();
  if (fsi_alive_merge_) {
    if (!SpirvBuilder::IsTerminated(*b.getBuildPoint())) b.createBranch(fsi_alive_merge_);
    b.AppendBlock(fsi_alive_merge_);
    b.setBuildPoint(fsi_alive_merge_);
  }
  b.createNoResultOp(spv::OpEndInvocationInterlockEXT);
}

}  // namespace kit::graphics
