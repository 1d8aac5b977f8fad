// Translating console shaders to SPIR-V against compiling comparable GLSL with glslang, in one
// run: the translator is meant to be at least ten times faster than a GLSL compile.
//
//   build/release/sdk/src/graphics/kit_graphics_spirv_translator_bench
//   ... ratio BM_CompileGlsl / BM_TranslateShaders = <how many times faster translation is>

#include <benchmark/benchmark.h>

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <memory>
#include <vector>

#include "kit/graphics/gpu_log.h"
#include "kit/graphics/shader.h"
#include "kit/graphics/spirv_shader_translator.h"
#include "kit/graphics/testing/ucode_assembler.h"
#include "ratio_main.h"

namespace {

using kit::graphics::ShaderType;
using Translator = kit::graphics::SpirvShaderTranslator;

struct Program {
  ShaderType type;
  const char* ucode;
  EShLanguage stage;
  const char* glsl;  // the same work written for a GLSL compiler
};

const Program kPrograms[] = {
    {ShaderType::kVertex,
     "/* 0.0 */ exec\n"
     "  vfetch_full r1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=3\n"
     "  vfetch_mini r2, Offset=3, DataFormat=FMT_8_8_8_8\n"
     "  dp4 r3.x___, r1, c0\n  dp4 r3._y__, r1, c1\n  dp4 r3.__z_, r1, c2\n  dp4 r3.___w, r1, c3\n"
     "/* 0.1 */ alloc position\n"
     "/* 1.0 */ exec\n"
     "  mul r4, r2, c4\n  mad r4, r4, c5, c6\n  max r4, r4, c7\n"
     "  max oPos, r3, r3\n"
     "/* 1.1 */ alloc interpolators\n"
     "/* 2.0 */ exece\n"
     "  max o0, r4, r4\n  rcp r5.x___, r3.w\n  mul o1, r1, r5.xxxx\n",
     EShLangVertex,
     "#version 450\n"
     "layout(std430, set = 0, binding = 0) readonly buffer Memory { uint words[]; };\n"
     "layout(set = 1, binding = 1) uniform Constants { vec4 c[8]; };\n"
     "layout(location = 0) out vec4 o0;\n"
     "layout(location = 1) out vec4 o1;\n"
     "void main() {\n"
     "  uint base = uint(gl_VertexIndex) * 3u;\n"
     "  vec4 p = vec4(uintBitsToFloat(words[base]), uintBitsToFloat(words[base + 1u]),\n"
     "                uintBitsToFloat(words[base + 2u]), 1.0);\n"
     "  vec4 color = unpackUnorm4x8(words[base + 3u]);\n"
     "  vec4 position = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));\n"
     "  vec4 lit = max(color * c[4] * c[5] + c[6], c[7]);\n"
     "  gl_Position = position;\n"
     "  o0 = lit;\n"
     "  o1 = p * (1.0 / position.w);\n"
     "}\n"},
    {ShaderType::kPixel,
     "/* 0.0 */ exec\n"
     "  tfetch2D r2, r0.xy, tf0, MagFilter=linear, MinFilter=linear\n"
     "  tfetch2D r3, r1.xy, tf1\n"
     "  mul r2, r2, r3\n  dp3 r4.x___, r1, c0\n  max r4.x___, r4, c1\n  mul r2.xyz_, r2, r4.xxxx\n"
     "/* 0.1 */ alloc colors\n"
     "/* 1.0 */ exece\n"
     "  mad oC0, r2, c2, c3\n",
     EShLangFragment,
     "#version 450\n"
     "layout(set = 3, binding = 0) uniform texture2DArray t0;\n"
     "layout(set = 3, binding = 1) uniform texture2DArray t1;\n"
     "layout(set = 3, binding = 2) uniform sampler s0;\n"
     "layout(set = 1, binding = 2) uniform Constants { vec4 c[4]; };\n"
     "layout(location = 0) in vec4 r0;\n"
     "layout(location = 1) in vec4 r1;\n"
     "layout(location = 0) out vec4 color;\n"
     "void main() {\n"
     "  vec4 a = texture(sampler2DArray(t0, s0), vec3(r0.xy, 0.0));\n"
     "  vec4 b = texture(sampler2DArray(t1, s0), vec3(r1.xy, 0.0));\n"
     "  vec4 m = a * b;\n"
     "  float light = max(dot(r1.xyz, c[0].xyz), c[1].x);\n"
     "  m.xyz *= light;\n"
     "  color = m * c[2] + c[3];\n"
     "}\n"},
};

struct Prepared {
  std::unique_ptr<kit::graphics::SpirvShader> shader;
  uint64_t modification;
};

std::vector<Prepared> PrepareShaders() {
  std::vector<Prepared> prepared;
  for (const Program& program : kPrograms) {
    const auto assembled = kit::graphics::testing::AssembleUcode(program.ucode, program.type);
    auto shader = std::make_unique<kit::graphics::SpirvShader>(program.type, prepared.size() + 1, assembled.words.data(),
                                                               assembled.words.size(), false);
    kit::graphics::AnalyzeUcode(*shader);
    const uint64_t modification = program.type == ShaderType::kPixel ? Translator::PixelModification(4) | 0x3
                                                                      : Translator::VertexModification(8, 0) | 0x3;
    prepared.push_back({std::move(shader), modification});
  }
  return prepared;
}

void BM_TranslateShaders(benchmark::State& state) {
  kit::graphics::GpuLogger()->set_level(spdlog::level::warn);
  std::vector<Prepared> prepared = PrepareShaders();
  Translator translator(Translator::TranslatorFeatures{});
  for (auto _ : state) {
    for (Prepared& p : prepared) {
      const bool valid = translator.TranslateAnalyzedShader(*p.shader->FindOrAddTranslation(p.modification));
      benchmark::DoNotOptimize(valid);
    }
  }
}
BENCHMARK(BM_TranslateShaders);

void BM_CompileGlsl(benchmark::State& state) {
  glslang::InitializeProcess();
  for (auto _ : state) {
    for (const Program& program : kPrograms) {
      glslang::TShader shader(program.stage);
      shader.setStrings(&program.glsl, 1);
      shader.setEnvInput(glslang::EShSourceGlsl, program.stage, glslang::EShClientVulkan, 100);
      shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
      shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
      if (!shader.parse(GetDefaultResources(), 100, false, EShMsgDefault)) state.SkipWithError(shader.getInfoLog());
      glslang::TProgram linked;
      linked.addShader(&shader);
      if (!linked.link(EShMsgDefault)) state.SkipWithError(linked.getInfoLog());
      std::vector<unsigned int> words;
      glslang::GlslangToSpv(*linked.getIntermediate(program.stage), words);
      benchmark::DoNotOptimize(words.data());
    }
  }
  glslang::FinalizeProcess();
}
BENCHMARK(BM_CompileGlsl);

}  // namespace

int main(int argc, char** argv) {
  return kit::bench::RunAndPrintRatios(argc, argv, {{"BM_CompileGlsl", "BM_TranslateShaders"}});
}
