// The SPIR-V translator's memory export: eA holds the destination (base address, element index,
// end index and format), eM0-eM4 the data; one export converts each written eM to the format,
// byte-swaps it and stores it into guest memory.

#include "kit/graphics/spirv_shader_translator.h"

namespace kit::graphics {

namespace {
// Destination format rows: the formats sharing a packing, the packing and the element size
// (log2 of bytes).
enum class Packing { kInteger, kSixteenFour, kHalf1, kHalf2, kHalf4, kFloat };
struct ExportFormat {
  std::vector<uint32_t> formats;
  Packing packing;
  std::vector<uint32_t> widths;
  uint32_t element_size;
};

const std::vector<ExportFormat>& ExportFormats() {
  static const std::vector<ExportFormat> formats = {
      {{2, 8, 9}, Packing::kInteger, {8}, 0},
      {{3}, Packing::kInteger, {5, 5, 5, 1}, 1},
      {{4}, Packing::kInteger, {5, 6, 5}, 1},
      {{5}, Packing::kInteger, {5, 5, 6}, 1},
      {{6, 14, 50}, Packing::kInteger, {8, 8, 8, 8}, 2},
      {{7, 54}, Packing::kInteger, {10, 10, 10, 2}, 2},
      {{10}, Packing::kInteger, {8, 8}, 1},
      {{15}, Packing::kInteger, {4, 4, 4, 4}, 1},
      {{16, 55}, Packing::kInteger, {11, 11, 10}, 2},
      {{17, 56}, Packing::kInteger, {10, 11, 11}, 2},
      {{24}, Packing::kInteger, {16}, 1},
      {{25}, Packing::kInteger, {16, 16}, 2},
      {{26}, Packing::kSixteenFour, {16, 16, 16, 16}, 3},
      {{30}, Packing::kHalf1, {}, 1},
      {{31}, Packing::kHalf2, {}, 2},
      {{32}, Packing::kHalf4, {}, 3},
      {{36}, Packing::kFloat, {}, 2},
      {{37}, Packing::kFloat, {}, 3},
      {{38}, Packing::kFloat, {}, 4},
  };
  return formats;
}
constexpr uint32_t kNoStore = 5;
}  // namespace

bool SpirvShaderTranslator::MemoryExportAllowed() const {
  const UcodeAnalysis& analysis = current_shader().analysis();
  if (analysis.memexport_data_written == 0) return false;
  if (is_pixel_shader()) return features_.fragment_stores;
  return features_.vertex_stores || host_vertex_stage() == 8;
}

void SpirvShaderTranslator::StoreSharedMemoryWord(spv::Id value, spv::Id dword_address, spv::Id mask) {
  SpirvBuilder& b = *builder_;
  auto store_at = [&](spv::Id pointer) {
    if (mask == spv::NoResult) {
      b.createStore(value, pointer);
      return;
    }
    // Only the masked bits change: other lanes of the word may be written by other invocations.
    auto atomic = [&](spv::Op op, spv::Id operand) {
      auto instruction = std::make_unique<spv::Instruction>(b.getUniqueId(), type_uint_, op);
      instruction->addIdOperand(pointer);
      instruction->addIdOperand(b.makeUintConstant(spv::ScopeDevice));
      instruction->addIdOperand(const_uint_0_);
      instruction->addIdOperand(operand);
      b.getBuildPoint()->addInstruction(std::move(instruction));
    };
    atomic(spv::OpAtomicAnd, b.createUnaryOp(spv::OpNot, type_uint_, mask));
    atomic(spv::OpAtomicOr, b.createBinOp(spv::OpBitwiseAnd, type_uint_, value, mask));
  };
  if (shared_memory_buffer_count_ == 1) {
    store_at(b.CreateAccessChain(buffer_storage_class_, shared_memory_, {const_int_0_, SharedMemoryElement(dword_address)}));
    return;
  }
  const uint32_t shift = shared_memory_buffer_count_ == 4 ? 25 : 26;
  const spv::Id buffer = b.createBinOp(spv::OpShiftRightLogical, type_uint_, dword_address, b.makeUintConstant(shift));
  const spv::Id element =
      b.createBinOp(spv::OpBitwiseAnd, type_uint_, dword_address, b.makeUintConstant((1u << shift) - 1));
  SpirvBuilder::SwitchBuilder cases(buffer, spv::SelectionControlDontFlattenMask, b);
  for (uint32_t i = 0; i < shared_memory_buffer_count_; ++i) {
    cases.BeginCase(i);
    store_at(b.CreateAccessChain(buffer_storage_class_, shared_memory_, {b.makeIntConstant(int(i)), const_int_0_, element}));
  }
  cases.EndSwitch();
}

spv::Id SpirvShaderTranslator::EndianSwap128(spv::Id value, spv::Id endian) {
  SpirvBuilder& b = *builder_;
  auto shuffled = [&](std::initializer_list<unsigned> order) {
    auto shuffle = std::make_unique<spv::Instruction>(b.getUniqueId(), type_uint_vec_[3], spv::OpVectorShuffle);
    shuffle->addIdOperand(value);
    shuffle->addIdOperand(value);
    for (unsigned index : order) shuffle->addImmediateOperand(index);
    const spv::Id id = shuffle->getResultId();
    b.getBuildPoint()->addInstruction(std::move(shuffle));
    return id;
  };
  auto splat = [&](spv::Id condition) {
    return b.createCompositeConstruct(type_bool_vec_[3], {condition, condition, condition, condition});
  };
  const spv::Id is_64 = b.createBinOp(spv::OpIEqual, type_bool_, endian, b.makeUintConstant(4));
  const spv::Id is_128 = b.createBinOp(spv::OpIEqual, type_bool_, endian, b.makeUintConstant(5));
  // 8-in-64 swaps the words of each pair, 8-in-128 reverses all four; both then swap bytes.
  value = b.createTriOp(spv::OpSelect, type_uint_vec_[3], splat(is_64), shuffled({1, 0, 3, 2}),
                        b.createTriOp(spv::OpSelect, type_uint_vec_[3], splat(is_128), shuffled({3, 2, 1, 0}), value));
  const spv::Id word_mode = b.createTriOp(spv::OpSelect, type_uint_,
                                          b.createBinOp(spv::OpLogicalOr, type_bool_, is_64, is_128), b.makeUintConstant(2),
                                          endian);
  return EndianSwap32(value, word_mode);
}

void SpirvShaderTranslator::ExportToMemory(uint32_t mask) {
  mask &= 0x1F;
  for (uint32_t n = 0; n < 5; ++n) {
    if (!var_memexport_data_[n]) mask &= ~(1u << n);
  }
  if (mask == 0 || !var_memexport_address_) return;
  SpirvBuilder& b = *builder_;
  EnsureOpenBlock();
  const spv::Id f = type_float_[0], u = type_uint_, u4 = type_uint_vec_[3];
  auto uint_vector = [&](std::initializer_list<uint32_t> values) {
    std::vector<spv::Id> ids;
    for (uint32_t v : values) ids.push_back(b.makeUintConstant(v));
    return b.makeCompositeConstant(u4, ids);
  };
  auto field = [&](spv::Id value, uint32_t offset, uint32_t width) {
    return b.createTriOp(spv::OpBitFieldUExtract, u, value, b.makeUintConstant(offset), b.makeUintConstant(width));
  };
  auto nonzero = [&](spv::Id value, uint32_t bits) {
    return b.createBinOp(spv::OpINotEqual, type_bool_, b.createBinOp(spv::OpBitwiseAnd, u, value, b.makeUintConstant(bits)),
                         const_uint_0_);
  };

  std::vector<std::unique_ptr<SpirvBuilder::IfBuilder>> guards;
  if (export_condition_) {
    guards.push_back(std::make_unique<SpirvBuilder::IfBuilder>(export_condition_, spv::SelectionControlDontFlattenMask, b));
  }
  if (var_kill_pixel_) {
    guards.push_back(std::make_unique<SpirvBuilder::IfBuilder>(
        b.createUnaryOp(spv::OpLogicalNot, type_bool_, b.createLoad(var_kill_pixel_, spv::NoPrecision)),
        spv::SelectionControlDontFlattenMask, b));
  }
  const spv::Id address = b.createUnaryOp(spv::OpBitcast, u4, b.createLoad(var_memexport_address_, spv::NoPrecision));
  const spv::Id checked = b.createUnaryOp(
      spv::OpAll, type_bool_,
      b.createBinOp(spv::OpIEqual, type_bool_vec_[3],
                    b.createBinOp(spv::OpShiftRightLogical, u4, address, uint_vector({30, 23, 23, 23})),
                    uint_vector({1, 0x96, 0x96, 0x96})));
  SpirvBuilder::IfBuilder valid(checked, spv::SelectionControlDontFlattenMask, b, 2, 1);

  const spv::Id format_word = b.createCompositeExtract(address, u, 2);
  const spv::Id swap_red_blue = nonzero(format_word, 0x80000);
  const spv::Id swap_vector = b.createCompositeConstruct(type_bool_vec_[3], {swap_red_blue, swap_red_blue, swap_red_blue, swap_red_blue});
  std::array<spv::Id, 5> swapped = {};
  for (uint32_t n = 0; n < 5; ++n) {
    if (!(mask >> n & 1)) continue;
    const spv::Id value = b.createLoad(var_memexport_data_[n], spv::NoPrecision);
    const spv::Id exchanged = b.createRvalueSwizzle(spv::NoPrecision, type_float_[3], value, {2, 1, 0, 3});
    swapped[n] = b.createTriOp(spv::OpSelect, type_float_[3], swap_vector, exchanged, value);
  }
  const spv::Id is_signed = nonzero(format_word, 0x10000);
  const spv::Id is_normalized = b.createUnaryOp(spv::OpLogicalNot, type_bool_, nonzero(format_word, 0x20000));

  // Float components to integers of the given widths, by the signedness and normalization.
  auto convert = [&](spv::Id value, const std::vector<uint32_t>& widths) {
    const uint32_t count = uint32_t(widths.size());
    const spv::Id type = FloatType(count), utype = type_uint_vec_[count - 1], itype = type_int_vec_[count - 1];
    auto per_width = [&](auto factor) {
      std::vector<spv::Id> ids;
      for (uint32_t w : widths) ids.push_back(b.makeFloatConstant(float(factor(w))));
      return count == 1 ? ids[0] : b.makeCompositeConstant(type, ids);
    };
    value = b.createTriOp(spv::OpSelect, type, b.createUnaryOp(spv::OpIsNan, BoolType(type), value), FloatConst(0.0f, count),
                          value);
    SpirvBuilder::IfBuilder signedness(is_signed, spv::SelectionControlDontFlattenMask, b);
    spv::Id signed_bits;
    {
      SpirvBuilder::IfBuilder normalize(is_normalized, spv::SelectionControlDontFlattenMask, b);
      const spv::Id scaled = b.CreateNoContractionBinOp(
          spv::OpFMul, type, Glsl(type, GLSLstd450FClamp, value, FloatConst(-1.0f, count), FloatConst(1.0f, count)),
          per_width([](uint32_t w) { return double((1u << (w - 1)) - 1); }));
      normalize.EndIf();
      spv::Id v = normalize.MergePhi(scaled, value);
      const spv::Id negative = b.createBinOp(spv::OpFOrdLessThan, BoolType(type), v, FloatConst(0.0f, count));
      v = b.CreateNoContractionBinOp(spv::OpFAdd, type, v,
                                     b.createTriOp(spv::OpSelect, type, negative, FloatConst(-0.5f, count), FloatConst(0.5f, count)));
      signed_bits = b.createUnaryOp(spv::OpBitcast, utype, b.createUnaryOp(spv::OpConvertFToS, itype, v));
    }
    signedness.BeginElse();
    spv::Id unsigned_bits;
    {
      SpirvBuilder::IfBuilder normalize(is_normalized, spv::SelectionControlDontFlattenMask, b);
      const spv::Id scaled = b.CreateNoContractionBinOp(
          spv::OpFMul, type, Glsl(type, GLSLstd450FClamp, value, FloatConst(0.0f, count), FloatConst(1.0f, count)),
          per_width([](uint32_t w) { return double((1ull << w) - 1); }));
      normalize.EndIf();
      const spv::Id v = normalize.MergePhi(scaled, value);
      unsigned_bits = b.createUnaryOp(spv::OpConvertFToU, utype,
                                      b.CreateNoContractionBinOp(spv::OpFAdd, type, v, FloatConst(0.5f, count)));
    }
    signedness.EndIf();
    return signedness.MergePhi(signed_bits, unsigned_bits);
  };
  auto first = [&](spv::Id value, uint32_t count) {
    if (count == 1) return b.createCompositeExtract(value, f, 0);
    if (count == 4) return value;
    std::vector<unsigned> order(count);
    for (uint32_t i = 0; i < count; ++i) order[i] = i;
    return b.createRvalueSwizzle(spv::NoPrecision, FloatType(count), value, order);
  };
  auto component = [&](spv::Id vector, uint32_t count, uint32_t i) {
    return count == 1 ? vector : b.createCompositeExtract(vector, u, i);
  };
  auto insert = [&](spv::Id base, spv::Id bits, uint32_t offset, uint32_t width) {
    return b.CreateFourOperandOp(spv::OpBitFieldInsert, u, base, bits, b.makeUintConstant(offset), b.makeUintConstant(width));
  };
  auto words = [&](spv::Id x, spv::Id y, spv::Id z, spv::Id w) { return b.createCompositeConstruct(u4, {x, y, z, w}); };
  auto pack_half = [&](spv::Id a, spv::Id c) {
    return Glsl(u, GLSLstd450PackHalf2x16, b.createCompositeConstruct(type_float_[1], {a, c}));
  };

  // One case per format row; each gives every eM its four words.
  const spv::Id zero_words = b.makeNullConstant(u4);
  std::array<std::vector<std::pair<spv::Id, spv::Id>>, 5> values;  // (value, block) per eM
  std::vector<std::pair<spv::Id, spv::Id>> sizes;
  SpirvBuilder::SwitchBuilder formats(field(format_word, 8, 6), spv::SelectionControlDontFlattenMask, b);
  for (const ExportFormat& row : ExportFormats()) {
    formats.BeginCase(row.formats[0]);
    for (size_t i = 1; i < row.formats.size(); ++i) formats.AddCaseLiteral(row.formats[i]);
    std::array<spv::Id, 5> results = {};
    for (uint32_t n = 0; n < 5; ++n) {
      if (!(mask >> n & 1)) continue;
      const spv::Id v = swapped[n];
      auto x = [&](uint32_t i) { return b.createCompositeExtract(v, f, i); };
      switch (row.packing) {
        case Packing::kInteger: {
          const uint32_t count = uint32_t(row.widths.size());
          const spv::Id converted = convert(first(v, count), row.widths);
          spv::Id packed = component(converted, count, 0);
          for (uint32_t i = 1, offset = row.widths[0]; i < count; offset += row.widths[i], ++i) {
            packed = insert(packed, component(converted, count, i), offset, row.widths[i]);
          }
          results[n] = words(packed, const_uint_0_, const_uint_0_, const_uint_0_);
          break;
        }
        case Packing::kSixteenFour: {
          const spv::Id converted = convert(v, row.widths);
          auto c = [&](uint32_t i) { return b.createCompositeExtract(converted, u, i); };
          results[n] = words(insert(c(0), c(1), 16, 16), insert(c(2), c(3), 16, 16), const_uint_0_, const_uint_0_);
          break;
        }
        case Packing::kHalf1:
          results[n] = words(pack_half(x(0), const_float_0_[0]), const_uint_0_, const_uint_0_, const_uint_0_);
          break;
        case Packing::kHalf2:
          results[n] = words(pack_half(x(0), x(1)), const_uint_0_, const_uint_0_, const_uint_0_);
          break;
        case Packing::kHalf4:
          results[n] = words(pack_half(x(0), x(1)), pack_half(x(2), x(3)), const_uint_0_, const_uint_0_);
          break;
        case Packing::kFloat:
          results[n] = b.createUnaryOp(spv::OpBitcast, u4, v);
          break;
      }
    }
    const spv::Id block = b.getBuildPoint()->getId();
    for (uint32_t n = 0; n < 5; ++n) {
      if (results[n]) values[n].emplace_back(results[n], block);
    }
    sizes.emplace_back(b.makeUintConstant(row.element_size), block);
  }
  formats.EndSwitch();
  auto phi = [&](spv::Id type, spv::Id none, const std::vector<std::pair<spv::Id, spv::Id>>& incoming) {
    auto instruction = std::make_unique<spv::Instruction>(b.getUniqueId(), type, spv::OpPhi);
    instruction->addIdOperand(none);
    instruction->addIdOperand(formats.default_phi_parent());
    for (const auto& [value, block] : incoming) {
      instruction->addIdOperand(value);
      instruction->addIdOperand(block);
    }
    const spv::Id id = instruction->getResultId();
    b.getBuildPoint()->addInstruction(std::move(instruction));
    return id;
  };
  std::array<spv::Id, 5> packed = {};
  for (uint32_t n = 0; n < 5; ++n) {
    if (mask >> n & 1) packed[n] = phi(u4, zero_words, values[n]);
  }
  const spv::Id element_size = phi(u, b.makeUintConstant(kNoStore), sizes);
  const spv::Id endian = field(format_word, 0, 3);
  for (uint32_t n = 0; n < 5; ++n) {
    if (packed[n]) packed[n] = EndianSwap128(packed[n], endian);
  }

  // Elements from the index up to the end index; each stored only when its eM was written.
  const spv::Id index = field(b.createCompositeExtract(address, u, 1), 0, 23);
  const spv::Id end = field(b.createCompositeExtract(address, u, 3), 0, 23);
  const spv::Id count = Glsl(type_int_, GLSLstd450SClamp,
                             b.createBinOp(spv::OpISub, type_int_, b.createUnaryOp(spv::OpBitcast, type_int_, end),
                                           b.createUnaryOp(spv::OpBitcast, type_int_, index)),
                             const_int_0_, b.makeIntConstant(5));
  const spv::Id allowed = b.createTriOp(spv::OpBitFieldUExtract, u, b.createLoad(var_memexport_data_written_, spv::NoPrecision),
                                        const_int_0_, count);
  const spv::Id byte_address =
      b.createBinOp(spv::OpIAdd, u,
                    b.createBinOp(spv::OpShiftLeftLogical, u, b.createCompositeExtract(address, u, 0), b.makeUintConstant(2)),
                    b.createBinOp(spv::OpShiftLeftLogical, u, index, element_size));
  auto plus = [&](spv::Id value, uint32_t constant) {
    return constant ? b.createBinOp(spv::OpIAdd, u, value, b.makeUintConstant(constant)) : value;
  };
  auto shr = [&](spv::Id value, uint32_t bits) { return b.createBinOp(spv::OpShiftRightLogical, u, value, b.makeUintConstant(bits)); };
  SpirvBuilder::SwitchBuilder by_size(element_size, spv::SelectionControlDontFlattenMask, b);
  for (uint32_t size = 0; size <= 4; ++size) {
    by_size.BeginCase(size);
    for (uint32_t n = 0; n < 5; ++n) {
      if (!packed[n]) continue;
      SpirvBuilder::IfBuilder written(nonzero(allowed, 1u << n), spv::SelectionControlDontFlattenMask, b, 2, 1);
      auto word = [&](uint32_t i) { return b.createCompositeExtract(packed[n], u, i); };
      if (size <= 1) {
        // Bytes and halves replace only their lane of the word.
        const spv::Id lane_address = plus(size == 0 ? byte_address : shr(byte_address, 1), n);
        const spv::Id shift = b.createBinOp(
            spv::OpIMul, u, b.createBinOp(spv::OpBitwiseAnd, u, lane_address, b.makeUintConstant(size == 0 ? 3 : 1)),
            b.makeUintConstant(size == 0 ? 8 : 16));
        const spv::Id lane_mask = b.createBinOp(spv::OpShiftLeftLogical, u, b.makeUintConstant(size == 0 ? 0xFF : 0xFFFF), shift);
        StoreSharedMemoryWord(b.createBinOp(spv::OpShiftLeftLogical, u, word(0), shift), shr(lane_address, size == 0 ? 2 : 1),
                              lane_mask);
      } else {
        const uint32_t word_count = 1u << (size - 2);
        const spv::Id first_word = plus(shr(byte_address, 2), n * word_count);
        for (uint32_t i = 0; i < word_count; ++i) StoreSharedMemoryWord(word(i), plus(first_word, i), spv::NoResult);
      }
      written.EndIf();
    }
  }
  by_size.EndSwitch();
  valid.EndIf();
  while (!guards.empty()) {
    guards.back()->EndIf();
    guards.pop_back();
  }
}

}  // namespace kit::graphics
