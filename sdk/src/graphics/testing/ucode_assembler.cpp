// Text in the disassembly's syntax -> microcode words.

#include "kit/graphics/testing/ucode_assembler.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

namespace kit::graphics::testing {
namespace {

struct AssemblyError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(std::string_view where, std::string_view what) {
  throw AssemblyError(fmt::format("'{}': {}", where, what));
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

bool Consume(std::string_view& s, std::string_view prefix) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  s.remove_prefix(prefix.size());
  return true;
}

std::vector<std::string_view> SplitArgs(std::string_view s) {
  std::vector<std::string_view> parts;
  s = Trim(s);
  if (s.empty()) return parts;
  size_t start = 0;
  while (true) {
    const size_t comma = s.find(',', start);
    parts.push_back(Trim(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

uint32_t ParseNumber(std::string_view s, std::string_view where) {
  s = Trim(s);
  if (s.empty()) Fail(where, "a number is missing");
  uint32_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') Fail(where, fmt::format("'{}' is not a number", s));
    value = value * 10 + uint32_t(c - '0');
    if (value > 0xFFFFFF) Fail(where, "number out of range");
  }
  return value;
}

int32_t ParseSigned(std::string_view s, std::string_view where) {
  s = Trim(s);
  const bool negative = Consume(s, "-");
  const int32_t magnitude = int32_t(ParseNumber(s, where));
  return negative ? -magnitude : magnitude;
}

float ParseFloat(std::string_view s, std::string_view where) {
  const std::string text(Trim(s));
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size()) Fail(where, fmt::format("'{}' is not a number", text));
  return value;
}

// Words with the bits that were given: a field written twice with different values is an error
// (two operands that share bits must agree). Defaults can be overwritten.
class FieldWriter {
 public:
  FieldWriter(std::string_view where, ExecInstructionWords defaults = {}) : where_(where), words_(defaults) {}
  void Set(int word, unsigned first, unsigned count, uint32_t value) {
    const uint32_t mask = (count >= 32 ? ~0u : ((1u << count) - 1u)) << first;
    const uint32_t bits = (value << first) & mask;
    if ((value & ~(mask >> first)) != 0) Fail(where_, fmt::format("value {} does not fit in {} bits", value, count));
    if ((words_[word] & assigned_[word] & mask) != (bits & assigned_[word])) {
      Fail(where_, "two parts of the instruction need different values in the same bits");
    }
    words_[word] = (words_[word] & ~mask) | bits;
    assigned_[word] |= mask;
  }
  void SetBit(int word, unsigned bit, bool value) { Set(word, bit, 1, value ? 1 : 0); }
  bool IsAssigned(int word, unsigned bit) const { return (assigned_[word] >> bit) & 1; }
  uint32_t Get(int word, unsigned first, unsigned count) const { return Bits(words_[word], first, count); }
  const ExecInstructionWords& words() const { return words_; }

 private:
  std::string_view where_;
  ExecInstructionWords words_;
  ExecInstructionWords assigned_ = {};
};

struct Predicate {
  bool is_predicated = false;
  bool condition = false;
};

Predicate TakePredicate(std::string_view& s) {
  s = Trim(s);
  Predicate p;
  if (Consume(s, "(p0)")) {
    p = {true, true};
  } else if (Consume(s, "(!p0)")) {
    p = {true, false};
  }
  s = Trim(s);
  return p;
}

std::string_view TakeWord(std::string_view& s) {
  s = Trim(s);
  size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '\t' && s[end] != ',') ++end;
  std::string_view word = s.substr(0, end);
  s = Trim(s.substr(end));
  return word;
}

// An index in one of its forms: N, [N], [N+a0], [N+aL].
struct ParsedIndex {
  uint32_t index = 0;
  AddressingMode mode = AddressingMode::kAbsolute;
  bool bracketed = false;
};

ParsedIndex TakeIndex(std::string_view& s, std::string_view where) {
  ParsedIndex result;
  if (Consume(s, "[")) {
    const size_t close = s.find(']');
    if (close == std::string_view::npos) Fail(where, "']' is missing");
    std::string_view inside = s.substr(0, close);
    s.remove_prefix(close + 1);
    result.bracketed = true;
    const size_t plus = inside.find('+');
    if (plus != std::string_view::npos) {
      const std::string_view reg = inside.substr(plus + 1);
      if (reg == "aL") {
        result.mode = AddressingMode::kLoopRelative;
      } else if (reg == "a0") {
        result.mode = AddressingMode::kAddressRegister;
      } else {
        Fail(where, fmt::format("unknown index register '{}'", reg));
      }
      inside = inside.substr(0, plus);
    }
    result.index = ParseNumber(inside, where);
    return result;
  }
  size_t end = 0;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  result.index = ParseNumber(s.substr(0, end), where);
  s.remove_prefix(end);
  return result;
}

uint8_t ComponentCode(char c, std::string_view where) {
  switch (c) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    case 'w': return 3;
    case '0': return kComponentZero;
    case '1': return kComponentOne;
    default: Fail(where, fmt::format("'{}' is no component", c));
  }
}

InstructionOperand ParseOperand(std::string_view s, std::string_view where) {
  InstructionOperand operand;
  s = Trim(s);
  operand.is_negated = Consume(s, "-");
  if (Consume(s, "r")) {
    operand.storage_source = StorageSource::kRegister;
  } else if (Consume(s, "c")) {
    operand.storage_source = StorageSource::kFloatConstant;
  } else {
    Fail(where, fmt::format("'{}' is no operand", s));
  }
  operand.is_absolute_value = Consume(s, "_abs");
  const ParsedIndex index = TakeIndex(s, where);
  operand.storage_index = index.index;
  operand.addressing_mode = index.mode;
  operand.component_count = 4;
  operand.components = {0, 1, 2, 3};
  if (Consume(s, ".")) {
    if (s.size() > 4) Fail(where, "too many components");
    operand.component_count = uint32_t(s.size());
    for (size_t i = 0; i < s.size(); ++i) operand.components[i] = ComponentCode(s[i], where);
  } else if (!s.empty()) {
    Fail(where, fmt::format("unexpected '{}'", s));
  }
  return operand;
}

InstructionResult ParseResult(std::string_view s, std::string_view where) {
  InstructionResult result;
  s = Trim(s);
  auto indexed = [&](ResultTarget target) {
    result.target = target;
    const ParsedIndex index = TakeIndex(s, where);
    result.index = index.index;
    result.addressing_mode = index.mode;
  };
  if (Consume(s, "oPos")) {
    result.target = ResultTarget::kPosition;
  } else if (Consume(s, "oPts")) {
    result.target = ResultTarget::kPointSize;
  } else if (Consume(s, "oDepth")) {
    result.target = ResultTarget::kDepth;
  } else if (Consume(s, "eA")) {
    result.target = ResultTarget::kExportAddress;
  } else if (Consume(s, "eM")) {
    indexed(ResultTarget::kExportData);
  } else if (Consume(s, "oC")) {
    indexed(ResultTarget::kColor);
  } else if (Consume(s, "o")) {
    indexed(ResultTarget::kInterpolator);
  } else if (Consume(s, "r")) {
    indexed(ResultTarget::kRegister);
  } else {
    Fail(where, fmt::format("'{}' is no result", s));
  }
  result.write_mask = 0xF;
  if (Consume(s, ".")) {
    if (s == "_") {
      result.write_mask = 0;
    } else {
      if (s.size() != 4) Fail(where, "a result mask has four places");
      result.write_mask = 0;
      for (size_t i = 0; i < 4; ++i) {
        if (s[i] == '_') continue;
        result.write_mask |= 1u << i;
        result.components[i] = ComponentCode(s[i], where);
      }
    }
  } else if (!s.empty()) {
    Fail(where, fmt::format("unexpected '{}'", s));
  }
  return result;
}

// Splits "name[_sat]" and looks the name up.
template <typename Opcode, size_t N>
std::optional<Opcode> FindOpcode(std::string_view name, std::string_view (*name_of)(uint32_t)) {
  for (uint32_t i = 0; i < N; ++i) {
    if (name_of(i) == name) return static_cast<Opcode>(i);
  }
  return std::nullopt;
}

std::string_view VectorName(uint32_t i) { return VectorOpcodeInfo(static_cast<AluVectorOpcode>(i)).name; }
std::string_view ScalarName(uint32_t i) { return ScalarOpcodeInfo(static_cast<AluScalarOpcode>(i)).name; }

bool StripSat(std::string_view& name) {
  if (name.size() > 4 && name.substr(name.size() - 4) == "_sat") {
    name.remove_suffix(4);
    return true;
  }
  return false;
}

uint32_t ExportIndex(const InstructionResult& result, ShaderType type, std::string_view where) {
  switch (result.target) {
    case ResultTarget::kExportAddress: return 32;
    case ResultTarget::kExportData:
      if (result.index > 4) Fail(where, "export data registers are eM0 to eM4");
      return 33 + result.index;
    case ResultTarget::kColor:
      if (type != ShaderType::kPixel || result.index > 3) Fail(where, "colour targets are oC0 to oC3 of pixel shaders");
      return result.index;
    case ResultTarget::kDepth:
      if (type != ShaderType::kPixel) Fail(where, "depth is a pixel shader's");
      return 61;
    case ResultTarget::kInterpolator:
      if (type != ShaderType::kVertex || result.index > 15) Fail(where, "interpolators are o0 to o15 of vertex shaders");
      return result.index;
    case ResultTarget::kPosition:
      if (type != ShaderType::kVertex) Fail(where, "the position is a vertex shader's");
      return 62;
    case ResultTarget::kPointSize:
      if (type != ShaderType::kVertex) Fail(where, "the point size is a vertex shader's");
      return 63;
    default: Fail(where, "not an export");
  }
}

struct AluHalf {
  std::string_view text;
  Predicate predicate;
  bool clamp = false;
  InstructionResult result;
  std::vector<InstructionOperand> operands;
};

AluHalf ParseAluHalf(std::string_view text, std::string_view& name) {
  AluHalf half;
  half.text = text;
  std::string_view rest = text;
  half.predicate = TakePredicate(rest);
  name = TakeWord(rest);
  half.clamp = StripSat(name);
  std::vector<std::string_view> args = SplitArgs(rest);
  if (args.empty()) Fail(text, "the result is missing");
  half.result = ParseResult(args[0], text);
  for (size_t i = 1; i < args.size(); ++i) half.operands.push_back(ParseOperand(args[i], text));
  return half;
}

void EncodeSlot(FieldWriter& w, int slot, const InstructionOperand& operand, std::string_view where,
                bool& constant_relative_a0, std::array<std::optional<bool>, 3>& constant_relative) {
  // Slot A = 0, B = 1, C = 2: field in d2, swizzle in d1, negate d1 26 - slot, register d2 31 - slot.
  const unsigned field_first = 16 - 8 * slot;
  w.SetBit(1, 26 - slot, operand.is_negated);
  if (operand.storage_source == StorageSource::kRegister) {
    if (operand.addressing_mode == AddressingMode::kAddressRegister) Fail(where, "registers are not addressed by a0");
    if (operand.storage_index > 63) Fail(where, "registers are r0 to r63");
    w.SetBit(2, 31 - slot, true);
    w.Set(2, field_first, 8,
          operand.storage_index | (operand.addressing_mode == AddressingMode::kLoopRelative ? 0x40 : 0) |
              (operand.is_absolute_value ? 0x80 : 0));
  } else {
    if (operand.storage_index > 255) Fail(where, "float constants are c0 to c255");
    w.SetBit(2, 31 - slot, false);
    w.Set(2, field_first, 8, operand.storage_index);
    w.SetBit(0, 7, operand.is_absolute_value);
    constant_relative[slot] = operand.addressing_mode != AddressingMode::kAbsolute;
    if (operand.addressing_mode != AddressingMode::kAbsolute) {
      constant_relative_a0 = operand.addressing_mode == AddressingMode::kAddressRegister;
      w.SetBit(1, 29, constant_relative_a0);
    }
  }
}

void EncodeFourComponentSwizzle(FieldWriter& w, int slot, const InstructionOperand& operand, std::string_view where) {
  if (operand.component_count != 4) Fail(where, "vector operands have four components");
  uint32_t swizzle = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    if (operand.components[i] > 3) Fail(where, "operands select x, y, z or w");
    swizzle |= ((operand.components[i] - i) & 3) << (2 * i);
  }
  w.Set(1, 16 - 8 * slot, 8, swizzle);
}

void EncodeResultMask(FieldWriter& w, const InstructionResult& result, bool vector, std::string_view where) {
  for (uint32_t i = 0; i < 4; ++i) {
    if ((result.write_mask >> i & 1) && result.components[i] != i) Fail(where, "ALU results are not swizzled");
  }
  w.Set(0, vector ? 16 : 20, 4, result.write_mask);
}

ExecInstructionWords AssembleAlu(std::string_view vector_text, std::string_view scalar_text, ShaderType type) {
  // The default no-operation: max r0._, r0, r0 and retain_prev r0._.
  FieldWriter w(vector_text.empty() ? scalar_text : vector_text,
                {uint32_t(AluScalarOpcode::kRetainPrev) << 26, 0, (uint32_t(AluVectorOpcode::kMax) << 24) | (7u << 29)});
  std::array<std::optional<bool>, 3> constant_relative;
  bool constant_relative_a0 = false;

  std::optional<AluHalf> vector;
  std::optional<AluHalf> scalar;
  if (!vector_text.empty()) {
    std::string_view name;
    AluHalf half = ParseAluHalf(vector_text, name);
    const auto opcode = FindOpcode<AluVectorOpcode, 32>(name, VectorName);
    if (!opcode) Fail(vector_text, fmt::format("unknown vector operation '{}'", name));
    const AluVectorOpcodeInfo& info = VectorOpcodeInfo(*opcode);
    if (half.operands.size() != info.operand_count) {
      Fail(vector_text, fmt::format("{} takes {} operands", name, info.operand_count));
    }
    w.Set(2, 24, 5, uint32_t(*opcode));
    for (size_t i = 0; i < half.operands.size(); ++i) {
      EncodeSlot(w, int(i), half.operands[i], vector_text, constant_relative_a0, constant_relative);
      EncodeFourComponentSwizzle(w, int(i), half.operands[i], vector_text);
    }
    vector = std::move(half);
  }
  if (!scalar_text.empty()) {
    std::string_view name;
    AluHalf half = ParseAluHalf(scalar_text, name);
    std::optional<AluScalarOpcode> opcode = FindOpcode<AluScalarOpcode, 64>(name, ScalarName);
    if (!opcode) Fail(scalar_text, fmt::format("unknown scalar operation '{}'", name));
    const AluScalarOpcodeInfo& info = ScalarOpcodeInfo(*opcode);
    switch (info.operand_kind) {
      case AluScalarOperandKind::kNone:
        if (!half.operands.empty()) Fail(scalar_text, fmt::format("{} takes no operand", name));
        w.Set(0, 26, 6, uint32_t(*opcode));
        break;
      case AluScalarOperandKind::kOne: {
        if (half.operands.size() != 1) Fail(scalar_text, fmt::format("{} takes one operand", name));
        const InstructionOperand& operand = half.operands[0];
        const uint32_t count = info.two_components ? 2 : 1;
        if (operand.component_count != count) Fail(scalar_text, fmt::format("{} reads {} components", name, count));
        w.Set(0, 26, 6, uint32_t(*opcode));
        EncodeSlot(w, 2, operand, scalar_text, constant_relative_a0, constant_relative);
        if (operand.components[0] > 3 || (count == 2 && operand.components[1] > 3)) {
          Fail(scalar_text, "operands select x, y, z or w");
        }
        w.Set(1, 6, 2, (operand.components[0] + 1) & 3);
        if (count == 2) w.Set(1, 0, 2, operand.components[1]);
        break;
      }
      case AluScalarOperandKind::kConstantAndRegister: {
        if (half.operands.size() != 2 || half.operands[0].storage_source != StorageSource::kFloatConstant ||
            half.operands[1].storage_source != StorageSource::kRegister) {
          Fail(scalar_text, fmt::format("{} takes a constant and a register", name));
        }
        const InstructionOperand& constant = half.operands[0];
        const InstructionOperand& reg = half.operands[1];
        if (constant.component_count != 1 || reg.component_count != 1 || constant.components[0] > 3 ||
            reg.components[0] > 3) {
          Fail(scalar_text, "both operands select one of x, y, z, w");
        }
        if (constant.is_negated != reg.is_negated || constant.is_absolute_value != reg.is_absolute_value) {
          Fail(scalar_text, "both operands share negation and absolute value");
        }
        if (reg.addressing_mode != AddressingMode::kAbsolute || reg.storage_index > 63) {
          Fail(scalar_text, "the register is r0 to r63, absolute");
        }
        const uint32_t base = uint32_t(*opcode) & ~1u;
        w.Set(0, 26, 6, base | (reg.storage_index & 1));
        w.Set(2, 29, 1, (reg.storage_index >> 1) & 1);
        w.Set(1, 2, 4, reg.storage_index >> 2);
        w.Set(1, 0, 2, reg.components[0]);
        w.Set(2, 0, 8, constant.storage_index);
        w.SetBit(1, 24, constant.is_negated);
        w.SetBit(0, 7, constant.is_absolute_value);
        w.Set(1, 6, 2, (constant.components[0] + 1) & 3);
        if (constant.addressing_mode != AddressingMode::kAbsolute) {
          const bool a_and_b_registers = w.Get(2, 30, 2) == 3;
          w.SetBit(1, a_and_b_registers ? 31 : 30, true);
          w.SetBit(1, 29, constant.addressing_mode == AddressingMode::kAddressRegister);
        }
        break;
      }
    }
    scalar = std::move(half);
  }

  // Relative flags of constant slots: the first constant slot (A, B, C order) takes d1 bit 31,
  // the second bit 30.
  unsigned constant_number = 0;
  for (int slot = 0; slot < 3; ++slot) {
    if (w.Get(2, 31 - slot, 1) != 0) continue;
    if (constant_relative[slot].has_value()) w.SetBit(1, constant_number == 0 ? 31 : 30, *constant_relative[slot]);
    ++constant_number;
  }

  // Predication is shared.
  const Predicate predicate = vector ? vector->predicate : scalar ? scalar->predicate : Predicate{};
  if (vector && scalar &&
      (vector->predicate.is_predicated != scalar->predicate.is_predicated ||
       vector->predicate.condition != scalar->predicate.condition)) {
    Fail(scalar_text, "both halves share their predication");
  }
  w.SetBit(1, 28, predicate.is_predicated);
  w.SetBit(1, 27, predicate.condition);

  // Results: registers, or one export target for both halves.
  const bool is_export = (vector && vector->result.target != ResultTarget::kRegister) ||
                         (scalar && scalar->result.target != ResultTarget::kRegister);
  if (vector) w.SetBit(0, 24, vector->clamp);
  if (scalar) w.SetBit(0, 25, scalar->clamp);
  if (!is_export) {
    if (vector) {
      const InstructionResult& r = vector->result;
      if (r.addressing_mode == AddressingMode::kAddressRegister || r.index > 63) Fail(vector_text, "bad result register");
      w.Set(0, 0, 6, r.index);
      w.SetBit(0, 6, r.addressing_mode == AddressingMode::kLoopRelative);
      EncodeResultMask(w, r, true, vector_text);
    }
    if (scalar) {
      const InstructionResult& r = scalar->result;
      if (r.addressing_mode == AddressingMode::kAddressRegister || r.index > 63) Fail(scalar_text, "bad result register");
      w.Set(0, 8, 6, r.index);
      w.SetBit(0, 14, r.addressing_mode == AddressingMode::kLoopRelative);
      EncodeResultMask(w, r, false, scalar_text);
    }
    return w.words();
  }
  w.SetBit(0, 15, true);
  uint32_t vector_mask = 0;
  uint32_t scalar_mask = 0;
  bool zero_unwritten = false;
  for (const std::optional<AluHalf>* half : {&vector, &scalar}) {
    if (!*half) continue;
    const InstructionResult& r = (*half)->result;
    if (r.target == ResultTarget::kRegister) Fail((*half)->text, "both halves of an export write the export");
    if (r.addressing_mode == AddressingMode::kAddressRegister) Fail((*half)->text, "exports are not addressed by a0");
    w.Set(0, 0, 6, ExportIndex(r, type, (*half)->text));
    w.SetBit(0, 6, r.addressing_mode == AddressingMode::kLoopRelative);
  }
  if (vector) {
    const InstructionResult& r = vector->result;
    for (uint32_t i = 0; i < 4; ++i) {
      if (!(r.write_mask >> i & 1)) continue;
      if (r.components[i] == i) {
        vector_mask |= 1u << i;
      } else if (r.components[i] == kComponentOne) {
        vector_mask |= 1u << i;
        scalar_mask |= 1u << i;
      } else if (r.components[i] == kComponentZero) {
        zero_unwritten = true;
      } else {
        Fail(vector_text, "export components are their own, 0 or 1");
      }
    }
  }
  if (scalar) {
    const InstructionResult& r = scalar->result;
    for (uint32_t i = 0; i < 4; ++i) {
      if (!(r.write_mask >> i & 1)) continue;
      if (r.components[i] != i) Fail(scalar_text, "scalar export components are their own");
      scalar_mask |= 1u << i;
    }
  }
  w.Set(0, 16, 4, vector_mask);
  w.Set(0, 20, 4, scalar_mask);
  w.SetBit(0, 14, zero_unwritten);
  return w.words();
}

uint32_t FetchResultSwizzle(const InstructionResult& result) {
  uint32_t swizzle = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t code = (result.write_mask >> i & 1) ? result.components[i] : 7;
    swizzle |= code << (3 * i);
  }
  return swizzle;
}

