// Editing passes over finished SPIR-V modules: resource names, texture and sampler names by
// place, and the motion-vector variant of a vertex shader. Each works on the words alone.

#include "kit/graphics/spirv_module_passes.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace kit::graphics {

namespace {

constexpr uint32_t kHeaderWords = 5;

// Opcodes and enumerants the passes read.
enum : uint32_t {
  kOpName = 5, kOpSource = 3, kOpExtension = 10, kOpExtInstImport = 11, kOpMemoryModel = 14, kOpEntryPoint = 15,
  kOpExecutionMode = 16, kOpCapability = 17, kOpTypeVoid = 19, kOpTypeBool = 20, kOpTypeInt = 21, kOpTypeFloat = 22,
  kOpTypeVector = 23, kOpTypeImage = 25, kOpTypeSampler = 26, kOpTypeStruct = 30, kOpTypePointer = 32,
  kOpConstantTrue = 41, kOpConstantFalse = 42, kOpConstant = 43, kOpFunction = 54, kOpFunctionEnd = 56,
  kOpFunctionCall = 57, kOpVariable = 59, kOpLoad = 61, kOpStore = 62, kOpAccessChain = 65,
  kOpInBoundsAccessChain = 66, kOpDecorate = 71, kOpMemberDecorate = 72, kOpSelect = 169, kOpLabel = 248,
  kOpReturn = 253, kOpModuleProcessed = 330, kOpExecutionModeId = 331,
};
enum : uint32_t {
  kDecorationBlock = 2, kDecorationBuiltIn = 11, kDecorationLocation = 30, kDecorationBinding = 33,
  kDecorationDescriptorSet = 34, kDecorationOffset = 35, kBuiltInPosition = 0,
};
enum : uint32_t { kStorageUniform = 2, kStorageOutput = 3, kStoragePrivate = 6, kStoragePushConstant = 9 };

struct Instruction {
  size_t position;
  uint32_t opcode;
  uint32_t count;
};

// The instructions after the header, or nothing when one is empty or runs past the end.
std::optional<std::vector<Instruction>> Instructions(const uint32_t* words, size_t word_count) {
  std::vector<Instruction> list;
  for (size_t position = kHeaderWords; position < word_count;) {
    const uint32_t count = words[position] >> 16;
    if (count == 0 || position + count > word_count) return std::nullopt;
    list.push_back({position, words[position] & 0xFFFF, count});
    position += count;
  }
  return list;
}

// The literal string starting at `position` of an instruction ending before `end`.
std::string ReadString(const uint32_t* words, size_t position, size_t end) {
  std::string text;
  for (; position < end; ++position) {
    for (int byte = 0; byte < 4; ++byte) {
      const char c = char(words[position] >> (8 * byte) & 0xFF);
      if (c == '\0') return text;
      text.push_back(c);
    }
  }
  return text;
}

bool IsPreamble(uint32_t opcode) {
  return opcode == kOpExtension || opcode == kOpExtInstImport || opcode == kOpMemoryModel || opcode == kOpEntryPoint ||
         opcode == kOpExecutionMode || opcode == kOpCapability || opcode == kOpExecutionModeId;
}

bool IsAnnotation(uint32_t opcode) {
  return (opcode >= 71 && opcode <= 75) || opcode == 332 || opcode == 5632 || opcode == 5633;
}

}  // namespace

void AppendSpirvInstruction(std::vector<uint32_t>& words, uint32_t opcode, const std::vector<uint32_t>& operands) {
  words.push_back(uint32_t(1 + operands.size()) << 16 | opcode);
  words.insert(words.end(), operands.begin(), operands.end());
}

void AppendSpirvName(std::vector<uint32_t>& words, uint32_t target, std::string_view name) {
  words.push_back(uint32_t(3 + name.size() / 4) << 16 | kOpName);
  words.push_back(target);
  const size_t first = words.size();
  words.resize(first + name.size() / 4 + 1, 0);
  for (size_t i = 0; i < name.size(); ++i) words[first + i / 4] |= uint32_t(uint8_t(name[i])) << (8 * (i % 4));
}

