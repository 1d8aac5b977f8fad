// Console shaders translated to SPIR-V, run on the software device: ALU operations with the
// console's arithmetic rules against a table of expected values, the packed float conversions
// against their known codes, and a translated vertex and pixel shader pair drawing a golden image.
#include "device_fixture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "device/fence.h"
#include "device/shader_resource_binding.h"
#include "kit/graphics/spirv_builder.h"
#include "kit/graphics/gpu_log.h"
#include "kit/graphics/shader.h"
#include "kit/graphics/spirv_shader_translator.h"
#include "kit/graphics/testing/ucode_assembler.h"

namespace brevane::gfx::testing {
namespace {

using Translator = kit::graphics::SpirvShaderTranslator;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kFltMax = std::numeric_limits<float>::max();

// SPIR-V 1.3 with one shared-memory buffer, as the renderer configures lavapipe.
Translator::TranslatorFeatures DeviceFeatures() {
  Translator::TranslatorFeatures features;
  features.spirv_version = 0x10300;
  features.max_storage_buffer_range = 0x20000000;
  features.full_32bit_indices = true;
  return features;
}

std::vector<uint32_t> TranslateText(std::string_view text, kit::graphics::ShaderType type, uint64_t modification) {
  const kit::graphics::testing::AssembledUcode assembled = kit::graphics::testing::AssembleUcode(text, type);
  EXPECT_TRUE(assembled.ok()) << assembled.error;
  kit::graphics::SpirvShader shader(type, 0x5678, assembled.words.data(), assembled.words.size(), false);
  kit::graphics::AnalyzeUcode(shader);
  auto* translation = shader.FindOrAddTranslation(modification);
  Translator translator(DeviceFeatures());
  EXPECT_TRUE(translator.TranslateAnalyzedShader(*translation)) << text;
  const std::vector<uint8_t>& bytes = translation->translated_binary();
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

// A vertex shader for a screen-covering triangle: positions fetched from guest memory at
// address 0 (vf0), the vertex index in r0.x; r1 goes to interpolator 0.
const char kTriangleVertexShader[] =
    "/* 0.0 */ exec\n"
    "  vfetch_full r1, r0.x, vf0, DataFormat=FMT_32_32_32_32_FLOAT, Stride=8\n"
    "  vfetch_mini r2, Offset=4, DataFormat=FMT_32_32_32_32_FLOAT\n"
    "/* 0.1 */ alloc position\n"
    "/* 1.0 */ exec\n"
    "  max oPos, r1, r1\n"
    "/* 1.1 */ alloc interpolators\n"
    "/* 2.0 */ exece\n"
    "  max o0, r2, r2\n";

struct SystemConstants {
  uint8_t bytes[512] = {};
  template <typename T>
  void Put(uint32_t offset, T value) {
    std::memcpy(bytes + offset, &value, sizeof(value));
  }
};

class TranslatedShaderTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_NE(device_, nullptr);
    kit::graphics::GpuLogger()->set_level(spdlog::level::warn);
    const auto& offsets = Translator::SystemConstantOffsets();
    SystemConstants system;
    system.Put(offsets[Translator::kSystemConstantFlags], uint32_t(1) << 10);  // W as the shader wrote it
    system.Put(offsets[Translator::kSystemConstantVertexIndexMax], uint32_t(0xFFFFFF));
    system.Put(offsets[Translator::kSystemConstantLineLoopClosingIndex], uint32_t(0xFFFFFFFF));
    for (uint32_t i = 0; i < 3; ++i) {
      system.Put(offsets[Translator::kSystemConstantNdcScale] + 4 * i, 1.0f);
    }
    for (uint32_t t = 0; t < 4; ++t) system.Put(offsets[Translator::kSystemConstantColorExpBias] + 4 * t, 1.0f);
    system.Put(offsets[Translator::kSystemConstantAlphaTestReference], 0.0f);
    system.Put(offsets[Translator::kSystemConstantFlags], uint32_t(1) << 10 | uint32_t(7) << 16);  // alpha test off
    system_ = MakeUniform("System constants", system.bytes, sizeof(system.bytes));
    const uint32_t bool_loop[40] = {};
    bool_loop_ = MakeUniform("Bool and loop constants", bool_loop, sizeof(bool_loop));
    // vf0 is fetch slot 95: words 190 (address) and 191 (endian 0) of the fetch constants.
    uint32_t fetch[192] = {};
    fetch[190] = 0;
    fetch_ = MakeUniform("Fetch constants", fetch, sizeof(fetch));
    // Three vertices of eight floats: position, then interpolator 0.
    // Interpolator 0 is (u, v, 1, 0): its w is exactly 0 everywhere.
    const float vertices[24] = {-1, -1, 0, 1, 0, 0, 1, 0,  //
                                3,  -1, 0, 1, 2, 0, 1, 0,  //
                                -1, 3,  0, 1, 0, 2, 1, 0};
    std::vector<uint32_t> memory(1024, 0);
    std::memcpy(memory.data(), vertices, sizeof(vertices));
    BufferDesc desc;
    desc.name = "Guest memory";
    desc.size = memory.size() * 4;
    desc.bind_flags = BindFlags::kShaderResource | BindFlags::kUnorderedAccess;
    memory_ = device().CreateBuffer(desc, memory.data());
    ASSERT_NE(memory_, nullptr);
    memory_view_ = memory_->CreateView({BufferViewType::kShaderResource, 0, 0});
    vertex_ = MakeShader("Translated VS", ShaderType::kVertex,
                         TranslateText(kTriangleVertexShader, kit::graphics::ShaderType::kVertex,
                                       Translator::VertexModification(3, 0) | 0x1));
  }
  void ReleaseObjects() override {
    system_.reset();
    bool_loop_.reset();
    fetch_.reset();
    floats_.reset();
    memory_view_.reset();
    memory_.reset();
    vertex_.reset();
  }

