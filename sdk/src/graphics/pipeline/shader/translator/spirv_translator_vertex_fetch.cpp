// The SPIR-V translator's vertex fetches: the shader reads its vertex words from guest memory
// itself, at an address from a vertex fetch constant and an index register, and unpacks them by
// the instruction's data format. No host vertex input layout is needed.

#include <bit>
#include <cmath>

#include "kit/graphics/spirv_shader_translator.h"

namespace kit::graphics {

namespace {

// Bit fields of the packed formats: per component the word, the first bit and the width.
struct PackedLayout {
  uint32_t format;
  uint32_t component_count;
  std::array<uint8_t, 4> word;
  std::array<uint8_t, 4> offset;
  std::array<uint8_t, 4> width;
};

constexpr PackedLayout kPackedLayouts[] = {
    {6, 4, {0, 0, 0, 0}, {0, 8, 16, 24}, {8, 8, 8, 8}},         // FMT_8_8_8_8
    {7, 4, {0, 0, 0, 0}, {0, 10, 20, 30}, {10, 10, 10, 2}},     // FMT_2_10_10_10
    {16, 3, {0, 0, 0, 0}, {0, 11, 22, 0}, {11, 11, 10, 0}},     // FMT_10_11_11
    {17, 3, {0, 0, 0, 0}, {0, 10, 21, 0}, {10, 11, 11, 0}},     // FMT_11_11_10
    {25, 2, {0, 0, 0, 0}, {0, 16, 0, 0}, {16, 16, 0, 0}},       // FMT_16_16
    {26, 4, {0, 0, 1, 1}, {0, 16, 0, 16}, {16, 16, 16, 16}},    // FMT_16_16_16_16
};

const PackedLayout* FindPackedLayout(uint32_t format) {
  for (const PackedLayout& layout : kPackedLayouts) {
    if (layout.format == format) return &layout;
  }
  return nullptr;
}

// Components a format has, 0 for a format the fetch does not know.
uint32_t FormatComponentCount(uint32_t format) {
  if (const PackedLayout* layout = FindPackedLayout(format)) return layout->component_count;
  switch (format) {
    case 31: case 34: case 37: return 2;
    case 32: case 35: case 38: return 4;
    case 33: case 36: return 1;
    case 57: return 3;
    default: return 0;
  }
}

}  // namespace

uint32_t SpirvShaderTranslator::VertexFetchWordMask(uint32_t data_format, uint32_t used_components) {
  const uint32_t used = used_components & 0xF;
  if (used == 0) return 0;
  switch (data_format) {
    case 6: case 7: return 1;
    case 16: case 17: return (used & 0b0111) ? 1 : 0;
    case 25: case 31: return (used & 0b0011) ? 1 : 0;
    case 26: case 32: return ((used & 0b0011) ? 1 : 0) | ((used & 0b1100) ? 2 : 0);
    case 33: case 36: return used & 0b0001;
    case 34: case 37: return used & 0b0011;
    case 35: case 38: return used;
    case 57: return used & 0b0111;
    default: return 0;
  }
}

spv::Id SpirvShaderTranslator::LoadFetchConstantWord(uint32_t word) {
  SpirvBuilder& b = *builder_;
  const spv::Id pointer = b.CreateAccessChain(
      spv::StorageClassUniform, fetch_constants_,
      {const_int_0_, b.makeIntConstant(int((word >> 2) % 48)), b.makeIntConstant(int(word & 3))});
  return b.createLoad(pointer, spv::NoPrecision);
}

spv::Id SpirvShaderTranslator::UnpackVertexFetchComponent(const ParsedVertexFetch& fetch,
                                                         const std::array<spv::Id, 4>& words, uint32_t component) {
  SpirvBuilder& b = *builder_;
  const spv::Id f = type_float_[0];
  const bool normalized = !fetch.is_integer;
  const bool clamp_minus_one = !fetch.format_flag;  // signed mode 0: the most negative value clamps to -1
  auto multiply = [&](spv::Id value, double factor) {
    return b.CreateNoContractionBinOp(spv::OpFMul, f, value, b.makeFloatConstant(float(factor)));
  };
  if (const PackedLayout* layout = FindPackedLayout(fetch.data_format)) {
    const spv::Id word = words[layout->word[component]];
    const spv::Id offset = b.makeUintConstant(layout->offset[component]);
    const uint32_t bits = layout->width[component];
    const spv::Id width = b.makeUintConstant(bits);
    spv::Id value;
    if (fetch.is_signed) {
      const spv::Id signed_word = b.createUnaryOp(spv::OpBitcast, type_int_, word);
      value = b.createUnaryOp(spv::OpConvertSToF, f,
                              b.createTriOp(spv::OpBitFieldSExtract, type_int_, signed_word, offset, width));
    } else {
      value = b.createUnaryOp(spv::OpConvertUToF, f, b.createTriOp(spv::OpBitFieldUExtract, type_uint_, word, offset, width));
    }
    if (!normalized) return value;
    if (!fetch.is_signed) return multiply(value, 1.0 / (std::ldexp(1.0, int(bits)) - 1.0));
    const double half_range = std::ldexp(1.0, int(bits) - 1);
    if (clamp_minus_one) {
      return Glsl(f, GLSLstd450FMax, multiply(value, 1.0 / (half_range - 1.0)), b.makeFloatConstant(-1.0f));
    }
    const double scale = 1.0 / (half_range - 0.5);
    return b.CreateNoContractionBinOp(spv::OpFAdd, f, multiply(value, scale), b.makeFloatConstant(float(scale * 0.5)));
  }
  switch (fetch.data_format) {
    case 31:
    case 32: {
      const spv::Id pair = Glsl(type_float_[1], GLSLstd450UnpackHalf2x16, words[component >> 1]);
      return b.createCompositeExtract(pair, f, component & 1);
    }
    case 33:
    case 34:
    case 35: {
      const spv::Id word = words[component];
      if (!fetch.is_signed) {
        const spv::Id value = b.createUnaryOp(spv::OpConvertUToF, f, word);
        return normalized ? multiply(value, std::ldexp(1.0, -32)) : value;
      }
      const spv::Id value = b.createUnaryOp(spv::OpConvertSToF, f, b.createUnaryOp(spv::OpBitcast, type_int_, word));
      if (!normalized) return value;
      if (clamp_minus_one) return multiply(value, std::ldexp(1.0, -31));
      return b.CreateNoContractionBinOp(spv::OpFAdd, f, multiply(value, std::ldexp(1.0, -31)),
                                        b.makeFloatConstant(float(std::ldexp(1.0, -32))));
    }
    default:  // 32-bit floats
      return b.createUnaryOp(spv::OpBitcast, f, words[component]);
  }
}

void SpirvShaderTranslator::ProcessVertexFetchInstruction(const ParsedVertexFetch& fetch) {
  EnsureOpenBlock();
  EnterInstructionPredicate(fetch.is_predicated, fetch.predicate_condition);
  SpirvBuilder& b = *builder_;
  const uint32_t referenced = ReferencedValueComponents(fetch.result);
  const uint32_t component_count = FormatComponentCount(fetch.data_format);
  const uint32_t fetched = referenced & ((1u << component_count) - 1);
  const uint32_t word_mask = VertexFetchWordMask(fetch.data_format, fetched);
  if (fetch.is_mini && word_mask == 0) {
    StoreInstructionResult(fetch.result, spv::NoResult);
    return;
  }

  // The dword address: the fetch constant's base, plus the index times the stride.
  const uint32_t slot = fetch.fetch_slot();
  spv::Id address;
  if (fetch.is_mini) {
    address = b.createLoad(var_vfetch_address_, spv::NoPrecision);
  } else {
    address = b.createUnaryOp(
        spv::OpBitcast, type_int_,
        b.createBinOp(spv::OpShiftRightLogical, type_uint_, LoadFetchConstantWord(slot * 2), b.makeUintConstant(2)));
    if (fetch.stride != 0) {
      const InstructionOperand& operand = fetch.operands[0];
      spv::Id index = ModifyOperand(SwizzleOperand(LoadOperandSource(operand), operand, 0b0001), operand);
      if (fetch.is_index_rounded) {
        index = b.CreateNoContractionBinOp(spv::OpFAdd, type_float_[0], index, b.makeFloatConstant(0.5f));
      }
      index = b.createUnaryOp(spv::OpConvertFToS, type_int_, Glsl(type_float_[0], GLSLstd450Floor, index));
      if (fetch.stride > 1) index = b.createBinOp(spv::OpIMul, type_int_, index, b.makeIntConstant(int(fetch.stride)));
      address = b.createBinOp(spv::OpIAdd, type_int_, address, index);
    }
    b.createStore(address, var_vfetch_address_);
  }
  if (word_mask == 0) {
    StoreInstructionResult(fetch.result, spv::NoResult);
    return;
  }

  // The words, byte-swapped together by the fetch constant's endian mode.
  std::vector<spv::Id> loaded;
  for (uint32_t k = 0; k < 4; ++k) {
    if (!(word_mask >> k & 1)) continue;
    spv::Id word_address = b.createBinOp(spv::OpIAdd, type_int_, address, b.makeIntConstant(int(k) + fetch.offset));
    loaded.push_back(LoadSharedMemoryWord(b.createUnaryOp(spv::OpBitcast, type_uint_, word_address)));
  }
  const spv::Id endian = b.createBinOp(spv::OpBitwiseAnd, type_uint_, LoadFetchConstantWord(slot * 2 + 1),
                                       b.makeUintConstant(3));
  spv::Id swapped = loaded.size() == 1 ? loaded[0] : b.createCompositeConstruct(type_uint_vec_[loaded.size() - 1], loaded);
  swapped = EndianSwap32(swapped, endian);
  std::array<spv::Id, 4> words = {};
  for (uint32_t k = 0, n = 0; k < 4; ++k) {
    if (!(word_mask >> k & 1)) continue;
    words[k] = loaded.size() == 1 ? swapped : b.createCompositeExtract(swapped, type_uint_, n);
    ++n;
  }

  // The referenced components in ascending order; those the format lacks are 0.
  std::vector<spv::Id> components;
  for (uint32_t c = 0; c < 4; ++c) {
    if (!(referenced >> c & 1)) continue;
    components.push_back(fetched >> c & 1 ? UnpackVertexFetchComponent(fetch, words, c) : const_float_0_[0]);
  }
  const uint32_t width = uint32_t(components.size());
  spv::Id value = width == 1 ? components[0] : b.createCompositeConstruct(FloatType(width), components);
  if (fetch.exp_adjust != 0) {
    value = b.CreateNoContractionBinOp(spv::OpFMul, FloatType(width), value,
                                       FloatConst(std::ldexp(1.0f, fetch.exp_adjust), width));
  }
  StoreInstructionResult(fetch.result, value);
}

}  // namespace kit::graphics
