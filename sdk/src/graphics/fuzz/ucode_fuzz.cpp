// Random words as shader microcode: the analysis parses every control-flow, fetch and ALU
// instruction it reaches and prints the listing; nothing may read outside the words.

#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/graphics/gpu_log.h"
#include "kit/graphics/shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    kit::graphics::GpuLogger()->set_level(spdlog::level::off);  // malformed programs log on every input
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  const auto type = (data[0] & 1) ? kit::graphics::ShaderType::kPixel : kit::graphics::ShaderType::kVertex;
  ++data;
  --size;
  std::vector<uint32_t> words(size / 4);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
  kit::graphics::Shader shader(type, 0, words.data(), words.size(), false);
  kit::graphics::AnalyzeUcode(shader);
  return 0;
}