void EncodeFetchResult(FieldWriter& w, const InstructionResult& result, std::string_view where) {
  if (result.target != ResultTarget::kRegister || result.index > 63 ||
      result.addressing_mode == AddressingMode::kAddressRegister) {
    Fail(where, "fetches write a register");
  }
  w.Set(0, 12, 6, result.index);
  w.SetBit(0, 18, result.addressing_mode == AddressingMode::kLoopRelative);
  w.Set(1, 0, 12, FetchResultSwizzle(result));
}

void EncodeFetchSource(FieldWriter& w, const InstructionOperand& operand, std::string_view where) {
  if (operand.storage_source != StorageSource::kRegister || operand.storage_index > 63 ||
      operand.addressing_mode == AddressingMode::kAddressRegister || operand.is_negated ||
      operand.is_absolute_value) {
    Fail(where, "fetches read a plain register");
  }
  w.Set(0, 5, 6, operand.storage_index);
  w.SetBit(0, 11, operand.addressing_mode == AddressingMode::kLoopRelative);
}

// Splits "Key=Value" attributes from positional arguments.
bool SplitAttribute(std::string_view arg, std::string_view& key, std::string_view& value) {
  const size_t eq = arg.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(arg.substr(0, eq));
  value = Trim(arg.substr(eq + 1));
  return true;
}