std::vector<uint32_t> AddResourceNames(const uint32_t* words, size_t word_count,
                                       const std::vector<SpirvResourceName>& names) {
  std::vector<uint32_t> result(words, words + word_count);
  if (word_count <= 4) return result;
  size_t insert_at = word_count;
  bool has_source = false;
  std::unordered_map<uint32_t, uint32_t> sets, bindings, pointees;
  struct Variable {
    uint32_t id, type, storage;
  };
  std::vector<Variable> variables;
  for (size_t position = kHeaderWords; position < word_count;) {
    const uint32_t count = words[position] >> 16, opcode = words[position] & 0xFFFF;
    if (count == 0 || position + count > word_count) break;
    const uint32_t* w = words + position;
    if (insert_at == word_count && !IsPreamble(opcode)) insert_at = position;
    if (opcode == kOpSource) has_source = true;
    if (opcode == kOpDecorate && count >= 4) {
      if (w[2] == kDecorationDescriptorSet) sets[w[1]] = w[3];
      if (w[2] == kDecorationBinding) bindings[w[1]] = w[3];
    }
    if (opcode == kOpTypePointer && count >= 4) pointees[w[1]] = w[3];
    if (opcode == kOpVariable && count >= 4) variables.push_back({w[2], w[1], w[3]});
    position += count;
  }
  std::vector<uint32_t> inserted;
  if (!has_source) AppendSpirvInstruction(inserted, kOpSource, {0, 0});
  for (const SpirvResourceName& record : names) {
    for (const Variable& variable : variables) {
      bool match;
      if (record.kind == 1) {
        match = variable.storage == kStoragePushConstant;
      } else {
        const auto set = sets.find(variable.id), binding = bindings.find(variable.id);
        match = set != sets.end() && binding != bindings.end() && set->second == record.set &&
                binding->second == record.binding;
      }
      if (!match) continue;
      AppendSpirvName(inserted, variable.id, record.name);
      if (const auto pointee = pointees.find(variable.type); pointee != pointees.end()) {
        AppendSpirvName(inserted, pointee->second, record.name);
      }
    }
  }
  result.insert(result.begin() + std::ptrdiff_t(insert_at), inserted.begin(), inserted.end());
  return result;
}

bool NameTexturesByPlace(std::vector<uint32_t>& words, uint32_t set, std::string_view prefix, uint32_t max_textures,
                         uint32_t max_samplers) {
  if (words.size() < kHeaderWords) return false;
  const auto instructions = Instructions(words.data(), words.size());
  if (!instructions) return false;
  std::unordered_map<uint32_t, size_t> names;  // target -> position of its OpName
  size_t first_name = 0;
  std::unordered_map<uint32_t, uint32_t> sets, bindings, pointees, variable_types;
  std::unordered_set<uint32_t> images, samplers;
  std::vector<uint32_t> variables;
  for (const Instruction& in : *instructions) {
    const uint32_t* w = words.data() + in.position;
    if (in.opcode == kOpName && in.count >= 3) {
      names.emplace(w[1], in.position);
      if (first_name == 0) first_name = in.position;
    } else if (in.opcode == kOpDecorate && in.count >= 4) {
      if (w[2] == kDecorationDescriptorSet) sets[w[1]] = w[3];
      if (w[2] == kDecorationBinding) bindings[w[1]] = w[3];
    } else if (in.opcode == kOpTypePointer && in.count >= 4) {
      pointees[w[1]] = w[3];
    } else if (in.opcode == kOpTypeImage && in.count >= 2) {
      images.insert(w[1]);
    } else if (in.opcode == kOpTypeSampler && in.count >= 2) {
      samplers.insert(w[1]);
    } else if (in.opcode == kOpVariable && in.count >= 4) {
      variable_types[w[2]] = w[1];
      variables.push_back(w[2]);
    }
  }
  struct Collected {
    uint32_t id, binding;
    bool is_image;
  };
  std::vector<Collected> collected;
  for (uint32_t id : variables) {
    const auto s = sets.find(id), b = bindings.find(id);
    const auto pointee = pointees.find(variable_types[id]);
    if (s == sets.end() || b == bindings.end() || pointee == pointees.end() || s->second != set) continue;
    const bool is_image = images.count(pointee->second) != 0;
    if (!is_image && !samplers.count(pointee->second)) return false;
    collected.push_back({id, b->second, is_image});
  }
  const uint32_t textures = uint32_t(std::count_if(collected.begin(), collected.end(), [](const Collected& c) { return c.is_image; }));
  const uint32_t total = uint32_t(collected.size());
  if (textures > max_textures || total - textures > max_samplers) return false;
  for (const Collected& c : collected) {
    if (c.is_image ? c.binding >= textures : (c.binding < textures || c.binding >= total)) return false;
  }
  if (first_name == 0) return false;
  std::unordered_map<uint32_t, std::string> new_names;
  for (const Collected& c : collected) {
    new_names[c.id] = std::string(prefix) + (c.is_image ? "t" : "s") + std::to_string(c.is_image ? c.binding : c.binding - textures);
  }
  std::vector<uint32_t> result(words.begin(), words.begin() + kHeaderWords);
  for (const Instruction& in : *instructions) {
    if (in.position == first_name) {
      for (const Collected& c : collected) {
        if (!names.count(c.id)) AppendSpirvName(result, c.id, new_names[c.id]);
      }
    }
    const uint32_t* w = words.data() + in.position;
    if (in.opcode == kOpName && in.count >= 3 && new_names.count(w[1]) && names[w[1]] == in.position) {
      AppendSpirvName(result, w[1], new_names[w[1]]);
      continue;
    }
    if (in.opcode == kOpName && in.count >= 3 && new_names.count(w[1])) continue;  // a second name of a renamed variable
    result.insert(result.end(), w, w + in.count);
  }
  words = std::move(result);
  return true;
}

