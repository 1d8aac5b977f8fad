// The SPIR-V translator's texture fetches: sampling with the console's coordinate, offset, LOD
// and filtering rules, the LOD, gradient and weight queries, and the instructions that set the
// LOD and gradients later fetches read. What the fetch constant describes is read at run time;
// what the instruction encodes is decided here.

#include <string>

#include "kit/graphics/spirv_shader_translator.h"

namespace kit::graphics {

namespace {
constexpr uint32_t kFilterLinear = 1;
constexpr char kFilterLetters[] = "plbf";
constexpr const char* kAnisoSuffixes[] = {"_a0", "_a1", "_a2", "_a4", "_a8", "_a16"};
// The half-texel nudge the console's samplers apply to every coordinate.
constexpr float kCoordinateNudge = 3.0f / 2048.0f;
}  // namespace

size_t SpirvShaderTranslator::FindOrAddTextureBinding(uint32_t fetch_constant, uint32_t dimension, bool is_signed) {
  if (dimension == 0) dimension = 1;
  for (size_t i = 0; i < texture_bindings_.size(); ++i) {
    const TextureBinding& binding = texture_bindings_[i];
    if (binding.fetch_constant == fetch_constant && binding.dimension == dimension && binding.is_signed == is_signed) {
      return i;
    }
  }
  SpirvBuilder& b = *builder_;
  const spv::Dim dim = dimension == 2 ? spv::Dim3D : dimension == 3 ? spv::DimCube : spv::Dim2D;
  const spv::Id image = b.makeImageType(type_float_[0], dim, false, dimension == 1, false, 1, spv::ImageFormatUnknown);
  const std::string name = "xe_texture" + std::to_string(fetch_constant) + "_" +
                           (dimension == 2 ? "3d" : dimension == 3 ? "cube" : "2d") + "_" + (is_signed ? "s" : "u");
  const spv::Id variable = b.createVariable(spv::NoPrecision, spv::StorageClassUniformConstant, image, name.c_str());
  b.addDecoration(variable, spv::DecorationDescriptorSet, is_pixel_shader() ? 3 : 2);
  b.addDecoration(variable, spv::DecorationBinding, int(texture_bindings_.size()));
  if (features_.spirv_version >= 0x10400) AddToInterface(variable);
  texture_bindings_.push_back({fetch_constant, dimension, is_signed, variable});
  return texture_bindings_.size() - 1;
}

size_t SpirvShaderTranslator::FindOrAddSamplerBinding(uint32_t fetch_constant, uint32_t mag_filter, uint32_t min_filter,
                                                      uint32_t mip_filter, uint32_t aniso_filter) {
  if (aniso_filter == 6) aniso_filter = 5;
  mag_filter &= 3, min_filter &= 3, mip_filter &= 3, aniso_filter &= 7;
  for (size_t i = 0; i < sampler_bindings_.size(); ++i) {
    const SamplerBinding& s = sampler_bindings_[i];
    if (s.fetch_constant == fetch_constant && s.mag_filter == mag_filter && s.min_filter == min_filter &&
        s.mip_filter == mip_filter && s.aniso_filter == aniso_filter) {
      return i;
    }
  }
  SpirvBuilder& b = *builder_;
  std::string name = "xe_sampler" + std::to_string(fetch_constant) + "_" + kFilterLetters[mag_filter] +
                     kFilterLetters[min_filter] + kFilterLetters[mip_filter];
  if (aniso_filter <= 5) name += kAnisoSuffixes[aniso_filter];
  const spv::Id variable =
      b.createVariable(spv::NoPrecision, spv::StorageClassUniformConstant, b.makeSamplerType(), name.c_str());
  b.addDecoration(variable, spv::DecorationDescriptorSet, is_pixel_shader() ? 3 : 2);
  if (features_.spirv_version >= 0x10400) AddToInterface(variable);
  sampler_bindings_.push_back({fetch_constant, mag_filter, min_filter, mip_filter, aniso_filter, variable});
  return sampler_bindings_.size() - 1;
}

spv::Id SpirvShaderTranslator::LoadSystemConstantArrayWord(uint32_t member, uint32_t word) {
  SpirvBuilder& b = *builder_;
  return b.createLoad(b.CreateAccessChain(spv::StorageClassUniform, system_constants_,
                                          {b.makeIntConstant(int(member)), b.makeIntConstant(int(word >> 2)),
                                           b.makeIntConstant(int(word & 3))}),
                      spv::NoPrecision);
}

spv::Id SpirvShaderTranslator::SampleTexture(spv::Id texture_variable, spv::Id sampler_variable,
                                             const SampleArguments& arguments) {
  SpirvBuilder& b = *builder_;
  const spv::Id image_type = b.getContainedTypeId(b.getTypeId(texture_variable));
  const spv::Id sampled = b.createBinOp(spv::OpSampledImage, b.makeSampledImageType(image_type),
                                        b.createLoad(texture_variable, spv::NoPrecision),
                                        b.createLoad(sampler_variable, spv::NoPrecision));
  auto sample = std::make_unique<spv::Instruction>(b.getUniqueId(), type_float_[3], spv::OpImageSampleExplicitLod);
  sample->addIdOperand(sampled);
  sample->addIdOperand(arguments.coordinates);
  if (arguments.gradient_x) {
    sample->addImmediateOperand(spv::ImageOperandsGradMask);
    sample->addIdOperand(arguments.gradient_x);
    sample->addIdOperand(arguments.gradient_y);
  } else {
    sample->addImmediateOperand(spv::ImageOperandsLodMask);
    sample->addIdOperand(arguments.lod);
  }
  const spv::Id result = sample->getResultId();
  b.getBuildPoint()->addInstruction(std::move(sample));
  return result;
}

std::pair<spv::Id, spv::Id> SpirvShaderTranslator::SampleBothSignednesses(size_t unsigned_texture,
                                                                          size_t signed_texture, spv::Id sampler,
                                                                          const SampleArguments& arguments,
                                                                          spv::Id need_unsigned, spv::Id need_signed) {
  SpirvBuilder& b = *builder_;
  auto guarded = [&](size_t texture, spv::Id needed) {
    SpirvBuilder::IfBuilder branch(needed, spv::SelectionControlDontFlattenMask, b);
    const spv::Id value = SampleTexture(texture_bindings_[texture].variable, sampler, arguments);
    branch.EndIf();
    return branch.MergePhi(value, const_float_0_[3]);
  };
  const spv::Id unsigned_value = guarded(unsigned_texture, need_unsigned);
  return {unsigned_value, guarded(signed_texture, need_signed)};
}

spv::Id SpirvShaderTranslator::QueryLodBySignedness(size_t unsigned_texture, size_t signed_texture, spv::Id sampler,
                                                    spv::Id coordinates, spv::Id use_signed) {
  SpirvBuilder& b = *builder_;
  b.addCapability(spv::CapabilityImageQuery);
  auto query = [&](size_t texture) {
    const spv::Id variable = texture_bindings_[texture].variable;
    const spv::Id image_type = b.getContainedTypeId(b.getTypeId(variable));
    const spv::Id sampled = b.createBinOp(spv::OpSampledImage, b.makeSampledImageType(image_type),
                                          b.createLoad(variable, spv::NoPrecision), b.createLoad(sampler, spv::NoPrecision));
    const spv::Id lods = b.createBinOp(spv::OpImageQueryLod, type_float_[1], sampled, coordinates);
    return b.createCompositeExtract(lods, type_float_[0], 1);
  };
  SpirvBuilder::IfBuilder branch(use_signed, spv::SelectionControlDontFlattenMask, b);
  const spv::Id signed_lod = query(signed_texture);
  branch.BeginElse();
  const spv::Id unsigned_lod = query(unsigned_texture);
  branch.EndIf();
  return branch.MergePhi(signed_lod, unsigned_lod);
}

void SpirvShaderTranslator::ProcessTextureFetchInstruction(const ParsedTextureFetch& fetch) {
  EnsureOpenBlock();
  EnterInstructionPredicate(fetch.is_predicated, fetch.predicate_condition);
  SpirvBuilder& b = *builder_;
  const spv::Id f = type_float_[0];
  const InstructionOperand& operand = fetch.operands[0];
  auto operand_components = [&](spv::Id loaded, uint32_t mask) {
    return ModifyOperand(SwizzleOperand(loaded, operand, mask), operand);
  };

  if (fetch.is_valid) {
    switch (fetch.opcode) {
      case TextureFetchOpcode::kSetTexLod:
        b.createStore(operand_components(LoadOperandSource(operand), 0b0001), var_tfetch_lod_);
        return;
      case TextureFetchOpcode::kSetGradientH:
      case TextureFetchOpcode::kSetGradientV:
        b.createStore(operand_components(LoadOperandSource(operand), 0b0111),
                      fetch.opcode == TextureFetchOpcode::kSetGradientH ? var_tfetch_gradients_h_ : var_tfetch_gradients_v_);
        return;
      default:
        break;
    }
  }

  const uint32_t referenced = ReferencedValueComponents(fetch.result);
  std::array<spv::Id, 4> result = {const_float_0_[0], const_float_0_[0], const_float_0_[0], const_float_0_[0]};
  auto store = [&] {
    std::vector<spv::Id> parts;
    for (uint32_t i = 0; i < 4; ++i) {
      if (referenced >> i & 1) parts.push_back(result[i]);
    }
    const spv::Id value = parts.empty()       ? spv::NoResult
                          : parts.size() == 1 ? parts[0]
                                              : b.createCompositeConstruct(FloatType(uint32_t(parts.size())), parts);
    StoreInstructionResult(fetch.result, value);
  };
  if (!fetch.is_valid) {
    EmitTranslationError("Unknown texture fetch operation");
    store();
    return;
  }
  const TextureDimension dimension = fetch.dimension;
  const bool is_1d = dimension == TextureDimension::k1D, is_2d = dimension == TextureDimension::k2D;
  const bool is_3d = dimension == TextureDimension::k3D, is_cube = dimension == TextureDimension::kCube;
  const uint32_t coordinate_count = is_1d ? 1 : is_2d ? 2 : 3;
  uint32_t produced = 0xF;
  switch (fetch.opcode) {
    case TextureFetchOpcode::kGetBorderColorFraction:
    case TextureFetchOpcode::kGetComputedTexLod:
      produced = 0b0001;
      break;
    case TextureFetchOpcode::kGetWeights:
      produced = is_1d ? 0b0001 : is_3d ? 0b0111 : 0b0011;
      break;
    default:
      break;
  }
  produced &= referenced;
  if (produced == 0) {
    store();
    return;
  }
  if (fetch.opcode == TextureFetchOpcode::kGetBorderColorFraction) {
    EmitTranslationError("getBCF is unimplemented", false);
    store();
    return;
  }
  const spv::Id loaded = LoadOperandSource(operand);
  if (fetch.opcode == TextureFetchOpcode::kGetGradients) {
    // Screen-space derivatives exist only for pixels; a vertex shader gets zeros.
    if (is_pixel_shader()) {
      b.addCapability(spv::CapabilityDerivativeControl);
      const spv::Id x = operand_components(loaded, 0b0001), y = operand_components(loaded, 0b0010);
      const spv::Op ops[4] = {spv::OpDPdxCoarse, spv::OpDPdyCoarse, spv::OpDPdxCoarse, spv::OpDPdyCoarse};
      for (uint32_t i = 0; i < 4; ++i) {
        if (produced >> i & 1) result[i] = b.createUnaryOp(ops[i], f, i < 2 ? x : y);
      }
    }
    store();
    return;
  }
  const bool is_lod_query = fetch.opcode == TextureFetchOpcode::kGetComputedTexLod;
  if (is_lod_query && (!is_pixel_shader() || !fetch.use_computed_lod || fetch.use_register_gradients)) {
    EmitTranslationError("getCompTexLOD used with explicit LOD or gradients - contradicts MSDN", false);
    store();
    return;
  }
  const bool is_weights = fetch.opcode == TextureFetchOpcode::kGetWeights;

  const uint32_t fetch_constant = fetch.fetch_constant() & 31;
  std::array<spv::Id, 6> words = {};
  auto word = [&](uint32_t k) {
    if (!words[k]) words[k] = LoadFetchConstantWord(fetch_constant * 6 + k);
    return words[k];
  };
  auto ufield = [&](spv::Id value, uint32_t offset, uint32_t width) {
    return b.createTriOp(spv::OpBitFieldUExtract, type_uint_, value, b.makeUintConstant(offset), b.makeUintConstant(width));
  };
  auto sfield = [&](spv::Id value, uint32_t offset, uint32_t width) {
    return b.createTriOp(spv::OpBitFieldSExtract, type_int_, b.createUnaryOp(spv::OpBitcast, type_int_, value),
                         b.makeIntConstant(int(offset)), b.makeIntConstant(int(width)));
  };
  auto fmul = [&](spv::Id x, spv::Id y) { return b.CreateNoContractionBinOp(spv::OpFMul, b.getTypeId(x), x, y); };
  auto fadd = [&](spv::Id x, spv::Id y) { return b.CreateNoContractionBinOp(spv::OpFAdd, b.getTypeId(x), x, y); };
  auto fsub = [&](spv::Id x, spv::Id y) { return b.CreateNoContractionBinOp(spv::OpFSub, b.getTypeId(x), x, y); };
  auto fdiv = [&](spv::Id x, spv::Id y) { return b.CreateNoContractionBinOp(spv::OpFDiv, b.getTypeId(x), x, y); };
  auto select = [&](spv::Id condition, spv::Id yes, spv::Id no) {
    return b.createTriOp(spv::OpSelect, b.getTypeId(yes), condition, yes, no);
  };
  auto nonzero = [&](spv::Id value) { return b.createBinOp(spv::OpINotEqual, type_bool_, value, const_uint_0_); };

  std::array<spv::Id, 3> coordinates = {const_float_0_[0], const_float_0_[0], const_float_0_[0]};
  for (uint32_t i = 0; i < coordinate_count; ++i) coordinates[i] = operand_components(loaded, 1u << i);
  // Whether a 3D fetch reads a true 3D texture rather than a stack of 2D layers.
  const spv::Id true_3d = is_3d ? b.createBinOp(spv::OpIEqual, type_bool_, ufield(word(5), 9, 2), b.makeUintConstant(2))
                                : spv::NoResult;

  // Offsets in texels.
  std::array<float, 3> offsets = {fetch.offset_x + kCoordinateNudge, 0.0f, 0.0f};
  if (!is_1d) offsets[1] = fetch.offset_y + kCoordinateNudge;
  if (is_3d) offsets[2] = fetch.offset_z + kCoordinateNudge;
  if (is_cube) offsets[2] = fetch.offset_z;
  if (is_weights) {
    for (uint32_t i = 0; i < coordinate_count; ++i) offsets[i] -= 0.5f;
    if (is_cube) offsets[2] = 0.0f;
  }
  std::array<spv::Id, 3> offset_values;
  for (uint32_t i = 0; i < 3; ++i) offset_values[i] = b.makeFloatConstant(offsets[i]);

  // Textures drawn at the resolution scale have scaled texel offsets.
  spv::Id scaled = spv::NoResult;
  std::array<spv::Id, 2> scale = {}, inverse_scale = {};
  if (features_.dynamic_resolution_scale) {
    const spv::Id factors = b.createLoad(
        b.CreateAccessChain(spv::StorageClassUniform, system_constants_, {b.makeIntConstant(int(kSystemConstantTextureResolutionScale))}), spv::NoPrecision);
    for (uint32_t i = 0; i < 2; ++i) {
      scale[i] = b.createCompositeExtract(factors, f, i);
      inverse_scale[i] = b.createCompositeExtract(factors, f, 2 + i);
    }
  } else if (features_.draw_resolution_scale_x > 1 || features_.draw_resolution_scale_y > 1) {
    const uint32_t factors[2] = {features_.draw_resolution_scale_x, features_.draw_resolution_scale_y};
    for (uint32_t i = 0; i < 2; ++i) {
      scale[i] = b.makeFloatConstant(float(factors[i]));
      inverse_scale[i] = b.makeFloatConstant(1.0f / float(factors[i]));
    }
  }
  if (scale[0]) {
    const spv::Id mask = b.createLoad(
        b.CreateAccessChain(spv::StorageClassUniform, system_constants_, {b.makeIntConstant(int(kSystemConstantTexturesResolutionScaled))}), spv::NoPrecision);
    scaled = nonzero(b.createBinOp(spv::OpBitwiseAnd, type_uint_, mask, b.makeUintConstant(1u << fetch_constant)));
    for (uint32_t i = 0; i < 2; ++i) {
      if (offsets[i] != 0.0f) offset_values[i] = select(scaled, fmul(offset_values[i], inverse_scale[i]), offset_values[i]);
    }
  }

  // Sizes in texels, read only where a coordinate needs them.
  const bool needs_size = fetch.unnormalized_coordinates || is_weights || offsets[0] != 0.0f || offsets[1] != 0.0f ||
                          (is_3d && offsets[2] != 0.0f);
  std::array<spv::Id, 3> sizes = {const_float_1_[0], const_float_1_[0], const_float_1_[0]};
  if (needs_size || is_3d || is_cube) {
    const spv::Id size_word = word(2);
    auto size = [&](spv::Id field) {
      return b.createUnaryOp(spv::OpConvertUToF, f, b.createBinOp(spv::OpIAdd, type_uint_, field, b.makeUintConstant(1)));
    };
    if (is_1d) {
      sizes[0] = size(ufield(size_word, 0, 24));
    } else if (is_3d) {
      const uint32_t volume[3][2] = {{0, 11}, {11, 11}, {22, 10}}, stack[3][2] = {{0, 13}, {13, 13}, {26, 6}};
      for (uint32_t i = 0; i < 3; ++i) {
        sizes[i] = select(true_3d, size(ufield(size_word, volume[i][0], volume[i][1])),
                          size(ufield(size_word, stack[i][0], stack[i][1])));
      }
    } else {
      sizes[0] = size(ufield(size_word, 0, 13));
      sizes[1] = size(ufield(size_word, 13, 13));
    }
  }

  if (is_weights) {
    for (uint32_t i = 0; i < 3; ++i) {
      if (!(produced >> i & 1)) continue;
      spv::Id position = coordinates[i];
      spv::Id size = sizes[i];
      if (scaled && i < 2) size = select(scaled, fmul(size, scale[i]), size);
      if (fetch.unnormalized_coordinates) {
        if (scaled && i < 2) position = select(scaled, fmul(position, scale[i]), position);
      } else {
        position = fmul(position, size);
      }
      if (offsets[i] != 0.0f) position = fadd(position, offset_values[i]);
      result[i] = Glsl(f, GLSLstd450Fract, position);
    }
    store();
    return;
  }

  // Coordinates for sampling: offsets applied, unnormalized ones divided by the size.
  std::array<spv::Id, 3> sample_coordinates = coordinates;
  const uint32_t offset_axes = is_cube ? 2 : coordinate_count;
  for (uint32_t i = 0; i < offset_axes; ++i) {
    const bool has_offset = offsets[i] != 0.0f;
    if (fetch.unnormalized_coordinates) {
      spv::Id position = has_offset ? fadd(coordinates[i], offset_values[i]) : coordinates[i];
      sample_coordinates[i] = fdiv(position, sizes[i]);
    } else if (has_offset) {
      sample_coordinates[i] = fadd(coordinates[i], fdiv(offset_values[i], sizes[i]));
    }
  }
  spv::Id layer = spv::NoResult;
  if (is_3d) {
    spv::Id z = coordinates[2];
    const spv::Id stacked = fetch.unnormalized_coordinates ? fadd(z, offset_values[2])
                                                           : fadd(fmul(z, sizes[2]), offset_values[2]);
    layer = stacked;
  }
  std::array<spv::Id, 3> direction = {};
  if (is_cube) {
    const spv::Id s = fsub(fmul(sample_coordinates[0], b.makeFloatConstant(2.0f)), b.makeFloatConstant(3.0f));
    const spv::Id t = fsub(fmul(sample_coordinates[1], b.makeFloatConstant(2.0f)), b.makeFloatConstant(3.0f));
    spv::Id face_value = coordinates[2];
    if (offsets[2] != 0.0f) face_value = fadd(face_value, offset_values[2]);
    const spv::Id face = b.createUnaryOp(
        spv::OpConvertFToU, type_uint_, Glsl(f, GLSLstd450NClamp, face_value, const_float_0_[0], b.makeFloatConstant(5.0f)));
    const spv::Id axis = b.createBinOp(spv::OpShiftRightLogical, type_uint_, face, b.makeUintConstant(1));
    const spv::Id negative = nonzero(b.createBinOp(spv::OpBitwiseAnd, type_uint_, face, b.makeUintConstant(1)));
    const spv::Id m = select(negative, b.makeFloatConstant(-1.0f), const_float_1_[0]);
    auto negate = [&](spv::Id v) { return b.CreateNoContractionUnaryOp(spv::OpFNegate, f, v); };
    const spv::Id is_x = b.createBinOp(spv::OpIEqual, type_bool_, axis, const_uint_0_);
    const spv::Id is_y = b.createBinOp(spv::OpIEqual, type_bool_, axis, b.makeUintConstant(1));
    // Axis 0: (m, -t, negative ? s : -s); axis 1: (s, m, negative ? -t : t); else (negative ? -s : s, -t, m).
    direction[0] = select(is_x, m, select(is_y, s, select(negative, negate(s), s)));
    direction[1] = select(is_y, m, negate(t));
    direction[2] = select(is_x, select(negative, s, negate(s)), select(is_y, select(negative, negate(t), t), m));
  }

  // LOD: the fetch constant's bias, the register LOD and the instruction's bias.
  spv::Id bias = fmul(b.createUnaryOp(spv::OpConvertSToF, f, sfield(word(4), 12, 10)), b.makeFloatConstant(1.0f / 32.0f));
  if (fetch.use_register_lod) bias = fadd(bias, b.createLoad(var_tfetch_lod_, spv::NoPrecision));
  if (fetch.lod_bias != 0.0f) bias = fadd(bias, b.makeFloatConstant(fetch.lod_bias));
  const bool has_lod_source = fetch.use_computed_lod && (is_pixel_shader() || fetch.use_register_gradients);
  const uint32_t gradient_width = (is_1d || is_2d) ? 2 : 3;
  spv::Id gradient_x = spv::NoResult, gradient_y = spv::NoResult;
  if (has_lod_source && !is_lod_query) {
    const spv::Id gradient_type = FloatType(gradient_width);
    auto vector_of = [&](std::array<spv::Id, 3> parts) {
      return b.createCompositeConstruct(gradient_type, {parts.begin(), parts.begin() + gradient_width});
    };
    if (fetch.use_register_gradients) {
      spv::Id h = b.createLoad(var_tfetch_gradients_h_, spv::NoPrecision);
      spv::Id v = b.createLoad(var_tfetch_gradients_v_, spv::NoPrecision);
      if (is_2d) std::swap(h, v);
      auto pick = [&](spv::Id g) {
        std::array<spv::Id, 3> parts = {b.createCompositeExtract(g, f, 0), const_float_0_[0], const_float_0_[0]};
        if (!is_1d) parts[1] = b.createCompositeExtract(g, f, 1);
        if (gradient_width == 3) parts[2] = b.createCompositeExtract(g, f, 2);
        if (fetch.unnormalized_coordinates) {
          for (uint32_t i = 0; i < coordinate_count && i < 3; ++i) parts[i] = fdiv(parts[i], sizes[i]);
        }
        return vector_of(parts);
      };
      gradient_x = pick(h);
      gradient_y = pick(v);
    } else {
      b.addCapability(spv::CapabilityDerivativeControl);
      std::array<spv::Id, 3> parts = sample_coordinates;
      if (is_1d) parts[1] = const_float_0_[0];
      const spv::Id position = vector_of(parts);
      gradient_x = b.createUnaryOp(spv::OpDPdxCoarse, gradient_type, position);
      gradient_y = b.createUnaryOp(spv::OpDPdyCoarse, gradient_type, position);
    }
    const spv::Id factor =
        Glsl(f, GLSLstd450Exp2, Glsl(f, GLSLstd450NClamp, bias, b.makeFloatConstant(-32.0f), b.makeFloatConstant(32.0f)));
    gradient_x = b.CreateNoContractionBinOp(spv::OpVectorTimesScalar, gradient_type, gradient_x, factor);
    gradient_y = b.CreateNoContractionBinOp(spv::OpVectorTimesScalar, gradient_type, gradient_y, factor);
  }

  // Bindings.
  const uint32_t mip_filter = is_lod_query ? kFilterLinear : fetch.mip_filter;
  const uint32_t aniso_filter = has_lod_source ? fetch.aniso_filter : 0;
  const spv::Id sampler =
      sampler_bindings_[FindOrAddSamplerBinding(fetch_constant, fetch.mag_filter, fetch.min_filter, mip_filter, aniso_filter)]
          .variable;
  const uint32_t binding_dimension = is_cube ? 3 : 1;
  const size_t texture_u = FindOrAddTextureBinding(fetch_constant, binding_dimension, false);
  const size_t texture_s = FindOrAddTextureBinding(fetch_constant, binding_dimension, true);
  size_t volume_u = 0, volume_s = 0;
  if (is_3d) {
    volume_u = FindOrAddTextureBinding(fetch_constant, 2, false);
    volume_s = FindOrAddTextureBinding(fetch_constant, 2, true);
  }

  const spv::Id signs = b.createBinOp(
      spv::OpBitwiseAnd, type_uint_,
      b.createBinOp(spv::OpShiftRightLogical, type_uint_, LoadSystemConstantArrayWord(kSystemConstantTextureSwizzledSigns, fetch_constant >> 2),
                    b.makeUintConstant((fetch_constant & 3) * 8)),
      b.makeUintConstant(0xFF));

  if (is_lod_query) {
    const spv::Id all_signed = b.createBinOp(spv::OpIEqual, type_bool_, signs, b.makeUintConstant(0x55));
    const spv::Id planar = b.createCompositeConstruct(type_float_[1], {sample_coordinates[0], is_1d ? const_float_0_[0] : sample_coordinates[1]});
    if (is_3d) {
      SpirvBuilder::IfBuilder branch(true_3d, spv::SelectionControlDontFlattenMask, b);
      const spv::Id volume_lod = QueryLodBySignedness(
          volume_u, volume_s, sampler,
          b.createCompositeConstruct(type_float_[2], {sample_coordinates[0], sample_coordinates[1], sample_coordinates[2]}),
          all_signed);
      const spv::Id volume_parent = b.getBuildPoint()->getId();
      branch.BeginElse();
      const spv::Id stack_lod = QueryLodBySignedness(texture_u, texture_s, sampler, planar, all_signed);
      const spv::Id stack_parent = b.getBuildPoint()->getId();
      branch.EndIf();
      auto phi = std::make_unique<spv::Instruction>(b.getUniqueId(), f, spv::OpPhi);
      for (spv::Id id : {volume_lod, volume_parent, stack_lod, stack_parent}) phi->addIdOperand(id);
      result[0] = phi->getResultId();
      b.getBuildPoint()->addInstruction(std::move(phi));
    } else {
      const spv::Id coordinates_value =
          is_cube ? b.createCompositeConstruct(type_float_[2], {direction[0], direction[1], direction[2]}) : planar;
      result[0] = QueryLodBySignedness(texture_u, texture_s, sampler, coordinates_value, all_signed);
    }
    store();
    return;
  }

  // Which signedness each produced component needs.
  auto sign_code = [&](uint32_t i) { return ufield(signs, 2 * i, 2); };
  spv::Id need_unsigned = b.makeBoolConstant(false), need_signed = b.makeBoolConstant(false);
  std::array<spv::Id, 4> codes = {};
  for (uint32_t i = 0; i < 4; ++i) {
    if (!(produced >> i & 1)) continue;
    codes[i] = sign_code(i);
    const spv::Id is_signed = b.createBinOp(spv::OpIEqual, type_bool_, codes[i], b.makeUintConstant(1));
    need_signed = b.createBinOp(spv::OpLogicalOr, type_bool_, need_signed, is_signed);
    need_unsigned = b.createBinOp(spv::OpLogicalOr, type_bool_, need_unsigned, b.createUnaryOp(spv::OpLogicalNot, type_bool_, is_signed));
  }

  SampleArguments arguments;
  arguments.gradient_x = gradient_x;
  arguments.gradient_y = gradient_y;
  if (!gradient_x) arguments.lod = bias;
  std::pair<spv::Id, spv::Id> samples;
  if (is_cube) {
    arguments.coordinates = b.createCompositeConstruct(type_float_[2], {direction[0], direction[1], direction[2]});
    if (gradient_x) {
      // Cube maps take an explicit LOD from the larger gradient.
      const spv::Id longest = Glsl(f, GLSLstd450NMax, Glsl(f, GLSLstd450Length, gradient_x), Glsl(f, GLSLstd450Length, gradient_y));
      arguments.lod = Glsl(f, GLSLstd450Log2, fmul(fmul(longest, b.makeFloatConstant(0.5f)), sizes[0]));
      arguments.gradient_x = arguments.gradient_y = spv::NoResult;
    }
    samples = SampleBothSignednesses(texture_u, texture_s, sampler, arguments, need_unsigned, need_signed);
  } else if (!is_3d) {
    arguments.coordinates = b.createCompositeConstruct(
        type_float_[2], {sample_coordinates[0], is_1d ? const_float_0_[0] : sample_coordinates[1], const_float_0_[0]});
    samples = SampleBothSignednesses(texture_u, texture_s, sampler, arguments, need_unsigned, need_signed);
  } else {
    SpirvBuilder::IfBuilder branch(true_3d, spv::SelectionControlDontFlattenMask, b);
    SampleArguments volume = arguments;
    volume.coordinates =
        b.createCompositeConstruct(type_float_[2], {sample_coordinates[0], sample_coordinates[1], sample_coordinates[2]});
    const auto volume_samples = SampleBothSignednesses(volume_u, volume_s, sampler, volume, need_unsigned, need_signed);
    const spv::Id volume_parent = b.getBuildPoint()->getId();
    branch.BeginElse();
    // A stack of layers: the volume filters pick one layer or blend two.
    const spv::Id word4 = word(4);
    auto filter_is_linear = [&](uint32_t code, uint32_t keep_bit) {
      if (code == 3) return nonzero(ufield(word4, keep_bit, 1));
      return b.makeBoolConstant(code == kFilterLinear);
    };
    const spv::Id mag_linear = filter_is_linear(fetch.vol_mag_filter, 0);
    spv::Id linear = mag_linear;
    if (gradient_x && (fetch.vol_mag_filter == 3 || fetch.vol_min_filter == 3 || fetch.vol_mag_filter != fetch.vol_min_filter)) {
      spv::Id extent = Glsl(f, GLSLstd450NMax, Glsl(f, GLSLstd450FAbs, b.createCompositeExtract(gradient_x, f, 2)),
                            Glsl(f, GLSLstd450FAbs, b.createCompositeExtract(gradient_y, f, 2)));
      if (!fetch.unnormalized_coordinates) extent = fmul(extent, sizes[2]);
      // Less than a layer per pixel magnifies.
      const spv::Id magnified = b.createBinOp(spv::OpFOrdLessThan, type_bool_, extent, const_float_1_[0]);
      linear = select(magnified, mag_linear, filter_is_linear(fetch.vol_min_filter, 1));
    }
    SampleArguments stack = arguments;
    const spv::Id shifted = fsub(layer, b.makeFloatConstant(0.5f));
    const spv::Id first_layer = select(linear, Glsl(f, GLSLstd450Floor, shifted), Glsl(f, GLSLstd450Floor, layer));
    auto planar_gradient = [&](spv::Id g) {
      return b.createCompositeConstruct(type_float_[1], {b.createCompositeExtract(g, f, 0), b.createCompositeExtract(g, f, 1)});
    };
    if (gradient_x) {
      stack.gradient_x = planar_gradient(gradient_x);
      stack.gradient_y = planar_gradient(gradient_y);
    }
    stack.coordinates = b.createCompositeConstruct(type_float_[2], {sample_coordinates[0], sample_coordinates[1], first_layer});
    const auto first = SampleBothSignednesses(texture_u, texture_s, sampler, stack, need_unsigned, need_signed);
    SpirvBuilder::IfBuilder blend(linear, spv::SelectionControlDontFlattenMask, b);
    stack.coordinates = b.createCompositeConstruct(
        type_float_[2], {sample_coordinates[0], sample_coordinates[1], fadd(first_layer, const_float_1_[0])});
    const auto second = SampleBothSignednesses(texture_u, texture_s, sampler, stack, need_unsigned, need_signed);
    const spv::Id weight = Glsl(f, GLSLstd450Fract, shifted);
    auto mix = [&](spv::Id r0, spv::Id r1) {
      return fadd(r0, b.CreateNoContractionBinOp(spv::OpVectorTimesScalar, type_float_[3], fsub(r1, r0), weight));
    };
    const spv::Id mixed_u = mix(first.first, second.first), mixed_s = mix(first.second, second.second);
    blend.EndIf();
    const spv::Id stack_u = blend.MergePhi(mixed_u, first.first), stack_s = blend.MergePhi(mixed_s, first.second);
    const spv::Id stack_parent = b.getBuildPoint()->getId();
    branch.EndIf();
    auto phi = [&](spv::Id a, spv::Id c) {
      auto instruction = std::make_unique<spv::Instruction>(b.getUniqueId(), type_float_[3], spv::OpPhi);
      for (spv::Id id : {a, volume_parent, c, stack_parent}) instruction->addIdOperand(id);
      const spv::Id id = instruction->getResultId();
      b.getBuildPoint()->addInstruction(std::move(instruction));
      return id;
    };
    samples = {phi(volume_samples.first, stack_u), phi(volume_samples.second, stack_s)};
  }

  // Each produced component: the swizzled sample of its signedness, then its sign conversion.
  const bool host_swizzle = features_.device_flag_2;
  const spv::Id swizzles = host_swizzle ? spv::NoResult
                                        : b.createBinOp(spv::OpShiftRightLogical, type_uint_,
                                                        LoadSystemConstantArrayWord(kSystemConstantTextureSwizzles, fetch_constant >> 1),
                                                        b.makeUintConstant((fetch_constant & 1) * 12));
  const spv::Id exponent_factor =
      Glsl(f, GLSLstd450Ldexp, const_float_1_[0], sfield(word(3), 13, 6));
  for (uint32_t i = 0; i < 4; ++i) {
    if (!(produced >> i & 1)) continue;
    const spv::Id is_signed = b.createBinOp(spv::OpIEqual, type_bool_, codes[i], b.makeUintConstant(1));
    auto component = [&](spv::Id index) {
      // Scalar selections: a whole-vector select by one bool needs SPIR-V 1.4.
      if (index == spv::NoResult) {
        return select(is_signed, b.createCompositeExtract(samples.second, f, i), b.createCompositeExtract(samples.first, f, i));
      }
      return select(is_signed, b.createBinOp(spv::OpVectorExtractDynamic, f, samples.second, index),
                    b.createBinOp(spv::OpVectorExtractDynamic, f, samples.first, index));
    };
    spv::Id value;
    if (host_swizzle) {
      value = component(spv::NoResult);
    } else {
      const spv::Id swizzle = ufield(swizzles, 3 * i, 3);
      const spv::Id picked = component(b.createBinOp(spv::OpBitwiseAnd, type_uint_, swizzle, b.makeUintConstant(3)));
      const spv::Id constant = select(nonzero(b.createBinOp(spv::OpBitwiseAnd, type_uint_, swizzle, b.makeUintConstant(1))),
                                      const_float_1_[0], const_float_0_[0]);
      value = select(nonzero(b.createBinOp(spv::OpBitwiseAnd, type_uint_, swizzle, b.makeUintConstant(4))), constant, picked);
    }
    const spv::Id biased = fsub(fmul(value, b.makeFloatConstant(2.0f)), const_float_1_[0]);
    value = select(b.createBinOp(spv::OpIEqual, type_bool_, codes[i], b.makeUintConstant(2)), biased, value);
    SpirvBuilder::IfBuilder gamma(b.createBinOp(spv::OpIEqual, type_bool_, codes[i], b.makeUintConstant(3)),
                                  spv::SelectionControlDontFlattenMask, b);
    const spv::Id linear_value = PwlGammaToLinear(value, false);
    gamma.EndIf();
    value = gamma.MergePhi(linear_value, value);
    result[i] = fmul(value, exponent_factor);
  }
  store();
}

}  // namespace kit::graphics