uint32_t FilterCode(std::string_view value, std::string_view where) {
  static constexpr std::string_view kNames[] = {"point", "linear", "basemap", "keep"};
  for (uint32_t i = 0; i < 4; ++i) {
    if (kNames[i] == value) return i;
  }
  Fail(where, fmt::format("unknown filter '{}'", value));
}

uint32_t AnisoCode(std::string_view value, std::string_view where) {
  static constexpr std::string_view kNames[] = {"disabled", "max1to1", "max2to1", "max4to1", "max8to1", "max16to1"};
  for (uint32_t i = 0; i < 6; ++i) {
    if (kNames[i] == value) return i;
  }
  if (value == "keep") return 7;
  Fail(where, fmt::format("unknown anisotropic filter '{}'", value));
}

uint32_t VertexFormatCode(std::string_view value, std::string_view where) {
  for (uint32_t i = 1; i < 64; ++i) {
    if (VertexFormatName(i) == value) return i;
  }
  return ParseNumber(value, where);
}

// Fixed point with `scale` steps per unit in a signed field of `bits`.
uint32_t FixedField(float value, float scale, unsigned bits, std::string_view where) {
  const float scaled = value * scale;
  const int32_t steps = int32_t(std::lround(scaled));
  const int32_t limit = 1 << (bits - 1);
  if (float(steps) != scaled || steps < -limit || steps >= limit) Fail(where, "value cannot be encoded");
  return uint32_t(steps) & ((1u << bits) - 1u);
}