  std::shared_ptr<Buffer> MakeUniform(const char* name, const void* data, size_t size) {
    BufferDesc desc;
    desc.name = name;
    desc.size = size;
    desc.bind_flags = BindFlags::kUniformBuffer;
    return device().CreateBuffer(desc, data);
  }
  std::shared_ptr<Shader> MakeShader(const char* name, ShaderType type, const std::vector<uint32_t>& words) {
    return DeviceTest::MakeShader(name, type, words.data(), words.size() * 4);
  }

  void Bind(ShaderResourceBinding& binding, ShaderType stage) {
    auto set = [&](const char* name, auto* object) {
      if (ShaderResourceVariable* variable = binding.GetVariableByName(stage, name)) {
        EXPECT_TRUE(variable->Set(object)) << name;
      }
    };
    set("XeSystemConstants", system_.get());
    set("XeBoolLoopConstants", bool_loop_.get());
    set("XeFetchConstants", fetch_.get());
    if (floats_) set("XeFloatConstants", floats_.get());
    set("XeSharedMemory", memory_view_.get());
  }

  // Draws the triangle with the translated vertex shader and `pixel` into a new size x size
  // target cleared to `clear`; the target's bytes, rows packed.
  std::vector<uint8_t> DrawPair(const std::shared_ptr<Shader>& pixel, TextureFormat format, uint32_t size,
                                const float clear[4], const std::shared_ptr<Shader>& vertex = nullptr,
                                PrimitiveTopology topology = PrimitiveTopology::kTriangleList, uint32_t vertices = 3) {
    GraphicsPipelineDesc desc;
    desc.name = "Translated pair";
    desc.vs = vertex ? vertex : vertex_;
    desc.topology = topology;
    desc.ps = pixel;
    desc.rasterizer.cull_mode = CullMode::kNone;
    desc.depth_stencil.depth_enable = false;
    desc.num_render_targets = 1;
    desc.rtv_formats[0] = format;
    desc.layout.default_variable_type = VariableType::kMutable;
    auto pipeline = device().CreateGraphicsPipelineState(desc);
    EXPECT_NE(pipeline, nullptr);
    if (!pipeline) return {};
    EXPECT_EQ(pipeline->GetStatus(true), PipelineStatus::kReady);
    auto binding = pipeline->CreateShaderResourceBinding(true);
    Bind(*binding, ShaderType::kVertex);
    Bind(*binding, ShaderType::kPixel);
    auto target = MakeTarget(size, size, format);
    TextureView* rtv = target->GetDefaultView(TextureViewType::kRenderTarget);
    context().SetRenderTargets(1, &rtv, nullptr, TransitionMode::kTransition);
    context().ClearRenderTarget(rtv, clear, TransitionMode::kTransition);
    context().SetPipelineState(pipeline.get());
    context().CommitShaderResources(binding.get(), TransitionMode::kTransition);
    EXPECT_TRUE(context().Draw({vertices}));
    return ReadBack(*target);
  }

  // Replaces guest memory by `words` from address 0.
  void SetGuestMemory(const std::vector<uint32_t>& words) {
    std::vector<uint32_t> memory(1024, 0);
    std::copy(words.begin(), words.end(), memory.begin());
    BufferDesc desc;
    desc.name = "Guest memory";
    desc.size = memory.size() * 4;
    desc.bind_flags = BindFlags::kShaderResource | BindFlags::kUnorderedAccess;
    memory_ = device().CreateBuffer(desc, memory.data());
    ASSERT_NE(memory_, nullptr);
    memory_view_ = memory_->CreateView({BufferViewType::kShaderResource, 0, 0});
  }

  std::shared_ptr<Shader> TranslatedPixelShader(std::string_view text) {
    return MakeShader("Translated PS", ShaderType::kPixel,
                      TranslateText(text, kit::graphics::ShaderType::kPixel, Translator::PixelModification(1) | 0x1));
  }

