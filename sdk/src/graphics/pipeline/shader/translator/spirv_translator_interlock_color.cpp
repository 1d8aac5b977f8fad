// Colour output on the interlock path: the console's render-target formats packed into and
// unpacked from EDRAM words, its blending done by the shader on what the EDRAM holds, and the
// per-bit write masks.

#include "kit/graphics/spirv_shader_translator.h"

namespace kit::graphics {

namespace {
// Render-target format words the converters know.
constexpr uint32_t kFormat8888 = 0x60;
constexpr uint32_t kFormat8888Gamma = 0x61;
constexpr uint32_t kFormat2101010 = 0x62;
constexpr uint32_t kFormat2101010As10101010 = 0x6A;
constexpr uint32_t kFormat2101010Float = 0x43;
constexpr uint32_t kFormat2101010FloatAs16161616 = 0x4C;
constexpr uint32_t kFormat1616 = 0x64;
constexpr uint32_t kFormat16161616 = 0x75;
constexpr uint32_t kFormat1616Float = 0x06;
constexpr uint32_t kFormat16161616Float = 0x17;
constexpr uint32_t kFormat3232Float = 0x1F;
constexpr uint32_t kFormatWide = 0x10;
constexpr uint32_t kFormatFixedColor = 0x20;
constexpr uint32_t kFormatFixedAlpha = 0x40;
// The blend word that writes the source as it is.
constexpr uint32_t kNoBlending = 0x00010001;
}  // namespace

std::array<spv::Id, 4> SpirvShaderTranslator::EmitUnpackEdramColor(spv::Id low, spv::Id high, spv::Id format) {
  SpirvBuilder& b = *builder_;
  const spv::Id u = type_uint_, f = type_float_[0];
  auto constant = [&](uint32_t value) { return b.makeUintConstant(value); };
  auto field = [&](spv::Id value, uint32_t offset, uint32_t width) {
    return b.createTriOp(spv::OpBitFieldUExtract, u, value, constant(offset), constant(width));
  };
  auto mul = [&](spv::Id x, float factor) { return b.CreateNoContractionBinOp(spv::OpFMul, f, x, b.makeFloatConstant(factor)); };
  auto to_float = [&](spv::Id x) { return b.createUnaryOp(spv::OpConvertUToF, f, x); };
  const spv::Id result = b.createVariable(spv::NoPrecision, spv::StorageClassFunction, type_float_[3], "xe_var_edram_color");
  auto store = [&](spv::Id r, spv::Id g, spv::Id bl, spv::Id a) {
    b.createStore(b.createCompositeConstruct(type_float_[3], {r, g, bl, a}), result);
  };
  auto fixed16 = [&](spv::Id word, uint32_t offset) {
    const spv::Id bits = b.createTriOp(spv::OpBitFieldSExtract, type_int_, b.createUnaryOp(spv::OpBitcast, type_int_, word),
                                       constant(offset), constant(16));
    return Glsl(f, GLSLstd450FMax, b.makeFloatConstant(-1.0f),
                mul(b.createUnaryOp(spv::OpConvertSToF, f, bits), 32.0f / 32767.0f));
  };
  auto halves = [&](spv::Id word) { return Glsl(type_float_[1], GLSLstd450UnpackHalf2x16, word); };
  const spv::Id zero = const_float_0_[0], one = const_float_1_[0];

  SpirvBuilder::SwitchBuilder formats(format, spv::SelectionControlDontFlattenMask, b);
  formats.BeginCase(kFormat8888);
  formats.AddCaseLiteral(kFormat8888Gamma);
  {
    std::array<spv::Id, 4> c;
    for (uint32_t i = 0; i < 4; ++i) c[i] = mul(to_float(field(low, 8 * i, 8)), 1.0f / 255.0f);
    // The gamma format's colour is stored as its curve's codes.
    const spv::Id rgb = b.createCompositeConstruct(type_float_[2], {c[0], c[1], c[2]});
    SpirvBuilder::IfBuilder gamma(b.createBinOp(spv::OpIEqual, type_bool_, format, constant(kFormat8888Gamma)),
                                  spv::SelectionControlDontFlattenMask, b);
    const spv::Id linear = PwlGammaToLinear(rgb, true);
    gamma.EndIf();
    const spv::Id color = gamma.MergePhi(linear, rgb);
    store(b.createCompositeExtract(color, f, 0), b.createCompositeExtract(color, f, 1), b.createCompositeExtract(color, f, 2),
          c[3]);
  }
  formats.BeginCase(kFormat2101010);
  formats.AddCaseLiteral(kFormat2101010As10101010);
  store(mul(to_float(field(low, 0, 10)), 1.0f / 1023.0f), mul(to_float(field(low, 10, 10)), 1.0f / 1023.0f),
        mul(to_float(field(low, 20, 10)), 1.0f / 1023.0f), mul(to_float(field(low, 30, 2)), 1.0f / 3.0f));
  formats.BeginCase(kFormat2101010Float);
  formats.AddCaseLiteral(kFormat2101010FloatAs16161616);
  store(DecodeFloat7e3(b, low, 0, false, glsl_), DecodeFloat7e3(b, low, 10, false, glsl_),
        DecodeFloat7e3(b, low, 20, false, glsl_), mul(to_float(field(low, 30, 2)), 1.0f / 3.0f));
  formats.BeginCase(kFormat1616);
  store(fixed16(low, 0), fixed16(low, 16), zero, one);
  formats.BeginCase(kFormat16161616);
  store(fixed16(low, 0), fixed16(low, 16), fixed16(high, 0), fixed16(high, 16));
  formats.BeginCase(kFormat1616Float);
  {
    const spv::Id rg = halves(low);
    store(b.createCompositeExtract(rg, f, 0), b.createCompositeExtract(rg, f, 1), zero, one);
  }
  formats.BeginCase(kFormat16161616Float);
  {
    const spv::Id rg = halves(low), ba = halves(high);
    store(b.createCompositeExtract(rg, f, 0), b.createCompositeExtract(rg, f, 1), b.createCompositeExtract(ba, f, 0),
          b.createCompositeExtract(ba, f, 1));
  }
  formats.BeginCase(kFormat3232Float);
  store(b.createUnaryOp(spv::OpBitcast, f, low), b.createUnaryOp(spv::OpBitcast, f, high), zero, one);
  formats.BeginDefault();
  store(b.createUnaryOp(spv::OpBitcast, f, low), zero, zero, one);
  formats.EndSwitch();
  const spv::Id color = b.createLoad(result, spv::NoPrecision);
  return {b.createCompositeExtract(color, f, 0), b.createCompositeExtract(color, f, 1), b.createCompositeExtract(color, f, 2),
          b.createCompositeExtract(color, f, 3)};
}

std::pair<spv::Id, spv::Id> SpirvShaderTranslator::EmitPackEdramColor(spv::Id color, spv::Id format) {
  SpirvBuilder& b = *builder_;
  const spv::Id u = type_uint_, f = type_float_[0], f4 = type_float_[3], u4 = type_uint_vec_[3];
  auto constant = [&](uint32_t value) { return b.makeUintConstant(value); };
  auto vector = [&](float x, float y, float z, float w) {
    return b.makeCompositeConstant(f4, {b.makeFloatConstant(x), b.makeFloatConstant(y), b.makeFloatConstant(z),
                                        b.makeFloatConstant(w)});
  };
  auto insert = [&](spv::Id base, spv::Id bits, uint32_t offset, uint32_t width) {
    return b.CreateFourOperandOp(spv::OpBitFieldInsert, u, base, bits, constant(offset), constant(width));
  };
  auto part = [&](spv::Id vector_value, uint32_t i) { return b.createCompositeExtract(vector_value, u, i); };
  const spv::Id result = b.createVariable(spv::NoPrecision, spv::StorageClassFunction, type_uint_vec_[1], "xe_var_edram_words");
  auto store = [&](spv::Id low, spv::Id high) { b.createStore(b.createCompositeConstruct(type_uint_vec_[1], {low, high}), result); };
  // Fixed-point channels: clamped, scaled to the code range and rounded half up.
  auto unorm = [&](spv::Id value, spv::Id scale) {
    const spv::Id clamped = Glsl(f4, GLSLstd450NClamp, value, const_float_0_[3], const_float_1_[3]);
    return b.createUnaryOp(spv::OpConvertFToU, u4,
                           b.CreateNoContractionBinOp(spv::OpFAdd, f4, b.CreateNoContractionBinOp(spv::OpFMul, f4, clamped, scale),
                                                      FloatConst(0.5f, 4)));
  };
  auto without_nan = [&](spv::Id value) {
    return b.createTriOp(spv::OpSelect, f4, b.createUnaryOp(spv::OpIsNan, type_bool_vec_[3], value), const_float_0_[3], value);
  };
  auto pack_8888 = [&](spv::Id value) {
    const spv::Id codes = unorm(value, FloatConst(255.0f, 4));
    return insert(insert(insert(part(codes, 0), part(codes, 1), 8, 8), part(codes, 2), 16, 8), part(codes, 3), 24, 8);
  };
  auto pack_10_10_10_2 = [&](spv::Id r, spv::Id g, spv::Id bl, spv::Id a) {
    return insert(insert(insert(r, g, 10, 10), bl, 20, 10), a, 30, 2);
  };

  SpirvBuilder::SwitchBuilder formats(format, spv::SelectionControlDontFlattenMask, b);
  formats.BeginCase(kFormat8888);
  store(pack_8888(color), const_uint_0_);
  formats.BeginCase(kFormat8888Gamma);
  {
    const spv::Id rgb = LinearToPwlGamma(b.createRvalueSwizzle(spv::NoPrecision, type_float_[2], color, {0, 1, 2}), false);
    const spv::Id encoded = b.createCompositeConstruct(
        f4, {b.createCompositeExtract(rgb, f, 0), b.createCompositeExtract(rgb, f, 1), b.createCompositeExtract(rgb, f, 2),
             b.createCompositeExtract(color, f, 3)});
    store(pack_8888(encoded), const_uint_0_);
  }
  formats.BeginCase(kFormat2101010);
  formats.AddCaseLiteral(kFormat2101010As10101010);
  {
    const spv::Id codes = unorm(color, vector(1023.0f, 1023.0f, 1023.0f, 3.0f));
    store(pack_10_10_10_2(part(codes, 0), part(codes, 1), part(codes, 2), part(codes, 3)), const_uint_0_);
  }
  formats.BeginCase(kFormat2101010Float);
  formats.AddCaseLiteral(kFormat2101010FloatAs16161616);
  {
    auto channel = [&](uint32_t i) { return EncodeFloat7e3(b, b.createCompositeExtract(color, f, i), glsl_); };
    const spv::Id alpha = Glsl(f, GLSLstd450NClamp, b.createCompositeExtract(color, f, 3), const_float_0_[0], const_float_1_[0]);
    const spv::Id alpha_code = b.createUnaryOp(
        spv::OpConvertFToU, u,
        b.CreateNoContractionBinOp(spv::OpFAdd, f, b.CreateNoContractionBinOp(spv::OpFMul, f, alpha, b.makeFloatConstant(3.0f)),
                                   b.makeFloatConstant(0.5f)));
    store(pack_10_10_10_2(channel(0), channel(1), channel(2), alpha_code), const_uint_0_);
  }
  formats.BeginCase(kFormat1616);
  formats.AddCaseLiteral(kFormat16161616);
  {
    // -32 to 32 over the signed 16-bit range, rounded away from zero.
    spv::Id scaled = b.CreateNoContractionBinOp(
        spv::OpFMul, f4, Glsl(f4, GLSLstd450FClamp, without_nan(color), FloatConst(-32.0f, 4), FloatConst(32.0f, 4)),
        FloatConst(32767.0f / 32.0f, 4));
    const spv::Id negative = b.createBinOp(spv::OpFOrdLessThan, type_bool_vec_[3], scaled, const_float_0_[3]);
    scaled = b.CreateNoContractionBinOp(spv::OpFAdd, f4, scaled,
                                        b.createTriOp(spv::OpSelect, f4, negative, FloatConst(-0.5f, 4), FloatConst(0.5f, 4)));
    const spv::Id codes = b.createUnaryOp(spv::OpBitcast, u4, b.createUnaryOp(spv::OpConvertFToS, type_int_vec_[3], scaled));
    store(insert(part(codes, 0), part(codes, 1), 16, 16), insert(part(codes, 2), part(codes, 3), 16, 16));
  }
  formats.BeginCase(kFormat1616Float);
  formats.AddCaseLiteral(kFormat16161616Float);
  {
    const spv::Id clamped = Glsl(f4, GLSLstd450FClamp, without_nan(color), FloatConst(-65504.0f, 4), FloatConst(65504.0f, 4));
    auto halves = [&](uint32_t i) {
      return Glsl(u, GLSLstd450PackHalf2x16,
                  b.createCompositeConstruct(type_float_[1], {b.createCompositeExtract(clamped, f, i),
                                                              b.createCompositeExtract(clamped, f, i + 1)}));
    };
    store(halves(0), halves(2));
  }
  formats.BeginDefault();
  store(b.createUnaryOp(spv::OpBitcast, u, b.createCompositeExtract(color, f, 0)),
        b.createUnaryOp(spv::OpBitcast, u, b.createCompositeExtract(color, f, 1)));
  formats.EndSwitch();
  const spv::Id words = b.createLoad(result, spv::NoPrecision);
  return {b.createCompositeExtract(words, u, 0), b.createCompositeExtract(words, u, 1)};
}

spv::Id SpirvShaderTranslator::EmitClampIfFixedPoint(spv::Id value, spv::Id condition, spv::Id minimum, spv::Id maximum) {
  SpirvBuilder& b = *builder_;
  const spv::Id type = b.getTypeId(value);
  SpirvBuilder::IfBuilder fixed(condition, spv::SelectionControlDontFlattenMask, b);
  const spv::Id zero = FloatConst(0.0f, uint32_t(b.getNumTypeComponents(type)));
  const spv::Id clamped = Glsl(type, GLSLstd450FClamp,
                               b.createTriOp(spv::OpSelect, type, b.createUnaryOp(spv::OpIsNan, BoolType(type), value), zero, value),
                               minimum, maximum);
  fixed.EndIf();
  return fixed.MergePhi(clamped, value);
}

spv::Id SpirvShaderTranslator::EmitBlendFactor(const BlendInputs& in, bool color, spv::Id value, spv::Id factor) {
  SpirvBuilder& b = *builder_;
  const spv::Id type = color ? type_float_[2] : type_float_[0];
  const uint32_t width = color ? 3 : 1;
  auto spread = [&](spv::Id scalar) {
    return color ? b.createCompositeConstruct(type, {scalar, scalar, scalar}) : scalar;
  };
  auto one_minus = [&](spv::Id x) {
    return b.CreateNoContractionBinOp(spv::OpFSub, b.getTypeId(x), FloatConst(1.0f, uint32_t(b.getNumTypeComponents(b.getTypeId(x)))), x);
  };
  const spv::Id source_color = color ? in.source_rgb : in.source_alpha;
  const spv::Id destination_color = color ? in.destination_rgb : in.destination_alpha;
  const spv::Id constant_color = color ? in.constant_rgb : in.constant_alpha;
  const spv::Id saturate = Glsl(type_float_[0], GLSLstd450NMin, in.source_alpha, one_minus(in.destination_alpha));
  // The multiplier of each factor, 4 to 16; others keep the value.
  const std::pair<uint32_t, spv::Id> multipliers[] = {
      {4, source_color},      {5, one_minus(source_color)},       {6, spread(in.source_alpha)},
      {7, spread(one_minus(in.source_alpha))},                    {8, destination_color},
      {9, one_minus(destination_color)},                          {10, spread(in.destination_alpha)},
      {11, spread(one_minus(in.destination_alpha))},              {12, constant_color},
      {13, one_minus(constant_color)},                            {14, spread(in.constant_alpha)},
      {15, spread(one_minus(in.constant_alpha))},                 {16, spread(saturate)},
  };
  spv::Id weighted = value;
  for (const auto& [code, multiplier] : multipliers) {
    weighted = b.createTriOp(spv::OpSelect, type,
                             color ? b.createCompositeConstruct(type_bool_vec_[2], std::vector<spv::Id>(3, b.createBinOp(spv::OpIEqual, type_bool_, factor, b.makeUintConstant(code))))
                                   : b.createBinOp(spv::OpIEqual, type_bool_, factor, b.makeUintConstant(code)),
                             b.CreateNoContractionBinOp(spv::OpFMul, type, value, multiplier), weighted);
  }
  SpirvBuilder::IfBuilder nonzero(b.createBinOp(spv::OpINotEqual, type_bool_, factor, const_uint_0_),
                                  spv::SelectionControlDontFlattenMask, b);
  const spv::Id clamped = EmitClampIfFixedPoint(weighted, in.fixed, in.minimum, in.maximum);
  nonzero.EndIf();
  // A zero factor gives zero whatever the value, infinity and NaN included.
  return nonzero.MergePhi(clamped, FloatConst(0.0f, width));
}

spv::Id SpirvShaderTranslator::EmitBlendChannel(const BlendInputs& in, bool color, spv::Id operation, spv::Id source_factor,
                                                spv::Id destination_factor) {
  SpirvBuilder& b = *builder_;
  const spv::Id type = color ? type_float_[2] : type_float_[0];
  const spv::Id source = color ? in.source_rgb : in.source_alpha;
  const spv::Id destination = color ? in.destination_rgb : in.destination_alpha;
  auto is = [&](uint32_t value) {
    const spv::Id condition = b.createBinOp(spv::OpIEqual, type_bool_, operation, b.makeUintConstant(value));
    return color ? b.createCompositeConstruct(type_bool_vec_[2], {condition, condition, condition}) : condition;
  };
  // Minimum and maximum take the values unweighted.
  SpirvBuilder::IfBuilder extreme(
      b.createBinOp(spv::OpLogicalOr, type_bool_,
                    b.createBinOp(spv::OpIEqual, type_bool_, operation, b.makeUintConstant(2)),
                    b.createBinOp(spv::OpIEqual, type_bool_, operation, b.makeUintConstant(3))),
      spv::SelectionControlDontFlattenMask, b);
  const spv::Id extreme_value = b.createTriOp(spv::OpSelect, type, is(2), Glsl(type, GLSLstd450FMin, source, destination),
                                              Glsl(type, GLSLstd450FMax, source, destination));
  extreme.BeginElse();
  const spv::Id s = color ? EmitBlendColorFactor(in, source, source_factor) : EmitBlendAlphaFactor(in, source, source_factor);
  const spv::Id d = color ? EmitBlendColorFactor(in, destination, destination_factor)
                          : EmitBlendAlphaFactor(in, destination, destination_factor);
  const spv::Id weighted = b.createTriOp(
      spv::OpSelect, type, is(1), b.CreateNoContractionBinOp(spv::OpFSub, type, s, d),
      b.createTriOp(spv::OpSelect, type, is(4), b.CreateNoContractionBinOp(spv::OpFSub, type, d, s),
                    b.CreateNoContractionBinOp(spv::OpFAdd, type, s, d)));
  extreme.EndIf();
  return extreme.MergePhi(extreme_value, weighted);
}

void SpirvShaderTranslator::EmitEdramColorWrite(uint32_t target, spv::Id color) {
  SpirvBuilder& b = *builder_;
  const spv::Id u = type_uint_, f = type_float_[0];
  auto constant = [&](uint32_t value) { return b.makeUintConstant(value); };
  auto op = [&](spv::Op opcode, spv::Id x, spv::Id y) { return b.createBinOp(opcode, u, x, y); };
  auto nonzero = [&](spv::Id value, uint32_t bits) {
    return b.createBinOp(spv::OpINotEqual, type_bool_, op(spv::OpBitwiseAnd, value, constant(bits)), const_uint_0_);
  };
  auto member_word = [&](uint32_t member, std::vector<spv::Id> indices) {
    indices.insert(indices.begin(), b.makeIntConstant(int(member)));
    return b.createLoad(b.CreateAccessChain(spv::StorageClassUniform, system_constants_, indices), spv::NoPrecision);
  };
  auto index = [&](uint32_t value) { return b.makeIntConstant(int(value)); };

  SpirvBuilder::IfBuilder written(nonzero(b.createLoad(var_fsi_color_written_, spv::NoPrecision), 1u << target),
                                  spv::SelectionControlDontFlattenMask, b, 2, 1);
  const spv::Id keep_low = member_word(kSystemConstantEdramRtKeepMask, {index(target >> 1), index(2 * (target & 1))});
  const spv::Id keep_high = member_word(kSystemConstantEdramRtKeepMask, {index(target >> 1), index(2 * (target & 1) + 1)});
  auto not_all = [&](spv::Id word) { return b.createBinOp(spv::OpINotEqual, type_bool_, word, constant(0xFFFFFFFF)); };
  SpirvBuilder::IfBuilder changes(b.createBinOp(spv::OpLogicalOr, type_bool_, not_all(keep_high), not_all(keep_low)),
                                  spv::SelectionControlDontFlattenMask, b);
  const spv::Id format = member_word(kSystemConstantEdramRtFormatFlags, {index(target)});
  const spv::Id wide = nonzero(format, kFormatWide);
  const spv::Id address = op(
      spv::OpUMod,
      op(spv::OpIAdd, member_word(kSystemConstantEdramRtBaseDwordsScaled, {index(target)}),
         b.createTriOp(spv::OpSelect, u, wide, fsi_color_offset_64bpp_, fsi_color_offset_32bpp_)),
      constant(EdramSize()));
  const spv::Id blend = member_word(kSystemConstantEdramRtBlendFactorsOps, {index(target)});
  // Every covered sample of the pixel in turn.
  auto for_each_sample = [&](auto&& body) {
    for (uint32_t s = 0; s < 4; ++s) {
      SpirvBuilder::IfBuilder covered(nonzero(LoadSampleMask(), 1u << s), spv::SelectionControlDontFlattenMask, b);
      body(EmitSampleAddress(address, s, wide));
      covered.EndIf();
    }
  };
  auto high_address = [&](spv::Id sample_address) { return op(spv::OpIAdd, sample_address, constant(1)); };

  SpirvBuilder::IfBuilder blending(b.createBinOp(spv::OpINotEqual, type_bool_, blend, constant(kNoBlending)),
                                   spv::SelectionControlDontFlattenMask, b);
  {
    auto field = [&](uint32_t offset, uint32_t width) {
      return b.createTriOp(spv::OpBitFieldUExtract, u, blend, constant(offset), constant(width));
    };
    const spv::Id clamp = member_word(kSystemConstantEdramRtClamp, {index(target)});
    auto spread = [&](uint32_t i) {
      const spv::Id c = b.createCompositeExtract(clamp, f, i);
      return b.createCompositeConstruct(type_float_[2], {c, c, c});
    };
    BlendInputs color_inputs = {nonzero(format, kFormatFixedColor), spread(0), spread(2), 0, 0, 0, 0, 0, 0};
    BlendInputs alpha_inputs = {nonzero(format, kFormatFixedAlpha), b.createCompositeExtract(clamp, f, 1),
                                b.createCompositeExtract(clamp, f, 3), 0, 0, 0, 0, 0, 0};
    const spv::Id constant_color = b.createLoad(SystemConstantPointer(kSystemConstantEdramBlendConstant, type_float_[3]),
                                                spv::NoPrecision);
    auto rgb_of = [&](spv::Id vector) { return b.createRvalueSwizzle(spv::NoPrecision, type_float_[2], vector, {0, 1, 2}); };
    const spv::Id source_rgb = EmitClampIfFixedPoint(rgb_of(color), color_inputs.fixed, color_inputs.minimum, color_inputs.maximum);
    const spv::Id source_alpha = EmitClampIfFixedPoint(b.createCompositeExtract(color, f, 3), alpha_inputs.fixed,
                                                       alpha_inputs.minimum, alpha_inputs.maximum);
    const spv::Id constant_rgb =
        EmitClampIfFixedPoint(rgb_of(constant_color), color_inputs.fixed, color_inputs.minimum, color_inputs.maximum);
    const spv::Id constant_alpha = EmitClampIfFixedPoint(b.createCompositeExtract(constant_color, f, 3), alpha_inputs.fixed,
                                                         alpha_inputs.minimum, alpha_inputs.maximum);
    const spv::Id write_low = b.createUnaryOp(spv::OpNot, u, keep_low), write_high = b.createUnaryOp(spv::OpNot, u, keep_high);
    for_each_sample([&](spv::Id sample_address) {
      const spv::Id low_pointer = EdramPointer(sample_address);
      const spv::Id old_low = b.createLoad(low_pointer, spv::NoPrecision);
      SpirvBuilder::IfBuilder read_high(wide, spv::SelectionControlDontFlattenMask, b);
      const spv::Id loaded_high = b.createLoad(EdramPointer(high_address(sample_address)), spv::NoPrecision);
      read_high.EndIf();
      const spv::Id old_high = read_high.MergePhi(loaded_high, const_uint_0_);
      const std::array<spv::Id, 4> destination = EmitUnpackEdramColor(old_low, old_high, format);
      for (BlendInputs* inputs : {&color_inputs, &alpha_inputs}) {
        inputs->source_rgb = source_rgb;
        inputs->source_alpha = source_alpha;
        inputs->destination_rgb = b.createCompositeConstruct(type_float_[2], {destination[0], destination[1], destination[2]});
        inputs->destination_alpha = destination[3];
        inputs->constant_rgb = constant_rgb;
        inputs->constant_alpha = constant_alpha;
      }
      const spv::Id rgb = EmitBlendChannel(color_inputs, true, field(5, 3), field(0, 5), field(8, 5));
      const spv::Id alpha = EmitBlendChannel(alpha_inputs, false, field(21, 3), field(16, 5), field(24, 5));
      const std::pair<spv::Id, spv::Id> packed = EmitPackEdramColor(
          b.createCompositeConstruct(type_float_[3], {b.createCompositeExtract(rgb, f, 0), b.createCompositeExtract(rgb, f, 1),
                                                      b.createCompositeExtract(rgb, f, 2), alpha}),
          format);
      b.createStore(
          op(spv::OpBitwiseOr, op(spv::OpBitwiseAnd, packed.first, write_low), op(spv::OpBitwiseAnd, old_low, keep_low)),
          low_pointer);
      SpirvBuilder::IfBuilder write_wide(wide, spv::SelectionControlDontFlattenMask, b);
      b.createStore(
          op(spv::OpBitwiseOr, op(spv::OpBitwiseAnd, packed.second, write_high), op(spv::OpBitwiseAnd, old_high, keep_high)),
          EdramPointer(high_address(sample_address)));
      write_wide.EndIf();
    });
  }
  blending.BeginElse();
  {
    const std::pair<spv::Id, spv::Id> packed = EmitPackEdramColor(color, format);
    const spv::Id keeps_any = b.createBinOp(spv::OpLogicalOr, type_bool_,
                                            b.createBinOp(spv::OpINotEqual, type_bool_, keep_high, const_uint_0_),
                                            b.createBinOp(spv::OpINotEqual, type_bool_, keep_low, const_uint_0_));
    auto store_word = [&](spv::Id pointer, spv::Id value, spv::Id keep) {
      // Kept bits come from the EDRAM, the others from the colour; nothing kept needs no read.
      SpirvBuilder::IfBuilder masked(keeps_any, spv::SelectionControlDontFlattenMask, b);
      const spv::Id merged = op(spv::OpBitwiseOr, op(spv::OpBitwiseAnd, b.createLoad(pointer, spv::NoPrecision), keep),
                                op(spv::OpBitwiseAnd, value, b.createUnaryOp(spv::OpNot, u, keep)));
      masked.EndIf();
      b.createStore(masked.MergePhi(merged, value), pointer);
    };
    for_each_sample([&](spv::Id sample_address) {
      store_word(EdramPointer(sample_address), packed.first, keep_low);
      SpirvBuilder::IfBuilder write_wide(wide, spv::SelectionControlDontFlattenMask, b);
      store_word(EdramPointer(high_address(sample_address)), packed.second, keep_high);
      write_wide.EndIf();
    });
  }
  blending.EndIf();
  changes.EndIf();
  written.EndIf();
}

}  // namespace kit::graphics