ExecInstructionWords AssembleVertexFetch(std::string_view text) {
  FieldWriter w(text);
  std::string_view rest = text;
  const Predicate predicate = TakePredicate(rest);
  const std::string_view name = TakeWord(rest);
  const bool mini = name == "vfetch_mini";
  const std::vector<std::string_view> args = SplitArgs(rest);
  size_t positional = mini ? 1 : 3;
  if (args.size() < positional) Fail(text, "result, source and vfN are needed");
  w.SetBit(1, 31, predicate.is_predicated);
  w.SetBit(2, 31, predicate.condition);
  w.SetBit(1, 30, mini);
  EncodeFetchResult(w, ParseResult(args[0], text), text);
  if (!mini) {
    const InstructionOperand source = ParseOperand(args[1], text);
    EncodeFetchSource(w, source, text);
    if (source.component_count != 1 || source.components[0] > 3) Fail(text, "the source is one component");
    w.Set(0, 30, 2, source.components[0]);
    std::string_view vf = args[2];
    if (!Consume(vf, "vf")) Fail(text, "the fetch constant is vfN");
    const uint32_t n = ParseNumber(vf, text);
    if (n > 95) Fail(text, "vertex fetch constants are vf0 to vf95");
    const uint32_t slot = 95 - n;
    w.Set(0, 20, 5, slot / 3);
    w.Set(0, 25, 2, slot % 3);
  }
  for (size_t i = positional; i < args.size(); ++i) {
    std::string_view key, value;
    if (!SplitAttribute(args[i], key, value)) Fail(text, fmt::format("unexpected '{}'", args[i]));
    if (key == "RoundIndex" && value == "true" && !mini) {
      w.SetBit(1, 15, true);
    } else if (key == "ExpAdjust") {
      w.Set(1, 24, 6, uint32_t(ParseSigned(value, text)) & 0x3F);
    } else if (key == "Offset") {
      w.Set(2, 8, 23, uint32_t(ParseSigned(value, text)) & 0x7FFFFF);
    } else if (key == "DataFormat") {
      w.Set(1, 16, 6, VertexFormatCode(value, text));
    } else if (key == "Stride" && !mini) {
      w.Set(2, 0, 8, ParseNumber(value, text));
    } else if (key == "Signed" && value == "true") {
      w.SetBit(1, 12, true);
    } else if (key == "NumFormat" && value == "integer") {
      w.SetBit(1, 13, true);
    } else if (key == "PrefetchCount") {
      const uint32_t count = ParseNumber(value, text);
      if (count < 2 || count > 8) Fail(text, "PrefetchCount is 2 to 8");
      w.Set(0, 27, 3, count - 1);
    } else {
      Fail(text, fmt::format("unknown attribute '{}'", args[i]));
    }
  }
  return w.words();
}