std::vector<uint32_t> MakeMotionVertexShader(const uint32_t* words, size_t word_count, uint32_t previous_location,
                                             uint32_t current_location) {
  if (word_count <= 4 || words[1] < 0x00010400) return {};
  const auto instructions = Instructions(words, word_count);
  if (!instructions) return {};

  // One scan for the facts the variant needs.
  uint32_t constants = 0, entry_function = 0, void_type = 0, bool_type = 0, int_type = 0, float_type = 0, vec4_type = 0;
  uint32_t position_struct = 0, position_member = 0, entry_function_type = 0;
  std::unordered_map<uint32_t, std::vector<uint32_t>> struct_members;
  std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> pointers;  // id -> (storage, pointee)
  std::vector<std::pair<uint32_t, uint32_t>> variables;                   // (id, pointer type)
  std::unordered_map<uint32_t, uint32_t> sets, bindings, locations;
  for (const Instruction& in : *instructions) {
    const uint32_t* w = words + in.position;
    switch (in.opcode) {
      case kOpName:
        if (in.count >= 3 && ReadString(w, 2, in.count) == "xe_uniform_float_constants") constants = w[1];
        break;
      case kOpEntryPoint:
        if (in.count >= 3 && !entry_function) entry_function = w[2];
        break;
      case kOpTypeVoid:
        if (in.count >= 2) void_type = w[1];
        break;
      case kOpTypeBool:
        if (in.count >= 2) bool_type = w[1];
        break;
      case kOpTypeInt:
        if (in.count >= 3 && w[2] == 32 && !int_type) int_type = w[1];
        break;
      case kOpTypeFloat:
        if (in.count >= 3 && w[2] == 32) float_type = w[1];
        break;
      case kOpTypeVector:
        if (in.count >= 4 && float_type && w[2] == float_type && w[3] == 4) vec4_type = w[1];
        break;
      case kOpTypeStruct:
        if (in.count >= 2) struct_members[w[1]] = std::vector<uint32_t>(w + 2, w + in.count);
        break;
      case kOpTypePointer:
        if (in.count >= 4) pointers[w[1]] = {w[2], w[3]};
        break;
      case kOpVariable:
        if (in.count >= 4) variables.emplace_back(w[2], w[1]);
        break;
      case kOpDecorate:
        if (in.count >= 4) {
          if (w[2] == kDecorationDescriptorSet) sets[w[1]] = w[3];
          if (w[2] == kDecorationBinding) bindings[w[1]] = w[3];
          if (w[2] == kDecorationLocation) locations[w[1]] = w[3];
        }
        break;
      case kOpMemberDecorate:
        if (in.count >= 5 && w[3] == kDecorationBuiltIn && w[4] == kBuiltInPosition) {
          position_struct = w[1];
          position_member = w[2];
        }
        break;
      case kOpFunction:
        if (in.count >= 5 && w[2] == entry_function) entry_function_type = w[4];
        break;
      default:
        break;
    }
  }
  auto storage_and_pointee = [&](uint32_t variable) -> std::pair<uint32_t, uint32_t> {
    for (const auto& [id, type] : variables) {
      if (id != variable) continue;
      const auto pointer = pointers.find(type);
      return pointer == pointers.end() ? std::pair<uint32_t, uint32_t>{~0u, 0} : pointer->second;
    }
    return {~0u, 0};
  };
  if (!constants || !entry_function || !entry_function_type || !void_type || !bool_type || !int_type || !vec4_type ||
      !position_struct) {
    return {};
  }
  const auto [constants_storage, constants_struct] = storage_and_pointee(constants);
  const auto members = struct_members.find(constants_struct);
  if (constants_storage != kStorageUniform || members == struct_members.end() || members->second.size() != 1 ||
      !sets.count(constants)) {
    return {};
  }
  uint32_t position_output = 0;
  for (const auto& [id, type] : variables) {
    const auto [storage, pointee] = storage_and_pointee(id);
    if (storage != kStorageOutput) continue;
    if (pointee == position_struct && !position_output) position_output = id;
    const auto location = locations.find(id);
    if (location != locations.end() && (location->second == previous_location || location->second == current_location)) {
      return {};
    }
  }
  if (!position_output) return {};
  const uint32_t set = sets[constants];
  uint32_t binding = 0;
  for (const auto& [id, type] : variables) {
    const auto s = sets.find(id), b = bindings.find(id);
    if (s != sets.end() && s->second == set && b != bindings.end()) binding = std::max(binding, b->second + 1);
  }

  // New ids after the input's bound.
  const uint32_t bound = words[3];
  const uint32_t struct_id = bound, uniform_pointer = bound + 1, previous_constants = bound + 2, private_bool_pointer = bound + 3,
                 true_id = bound + 4, false_id = bound + 5, use_previous = bound + 6, output_pointer = bound + 7,
                 previous_output = bound + 8, current_output = bound + 9, member_index = bound + 10,
                 new_entry = bound + 11;
  uint32_t next_id = bound + 12;

  std::vector<uint32_t> preamble, debug, processed, annotations, globals, functions;
  std::unordered_map<uint32_t, uint32_t> twins;  // chain into the constants -> chain into the previous ones
  bool in_functions = false;
  for (const Instruction& in : *instructions) {
    const uint32_t* w = words + in.position;
    if (in.opcode == kOpFunction) in_functions = true;
    if (!in_functions) {
      std::vector<uint32_t>* section = &globals;
      if (IsPreamble(in.opcode)) {
        section = &preamble;
      } else if (in.opcode >= 2 && in.opcode <= 7) {
        section = &debug;
      } else if (in.opcode == kOpModuleProcessed) {
        section = &processed;
      } else if (IsAnnotation(in.opcode)) {
        section = &annotations;
      }
      const size_t start = section->size();
      section->insert(section->end(), w, w + in.count);
      if (in.opcode == kOpEntryPoint && in.count >= 3 && w[2] == entry_function) {
        (*section)[start + 2] = new_entry;
        section->insert(section->end(), {previous_constants, use_previous, previous_output, current_output});
        (*section)[start] = (in.count + 4) << 16 | kOpEntryPoint;
      } else if ((in.opcode == kOpExecutionMode || in.opcode == kOpExecutionModeId) && in.count >= 2 &&
                 w[1] == entry_function) {
        (*section)[start + 1] = new_entry;
      }
      continue;
    }
    const bool is_chain = (in.opcode == kOpAccessChain || in.opcode == kOpInBoundsAccessChain) && in.count >= 4;
    if (is_chain && w[3] == constants) {
      functions.insert(functions.end(), w, w + in.count);
      const size_t start = functions.size();
      functions.insert(functions.end(), w, w + in.count);
      functions[start + 2] = next_id;
      functions[start + 3] = previous_constants;
      twins[w[2]] = next_id++;
      continue;
    }
    if (in.opcode == kOpLoad && in.count >= 4 && twins.count(w[3])) {
      const uint32_t type = w[1], result = w[2];
      const uint32_t current = next_id++, previous = next_id++, choose = next_id++;
      std::vector<uint32_t> operands(w + 1, w + in.count);
      operands[1] = current;
      AppendSpirvInstruction(functions, kOpLoad, operands);
      operands[1] = previous;
      operands[2] = twins[w[3]];
      AppendSpirvInstruction(functions, kOpLoad, operands);
      AppendSpirvInstruction(functions, kOpLoad, {bool_type, choose, use_previous});
      AppendSpirvInstruction(functions, kOpSelect, {type, result, choose, previous, current});
      continue;
    }
    for (uint32_t i = 1; i < in.count; ++i) {
      if (w[i] == constants || twins.count(w[i])) return {};
    }
    functions.insert(functions.end(), w, w + in.count);
  }

  AppendSpirvName(debug, struct_id, "XeFloatConstantsPrevious");
  AppendSpirvName(debug, previous_constants, "xe_uniform_float_constants_previous");
  AppendSpirvName(debug, previous_output, "xe_out_motion_previous");
  AppendSpirvName(debug, current_output, "xe_out_motion_current");
  AppendSpirvInstruction(annotations, kOpDecorate, {struct_id, kDecorationBlock});
  AppendSpirvInstruction(annotations, kOpMemberDecorate, {struct_id, 0, kDecorationOffset, 0});
  AppendSpirvInstruction(annotations, kOpDecorate, {previous_constants, kDecorationDescriptorSet, set});
  AppendSpirvInstruction(annotations, kOpDecorate, {previous_constants, kDecorationBinding, binding});
  AppendSpirvInstruction(annotations, kOpDecorate, {previous_output, kDecorationLocation, previous_location});
  AppendSpirvInstruction(annotations, kOpDecorate, {current_output, kDecorationLocation, current_location});
  AppendSpirvInstruction(globals, kOpTypeStruct, {struct_id, members->second[0]});
  AppendSpirvInstruction(globals, kOpTypePointer, {uniform_pointer, kStorageUniform, struct_id});
  AppendSpirvInstruction(globals, kOpVariable, {uniform_pointer, previous_constants, kStorageUniform});
  AppendSpirvInstruction(globals, kOpTypePointer, {private_bool_pointer, kStoragePrivate, bool_type});
  AppendSpirvInstruction(globals, kOpConstantTrue, {bool_type, true_id});
  AppendSpirvInstruction(globals, kOpConstantFalse, {bool_type, false_id});
  AppendSpirvInstruction(globals, kOpVariable, {private_bool_pointer, use_previous, kStoragePrivate, false_id});
  AppendSpirvInstruction(globals, kOpTypePointer, {output_pointer, kStorageOutput, vec4_type});
  AppendSpirvInstruction(globals, kOpVariable, {output_pointer, previous_output, kStorageOutput});
  AppendSpirvInstruction(globals, kOpVariable, {output_pointer, current_output, kStorageOutput});
  AppendSpirvInstruction(globals, kOpConstant, {int_type, member_index, position_member});

  // The new entry: the body with the previous constants, then with the current ones.
  AppendSpirvInstruction(functions, kOpFunction, {void_type, new_entry, 0, entry_function_type});
  AppendSpirvInstruction(functions, kOpLabel, {next_id++});
  AppendSpirvInstruction(functions, kOpStore, {use_previous, true_id});
  AppendSpirvInstruction(functions, kOpFunctionCall, {void_type, next_id++, entry_function});
  const uint32_t chain = next_id++;
  AppendSpirvInstruction(functions, kOpAccessChain, {output_pointer, chain, position_output, member_index});
  const uint32_t previous_position = next_id++;
  AppendSpirvInstruction(functions, kOpLoad, {vec4_type, previous_position, chain});
  AppendSpirvInstruction(functions, kOpStore, {previous_output, previous_position});
  AppendSpirvInstruction(functions, kOpStore, {use_previous, false_id});
  AppendSpirvInstruction(functions, kOpFunctionCall, {void_type, next_id++, entry_function});
  const uint32_t current_position = next_id++;
  AppendSpirvInstruction(functions, kOpLoad, {vec4_type, current_position, chain});
  AppendSpirvInstruction(functions, kOpStore, {current_output, current_position});
  AppendSpirvInstruction(functions, kOpReturn, {});
  AppendSpirvInstruction(functions, kOpFunctionEnd, {});

  std::vector<uint32_t> result = {words[0], words[1], words[2], next_id, words[4]};
  for (const auto* section : {&preamble, &debug, &processed, &annotations, &globals, &functions}) {
    result.insert(result.end(), section->begin(), section->end());
  }
  return result;
}

}  // namespace kit::graphics
