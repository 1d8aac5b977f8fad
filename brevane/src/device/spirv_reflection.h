#pragma once
// Reads the resources a SPIR-V module declares (buffers, textures, samplers and storage images
// with their names, sets and bindings) and rewrites their sets and bindings for a pipeline layout.
// The module comes from outside the process (shader caches on disk): every read is bounds-checked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brevane::gfx {

enum class ShaderResourceKind : uint8_t {
  kUniformBuffer,
  kStorageBufferReadOnly,  // a raw buffer the shader only reads
  kStorageBuffer,          // a raw buffer the shader writes
  kSampledImage,           // a texture without a sampler
  kSampler,
  kCombinedImageSampler,
  kStorageImage,
  kUniformTexelBuffer,
  kStorageTexelBuffer,
};

struct SpirvResource {
  std::string name;
  ShaderResourceKind kind = ShaderResourceKind::kUniformBuffer;
  uint32_t array_size = 1;
  uint32_t set = 0;
  uint32_t binding = 0;
  uint32_t image_dim = 0;  // SPIR-V Dim of images (1 = 2D, 2 = 3D, 3 = cube, 5 = buffer)
  bool image_arrayed = false;
  // Word positions of the set and binding numbers in the module, for rewriting.
  size_t set_word = 0;
  size_t binding_word = 0;
};

struct SpirvReflection {
  uint32_t execution_model = 0;  // of the first entry point: 0 vertex, 4 fragment, 5 compute
  std::string entry_point;
  std::vector<SpirvResource> resources;
};

// False (with the reason in `error`) for a module that is not well formed enough to read.
bool ReflectSpirv(const uint32_t* words, size_t word_count, SpirvReflection* out, std::string* error);

// Sets the set and binding of one reflected resource in a copy of its module.
void PatchBinding(std::vector<uint32_t>& words, const SpirvResource& resource, uint32_t set, uint32_t binding);

}  // namespace brevane::gfx
