// The pixel side of a translation on the render-target path: its inputs and outputs, the
// prologue (registers from the interpolators, generated parameters, defined outputs) and the
// epilogue (kill, alpha test, alpha to coverage, colour exponent bias, gamma, float24 depth).

#include <string>

#include "kit/graphics/spirv_shader_translator.h"
#include "spirv_system_flags.h"

namespace kit::graphics {

namespace {
// Pixel modification fields.
constexpr uint32_t kParamGenBit = 40;
constexpr uint32_t kPointParametersBit = 45;
constexpr uint32_t kDepthModeEarlyHint = 1;
}  // namespace

int SpirvShaderTranslator::ParamGenRegister() const {
  const uint64_t word = modification();
  if (!(word >> kParamGenBit & 1)) return -1;
  const uint32_t reg = uint32_t(word >> 41) & 0xF;
  return reg < register_count() ? int(reg) : -1;
}

bool SpirvShaderTranslator::IsAlphaToCoverageCandidate() const {
  const UcodeAnalysis& analysis = current_shader().analysis();
  if (features_.depth_only || !(analysis.color_targets_written & 1)) return false;
  if (PixelDepthMode() != kDepthModeEarlyHint || interlock()) return true;
  return analysis.kills_pixels || analysis.writes_depth || analysis.UsesMemExport();
}

void SpirvShaderTranslator::DeclarePixelInterface() {
  SpirvBuilder& b = *builder_;
  const uint64_t word = modification();
  const UcodeAnalysis& analysis = current_shader().analysis();
  if (interlock()) {
    // The emulated EDRAM: 32-bit words that fragments of one pixel read and write in order.
    b.addExtension("SPV_EXT_fragment_shader_interlock");
    const bool storage_buffer = features_.spirv_version >= 0x10300;
    const spv::Id array = b.makeRuntimeArray(type_uint_);
    b.addDecoration(array, spv::DecorationArrayStride, 4);
    const spv::Id type = b.makeStructType({array}, "XeEdram");
    b.addMemberName(type, 0, "edram");
    b.addMemberDecoration(type, 0, spv::DecorationCoherent);
    b.addMemberDecoration(type, 0, spv::DecorationRestrict);
    b.addMemberDecoration(type, 0, spv::DecorationOffset, 0);
    b.addDecoration(type, storage_buffer ? spv::DecorationBlock : spv::DecorationBufferBlock);
    edram_ = b.createVariable(spv::NoPrecision, buffer_storage_class_, type, "xe_edram");
    b.addDecoration(edram_, spv::DecorationDescriptorSet, 0);
    b.addDecoration(edram_, spv::DecorationBinding, 1);
    if (features_.spirv_version >= 0x10400) AddToInterface(edram_);
  }
  int location = 0;
  for (uint32_t i = 0; i < 16 && !features_.depth_only; ++i) {
    if (!(word >> i & 1)) continue;
    const std::string name = "xe_in_interpolator_" + std::to_string(i);
    input_interpolators_[i] = b.createVariable(spv::NoPrecision, spv::StorageClassInput, type_float_[3], name.c_str());
    b.addDecoration(input_interpolators_[i], spv::DecorationLocation, location++);
    if (word >> (16 + i) & 1) b.addDecoration(input_interpolators_[i], spv::DecorationCentroid);
    AddToInterface(input_interpolators_[i]);
  }
  const bool param_gen = ParamGenRegister() >= 0;
  const bool point_parameters = param_gen && (word >> kPointParametersBit & 1);
  if (point_parameters) {
    input_point_coordinates_ =
        b.createVariable(spv::NoPrecision, spv::StorageClassInput, type_float_[1], "xe_in_point_coordinates");
    b.addDecoration(input_point_coordinates_, spv::DecorationLocation, location);
    AddToInterface(input_point_coordinates_);
  }
  const bool per_sample_depth = !interlock() && ConvertsDepth() && !analysis.writes_depth;
  const bool scaled = features_.draw_resolution_scale_x > 1 || features_.draw_resolution_scale_y > 1;
  const bool coverage = IsAlphaToCoverageCandidate();
  auto builtin = [&](spv::StorageClass storage, spv::Id type, const char* name, spv::BuiltIn which) {
    const spv::Id variable = b.createVariable(spv::NoPrecision, storage, type, name);
    b.addDecoration(variable, spv::DecorationBuiltIn, which);
    AddToInterface(variable);
    return variable;
  };
  if (param_gen || interlock() || (analysis.UsesMemExport() && scaled) || coverage || per_sample_depth) {
    input_frag_coord_ = builtin(spv::StorageClassInput, type_float_[3], "gl_FragCoord", spv::BuiltInFragCoord);
  }
  if (interlock() || (param_gen && !point_parameters)) {
    input_front_facing_ = builtin(spv::StorageClassInput, type_bool_, "gl_FrontFacing", spv::BuiltInFrontFacing);
  }
  if (per_sample_depth) {
    input_sample_id_ = builtin(spv::StorageClassInput, type_int_, "gl_SampleID", spv::BuiltInSampleId);
    b.addDecoration(input_sample_id_, spv::DecorationFlat);
  }
  if (interlock()) {
    input_sample_mask_ =
        builtin(spv::StorageClassInput, b.MakeArrayType(type_int_, 1, 0), "gl_SampleMaskIn", spv::BuiltInSampleMask);
    b.addDecoration(input_sample_mask_, spv::DecorationFlat);
  }
  // Under interlock colours and depth go to the EDRAM, not to outputs.
  const uint32_t colors = interlock() || features_.depth_only ? 0 : analysis.color_targets_written;
  for (uint32_t i = 0; i < 4; ++i) {
    if (!(colors >> i & 1)) continue;
    const std::string name = "xe_out_fragment_data_" + std::to_string(i);
    output_colors_[i] = b.createVariable(spv::NoPrecision, spv::StorageClassOutput, type_float_[3], name.c_str());
    b.addDecoration(output_colors_[i], spv::DecorationLocation, int(i));
    b.addDecoration(output_colors_[i], spv::DecorationInvariant);
    AddToInterface(output_colors_[i]);
  }
  if (!interlock() && (analysis.writes_depth || ConvertsDepth())) {
    output_frag_depth_ = builtin(spv::StorageClassOutput, type_float_[0], "gl_FragDepth", spv::BuiltInFragDepth);
  }
  if (!interlock() && coverage && features_.sample_mask_output) {
    output_sample_mask_ =
        builtin(spv::StorageClassOutput, b.MakeArrayType(type_int_, 1, 0), "gl_SampleMask", spv::BuiltInSampleMask);
  }
  if (interlock() || per_sample_depth || (coverage && features_.sample_mask_output)) {
    b.addCapability(spv::CapabilitySampleRateShading);
  }
  if (analysis.kills_pixels && features_.demote_to_helper) {
    b.addExtension("SPV_EXT_demote_to_helper_invocation");
    b.addCapability(spv::CapabilityDemoteToHelperInvocationEXT);
  }
}

void SpirvShaderTranslator::BeginPixelMain() {
  SpirvBuilder& b = *builder_;
  const spv::Id f = type_float_[0];
  const int param_register = ParamGenRegister();
  if (interlock()) {
    DeclareInterlockVariables();
    // Depth and stencil before the microcode when it cannot change them.
    if (!LateInterlockDepthTest()) BeginInterlockEarlyTest();
  }
  if (MemoryExportAllowed()) {
    // Exports once per guest pixel: from the centre host pixel of a scaled one, and from one
    // sample where the shader runs per sample.
    const uint32_t scale[2] = {features_.draw_resolution_scale_x, features_.draw_resolution_scale_y};
    if ((scale[0] | scale[1]) > 1) {
      const spv::Id frag_coord = b.createLoad(input_frag_coord_, spv::NoPrecision);
      for (uint32_t axis = 0; axis < 2; ++axis) {
        if (scale[axis] < 2) continue;
        const spv::Id position = b.createUnaryOp(spv::OpConvertFToU, type_uint_, b.createCompositeExtract(frag_coord, f, axis));
        AndExportCondition(b.createBinOp(spv::OpIEqual, type_bool_,
                                         b.createBinOp(spv::OpUMod, type_uint_, position, b.makeUintConstant(scale[axis])),
                                         b.makeUintConstant(scale[axis] >> 1)));
      }
    }
    if (input_sample_id_) {
      const spv::Id samples = b.createTriOp(spv::OpBitFieldUExtract, type_uint_, system_flags_,
                                            b.makeUintConstant(kFlagSampleCountShift), b.makeUintConstant(2));
      const uint32_t two_sample_target = features_.native_2x_msaa ? 1 : 3;
      const spv::Id target = b.createTriOp(
          spv::OpSelect, type_uint_, b.createBinOp(spv::OpIEqual, type_bool_, samples, b.makeUintConstant(2)),
          b.makeUintConstant(3),
          b.createTriOp(spv::OpSelect, type_uint_, b.createBinOp(spv::OpIEqual, type_bool_, samples, b.makeUintConstant(1)),
                        b.makeUintConstant(two_sample_target), const_uint_0_));
      const spv::Id sample = b.createUnaryOp(spv::OpBitcast, type_uint_, b.createLoad(input_sample_id_, spv::NoPrecision));
      AndExportCondition(b.createBinOp(spv::OpIEqual, type_bool_, sample, target));
    }
  }
  if (var_registers_) b.createStore(b.makeNullConstant(b.getContainedTypeId(b.getTypeId(var_registers_))), var_registers_);
  for (uint32_t i = 0; i < 16 && i < register_count(); ++i) {
    if (!input_interpolators_[i] || int(i) == param_register) continue;
    const spv::Id value = b.createLoad(input_interpolators_[i], spv::NoPrecision);
    b.createStore(value, b.CreateAccessChain(spv::StorageClassFunction, var_registers_, {b.makeIntConstant(int(i))}));
  }
  if (param_register >= 0) {
    // Generated parameters: the pixel position in guest pixels with the facing in the sign of
    // x, and the point coordinates or the line flag in z.
    const spv::Id frag_coord = b.createLoad(input_frag_coord_, spv::NoPrecision);
    const bool point_parameters = modification() >> kPointParametersBit & 1;
    std::array<spv::Id, 2> position;
    const float pixel_size[2] = {features_.pixel_size_x, features_.pixel_size_y};
    for (uint32_t i = 0; i < 2; ++i) {
      spv::Id value = Glsl(f, GLSLstd450Floor, b.createCompositeExtract(frag_coord, f, i));
      if (features_.dynamic_resolution_scale) {
        const spv::Id reciprocal = b.createLoad(
            b.CreateAccessChain(spv::StorageClassUniform, system_constants_,
                                {b.makeIntConstant(int(kSystemConstantPixelPositionScaleReciprocal)), b.makeIntConstant(int(i))}),
            spv::NoPrecision);
        value = b.CreateNoContractionBinOp(spv::OpFMul, f, value, reciprocal);
      } else if (pixel_size[i] > 1.0f) {
        value = b.CreateNoContractionBinOp(spv::OpFMul, f, value, b.makeFloatConstant(1.0f / pixel_size[i]));
      }
      position[i] = Glsl(f, GLSLstd450FAbs, value);
    }
    auto negative = [&](spv::Id value) { return b.CreateNoContractionUnaryOp(spv::OpFNegate, f, value); };
    spv::Id z, w = const_float_0_[0];
    if (point_parameters) {
      position[1] = negative(position[1]);
      const spv::Id coordinates = Glsl(type_float_[1], GLSLstd450NClamp, b.createLoad(input_point_coordinates_, spv::NoPrecision),
                                       const_float_0_[1], const_float_1_[1]);
      z = b.createCompositeExtract(coordinates, f, 0);
      w = b.createCompositeExtract(coordinates, f, 1);
    } else {
      const spv::Id back = b.createBinOp(spv::OpLogicalAnd, type_bool_, SystemFlag(kFlagPolygonal),
                                         b.createUnaryOp(spv::OpLogicalNot, type_bool_,
                                                         b.createLoad(input_front_facing_, spv::NoPrecision)));
      position[0] = b.createTriOp(spv::OpSelect, f, back, negative(position[0]), position[0]);
      z = b.createTriOp(spv::OpSelect, f, SystemFlag(kFlagLine), b.makeFloatConstant(-0.0f), const_float_0_[0]);
    }
    b.createStore(b.createCompositeConstruct(type_float_[3], {position[0], position[1], z, w}),
                  b.CreateAccessChain(spv::StorageClassFunction, var_registers_, {b.makeIntConstant(param_register)}));
  }
  // Outputs the shader may leave unwritten stay defined.
  for (spv::Id output : output_colors_) {
    if (output) b.createStore(const_float_0_[3], output);
  }
  if (output_frag_depth_) b.createStore(const_float_0_[0], output_frag_depth_);
}

spv::Id SpirvShaderTranslator::AlphaToCoverageSample(spv::Id mask, spv::Id alpha, spv::Id dither, uint32_t host_bit,
                                                     float threshold, float step) {
  SpirvBuilder& b = *builder_;
  const spv::Id f = type_float_[0];
  const spv::Id limit = b.CreateNoContractionBinOp(
      spv::OpFSub, f, b.makeFloatConstant(threshold),
      b.CreateNoContractionBinOp(spv::OpFMul, f, dither, b.makeFloatConstant(step)));
  const spv::Id covered = b.createBinOp(spv::OpFOrdGreaterThanEqual, type_bool_, alpha, limit);
  return b.createTriOp(spv::OpSelect, type_uint_, covered,
                       b.createBinOp(spv::OpBitwiseOr, type_uint_, mask, b.makeUintConstant(1u << host_bit)), mask);
}

spv::Id SpirvShaderTranslator::AlphaTestPasses(spv::Id alpha, spv::Id function) {
  SpirvBuilder& b = *builder_;
  const spv::Id reference =
      b.createLoad(SystemConstantPointer(kSystemConstantAlphaTestReference, type_float_[0]), spv::NoPrecision);
  // Function 5 is not-equal; the others a mask of less, equal and greater.
  SpirvBuilder::IfBuilder not_equal(b.createBinOp(spv::OpIEqual, type_bool_, function, b.makeUintConstant(5)),
                                    spv::SelectionControlMaskNone, b, 1, 2);
  const spv::Id differs = b.createBinOp(spv::OpFOrdNotEqual, type_bool_, alpha, reference);
  not_equal.BeginElse();
  auto term = [&](uint32_t bit, spv::Op compare) {
    return b.createBinOp(spv::OpLogicalAnd, type_bool_,
                         b.createBinOp(spv::OpINotEqual, type_bool_,
                                       b.createBinOp(spv::OpBitwiseAnd, type_uint_, function, b.makeUintConstant(bit)),
                                       const_uint_0_),
                         b.createBinOp(compare, type_bool_, alpha, reference));
  };
  const spv::Id compared = b.createBinOp(
      spv::OpLogicalOr, type_bool_,
      b.createBinOp(spv::OpLogicalOr, type_bool_, term(1, spv::OpFOrdLessThan), term(2, spv::OpFOrdEqual)),
      term(4, spv::OpFOrdGreaterThan));
  not_equal.EndIf();
  return not_equal.MergePhi(differs, compared);
}

spv::Id SpirvShaderTranslator::AlphaToCoverageDither(spv::Id alpha_to_mask) {
  SpirvBuilder& b = *builder_;
  const spv::Id f = type_float_[0], u = type_uint_;
  const spv::Id frag_coord = b.createLoad(input_frag_coord_, spv::NoPrecision);
  auto pixel_bit = [&](uint32_t axis) {
    return b.createBinOp(spv::OpBitwiseAnd, u, b.createUnaryOp(spv::OpConvertFToU, u, b.createCompositeExtract(frag_coord, f, axis)),
                         b.makeUintConstant(1));
  };
  const spv::Id dither_index = b.createBinOp(
      spv::OpShiftLeftLogical, u,
      b.createBinOp(spv::OpBitwiseOr, u, pixel_bit(0), b.createBinOp(spv::OpShiftLeftLogical, u, pixel_bit(1), b.makeUintConstant(1))),
      b.makeUintConstant(1));
  return b.createUnaryOp(spv::OpConvertUToF, f,
                         b.createTriOp(spv::OpBitFieldUExtract, u, alpha_to_mask, dither_index, b.makeUintConstant(2)));
}

void SpirvShaderTranslator::EmitPixelShaderEpilogue() {
  SpirvBuilder& b = *builder_;
  const UcodeAnalysis& analysis = current_shader().analysis();
  const spv::Id f = type_float_[0];
  auto kill_if = [&](spv::Id condition) {
    SpirvBuilder::IfBuilder kill(condition, spv::SelectionControlDontFlattenMask, b);
    b.createNoResultOp(spv::OpKill);
    kill.EndIf(false);
  };
  auto equals = [&](spv::Id value, uint32_t constant) {
    return b.createBinOp(spv::OpIEqual, type_bool_, value, b.makeUintConstant(constant));
  };
  auto field = [&](spv::Id value, uint32_t offset, uint32_t width) {
    return b.createTriOp(spv::OpBitFieldUExtract, type_uint_, value, b.makeUintConstant(offset), b.makeUintConstant(width));
  };

  if (interlock()) {
    EmitInterlockEpilogue();
    return;
  }
  if (var_kill_pixel_) kill_if(b.createLoad(var_kill_pixel_, spv::NoPrecision));

  const bool early_only = PixelDepthMode() == kDepthModeEarlyHint && !analysis.kills_pixels && !analysis.writes_depth &&
                          !analysis.UsesMemExport();
  if (output_colors_[0] && !early_only) {
    if (output_sample_mask_) {
      b.createStore(b.makeIntConstant(-1),
                    b.CreateAccessChain(spv::StorageClassOutput, output_sample_mask_, {const_int_0_}));
    }
    // Alpha test: function 7 always passes, 5 is not-equal, others a mask of less, equal, greater.
    const spv::Id function = field(system_flags_, kFlagAlphaTestShift, 3);
    {
      SpirvBuilder::IfBuilder test(b.createBinOp(spv::OpINotEqual, type_bool_, function, b.makeUintConstant(7)),
                                   spv::SelectionControlDontFlattenMask, b);
      const spv::Id alpha = b.createCompositeExtract(b.createLoad(output_colors_[0], spv::NoPrecision), f, 3);
      kill_if(b.createUnaryOp(spv::OpLogicalNot, type_bool_, AlphaTestPasses(alpha, function)));
      test.EndIf();
    }
    if (output_sample_mask_) {
      const spv::Id alpha_to_mask = b.createLoad(SystemConstantPointer(kSystemConstantAlphaToMask, type_uint_), spv::NoPrecision);
      SpirvBuilder::IfBuilder coverage(b.createBinOp(spv::OpINotEqual, type_bool_, alpha_to_mask, const_uint_0_),
                                       spv::SelectionControlDontFlattenMask, b);
      const spv::Id alpha = b.createCompositeExtract(b.createLoad(output_colors_[0], spv::NoPrecision), f, 3);
      const spv::Id dither = AlphaToCoverageDither(alpha_to_mask);
      const spv::Id samples = field(system_flags_, kFlagSampleCountShift, 2);
      const uint32_t two_sample_bits[2] = {features_.native_2x_msaa ? 1u : 0u, features_.native_2x_msaa ? 0u : 3u};
      spv::Id one = AlphaToCoverageSample(const_uint_0_, alpha, dither, 0, 1.0f, 0.25f);
      spv::Id two = AlphaToCoverageSample(const_uint_0_, alpha, dither, two_sample_bits[0], 0.5f, 0.125f);
      two = AlphaToCoverageSample(two, alpha, dither, two_sample_bits[1], 1.0f, 0.125f);
      // Guest samples 1 and 2 of four sit at host bits 2 and 1.
      spv::Id four = AlphaToCoverageSample(const_uint_0_, alpha, dither, 0, 0.75f, 0.0625f);
      four = AlphaToCoverageSample(four, alpha, dither, 2, 0.25f, 0.0625f);
      four = AlphaToCoverageSample(four, alpha, dither, 1, 0.5f, 0.0625f);
      four = AlphaToCoverageSample(four, alpha, dither, 3, 1.0f, 0.0625f);
      const spv::Id mask = b.createTriOp(spv::OpSelect, type_uint_, equals(samples, 1), two,
                                         b.createTriOp(spv::OpSelect, type_uint_, equals(samples, 2), four, one));
      kill_if(equals(mask, 0));
      b.createStore(b.createUnaryOp(spv::OpBitcast, type_int_, mask),
                    b.CreateAccessChain(spv::StorageClassOutput, output_sample_mask_, {const_int_0_}));
      coverage.EndIf();
    }
  }

  for (uint32_t t = 0; t < 4; ++t) {
    if (!output_colors_[t]) continue;
    spv::Id color = b.createLoad(output_colors_[t], spv::NoPrecision);
    const spv::Id bias = b.createLoad(
        b.CreateAccessChain(spv::StorageClassUniform, system_constants_,
                            {b.makeIntConstant(int(kSystemConstantColorExpBias)), b.makeIntConstant(int(t))}),
        spv::NoPrecision);
    color = b.CreateNoContractionBinOp(spv::OpVectorTimesScalar, type_float_[3], color, bias);
    const spv::Id rgb = b.createRvalueSwizzle(spv::NoPrecision, type_float_[2], color, {0, 1, 2});
    SpirvBuilder::IfBuilder gamma(b.createBinOp(spv::OpINotEqual, type_bool_, field(system_flags_, kFlagGammaTargetShift + t, 1),
                                                const_uint_0_),
                                  spv::SelectionControlDontFlattenMask, b);
    const spv::Id encoded = LinearToPwlGamma(rgb, false);
    gamma.EndIf();
    const spv::Id stored_rgb = gamma.MergePhi(encoded, rgb);
    auto shuffle = std::make_unique<spv::Instruction>(b.getUniqueId(), type_float_[3], spv::OpVectorShuffle);
    shuffle->addIdOperand(stored_rgb);
    shuffle->addIdOperand(color);
    for (unsigned index : {0u, 1u, 2u, 6u}) shuffle->addImmediateOperand(index);
    const spv::Id stored = shuffle->getResultId();
    b.getBuildPoint()->addInstruction(std::move(shuffle));
    b.createStore(stored, output_colors_[t]);
  }

  if (output_frag_depth_ && ConvertsDepth()) {
    // Host depth is half the guest's and always an exact float24 value.
    spv::Id depth;
    if (analysis.writes_depth) {
      depth = b.createLoad(output_frag_depth_, spv::NoPrecision);
    } else {
      const spv::Id z = b.createCompositeExtract(b.createLoad(input_frag_coord_, spv::NoPrecision), f, 2);
      depth = Glsl(f, GLSLstd450NClamp, b.CreateNoContractionBinOp(spv::OpFMul, f, z, b.makeFloatConstant(2.0f)),
                   const_float_0_[0], const_float_1_[0]);
      // Reading the sample index makes the shader run per sample.
      b.createLoad(input_sample_id_, spv::NoPrecision);
    }
    const spv::Id encoded = EncodeDepth20e4(b, depth, PixelDepthMode() == 3, false, glsl_);
    b.createStore(DecodeDepth20e4(b, encoded, 0, true, false, glsl_), output_frag_depth_);
  }
}

void SpirvShaderTranslator::AddPixelExecutionModes() {
  SpirvBuilder& b = *builder_;
  const UcodeAnalysis& analysis = current_shader().analysis();
  b.addExecutionMode(main_, spv::ExecutionModeOriginUpperLeft);
  if (output_frag_depth_) {
    b.addExecutionMode(main_, spv::ExecutionModeDepthReplacing);
    if (!analysis.writes_depth && PixelDepthMode() == 2) b.addExecutionMode(main_, spv::ExecutionModeDepthLess);
  }
  if (interlock()) {
    b.addCapability(features_.sample_interlock ? spv::CapabilityFragmentShaderSampleInterlockEXT
                                               : spv::CapabilityFragmentShaderPixelInterlockEXT);
    b.addExecutionMode(main_, features_.sample_interlock ? spv::ExecutionModeSampleInterlockOrderedEXT
                                                         : spv::ExecutionModePixelInterlockOrderedEXT);
  } else if (PixelDepthMode() == kDepthModeEarlyHint && !analysis.kills_pixels && !analysis.writes_depth &&
             !analysis.UsesMemExport()) {
    b.addExecutionMode(main_, spv::ExecutionModeEarlyFragmentTests);
  }
}

}  // namespace kit::graphics
