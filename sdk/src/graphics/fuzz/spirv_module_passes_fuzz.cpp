// Random words as a finished SPIR-V module through the module passes: naming resources, naming
// textures by place and making the motion-vector variant must never read or write out of bounds.

#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/graphics/spirv_module_passes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint32_t> words(size / 4);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
  const std::vector<uint32_t> named =
      kit::graphics::AddResourceNames(words.data(), words.size(), {{0, 0, 0, "xe_shared_memory"}, {0, 0, 1, "push"}});
  std::vector<uint32_t> placed = named;
  kit::graphics::NameTexturesByPlace(placed, 3, "xe_ps_", 32, 16);
  const std::vector<uint32_t> motion = kit::graphics::MakeMotionVertexShader(words.data(), words.size(), 30, 31);
  (void)motion;
  return 0;
}