struct TextureOpcodeName {
  std::string_view name;
  TextureFetchOpcode opcode;
  TextureDimension dimension;
};

std::optional<TextureOpcodeName> FindTextureOpcode(std::string_view name) {
  static constexpr std::pair<std::string_view, TextureFetchOpcode> kPrefixed[] = {
      {"tfetch", TextureFetchOpcode::kTextureFetch},
      {"getBCF", TextureFetchOpcode::kGetBorderColorFraction},
      {"getCompTexLOD", TextureFetchOpcode::kGetComputedTexLod},
      {"getWeights", TextureFetchOpcode::kGetWeights},
  };
  static constexpr std::pair<std::string_view, TextureDimension> kDimensions[] = {
      {"1D", TextureDimension::k1D}, {"2D", TextureDimension::k2D},
      {"3D", TextureDimension::k3D}, {"Cube", TextureDimension::kCube}};
  for (const auto& [prefix, opcode] : kPrefixed) {
    for (const auto& [suffix, dimension] : kDimensions) {
      if (name.size() == prefix.size() + suffix.size() && name.substr(0, prefix.size()) == prefix &&
          name.substr(prefix.size()) == suffix) {
        return TextureOpcodeName{name, opcode, dimension};
      }
    }
  }
  if (name == "getGradients") return TextureOpcodeName{name, TextureFetchOpcode::kGetGradients, TextureDimension::k2D};
  if (name == "setTexLOD") return TextureOpcodeName{name, TextureFetchOpcode::kSetTexLod, TextureDimension::k2D};
  if (name == "setGradientH") return TextureOpcodeName{name, TextureFetchOpcode::kSetGradientH, TextureDimension::k2D};
  if (name == "setGradientV") return TextureOpcodeName{name, TextureFetchOpcode::kSetGradientV, TextureDimension::k2D};
  return std::nullopt;
}

