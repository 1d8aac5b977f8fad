// Random words as shader microcode, translated to SPIR-V for both stages: the translator must not
// crash, and every module it calls valid must pass the SPIR-V validator.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <spirv-tools/libspirv.hpp>

#include "kit/graphics/gpu_log.h"
#include "kit/graphics/shader.h"
#include "kit/graphics/spirv_shader_translator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    kit::graphics::GpuLogger()->set_level(spdlog::level::off);
    return true;
  }();
  (void)quiet;
  if (size < 2) return 0;
  const auto type = (data[0] & 1) ? kit::graphics::ShaderType::kPixel : kit::graphics::ShaderType::kVertex;
  const bool everything = (data[0] & 2) != 0;
  const uint8_t choices = data[0];
  const uint32_t registers = data[1];
  data += 2;
  size -= 2;
  // Eight more bytes, when present, pick the translation's variant fields.
  uint64_t variant = 0xF;
  if (size >= 8) {
    std::memcpy(&variant, data, 8);
    data += 8;
    size -= 8;
  }
  std::vector<uint32_t> words(size / 4);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
  kit::graphics::SpirvShader shader(type, 0, words.data(), words.size(), false);
  kit::graphics::AnalyzeUcode(shader);
  using Translator = kit::graphics::SpirvShaderTranslator;
  Translator::TranslatorFeatures features =
      everything ? Translator::TranslatorFeatures::Everything() : Translator::TranslatorFeatures();
  // Pixel shaders may take the interlock output path, at pixel or sample granularity: its modules
  // are large, so only a few inputs ask for it.
  features.fragment_shader_interlock = (choices & 0x1C) == 0x1C;
  features.sample_interlock = features.sample_interlock && (choices & 0x20) != 0;
  Translator translator(features);
  // Pixel: interpolators, centroids, parameter generation and depth mode. Vertex: interpolators,
  // point output, clip planes and their kinds, host stage and spacing.
  const uint64_t modification =
      type == kit::graphics::ShaderType::kPixel
          ? Translator::PixelModification(registers) | (variant & 0x1FF00FFFFFFFFull)
          : Translator::VertexModification(registers, uint32_t(variant >> 32)) | (variant & 0x30FE01FFFFull);
  auto* translation = shader.FindOrAddTranslation(modification);
  if (!translator.TranslateAnalyzedShader(*translation)) return 0;
  const std::vector<uint8_t>& bytes = translation->translated_binary();
  std::vector<uint32_t> module(bytes.size() / 4);
  if (!module.empty()) std::memcpy(module.data(), bytes.data(), module.size() * 4);
  spvtools::SpirvTools tools(everything ? SPV_ENV_VULKAN_1_2 : SPV_ENV_VULKAN_1_0);
  tools.SetMessageConsumer([](spv_message_level_t, const char*, const spv_position_t&, const char* message) {
    std::fprintf(stderr, "spirv-val: %s\n", message);
  });
  spvtools::ValidatorOptions options;
  options.SetScalarBlockLayout(true);
  if (!tools.Validate(module.data(), module.size(), options)) {
    std::fprintf(stderr, "%s\n", shader.ucode_disassembly().c_str());
    std::string text;
    tools.Disassemble(module, &text);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
  }
  return 0;
}