  // Draws with a translated pixel shader writing colour 0 into a 4x4 float target and returns the
  // colour of pixel (1, 1).
  std::array<float, 4> DrawPixelShader(std::string_view text, const std::vector<float>& constants) {
    std::array<float, 4> result = {};
    floats_ = constants.empty() ? nullptr : MakeUniform("Float constants", constants.data(), constants.size() * 4);
    auto pixel = TranslatedPixelShader(text);
    EXPECT_NE(pixel, nullptr);
    if (!pixel) return result;
    const float clear[4] = {-7, -7, -7, -7};
    const std::vector<uint8_t> pixels = DrawPair(pixel, TextureFormat::kRGBA32Float, 4, clear);
    if (pixels.size() >= (4 * 1 + 1 + 1) * 16) std::memcpy(result.data(), pixels.data() + (4 * 1 + 1) * 16, 16);
    return result;
  }

  std::shared_ptr<Buffer> system_, bool_loop_, fetch_, floats_, memory_;
  std::shared_ptr<BufferView> memory_view_;
  std::shared_ptr<Shader> vertex_;
};

std::string PixelProgram(const char* instruction) {
  return std::string("/* 0.0 */ alloc colors\n/* 0.1 */ exece\n  ") + instruction + "\n";
}

bool SameFloat(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  if (a == b) return true;
  return std::fabs(a - b) <= 1e-5f * std::max(std::fabs(a), std::fabs(b));
}

struct AluCase {
  const char* instruction;
  std::vector<float> constants;  // c0, c1, ... four floats each
  std::array<float, 4> expected;
};

TEST_F(TranslatedShaderTest, AluOperationsFollowTheConsolesRules) {
  const AluCase cases[] = {
      // Multiplication: zero times anything, infinity included, is zero.
      {"mul oC0, c0, c1", {0, kInf, 2, -3, kInf, 0, 4, 0.5f}, {0, 0, 8, -1.5f}},
      {"mad oC0, c0, c1, c2", {0, kInf, 2, 1, kInf, 0, 3, 1, 1, 2, 3, 4}, {1, 2, 9, 5}},
      {"dp4 oC0, c0, c1", {0, 1, 2, 3, kInf, 1, 1, 1}, {6, 6, 6, 6}},
      {"dp3 oC0, c0, c1", {1, 2, 0, 100, 3, 4, kInf, 100}, {11, 11, 11, 11}},
      {"dp2add oC0, c0, c1, c2", {2, 3, 0, 0, 4, 5, 0, 0, 0.5f, 0, 0, 0}, {23.5f, 23.5f, 23.5f, 23.5f}},
      {"add oC0, c0, c1", {1, 2, 3, 4, 10, 20, 30, 40}, {11, 22, 33, 44}},
      {"max oC0, c0, c1", {1, -2, 3, -4, 0, 0, 5, -5}, {1, 0, 5, -4}},
      {"min oC0, c0, c1", {1, -2, 3, -4, 0, 0, 5, -5}, {0, -2, 3, -5}},
      {"seq oC0, c0, c1", {1, 2, 3, 4, 1, 0, 3, 0}, {1, 0, 1, 0}},
      {"sgt oC0, c0, c1", {1, 2, 3, 4, 1, 0, 3, 5}, {0, 1, 0, 0}},
      {"sge oC0, c0, c1", {1, 2, 3, 4, 1, 0, 3, 5}, {1, 1, 1, 0}},
      {"sne oC0, c0, c1", {1, 2, 3, 4, 1, 0, 3, 5}, {0, 1, 0, 1}},
      {"frc oC0, c0", {1.25f, -1.25f, 3, 0.5f}, {0.25f, 0.75f, 0, 0.5f}},
      {"trunc oC0, c0", {1.75f, -1.75f, 3, 0.5f}, {1, -1, 3, 0}},
      {"floor oC0, c0", {1.75f, -1.25f, 3, 0.5f}, {1, -2, 3, 0}},
      {"cndeq oC0, c0, c1, c2", {0, 1, -0.0f, 2, 5, 5, 5, 5, 9, 9, 9, 9}, {5, 9, 5, 9}},
      {"cndge oC0, c0, c1, c2", {0, -1, 2, -0.5f, 5, 5, 5, 5, 9, 9, 9, 9}, {5, 9, 5, 9}},
      {"cndgt oC0, c0, c1, c2", {0, -1, 2, -0.5f, 5, 5, 5, 5, 9, 9, 9, 9}, {9, 9, 5, 9}},
      {"max4 oC0, c0", {1, 7, -3, 2}, {7, 7, 7, 7}},
      {"dst oC0, c0, c1", {9, 2, 3, 9, 9, 4, 9, 5}, {1, 8, 3, 5}},
      // Scalar operations, replicated into every channel.
      {"adds oC0, c0.xy", {1.5f, 2.25f, 0, 0}, {3.75f, 3.75f, 3.75f, 3.75f}},
      {"subs oC0, c0.xy", {1.5f, 2.25f, 0, 0}, {-0.75f, -0.75f, -0.75f, -0.75f}},
      {"muls oC0, c0.xy", {0, kInf, 0, 0}, {0, 0, 0, 0}},
      {"mulsc oC0, c0.x, r0.w", {kInf, 0, 0, 0}, {0, 0, 0, 0}},
      {"maxs oC0, c0.xy", {-1, 2, 0, 0}, {2, 2, 2, 2}},
      {"mins oC0, c0.xy", {-1, 2, 0, 0}, {-1, -1, -1, -1}},
      {"seqs oC0, c0.x", {0, 0, 0, 0}, {1, 1, 1, 1}},
      {"sgts oC0, c0.x", {-1, 0, 0, 0}, {0, 0, 0, 0}},
      {"sges oC0, c0.x", {0, 0, 0, 0}, {1, 1, 1, 1}},
      {"snes oC0, c0.x", {3, 0, 0, 0}, {1, 1, 1, 1}},
      {"exp oC0, c0.x", {3, 0, 0, 0}, {8, 8, 8, 8}},
      {"log oC0, c0.x", {8, 0, 0, 0}, {3, 3, 3, 3}},
      {"log oC0, c0.x", {0, 0, 0, 0}, {-kInf, -kInf, -kInf, -kInf}},
      {"logc oC0, c0.x", {0, 0, 0, 0}, {-kFltMax, -kFltMax, -kFltMax, -kFltMax}},
      {"rcp oC0, c0.x", {4, 0, 0, 0}, {0.25f, 0.25f, 0.25f, 0.25f}},
      {"rcp oC0, c0.x", {0, 0, 0, 0}, {kInf, kInf, kInf, kInf}},
      {"rcpc oC0, c0.x", {0, 0, 0, 0}, {kFltMax, kFltMax, kFltMax, kFltMax}},
      {"rcpf oC0, c0.x", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"rsq oC0, c0.x", {16, 0, 0, 0}, {0.25f, 0.25f, 0.25f, 0.25f}},
      {"rsqc oC0, c0.x", {0, 0, 0, 0}, {kFltMax, kFltMax, kFltMax, kFltMax}},
      {"rsqf oC0, c0.x", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"sqrt oC0, c0.x", {16, 0, 0, 0}, {4, 4, 4, 4}},
      {"frcs oC0, c0.x", {-0.25f, 0, 0, 0}, {0.75f, 0.75f, 0.75f, 0.75f}},
      {"floors oC0, c0.x", {-0.25f, 0, 0, 0}, {-1, -1, -1, -1}},
      {"truncs oC0, c0.x", {-1.75f, 0, 0, 0}, {-1, -1, -1, -1}},
      {"sin oC0, c0.x", {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"cos oC0, c0.x", {0, 0, 0, 0}, {1, 1, 1, 1}},
      {"setp_clr oC0", {}, {kFltMax, kFltMax, kFltMax, kFltMax}},
      // A write mask: unwritten channels keep the output's initial 0.
      {"add oC0.x_z_, c0, c1", {1, 2, 3, 4, 10, 20, 30, 40}, {11, 0, 33, 0}},
  };
  for (const AluCase& c : cases) {
    const std::array<float, 4> value = DrawPixelShader(PixelProgram(c.instruction), c.constants);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(SameFloat(value[i], c.expected[i]))
          << c.instruction << " component " << i << ": " << value[i] << " instead of " << c.expected[i];
    }
  }
}

TEST_F(TranslatedShaderTest, VertexAndPixelPairDrawsItsGoldenImage) {
  // The interpolated colour of the vertex fetch, through a pixel shader that scales it.
  floats_ = nullptr;
  const std::array<float, 4> centre = DrawPixelShader(PixelProgram("mul oC0, r0, c0"), {1, 1, 1, 1});
  EXPECT_TRUE(SameFloat(centre[2], 1.0f)) << centre[2];
  EXPECT_TRUE(SameFloat(centre[3], 0.0f)) << centre[3];
  // The same pair into an 8-bit target as an image.
  floats_ = MakeUniform("Float constants", std::vector<float>{1, 0.5f, 1, 1}.data(), 16);
  auto pixel = TranslatedPixelShader(PixelProgram("mul oC0, r0, c0"));
  ASSERT_NE(pixel, nullptr);
  constexpr uint32_t kSize = 32;
  const float grey[4] = {0.25f, 0.25f, 0.25f, 1};
  const std::vector<uint8_t> image = DrawPair(pixel, TextureFormat::kRGBA8Unorm, kSize, grey);
  ASSERT_EQ(image.size(), kSize * kSize * 4);
  // Red grows to the right, green downwards (y is flipped by the host's upper-left origin).
  auto channel = [&](uint32_t x, uint32_t y, int c) { return int(image[(y * kSize + x) * 4 + c]); };
  EXPECT_LT(channel(0, 0, 0), 8);
  EXPECT_GT(channel(kSize - 1, 0, 0), 240);
  EXPECT_EQ(channel(0, 0, 2), 255);
  EXPECT_EQ(channel(0, 0, 3), 0);
  EXPECT_TRUE(MatchesGolden(image, kSize, kSize, "translated_pair_32.png", 2));
}

TEST_F(TranslatedShaderTest, RectanglesExpandAroundTheirRightAngle) {
  // Guest vertices (-1, 0.5), (-1, -1), (0.5, -1): the right angle is at vertex 1, so the host
  // corners are vertices 1, 2, 0 and (0.5, 0.5). Each vertex's interpolator is its position.
  const float vertices[24] = {-1,   0.5f, 0, 1, -1,   0.5f, 0, 1,  //
                              -1,   -1,   0, 1, -1,   -1,   0, 1,  //
                              0.5f, -1,   0, 1, 0.5f, -1,   0, 1};
  std::vector<uint32_t> words(24);
  std::memcpy(words.data(), vertices, sizeof(vertices));
  SetGuestMemory(words);
  auto rectangle = MakeShader("Translated rectangle VS", ShaderType::kVertex,
                              TranslateText(kTriangleVertexShader, kit::graphics::ShaderType::kVertex,
                                            Translator::VertexModification(3, 10) | 0x1));
  ASSERT_NE(rectangle, nullptr);
  floats_ = MakeUniform("Float constants", std::vector<float>{1, 1, 1, 1}.data(), 16);
  auto pixel = TranslatedPixelShader(PixelProgram("mul oC0, r0, c0"));
  ASSERT_NE(pixel, nullptr);
  constexpr uint32_t kSize = 8;
  const float clear[4] = {-7, -7, -7, -7};
  const std::vector<uint8_t> pixels =
      DrawPair(pixel, TextureFormat::kRGBA32Float, kSize, clear, rectangle, PrimitiveTopology::kTriangleStrip, 4);
  ASSERT_EQ(pixels.size(), kSize * kSize * 16);
  auto at = [&](uint32_t x, uint32_t y) {
    std::array<float, 4> value;
    std::memcpy(value.data(), pixels.data() + (y * kSize + x) * 16, 16);
    return value;
  };
  // The rectangle covers [-1, 0.5] on both axes: pixels 0 to 5; the interpolated position is the
  // pixel's centre everywhere, the fourth corner's triangle included.
  for (const auto& [x, y] : {std::pair{0u, 0u}, std::pair{5u, 0u}, std::pair{0u, 5u}, std::pair{5u, 5u}, std::pair{4u, 3u}}) {
    const std::array<float, 4> value = at(x, y);
    EXPECT_TRUE(SameFloat(value[0], -1.0f + (x + 0.5f) / 4.0f)) << x << "," << y << ": " << value[0];
    EXPECT_TRUE(SameFloat(value[1], -1.0f + (y + 0.5f) / 4.0f)) << x << "," << y << ": " << value[1];
    EXPECT_TRUE(SameFloat(value[3], 1.0f)) << x << "," << y << ": " << value[3];
  }
  for (const auto& [x, y] : {std::pair{6u, 0u}, std::pair{0u, 6u}, std::pair{6u, 6u}, std::pair{7u, 7u}}) {
    EXPECT_EQ(at(x, y)[0], -7.0f) << x << "," << y;
  }
}

TEST_F(TranslatedShaderTest, VertexFetchFormatsUnpackAsTheConsoleDoes) {
  struct Case {
    const char* fetch;  // the data fetch's format and options
    std::vector<uint32_t> words;
    std::array<float, 4> expected;
  };
  const Case cases[] = {
      {"DataFormat=FMT_8_8_8_8", {0xFF00807F}, {127.0f / 255, 128.0f / 255, 0, 1}},
      {"DataFormat=FMT_8_8_8_8, Signed=true", {0xFF00807F}, {1, -1, 0, -1.0f / 127}},
      {"DataFormat=FMT_8_8_8_8, NumFormat=integer", {0xFF00807F}, {127, 128, 0, 255}},
      {"DataFormat=FMT_8_8_8_8, Signed=true, NumFormat=integer", {0xFF00807F}, {127, -128, 0, -1}},
      {"DataFormat=FMT_8_8_8_8, ExpAdjust=-1", {0xFF00807F}, {127.0f / 510, 128.0f / 510, 0, 0.5f}},
      {"DataFormat=FMT_2_10_10_10", {0xE00003FF}, {1, 0, 512.0f / 1023, 1}},
      {"DataFormat=FMT_10_11_11", {0x006007FF}, {1, 1024.0f / 2047, 1.0f / 1023, 0}},
      {"DataFormat=FMT_11_11_10", {0xFFE003FF}, {1, 0, 1, 0}},
      {"DataFormat=FMT_16_16, Signed=true", {0x80017FFF}, {1, -1, 0, 0}},
      {"DataFormat=FMT_16_16_16_16, NumFormat=integer", {0x00020001, 0xFFFF0003}, {1, 2, 3, 65535}},
      {"DataFormat=FMT_16_16_FLOAT", {0xC0003C00}, {1, -2, 0, 0}},
      {"DataFormat=FMT_16_16_16_16_FLOAT", {0x44003800, 0x0000BC00}, {0.5f, 4, -1, 0}},
      {"DataFormat=FMT_32", {0x80000000}, {0.5f, 0, 0, 0}},
      {"DataFormat=FMT_32_32, Signed=true, NumFormat=integer", {0xFFFFFFFE, 7}, {-2, 7, 0, 0}},
      {"DataFormat=FMT_32_32_32_32, Signed=true", {0x40000000, 0xC0000000, 0, 1}, {0.5f, -0.5f, 0, 0x1p-31f}},
      {"DataFormat=FMT_32_FLOAT", {0x3FC00000}, {1.5f, 0, 0, 0}},
      {"DataFormat=FMT_32_32_FLOAT", {0xC0500000, 0x501502F9}, {-3.25f, 1e10f, 0, 0}},
      {"DataFormat=FMT_32_32_32_FLOAT", {0x3F800000, 0x40000000, 0x40400000}, {1, 2, 3, 0}},
      {"DataFormat=FMT_32_32_32_32_FLOAT, ExpAdjust=2", {0x3F800000, 0x40000000, 0x40400000, 0x40800000}, {4, 8, 12, 16}},
      {"DataFormat=42", {0xFFFFFFFF}, {0, 0, 0, 0}},
  };
  // Every vertex of the screen-covering triangle carries the same data after its position, so
  // that the interpolated value is the fetched one.
  const float positions[3][4] = {{-1, -1, 0, 1}, {3, -1, 0, 1}, {-1, 3, 0, 1}};
  auto pixel = TranslatedPixelShader(PixelProgram("max oC0, r0, r0"));
  ASSERT_NE(pixel, nullptr);
  for (const Case& c : cases) {
    std::vector<uint32_t> memory(24, 0);
    for (uint32_t v = 0; v < 3; ++v) {
      std::memcpy(memory.data() + 8 * v, positions[v], 16);
      std::copy(c.words.begin(), c.words.end(), memory.begin() + 8 * v + 4);
    }
    SetGuestMemory(memory);
    const std::string text = std::string(
                                 "/* 0.0 */ exec\n"
                                 "  vfetch_full r1, r0.x, vf0, DataFormat=FMT_32_32_32_32_FLOAT, Stride=8\n"
                                 "  vfetch_mini r2, Offset=4, ") +
                             c.fetch +
                             "\n/* 0.1 */ alloc position\n/* 1.0 */ exec\n  max oPos, r1, r1\n"
                             "/* 1.1 */ alloc interpolators\n/* 2.0 */ exece\n  max o0, r2, r2\n";
    auto vertex = MakeShader("Vertex fetch VS", ShaderType::kVertex,
                             TranslateText(text, kit::graphics::ShaderType::kVertex, Translator::VertexModification(3, 0) | 0x1));
    ASSERT_NE(vertex, nullptr) << c.fetch;
    const float clear[4] = {-7, -7, -7, -7};
    const std::vector<uint8_t> pixels = DrawPair(pixel, TextureFormat::kRGBA32Float, 4, clear, vertex);
    ASSERT_EQ(pixels.size(), 4u * 4 * 16) << c.fetch;
    std::array<float, 4> value;
    std::memcpy(value.data(), pixels.data() + (4 * 1 + 1) * 16, 16);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(SameFloat(value[i], c.expected[i]))
          << c.fetch << " component " << i << ": " << value[i] << " instead of " << c.expected[i];
    }
  }
}