ExecInstructionWords AssembleTextureFetch(std::string_view text, const TextureOpcodeName& op) {
  // Defaults: fetch valid only, filters and anisotropy from the fetch constant, computed LOD.
  FieldWriter w(text, {(1u << 19), (3u << 12) | (3u << 14) | (3u << 16) | (7u << 18) | (3u << 24) | (3u << 26) |
                                       (1u << 28) | 0xFFFu,
                       0});
  std::string_view rest = text;
  const Predicate predicate = TakePredicate(rest);
  TakeWord(rest);
  const std::vector<std::string_view> args = SplitArgs(rest);
  const bool has_result = op.opcode != TextureFetchOpcode::kSetTexLod &&
                          op.opcode != TextureFetchOpcode::kSetGradientH &&
                          op.opcode != TextureFetchOpcode::kSetGradientV;
  const size_t positional = has_result ? 3 : 2;
  if (args.size() < positional) Fail(text, "operands are missing");
  w.Set(0, 0, 5, uint32_t(op.opcode));
  w.Set(2, 14, 2, uint32_t(op.dimension));
  w.SetBit(1, 31, predicate.is_predicated);
  w.SetBit(2, 31, predicate.condition);
  size_t next = 0;
  if (has_result) EncodeFetchResult(w, ParseResult(args[next++], text), text);
  const InstructionOperand source = ParseOperand(args[next++], text);
  EncodeFetchSource(w, source, text);
  for (uint32_t i = 0; i < source.component_count && i < 3; ++i) {
    if (source.components[i] > 3) Fail(text, "the source selects x, y, z or w");
    w.Set(0, 26 + 2 * i, 2, source.components[i]);
  }
  std::string_view tf = args[next++];
  if (!Consume(tf, "tf")) Fail(text, "the fetch constant is tfN");
  w.Set(0, 20, 5, ParseNumber(tf, text));
  for (size_t i = positional; i < args.size(); ++i) {
    std::string_view key, value;
    if (!SplitAttribute(args[i], key, value)) Fail(text, fmt::format("unexpected '{}'", args[i]));
    if (key == "FetchValidOnly" && value == "false") {
      w.SetBit(0, 19, false);
    } else if (key == "UnnormalizedTextureCoords" && value == "true") {
      w.SetBit(0, 25, true);
    } else if (key == "MagFilter") {
      w.Set(1, 12, 2, FilterCode(value, text));
    } else if (key == "MinFilter") {
      w.Set(1, 14, 2, FilterCode(value, text));
    } else if (key == "MipFilter") {
      w.Set(1, 16, 2, FilterCode(value, text));
    } else if (key == "AnisoFilter") {
      w.Set(1, 18, 3, AnisoCode(value, text));
    } else if (key == "VolMagFilter") {
      w.Set(1, 24, 2, FilterCode(value, text));
    } else if (key == "VolMinFilter") {
      w.Set(1, 26, 2, FilterCode(value, text));
    } else if (key == "UseComputedLOD" && value == "false") {
      w.SetBit(1, 28, false);
    } else if (key == "UseRegisterLOD" && value == "true") {
      w.SetBit(1, 29, true);
    } else if (key == "UseRegisterGradients" && value == "true") {
      w.SetBit(2, 0, true);
    } else if (key == "LODBias") {
      w.Set(2, 2, 7, FixedField(ParseFloat(value, text), 16.0f, 7, text));
    } else if (key == "OffsetX") {
      w.Set(2, 16, 5, FixedField(ParseFloat(value, text), 2.0f, 5, text));
    } else if (key == "OffsetY") {
      w.Set(2, 21, 5, FixedField(ParseFloat(value, text), 2.0f, 5, text));
    } else if (key == "OffsetZ") {
      w.Set(2, 26, 5, FixedField(ParseFloat(value, text), 2.0f, 5, text));
    } else {
      Fail(text, fmt::format("unknown attribute '{}'", args[i]));
    }
  }
  return w.words();
}

// One execution instruction from its line(s): the first line, and for an ALU instruction the
// scalar half (without its "+").
ExecInstructionWords AssembleExecInstruction(std::string_view first, std::string_view scalar_line, ShaderType type,
                                             bool& is_fetch) {
  std::string_view rest = first;
  TakePredicate(rest);
  const std::string_view name = TakeWord(rest);
  is_fetch = false;
  if (name == "vfetch_full" || name == "vfetch_mini") {
    if (!scalar_line.empty()) Fail(scalar_line, "only ALU instructions have a scalar half");
    is_fetch = true;
    return AssembleVertexFetch(first);
  }
  if (const auto op = FindTextureOpcode(name)) {
    if (!scalar_line.empty()) Fail(scalar_line, "only ALU instructions have a scalar half");
    is_fetch = true;
    return AssembleTextureFetch(first, *op);
  }
  if (name == "nop") {
    if (!scalar_line.empty()) Fail(scalar_line, "a nop has no scalar half");
    std::string_view pred_text = first;
    const Predicate predicate = TakePredicate(pred_text);
    ExecInstructionWords words = AssembleAlu("", "", type);
    if (predicate.is_predicated) words[1] |= (1u << 28) | (predicate.condition ? (1u << 27) : 0);
    return words;
  }
  std::string_view bare = name;
  StripSat(bare);
  if (FindOpcode<AluVectorOpcode, 32>(bare, VectorName)) return AssembleAlu(first, scalar_line, type);
  if (FindOpcode<AluScalarOpcode, 64>(bare, ScalarName)) {
    if (!scalar_line.empty()) Fail(scalar_line, "a scalar operation cannot pair with another");
    return AssembleAlu("", first, type);
  }
  Fail(first, fmt::format("unknown instruction '{}'", name));
}

// ---------------------------------------------------------------------------------------------
// Control flow

struct PendingExec {
  ControlFlowInstruction cf;
  std::vector<ExecInstructionWords> instructions;
  uint32_t sequence = 0;
};

ControlFlowInstruction MakeControlFlow(ControlFlowOpcode opcode) {
  ControlFlowInstruction cf;
  cf.w1 = uint32_t(opcode) << 12;
  return cf;
}

// Reads "[!]bN" into a bool constant and condition.
void TakeBoolConstant(std::string_view text, std::string_view where, ControlFlowInstruction& cf) {
  text = Trim(text);
  const bool negated = Consume(text, "!");
  if (!Consume(text, "b")) Fail(where, "a bool constant bN is expected");
  const uint32_t index = ParseNumber(text, where);
  if (index > 255) Fail(where, "bool constants are b0 to b255");
  cf.w1 |= index << 2;
  if (!negated) cf.w1 |= 1u << 10;
}

uint32_t TakeLabel(std::string_view text, std::string_view where) {
  text = Trim(text);
  if (!Consume(text, "L")) Fail(where, "a label LN is expected");
  const uint32_t address = ParseNumber(text, where);
  if (address > 0x1FFF) Fail(where, "label out of range");
  return address;
}

