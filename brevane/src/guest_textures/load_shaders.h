#pragma once
// The compute shaders that load guest texture data, by load shader index.

#include <cstddef>
#include <cstdint>
#include <span>

namespace brevane {

struct LoadShader {
  uint8_t index;
  const char* name;
  const uint32_t* spirv;
  size_t spirv_bytes;
  uint32_t source_element_bytes;
  uint32_t host_bytes_per_block;
  uint32_t blocks_per_thread;  // guest blocks along x per invocation
};

std::span<const LoadShader> LoadShaders();
// Null for an index without a shader.
const LoadShader* FindLoadShader(uint8_t index);

}  // namespace brevane
