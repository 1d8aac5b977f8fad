#pragma once
// Small editing passes over finished SPIR-V modules, on the 32-bit words alone: debug names for
// chosen resources, texture and sampler names by binding place (so that pipelines can share one
// resource signature matched by name), and the motion-vector variant of a vertex shader.
// Modules may come from a cache on disk: every pass checks each instruction's length and leaves a
// malformed module unchanged.
//
//   std::vector<uint32_t> named = kit::graphics::AddResourceNames(words.data(), words.size(), {{0, 1, 0, "Params"}});
//   kit::graphics::NameTexturesByPlace(named, 3, "xe_ps_", 32, 16);

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit::graphics {

// A resource to name: the push-constant block (kind 1), or the variable at a set and binding.
struct SpirvResourceName {
  uint32_t set = 0;
  uint32_t binding = 0;
  uint32_t kind = 0;
  std::string name;
};

// Appends one instruction: its word count and opcode, then `operands`.
void AppendSpirvInstruction(std::vector<uint32_t>& words, uint32_t opcode, const std::vector<uint32_t>& operands);
// Appends OpName of `target`.
void AppendSpirvName(std::vector<uint32_t>& words, uint32_t target, std::string_view name);

// A copy of the module with an OpSource when it had none, and OpNames for the variables (and
// their pointee types) that the records select, inserted where the debug section begins.
std::vector<uint32_t> AddResourceNames(const uint32_t* words, size_t word_count,
                                       const std::vector<SpirvResourceName>& names);

// Renames the textures and samplers of descriptor set `set` after their bindings: `prefix` + "t"
// + binding for textures, `prefix` + "s" + (binding - texture count) for samplers. False, with
// the module unchanged, unless the set holds only textures at bindings 0 to t - 1 and samplers
// after them within the limits, and the module names something already.
bool NameTexturesByPlace(std::vector<uint32_t>& words, uint32_t set, std::string_view prefix, uint32_t max_textures,
                         uint32_t max_samplers);

// A vertex shader that runs the given one twice, with the previous frame's float constants
// (a new uniform block beside "xe_uniform_float_constants") and with the current ones, writing
// each run's position to an output at the given locations. Empty when the module does not
// qualify (SPIR-V before 1.4, constants used other than by loads, a location taken, ...).
std::vector<uint32_t> MakeMotionVertexShader(const uint32_t* words, size_t word_count, uint32_t previous_location,
                                             uint32_t current_location);

}  // namespace kit::graphics