uint32_t TakeLoopConstant(std::string_view text, std::string_view where) {
  text = Trim(text);
  if (!Consume(text, "i")) Fail(where, "a loop constant iN is expected");
  const uint32_t index = ParseNumber(text, where);
  if (index > 31) Fail(where, "loop constants are i0 to i31");
  return index;
}

// A control-flow line; `is_exec` tells the caller to gather the block that follows.
ControlFlowInstruction AssembleControlFlow(std::string_view line, ShaderType type, bool& is_exec) {
  is_exec = false;
  std::string_view text = line;
  bool predicate_clean = true;
  const size_t comment = text.find("//");
  if (comment != std::string_view::npos) {
    if (Trim(text.substr(comment + 2)) != "PredicateClean=false") Fail(line, "unknown comment");
    predicate_clean = false;
    text = Trim(text.substr(0, comment));
  }
  const Predicate predicate = TakePredicate(text);
  const std::string_view name = TakeWord(text);
  const std::vector<std::string_view> args = SplitArgs(text);
  auto no_comment = [&] {
    if (!predicate_clean) Fail(line, "only exec instructions carry PredicateClean");
  };

  if (name == "exec" || name == "exece" || name == "cexec" || name == "cexece") {
    is_exec = true;
    const bool is_end = name.back() == 'e';
    const bool conditional = name[0] == 'c';
    ControlFlowInstruction cf;
    size_t next = 0;
    if (conditional) {
      if (predicate.is_predicated) Fail(line, "cexec is not predicated");
      cf = MakeControlFlow(predicate_clean ? (is_end ? ControlFlowOpcode::kCondExecPredCleanEnd
                                                      : ControlFlowOpcode::kCondExecPredClean)
                                           : (is_end ? ControlFlowOpcode::kCondExecEnd : ControlFlowOpcode::kCondExec));
      if (args.empty()) Fail(line, "cexec needs a bool constant");
      TakeBoolConstant(args[next++], line, cf);
    } else if (predicate.is_predicated) {
      cf = MakeControlFlow(is_end ? ControlFlowOpcode::kCondExecPredEnd : ControlFlowOpcode::kCondExecPred);
      if (predicate.condition) cf.w1 |= 1u << 10;
      if (predicate_clean) cf.w1 |= 1u << 9;
    } else {
      cf = MakeControlFlow(is_end ? ControlFlowOpcode::kExecEnd : ControlFlowOpcode::kExec);
      if (predicate_clean) cf.w1 |= 1u << 9;
    }
    // "exec Yield=true" has no comma before the attribute.
    std::vector<std::string_view> rest(args.begin() + std::ptrdiff_t(next), args.end());
    if (!conditional && rest.empty()) {
      const std::string_view attribute = Trim(text);
      if (!attribute.empty()) rest.push_back(attribute);
    }
    for (std::string_view attribute : rest) {
      if (attribute == "Yield=true") {
        cf.w0 |= 1u << 15;
      } else {
        Fail(line, fmt::format("unexpected '{}'", attribute));
      }
    }
    return cf;
  }
  no_comment();
  if (name == "cnop") return MakeControlFlow(ControlFlowOpcode::kNop);
  if (name == "ret") return MakeControlFlow(ControlFlowOpcode::kReturn);
  if (name == "loop") {
    if (args.size() < 2 || args.size() > 3) Fail(line, "loop iN, LN[, Repeat=true]");
    ControlFlowInstruction cf = MakeControlFlow(ControlFlowOpcode::kLoopStart);
    cf.w0 |= TakeLoopConstant(args[0], line) << 16;
    cf.w0 |= TakeLabel(args[1], line);
    if (args.size() == 3) {
      if (args[2] != "Repeat=true") Fail(line, fmt::format("unexpected '{}'", args[2]));
      cf.w0 |= 1u << 13;
    }
    return cf;
  }
  if (name == "endloop") {
    if (args.size() != 2) Fail(line, "endloop iN, LN");
    ControlFlowInstruction cf = MakeControlFlow(ControlFlowOpcode::kLoopEnd);
    cf.w0 |= TakeLoopConstant(args[0], line) << 16;
    cf.w0 |= TakeLabel(args[1], line);
    if (predicate.is_predicated) cf.w0 |= 1u << 21;
    if (predicate.condition) cf.w1 |= 1u << 10;
    return cf;
  }
  if (name == "call" || name == "jmp" || name == "ccall" || name == "cjmp") {
    const bool is_call = name == "call" || name == "ccall";
    ControlFlowInstruction cf = MakeControlFlow(is_call ? ControlFlowOpcode::kCondCall : ControlFlowOpcode::kCondJmp);
    if (name[0] == 'c' && name != "call") {
      if (args.size() != 2) Fail(line, "a conditional branch takes bN, LN");
      TakeBoolConstant(args[0], line, cf);
      cf.w0 |= TakeLabel(args[1], line);
    } else {
      if (args.size() != 1) Fail(line, "a branch takes LN");
      cf.w0 |= TakeLabel(args[0], line);
      if (predicate.is_predicated) {
        cf.w0 |= 1u << 14;
        if (predicate.condition) cf.w1 |= 1u << 10;
      } else {
        cf.w0 |= 1u << 13;
      }
    }
    return cf;
  }
  if (name == "alloc") {
    ControlFlowInstruction cf = MakeControlFlow(ControlFlowOpcode::kAlloc);
    const std::string_view what = Trim(text);
    if (what.empty()) return cf;
    if (what == "position") {
      cf.w1 |= 1u << 9;
    } else if ((what == "interpolators" && type == ShaderType::kVertex) ||
               (what == "colors" && type == ShaderType::kPixel)) {
      cf.w1 |= 2u << 9;
    } else {
      std::string_view rest = what;
      if (!Consume(rest, "export")) Fail(line, "alloc position, interpolators, colors or export = N");
      rest = Trim(rest);
      if (!Consume(rest, "=")) Fail(line, "alloc export = N");
      const uint32_t size = ParseNumber(rest, line);
      if (size > 7) Fail(line, "export sizes are 0 to 7");
      cf.w1 |= 3u << 9;
      cf.w0 |= size;
    }
    return cf;
  }
  Fail(line, fmt::format("unknown control-flow instruction '{}'", name));
}

