// Fuzz target: SPIR-V modules read for their resources (shaders come from caches on disk).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "device/spirv_reflection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint32_t> words(size / 4);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
  brevane::gfx::SpirvReflection reflection;
  std::string error;
  if (brevane::gfx::ReflectSpirv(words.data(), words.size(), &reflection, &error)) {
    for (const auto& resource : reflection.resources) brevane::gfx::PatchBinding(words, resource, 1, 2);
  }
  return 0;
}
