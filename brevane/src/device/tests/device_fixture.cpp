#include "device_fixture.h"

#include "device/format_info.h"

#include <cstdlib>
#include <filesystem>

#include <stb_image.h>
#include <stb_image_write.h>

namespace brevane::gfx::testing {
namespace {

std::mutex g_mutex;
std::vector<std::string> g_messages;

void RecordMessage(MessageSeverity severity, const char* message, const char*, const char*, int) {
  if (severity < MessageSeverity::kWarning) return;
  std::lock_guard lock(g_mutex);
  g_messages.emplace_back(message);
}

}  // namespace

void UseSoftwareDevice() {
  setenv("VK_DRIVER_FILES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 1);
  std::filesystem::create_directories(BREVANE_TEST_CACHE_DIR);
  setenv("XDG_CACHE_HOME", BREVANE_TEST_CACHE_DIR, 1);
  SetMessageCallback(RecordMessage);
}

std::vector<std::string> TakeMessages() {
  std::lock_guard lock(g_mutex);
  return std::exchange(g_messages, {});
}

EngineCreateInfo TestEngineInfo() {
  EngineCreateInfo info;
  info.enable_validation = true;
  DeviceFeatures& f = info.features;
  f.wireframe_fill = f.occlusion_queries = f.duration_queries = f.depth_bias_clamp = f.depth_clamp =
      f.texture_compression_bc = f.shader_float16 = f.async_shader_compilation = f.pixel_shader_interlock =
          f.dynamic_rendering = f.host_image_copy = FeatureState::kOptional;
  f.independent_blend = FeatureState::kEnabled;
  info.async_compile_threads = 2;
  info.query_pool_size = 64;
  info.dynamic_heap_size = 4ull << 20;
  info.dynamic_heap_page_size = 64 << 10;
  return info;
}

void DeviceTest::SetUp() {
  UseSoftwareDevice();
  TakeMessages();
  device_ = RenderDevice::Create(CreateInfo());
  ASSERT_NE(device_, nullptr);
}

void DeviceTest::TearDown() {
  if (device_ != nullptr) {
    context().WaitForIdle();
    ReleaseObjects();
    device_.reset();
  }
  std::vector<std::string> messages = TakeMessages();
  EXPECT_TRUE(messages.empty()) << "first message: " << (messages.empty() ? "" : messages.front());
}

std::shared_ptr<Shader> DeviceTest::MakeShader(const char* name, ShaderType type, const uint32_t* words, size_t bytes) {
  ShaderCreateInfo info;
  info.name = name;
  info.type = type;
  info.spirv = words;
  info.spirv_size = bytes;
  return device().CreateShader(info);
}

std::shared_ptr<Texture> DeviceTest::MakeTarget(uint32_t width, uint32_t height, TextureFormat format) {
  TextureDesc desc;
  desc.name = "Test target";
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.bind_flags = BindFlags::kRenderTarget | BindFlags::kShaderResource;
  return device().CreateTexture(desc);
}

std::vector<uint8_t> DeviceTest::ReadBack(Texture& texture) {
  const TextureDesc& desc = texture.desc();
  BufferDesc staging;
  staging.name = "Test read-back";
  staging.size = SliceBytes(desc.format, desc.width, desc.height);
  staging.usage = Usage::kStaging;
  staging.cpu_access = CpuAccess::kRead;
  auto buffer = device().CreateBuffer(staging);
  if (buffer == nullptr) return {};
  context().CopyTextureToBuffer(texture, 0, 0, *buffer, 0, TransitionMode::kTransition);
  context().WaitForIdle();
  const auto* bytes = static_cast<const uint8_t*>(context().MapBuffer(*buffer, MapType::kRead, MapFlags::kNone));
  std::vector<uint8_t> result(bytes, bytes + staging.size);
  context().UnmapBuffer(*buffer, MapType::kRead);
  return result;
}

std::vector<uint32_t> DeviceTest::ReadWords(Buffer& buffer) {
  BufferDesc staging;
  staging.name = "Test read-back";
  staging.size = buffer.desc().size;
  staging.usage = Usage::kStaging;
  staging.cpu_access = CpuAccess::kRead;
  auto copy = device().CreateBuffer(staging);
  if (copy == nullptr) return {};
  context().CopyBuffer(buffer, 0, *copy, 0, staging.size, TransitionMode::kTransition);
  context().WaitForIdle();
  const auto* words = static_cast<const uint32_t*>(context().MapBuffer(*copy, MapType::kRead, MapFlags::kNone));
  std::vector<uint32_t> result(words, words + staging.size / 4);
  context().UnmapBuffer(*copy, MapType::kRead);
  return result;
}

::testing::AssertionResult MatchesGolden(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                                         const std::string& golden_name, int tolerance) {
  std::string path = std::string(BREVANE_TEST_DATA_DIR) + "/" + golden_name;
  std::string actual_path = std::string(BREVANE_TEST_OUTPUT_DIR) + "/actual_" + golden_name;
  int w = 0, h = 0, channels = 0;
  stbi_uc* golden = stbi_load(path.c_str(), &w, &h, &channels, 4);
  auto write_actual = [&] {
    stbi_write_png(actual_path.c_str(), static_cast<int>(width), static_cast<int>(height), 4, rgba.data(),
                   static_cast<int>(width * 4));
  };
  if (golden == nullptr) {
    write_actual();
    return ::testing::AssertionFailure() << "no golden image " << path << "; this run's image is " << actual_path;
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> owner(golden, stbi_image_free);
  if (static_cast<uint32_t>(w) != width || static_cast<uint32_t>(h) != height || rgba.size() != size_t{width} * height * 4) {
    write_actual();
    return ::testing::AssertionFailure() << "size " << width << "x" << height << ", golden " << w << "x" << h;
  }
  int worst = 0;
  size_t worst_at = 0;
  for (size_t i = 0; i < rgba.size(); ++i) {
    int difference = std::abs(int{rgba[i]} - int{golden[i]});
    if (difference > worst) {
      worst = difference;
      worst_at = i;
    }
  }
  if (worst > tolerance) {
    write_actual();
    return ::testing::AssertionFailure() << "pixel " << (worst_at / 4) % width << "," << (worst_at / 4) / width
                                         << " differs by " << worst << "; this run's image is " << actual_path;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace brevane::gfx::testing