bool IsLabelLine(std::string_view line) {
  line = Trim(line);
  return Consume(line, "label L");
}

struct Marker {
  size_t begin;
  size_t end;
  bool is_control_flow;
};

std::vector<Marker> FindMarkers(std::string_view text) {
  std::vector<Marker> markers;
  size_t position = 0;
  while ((position = text.find("/*", position)) != std::string_view::npos) {
    const size_t close = text.find("*/", position + 2);
    if (close == std::string_view::npos) throw AssemblyError("'/*' without '*/'");
    const std::string_view inside = text.substr(position + 2, close - position - 2);
    markers.push_back({position, close + 2, inside.find('.') != std::string_view::npos});
    position = close + 2;
  }
  return markers;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t newline = text.find('\n', start);
    const std::string_view line = Trim(text.substr(start, newline == std::string_view::npos ? std::string_view::npos
                                                                                            : newline - start));
    if (!line.empty() && !IsLabelLine(line)) lines.push_back(line);
    if (newline == std::string_view::npos) break;
    start = newline + 1;
  }
  return lines;
}

}  // namespace

bool AssembleInstruction(std::string_view text, ShaderType type, ExecInstructionWords& out, bool& is_fetch,
                         std::string* error) {
  try {
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.empty() || lines.size() > 2) throw AssemblyError("one instruction of one or two lines is expected");
    std::string_view scalar;
    if (lines.size() == 2) {
      scalar = lines[1];
      if (!Consume(scalar, "+")) Fail(lines[1], "the second line of an ALU instruction begins with '+'");
      scalar = Trim(scalar);
    }
    out = AssembleExecInstruction(lines[0], scalar, type, is_fetch);
    return true;
  } catch (const AssemblyError& e) {
    if (error) *error = e.what();
    return false;
  }
}

AssembledUcode AssembleUcode(std::string_view text, ShaderType type) {
  AssembledUcode result;
  try {
    const std::vector<Marker> markers = FindMarkers(text);
    for (const std::string_view line : Lines(text.substr(0, markers.empty() ? text.size() : markers[0].begin))) {
      Fail(line, "text before the first control-flow marker");
    }
    // Each control-flow marker with the lines up to the next control-flow marker; instruction
    // markers inside are dropped.
    std::vector<ControlFlowInstruction> control_flow;
    std::vector<PendingExec> execs;
    std::vector<size_t> exec_cf_index;
    for (size_t m = 0; m < markers.size(); ++m) {
      if (!markers[m].is_control_flow) {
        if (m == 0) throw AssemblyError("an instruction marker before the first control-flow marker");
        continue;
      }
      std::vector<std::string_view> lines;
      size_t n = m;
      do {
        const size_t body_end = n + 1 < markers.size() ? markers[n + 1].begin : text.size();
        for (std::string_view line : Lines(text.substr(markers[n].end, body_end - markers[n].end))) {
          lines.push_back(line);
        }
        ++n;
      } while (n < markers.size() && !markers[n].is_control_flow);

      if (lines.empty()) {
        control_flow.push_back(MakeControlFlow(ControlFlowOpcode::kMarkVsFetchDone));
        continue;
      }
      bool is_exec = false;
      const ControlFlowInstruction cf = AssembleControlFlow(lines[0], type, is_exec);
      if (!is_exec) {
        if (lines.size() > 1) Fail(lines[1], "instructions follow only an exec");
        control_flow.push_back(cf);
        continue;
      }
      PendingExec exec;
      exec.cf = cf;
      bool serialize = false;
      for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] == "serialize") {
          serialize = true;
          continue;
        }
        if (lines[i].front() == '+') Fail(lines[i], "a scalar half without its vector half");
        std::string_view scalar;
        if (i + 1 < lines.size() && lines[i + 1].front() == '+') {
          scalar = Trim(lines[i + 1].substr(1));
        }
        bool is_fetch = false;
        const ExecInstructionWords words = AssembleExecInstruction(lines[i], scalar, type, is_fetch);
        if (!scalar.empty()) ++i;
        const uint32_t n_in_block = uint32_t(exec.instructions.size());
        if (n_in_block >= 6) Fail(lines[i], "an exec block holds at most 6 instructions");
        exec.sequence |= (is_fetch ? 1u : 0u) << (2 * n_in_block);
        exec.sequence |= (serialize ? 1u : 0u) << (2 * n_in_block + 1);
        serialize = false;
        exec.instructions.push_back(words);
      }
      if (serialize) Fail(lines.back(), "serialize without an instruction");
      exec_cf_index.push_back(control_flow.size());
      control_flow.push_back(cf);
      execs.push_back(std::move(exec));
    }
    if (control_flow.size() % 2) control_flow.push_back(MakeControlFlow(ControlFlowOpcode::kNop));

    const uint32_t pair_count = uint32_t(control_flow.size() / 2);
    uint32_t address = pair_count;
    for (size_t e = 0; e < execs.size(); ++e) {
      if (address > 0xFFF) throw AssemblyError("the program is too long");
      ControlFlowInstruction& cf = control_flow[exec_cf_index[e]];
      cf.w0 |= address | (uint32_t(execs[e].instructions.size()) << 12) | (execs[e].sequence << 16);
      address += uint32_t(execs[e].instructions.size());
    }
    for (uint32_t p = 0; p < pair_count; ++p) {
      for (uint32_t word : PackControlFlowPair(control_flow[2 * p], control_flow[2 * p + 1])) {
        result.words.push_back(word);
      }
    }
    for (const PendingExec& exec : execs) {
      for (const ExecInstructionWords& d : exec.instructions) result.words.insert(result.words.end(), d.begin(), d.end());
    }
  } catch (const AssemblyError& e) {
    result.words.clear();
    result.error = e.what();
  }
  return result;
}

}  // namespace kit::graphics::testing
