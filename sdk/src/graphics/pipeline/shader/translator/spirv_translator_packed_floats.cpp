// The console's 7e3 and 20e4 floats in shader code. All bit work is on the 32-bit float's bit
// pattern as an unsigned integer; rounding and denormals follow the console's encoders exactly.

#include "kit/graphics/spirv_shader_translator.h"

namespace kit::graphics {

namespace {

spv::Id AsType(SpirvBuilder& b, spv::Id value, spv::Id type) {
  return b.getTypeId(value) == type ? value : b.createUnaryOp(spv::OpBitcast, type, value);
}

spv::Id Uint(SpirvBuilder& b, uint32_t value) { return b.makeUintConstant(value); }

// Common to both encoders: the float's bits `f` rebiased to a smaller exponent, or shifted into a
// denormal below `smallest_normal`. `denormal_bias` is the exponent where the shift is 0.
spv::Id RebiasFloatBits(SpirvBuilder& b, spv::Id f, uint32_t denormal_bias, uint32_t rebias, uint32_t smallest_normal,
                        spv::Id glsl) {
  const spv::Id u = b.makeUintType(32);
  const spv::Id mantissa = b.CreateFourOperandOp(spv::OpBitFieldInsert, u, f, Uint(b, 1), Uint(b, 23), Uint(b, 9));
  const spv::Id exponent = b.createBinOp(spv::OpShiftRightLogical, u, f, Uint(b, 23));
  const spv::Id shift =
      b.CreateGlslStd450Call(u, glsl, GLSLstd450UMin, b.createBinOp(spv::OpISub, u, Uint(b, denormal_bias), exponent), Uint(b, 24));
  const spv::Id denormal = b.createBinOp(spv::OpShiftRightLogical, u, mantissa, shift);
  const spv::Id normal = b.createBinOp(spv::OpISub, u, f, Uint(b, rebias));
  const spv::Id is_denormal = b.createBinOp(spv::OpULessThan, b.makeBoolType(), f, Uint(b, smallest_normal));
  return b.createTriOp(spv::OpSelect, u, is_denormal, denormal, normal);
}

// Common to both decoders: exponent and mantissa fields to float bits. `mantissa_bits` wide
// mantissa, `exponent_bias` added to the stored exponent.
spv::Id ExpandFloatBits(SpirvBuilder& b, spv::Id packed, uint32_t offset, uint32_t mantissa_bits, uint32_t exponent_bits,
                        uint32_t exponent_bias, spv::Id glsl) {
  const spv::Id u = b.makeUintType(32), i = b.makeIntType(32), boolean = b.makeBoolType();
  packed = AsType(b, packed, u);
  const spv::Id e = b.createTriOp(spv::OpBitFieldUExtract, u, packed, Uint(b, offset + mantissa_bits), Uint(b, exponent_bits));
  const spv::Id m = b.createTriOp(spv::OpBitFieldUExtract, u, packed, Uint(b, offset), Uint(b, mantissa_bits));
  const spv::Id msb = b.createUnaryOp(spv::OpBitcast, u, b.CreateGlslStd450Call(i, glsl, GLSLstd450FindUMsb, m));
  const spv::Id m_nonzero = b.createBinOp(spv::OpINotEqual, boolean, m, Uint(b, 0));
  const spv::Id denormal_exponent =
      b.createTriOp(spv::OpSelect, u, m_nonzero, b.createBinOp(spv::OpISub, u, msb, Uint(b, mantissa_bits - 1)),
                    Uint(b, uint32_t(-int32_t(exponent_bias))));
  const spv::Id denormal_mantissa = b.createTriOp(
      spv::OpSelect, u, m_nonzero,
      b.createBinOp(spv::OpShiftLeftLogical, u, m, b.createBinOp(spv::OpISub, u, Uint(b, mantissa_bits), msb)), Uint(b, 0));
  const spv::Id e_nonzero = b.createBinOp(spv::OpINotEqual, boolean, e, Uint(b, 0));
  const spv::Id exponent = b.createTriOp(spv::OpSelect, u, e_nonzero, e, denormal_exponent);
  const spv::Id mantissa = b.createTriOp(spv::OpSelect, u, e_nonzero, m, denormal_mantissa);
  // The inserted exponent overwrites a normalised denormal's leading one.
  const spv::Id w = b.CreateFourOperandOp(spv::OpBitFieldInsert, u, mantissa,
                                          b.createBinOp(spv::OpIAdd, u, exponent, Uint(b, exponent_bias)),
                                          Uint(b, mantissa_bits), Uint(b, 8));
  return b.createBinOp(spv::OpShiftLeftLogical, u, w, Uint(b, 23 - mantissa_bits));
}

}  // namespace

spv::Id SpirvShaderTranslator::EncodeFloat7e3(SpirvBuilder& b, spv::Id value, spv::Id glsl) {
  const spv::Id f = b.makeFloatType(32);
  const spv::Id clamped = b.CreateGlslStd450Call(f, glsl, GLSLstd450NClamp, AsType(b, value, f), b.makeFloatConstant(0.0f),
                                                 b.makeFloatConstant(31.875f));
  return EncodeClampedFloat7e3(b, clamped, glsl);
}

spv::Id SpirvShaderTranslator::EncodeClampedFloat7e3(SpirvBuilder& b, spv::Id value, spv::Id glsl) {
  const spv::Id u = b.makeUintType(32);
  spv::Id r = RebiasFloatBits(b, AsType(b, value, u), 125, 0x3E000000, 0x3E800000, glsl);
  // Round to nearest even at bit 16.
  r = b.createBinOp(spv::OpIAdd, u, b.createBinOp(spv::OpIAdd, u, r, Uint(b, 0x7FFF)),
                    b.createTriOp(spv::OpBitFieldUExtract, u, r, Uint(b, 16), Uint(b, 1)));
  return b.createTriOp(spv::OpBitFieldUExtract, u, r, Uint(b, 16), Uint(b, 10));
}

spv::Id SpirvShaderTranslator::DecodeFloat7e3(SpirvBuilder& b, spv::Id packed, uint32_t offset, bool as_uint, spv::Id glsl) {
  const spv::Id bits = ExpandFloatBits(b, packed, offset, 7, 3, 124, glsl);
  return as_uint ? bits : b.createUnaryOp(spv::OpBitcast, b.makeFloatType(32), bits);
}

spv::Id SpirvShaderTranslator::EncodeDepth20e4(SpirvBuilder& b, spv::Id depth, bool round_to_nearest_even, bool half_range,
                                               spv::Id glsl) {
  const spv::Id u = b.makeUintType(32);
  const uint32_t h = half_range ? 1 : 0;
  spv::Id r = RebiasFloatBits(b, AsType(b, depth, u), 113 - h, half_range ? 0x37800000 : 0x38000000,
                              half_range ? 0x38000000 : 0x38800000, glsl);
  if (round_to_nearest_even) {
    r = b.createBinOp(spv::OpIAdd, u, b.createBinOp(spv::OpIAdd, u, r, Uint(b, 3)),
                      b.createTriOp(spv::OpBitFieldUExtract, u, r, Uint(b, 3), Uint(b, 1)));
  }
  return b.createTriOp(spv::OpBitFieldUExtract, u, r, Uint(b, 3), Uint(b, 24));
}

spv::Id SpirvShaderTranslator::DecodeDepth20e4(SpirvBuilder& b, spv::Id packed, uint32_t offset, bool half_range,
                                               bool as_uint, spv::Id glsl) {
  const spv::Id bits = ExpandFloatBits(b, packed, offset, 20, 4, 112 - (half_range ? 1 : 0), glsl);
  return as_uint ? bits : b.createUnaryOp(spv::OpBitcast, b.makeFloatType(32), bits);
}

}  // namespace kit::graphics
