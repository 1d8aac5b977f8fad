#pragma once
// A render device on lavapipe with the validation layer on, and the helpers the layer's tests
// share: shaders built from the tests' GLSL, render targets, and reading textures back.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/buffer.h"
#include "device/device_context.h"
#include "device/pipeline_state.h"
#include "device/render_device.h"
#include "device/shader.h"
#include "device/texture.h"

namespace brevane::gfx::testing {

// Pins the Vulkan driver to lavapipe and its caches to a folder of the build tree.
void UseSoftwareDevice();

// Error messages of the layer (validation included) since the last Take.
std::vector<std::string> TakeMessages();

// The creation settings the tests use: every optional feature asked for, validation on, a small
// upload heap.
EngineCreateInfo TestEngineInfo();

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Called by TearDown before the device goes: release what the test holds.
  virtual void ReleaseObjects() {}
  virtual EngineCreateInfo CreateInfo() { return TestEngineInfo(); }

  RenderDevice& device() { return *device_; }
  DeviceContext& context() { return *device_->immediate_context(); }

  std::shared_ptr<Shader> MakeShader(const char* name, ShaderType type, const uint32_t* words, size_t bytes);
  std::shared_ptr<Texture> MakeTarget(uint32_t width, uint32_t height,
                                      TextureFormat format = TextureFormat::kRGBA8Unorm);
  // Copies mip 0 of a colour texture of any uncompressed format to the CPU, rows packed.
  std::vector<uint8_t> ReadBack(Texture& texture);
  // The words of a buffer, through a staging copy.
  std::vector<uint32_t> ReadWords(Buffer& buffer);

  std::shared_ptr<RenderDevice> device_;
};

// Compares an RGBA8 image with a PNG of the tests' data folder; the largest channel difference
// allowed is `tolerance`. On a mismatch the image is written beside the test program.
::testing::AssertionResult MatchesGolden(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                                         const std::string& golden_name, int tolerance);

}  // namespace brevane::gfx::testing