TEST_F(TranslatedShaderTest, ComputeStageExportsOneElementPerRealVertex) {
  // Each vertex writes its index as a 32-bit float to element r0.x of a stream at word 256:
  // eA = r0.x * (0, 1, 0, 0) + (base, 2^23, format 36, last element), eM0 = r0.
  const char kExport[] =
      "/* 0.0 */ alloc export = 1\n"
      "/* 0.1 */ exece\n"
      "  mad eA, r0.xxxx, c0, c1\n"
      "  max eM0, r0, r0\n";
  auto as_float = [](uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  };
  constexpr uint32_t kBase = 256;
  floats_ = MakeUniform("Float constants",
                        std::vector<float>{0, 1, 0, 0, as_float(0x40000000 | kBase), 8388608.0f,
                                           as_float(0x4B000000 | 36 << 8), as_float(0x4B7FFFFF)}
                            .data(),
                        32);
  ComputePipelineDesc desc;
  desc.name = "Memory export";
  desc.cs = MakeShader("Translated export CS", ShaderType::kCompute,
                       TranslateText(kExport, kit::graphics::ShaderType::kVertex, Translator::VertexModification(1, 8)));
  desc.layout.default_variable_type = VariableType::kMutable;
  auto pipeline = device().CreateComputePipelineState(desc);
  ASSERT_NE(pipeline, nullptr);
  ASSERT_EQ(pipeline->GetStatus(true), PipelineStatus::kReady);

  struct Case {
    const char* name;
    uint32_t flags;
    std::vector<uint32_t> indices;  // 32-bit, at word 64
    uint32_t groups_x, groups_y;
    std::vector<uint32_t> written;  // elements that hold their index afterwards
  };
  const Case cases[] = {
      // Four vertices in a grid of six: the last two are past the count.
      {"plain", 0, {}, 6, 1, {0, 1, 2, 3}},
      // Invocation (x, 1) is vertex x + 65535: past the count.
      {"second row", 0, {}, 2, 2, {0, 1}},
      // Indices from memory; the reset index 63 stands for no vertex.
      {"indexed with reset", 1u << 1 | 1u << 2 | 1u << 3, {5, 2, 63, 9}, 4, 1, {5, 2, 9}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> memory(1024, 0);
    std::copy(c.indices.begin(), c.indices.end(), memory.begin() + 64);
    for (uint32_t i = kBase; i < kBase + 80; ++i) memory[i] = 0xDEADBEEF;
    SetGuestMemory(memory);
    // The export stage writes guest memory.
    memory_view_ = memory_->CreateView({BufferViewType::kUnorderedAccess, 0, 0});
    const auto& offsets = Translator::SystemConstantOffsets();
    SystemConstants system;
    system.Put(offsets[Translator::kSystemConstantFlags], c.flags);
    system.Put(offsets[Translator::kSystemConstantVertexIndexLoadAddress], uint32_t(64 * 4));
    system.Put(offsets[Translator::kSystemConstantVertexIndexReset], uint32_t(63));
    system.Put(offsets[Translator::kSystemConstantComputeMemexportVertexCount], uint32_t(4));
    system.Put(offsets[Translator::kSystemConstantLineLoopClosingIndex], uint32_t(0xFFFFFFFF));
    system.Put(offsets[Translator::kSystemConstantVertexIndexMax], uint32_t(0xFFFFFF));
    system_ = MakeUniform("System constants", system.bytes, sizeof(system.bytes));
    auto binding = pipeline->CreateShaderResourceBinding(true);
    ASSERT_NE(binding->GetVariableByName(ShaderType::kCompute, "XeSharedMemory"), nullptr);
    Bind(*binding, ShaderType::kCompute);
    context().SetPipelineState(pipeline.get());
    context().CommitShaderResources(binding.get(), TransitionMode::kTransition);
    ASSERT_TRUE(context().DispatchCompute({c.groups_x, c.groups_y, 1}));
    const std::vector<uint32_t> result = ReadWords(*memory_);
    ASSERT_EQ(result.size(), 1024u);
    for (uint32_t element = 0; element < 80; ++element) {
      const bool written = std::find(c.written.begin(), c.written.end(), element) != c.written.end();
      const uint32_t expected = written ? std::bit_cast<uint32_t>(float(element)) : 0xDEADBEEF;
      EXPECT_EQ(result[kBase + element], expected) << c.name << ": element " << element;
    }
  }
}

// A compute shader applying one packed-float conversion to every word of "Input" into "Output".
enum class Conversion { kEncode7e3, kDecode7e3, kEncode20e4, kEncode20e4Rounded, kEncode20e4Half, kDecode20e4, kDecode20e4Half };

std::vector<uint32_t> ConversionShader(Conversion conversion) {
  kit::graphics::SpirvBuilder b(0x10300, 1, nullptr);
  b.setMemoryModel(spv::AddressingModelLogical, spv::MemoryModelGLSL450);
  b.addCapability(spv::CapabilityShader);
  const spv::Id glsl = b.import("GLSL.std.450");
  const spv::Id u = b.makeUintType(32), u3 = b.makeVectorType(u, 3);
  auto buffer = [&](const char* name, int binding) {
    const spv::Id array = b.makeRuntimeArray(u);
    b.addDecoration(array, spv::DecorationArrayStride, 4);
    const spv::Id block = b.makeStructType({array}, name);
    b.addMemberDecoration(block, 0, spv::DecorationOffset, 0);
    if (binding == 0) b.addMemberDecoration(block, 0, spv::DecorationNonWritable);
    b.addDecoration(block, spv::DecorationBlock);
    const spv::Id variable = b.createVariable(spv::NoPrecision, spv::StorageClassStorageBuffer, block, name);
    b.addDecoration(variable, spv::DecorationDescriptorSet, 0);
    b.addDecoration(variable, spv::DecorationBinding, binding);
    return variable;
  };
  const spv::Id input = buffer("Input", 0), output = buffer("Output", 1);
  const spv::Id invocation = b.createVariable(spv::NoPrecision, spv::StorageClassInput, u3, "gl_GlobalInvocationID");
  b.addDecoration(invocation, spv::DecorationBuiltIn, spv::BuiltInGlobalInvocationId);
  spv::Block* entry = nullptr;
  spv::Function* main = b.makeFunctionEntry(spv::NoPrecision, b.makeVoidType(), "main", {}, {}, {}, &entry);
  const spv::Id index = b.createCompositeExtract(b.createLoad(invocation, spv::NoPrecision), u, 0);
  const spv::Id zero = b.makeIntConstant(0);
  const spv::Id value =
      b.createLoad(b.CreateAccessChain(spv::StorageClassStorageBuffer, input, {zero, index}), spv::NoPrecision);
  spv::Id result = 0;
  switch (conversion) {
    case Conversion::kEncode7e3: result = Translator::EncodeFloat7e3(b, value, glsl); break;
    case Conversion::kDecode7e3: result = Translator::DecodeFloat7e3(b, value, 0, true, glsl); break;
    case Conversion::kEncode20e4: result = Translator::EncodeDepth20e4(b, value, false, false, glsl); break;
    case Conversion::kEncode20e4Rounded: result = Translator::EncodeDepth20e4(b, value, true, false, glsl); break;
    case Conversion::kEncode20e4Half: result = Translator::EncodeDepth20e4(b, value, false, true, glsl); break;
    case Conversion::kDecode20e4: result = Translator::DecodeDepth20e4(b, value, 0, false, true, glsl); break;
    case Conversion::kDecode20e4Half: result = Translator::DecodeDepth20e4(b, value, 0, true, true, glsl); break;
  }
  b.createStore(result, b.CreateAccessChain(spv::StorageClassStorageBuffer, output, {zero, index}));
  b.makeReturn(true);
  b.leaveFunction();
  spv::Instruction* entry_point = b.addEntryPoint(spv::ExecutionModelGLCompute, main, "main");
  entry_point->addIdOperand(invocation);
  b.addExecutionMode(main, spv::ExecutionModeLocalSize, 1, 1, 1);
  std::vector<unsigned int> words;
  b.dump(words);
  return {words.begin(), words.end()};
}

uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

TEST_F(TranslatedShaderTest, PackedFloatConversionsGiveTheConsolesCodes) {
  struct Case {
    Conversion conversion;
    uint32_t input;
    uint32_t expected;
  };
  const Case cases[] = {
      {Conversion::kEncode7e3, Bits(31.875f), 0x3FF},
      {Conversion::kEncode7e3, Bits(1.0f), 0x180},
      {Conversion::kEncode7e3, Bits(0.25f), 0x080},
      {Conversion::kEncode7e3, Bits(0.125f), 0x040},
      {Conversion::kEncode7e3, Bits(-1.0f), 0},
      {Conversion::kEncode7e3, 0x7FC00000, 0},  // NaN
      {Conversion::kEncode7e3, Bits(100.0f), 0x3FF},
      {Conversion::kEncode7e3, Bits(1.00390625f), 0x180},  // halfway to 0x181: to the even code
      {Conversion::kEncode7e3, Bits(1.01171875f), 0x182},  // halfway between 0x181 and 0x182
      {Conversion::kDecode7e3, 0x180, Bits(1.0f)},
      {Conversion::kDecode7e3, 0x3FF, Bits(31.875f)},
      {Conversion::kDecode7e3, 0x040, Bits(0.125f)},
      {Conversion::kDecode7e3, 0x001, Bits(0.125f / 64.0f)},
      {Conversion::kDecode7e3, 0, 0},
      {Conversion::kEncode20e4, Bits(1.0f), 0xF00000},
      {Conversion::kEncode20e4, Bits(1.0f / 16384.0f), 0x100000},
      {Conversion::kEncode20e4, Bits(1.0f + 1.5f / 1048576.0f), 0xF00001},
      {Conversion::kEncode20e4Rounded, Bits(1.0f + 1.5f / 1048576.0f), 0xF00002},
      {Conversion::kEncode20e4Rounded, Bits(1.0f + 1.25f / 1048576.0f), 0xF00001},
      {Conversion::kEncode20e4Half, Bits(0.5f), 0xF00000},
      {Conversion::kEncode20e4, 0, 0},
      {Conversion::kDecode20e4, 0xF00000, Bits(1.0f)},
      {Conversion::kDecode20e4, 0x100000, Bits(1.0f / 16384.0f)},
      {Conversion::kDecode20e4Half, 0xF00000, Bits(0.5f)},
      {Conversion::kDecode20e4, 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint32_t> words = ConversionShader(c.conversion);
    BufferDesc desc;
    desc.name = "Conversion words";
    desc.size = 16;
    desc.bind_flags = BindFlags::kShaderResource | BindFlags::kUnorderedAccess;
    const uint32_t input[4] = {c.input, 0, 0, 0};
    auto in = device().CreateBuffer(desc, input);
    auto out = device().CreateBuffer(desc, input);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    auto in_view = in->CreateView({BufferViewType::kShaderResource, 0, 0});
    auto out_view = out->CreateView({BufferViewType::kUnorderedAccess, 0, 0});
    ComputePipelineDesc pipeline_desc;
    pipeline_desc.name = "Conversion";
    pipeline_desc.cs = MakeShader("Conversion CS", ShaderType::kCompute, words);
    pipeline_desc.layout.default_variable_type = VariableType::kMutable;
    auto pipeline = device().CreateComputePipelineState(pipeline_desc);
    ASSERT_NE(pipeline, nullptr);
    ASSERT_EQ(pipeline->GetStatus(true), PipelineStatus::kReady);
    auto binding = pipeline->CreateShaderResourceBinding(true);
    ASSERT_NE(binding->GetVariableByName(ShaderType::kCompute, "Input"), nullptr);
    binding->GetVariableByName(ShaderType::kCompute, "Input")->Set(in_view.get());
    binding->GetVariableByName(ShaderType::kCompute, "Output")->Set(out_view.get());
    context().SetPipelineState(pipeline.get());
    context().CommitShaderResources(binding.get(), TransitionMode::kTransition);
    ASSERT_TRUE(context().DispatchCompute({1, 1, 1}));
    const std::vector<uint32_t> result = ReadWords(*out);
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(result[0], c.expected) << "conversion " << int(c.conversion) << " of 0x" << std::hex << c.input;
  }
}

}  // namespace
}  // namespace brevane::gfx::testing
