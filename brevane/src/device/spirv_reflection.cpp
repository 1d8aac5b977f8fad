#include "device/spirv_reflection.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

namespace brevane::gfx {
namespace {

constexpr uint32_t kMagic = 0x07230203;

enum Op : uint32_t {
  kOpName = 5,
  kOpEntryPoint = 15,
  kOpTypeImage = 25,
  kOpTypeSampler = 26,
  kOpTypeSampledImage = 27,
  kOpTypeArray = 28,
  kOpTypeRuntimeArray = 29,
  kOpTypeStruct = 30,
  kOpTypePointer = 32,
  kOpConstant = 43,
  kOpVariable = 59,
  kOpDecorate = 71,
  kOpMemberDecorate = 72,
};

enum Decoration : uint32_t {
  kBlock = 2,
  kBufferBlock = 3,
  kNonWritable = 24,
  kBinding = 33,
  kDescriptorSet = 34,
};

enum StorageClass : uint32_t { kUniformConstant = 0, kUniform = 2, kStorageBuffer = 12 };

struct TypeInfo {
  uint32_t op = 0;
  uint32_t element = 0;  // arrays, pointers, sampled images: the type they hold
  uint32_t length_id = 0;
  uint32_t storage_class = 0;
  uint32_t image_dim = 0;
  uint32_t image_sampled = 0;
  bool image_arrayed = false;
  uint32_t member_count = 0;
};

struct IdInfo {
  std::string name;
  bool block = false;
  bool buffer_block = false;
  bool non_writable = false;
  uint32_t non_writable_members = 0;
  size_t set_word = 0;
  size_t binding_word = 0;
  uint32_t constant = 0;
  bool has_constant = false;
};

// A literal string starting at `first`, ending at its terminating zero inside the instruction.
std::string ReadString(const uint32_t* words, size_t first, size_t end) {
  std::string text;
  for (size_t i = first; i < end; ++i) {
    for (int byte = 0; byte < 4; ++byte) {
      char c = static_cast<char>((words[i] >> (8 * byte)) & 0xFF);
      if (c == '\0') return text;
      text.push_back(c);
    }
  }
  return text;
}

}  // namespace

bool ReflectSpirv(const uint32_t* words, size_t word_count, SpirvReflection* out, std::string* error) {
  *out = {};
  if (word_count < 5 || words[0] != kMagic) {
    *error = "not a SPIR-V module";
    return false;
  }
  uint32_t bound = words[3];
  if (bound == 0 || bound > (1u << 22)) {
    *error = fmt::format("id bound {} out of range", bound);
    return false;
  }
  std::unordered_map<uint32_t, TypeInfo> types;
  std::unordered_map<uint32_t, IdInfo> ids;
  std::vector<std::pair<uint32_t, uint32_t>> variables;  // id, pointer type
  bool entry_found = false;
  auto valid_id = [bound](uint32_t id) { return id != 0 && id < bound; };
  size_t i = 5;
  while (i < word_count) {
    uint32_t count = words[i] >> 16;
    uint32_t op = words[i] & 0xFFFF;
    if (count == 0 || i + count > word_count) {
      *error = fmt::format("instruction at word {} runs past the end", i);
      return false;
    }
    const uint32_t* w = words + i;
    size_t end = i + count;
    switch (op) {
      case kOpName:
        if (count >= 3 && valid_id(w[1])) ids[w[1]].name = ReadString(words, i + 2, end);
        break;
      case kOpEntryPoint:
        if (count >= 4 && !entry_found) {
          entry_found = true;
          out->execution_model = w[1];
          out->entry_point = ReadString(words, i + 3, end);
        }
        break;
      case kOpDecorate:
        if (count >= 3 && valid_id(w[1])) {
          IdInfo& id = ids[w[1]];
          switch (w[2]) {
            case kBlock: id.block = true; break;
            case kBufferBlock: id.buffer_block = true; break;
            case kNonWritable: id.non_writable = true; break;
            case kBinding:
              if (count >= 4) id.binding_word = i + 3;
              break;
            case kDescriptorSet:
              if (count >= 4) id.set_word = i + 3;
              break;
            default: break;
          }
        }
        break;
      case kOpMemberDecorate:
        if (count >= 4 && valid_id(w[1]) && w[3] == kNonWritable) ids[w[1]].non_writable_members += 1;
        break;
      case kOpTypeImage:
        if (count >= 9 && valid_id(w[1])) {
          TypeInfo& type = types[w[1]];
          type.op = op;
          type.image_dim = w[3];
          type.image_arrayed = w[5] != 0;
          type.image_sampled = w[7];
        }
        break;
      case kOpTypeSampler:
        if (count >= 2 && valid_id(w[1])) types[w[1]].op = op;
        break;
      case kOpTypeSampledImage:
      case kOpTypeRuntimeArray:
        if (count >= 3 && valid_id(w[1])) types[w[1]] = {op, w[2]};
        break;
      case kOpTypeArray:
        if (count >= 4 && valid_id(w[1])) {
          TypeInfo type{op, w[2]};
          type.length_id = w[3];
          types[w[1]] = type;
        }
        break;
      case kOpTypeStruct:
        if (count >= 2 && valid_id(w[1])) {
          TypeInfo type{op};
          type.member_count = count - 2;
          types[w[1]] = type;
        }
        break;
      case kOpTypePointer:
        if (count >= 4 && valid_id(w[1])) {
          TypeInfo type{op, w[3]};
          type.storage_class = w[2];
          types[w[1]] = type;
        }
        break;
      case kOpConstant:
        if (count >= 4 && valid_id(w[2])) {
          ids[w[2]].constant = w[3];
          ids[w[2]].has_constant = true;
        }
        break;
      case kOpVariable:
        if (count >= 4 && valid_id(w[2]) &&
            (w[3] == kUniformConstant || w[3] == kUniform || w[3] == kStorageBuffer)) {
          variables.emplace_back(w[2], w[1]);
        }
        break;
      default: break;
    }
    i = end;
  }
  if (!entry_found) {
    *error = "the module has no entry point";
    return false;
  }

  for (const auto& [variable, pointer_type] : variables) {
    auto pointer = types.find(pointer_type);
    if (pointer == types.end() || pointer->second.op != kOpTypePointer) continue;
    uint32_t storage = pointer->second.storage_class;
    uint32_t type_id = pointer->second.element;
    SpirvResource resource;
    // Arrays of resources: one binding with an array size (runtime arrays count as one).
    for (int depth = 0; depth < 8; ++depth) {
      auto type = types.find(type_id);
      if (type == types.end()) break;
      if (type->second.op == kOpTypeArray) {
        auto length = ids.find(type->second.length_id);
        uint32_t size = length != ids.end() && length->second.has_constant ? length->second.constant : 1;
        resource.array_size *= std::max(1u, size);
        type_id = type->second.element;
      } else if (type->second.op == kOpTypeRuntimeArray) {
        type_id = type->second.element;
      } else {
        break;
      }
    }
    auto type = types.find(type_id);
    if (type == types.end()) continue;
    const IdInfo& variable_info = ids[variable];
    const IdInfo& type_info = ids[type_id];
    const TypeInfo& t = type->second;
    if (t.op == kOpTypeStruct) {
      bool storage_block = storage == kStorageBuffer || type_info.buffer_block;
      if (!storage_block && !type_info.block) continue;
      if (storage_block) {
        bool read_only = variable_info.non_writable ||
                         (t.member_count > 0 && type_info.non_writable_members >= t.member_count);
        resource.kind = read_only ? ShaderResourceKind::kStorageBufferReadOnly : ShaderResourceKind::kStorageBuffer;
      } else {
        resource.kind = ShaderResourceKind::kUniformBuffer;
      }
      // A block is known by its type's name, as the shader's source declares it.
      resource.name = !type_info.name.empty() ? type_info.name : variable_info.name;
    } else if (storage == kUniformConstant) {
      const TypeInfo* image = &t;
      if (t.op == kOpTypeSampler) {
        resource.kind = ShaderResourceKind::kSampler;
      } else if (t.op == kOpTypeSampledImage) {
        resource.kind = ShaderResourceKind::kCombinedImageSampler;
        auto inner = types.find(t.element);
        image = inner != types.end() ? &inner->second : nullptr;
      } else if (t.op == kOpTypeImage) {
        bool texel_buffer = t.image_dim == 5;
        if (t.image_sampled == 2) {
          resource.kind = texel_buffer ? ShaderResourceKind::kStorageTexelBuffer : ShaderResourceKind::kStorageImage;
        } else {
          resource.kind = texel_buffer ? ShaderResourceKind::kUniformTexelBuffer : ShaderResourceKind::kSampledImage;
        }
      } else {
        continue;
      }
      if (image != nullptr && image->op == kOpTypeImage) {
        resource.image_dim = image->image_dim;
        resource.image_arrayed = image->image_arrayed;
      }
      resource.name = variable_info.name;
    } else {
      continue;
    }
    if (variable_info.set_word == 0 || variable_info.binding_word == 0) {
      *error = fmt::format("resource \"{}\" has no set or binding", resource.name);
      return false;
    }
    resource.set_word = variable_info.set_word;
    resource.binding_word = variable_info.binding_word;
    resource.set = words[resource.set_word];
    resource.binding = words[resource.binding_word];
    out->resources.push_back(std::move(resource));
  }
  return true;
}

void PatchBinding(std::vector<uint32_t>& words, const SpirvResource& resource, uint32_t set, uint32_t binding) {
  if (resource.set_word < words.size()) words[resource.set_word] = set;
  if (resource.binding_word < words.size()) words[resource.binding_word] = binding;
}

}  // namespace brevane::gfx
