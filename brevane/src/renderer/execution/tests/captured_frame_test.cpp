// A synthetic game frame made of console Direct3D calls, captured by the capture layer into
// command records and executed by the executor on lavapipe with the validation layer on; it reads
// back equal to the golden image of the same frame built from records directly.

#include <gtest/gtest.h>

#include <cstring>

#include "capture_fixture.h"
#include "device/device_context.h"
#include "device/texture.h"
#include "device_fixture.h"
#include "executor.h"

namespace brevane::renderer {
namespace {

constexpr uint32_t kScreenW = 64, kScreenH = 48;
constexpr uint32_t kTextureAddress = 0x100000, kFrontAddress = 0x200000;

float ConstantAt(const uint32_t* registers, uint32_t reg) {
  float value;
  std::memcpy(&value, &registers[reg], sizeof(value));
  return value;
}

// The tests' draw path reads what the game set: vertex constant 0 is the rectangle (x, y, width,
// height in guest pixels), pixel constant 0 the colour; pixel constant 1's x set to 1 draws the
// texture of fetch constant 0 instead (a resolve the frame made).
class ConstantsDrawPath : public DrawPathInterface {
 public:
  ConstantsDrawPath(Executor& executor, gfx::DeviceContext& context) : executor_(executor), context_(context) {}
  bool Draw(const DrawRequest& request) override {
    HostTarget* target = request.targets[0];
    if (!target) return false;
    const uint32_t* r = request.register_file;
    const BlitRect rect{int32_t(ConstantAt(r, 0x4000) * target->scale_x), int32_t(ConstantAt(r, 0x4001) * target->scale_y),
                        int32_t(ConstantAt(r, 0x4002) * target->scale_x), int32_t(ConstantAt(r, 0x4003) * target->scale_y)};
    if (ConstantAt(r, 0x4404) == 1.0f) {
      ResolvedTexture* texture = executor_.resolved_textures().FindAt(FetchAddress(&r[0x4800]));
      if (!texture || !texture->view_2d) return false;
      executor_.blitter().Blit(context_, texture->view_2d.get(), BlitKind::kScaled,
                               {0, 0, int32_t(texture->host_width), int32_t(texture->host_height)},
                               target->target_view, rect, {});
      return true;
    }
    const float color[4] = {ConstantAt(r, 0x4400), ConstantAt(r, 0x4401), ConstantAt(r, 0x4402),
                            ConstantAt(r, 0x4403)};
    executor_.blitter().FillColor(context_, target->target_view, rect, color);
    return true;
  }

 private:
  Executor& executor_;
  gfx::DeviceContext& context_;
};

std::array<uint32_t, 6> TextureFetch(uint32_t address, uint32_t width, uint32_t height) {
  return {2u | (((width + 31) / 32) << 22), 6u | address, (width - 1) | ((height - 1) << 13),
          (0u | (1u << 3) | (2u << 6) | (3u << 9)) << 1, 0, 1u << 9};
}

class CapturedFrameBase : public testing::CaptureLayerTest {
 protected:
  void SetUp() override {
    gfx::testing::UseSoftwareDevice();
    gfx::testing::TakeMessages();
    device_ = gfx::RenderDevice::Create(gfx::testing::TestEngineInfo());
    ASSERT_NE(device_, nullptr);
  }
  void TearDown() override {
    if (device_) device_->immediate_context()->WaitForIdle();
    output_.reset();
    device_.reset();
    const std::vector<std::string> messages = gfx::testing::TakeMessages();
    EXPECT_TRUE(messages.empty()) << "first message: " << (messages.empty() ? "" : messages.front());
  }

  std::shared_ptr<gfx::RenderDevice> device_;
  std::shared_ptr<gfx::Texture> output_;
};

class CapturedFrameTest : public CapturedFrameBase, public ::testing::WithParamInterface<bool> {};

TEST_P(CapturedFrameTest, AFrameOfDirect3DCallsIsCapturedExecutedAndPresented) {
  const bool threaded = GetParam();
  RendererOn();
  const uint32_t a = frame.ColorSurface(kScreenW, kScreenH, 0);
  const uint32_t depth = frame.DepthSurface(kScreenW, kScreenH, 100);
  const uint32_t b = frame.ColorSurface(32, 32, 200);
  const uint32_t texture = frame.Texture(TextureFetch(kTextureAddress, 32, 32));
  const uint32_t front = frame.Texture(TextureFetch(kFrontAddress, kScreenW, kScreenH));
  const uint32_t vs = frame.Shader({0x11111111});
  const uint32_t ps = frame.Shader({0x22222222});
  frame.SetShaders(vs, ps);
  frame.SetRenderTarget(0, a);
  frame.SetDepthStencil(depth);
  frame.Clear(testing::kClearTarget0 | testing::kClearDepth, {0.0f, 0.0f, 0.25f, 1.0f}, 1.0, 0);
  frame.SetRenderTarget(0, b);
  frame.SetDepthStencil(0);
  frame.Clear(testing::kClearTarget0, {0.0f, 0.5f, 0.0f, 1.0f}, 1.0, 0);
  frame.SetVertexConstants(0, {8, 8, 16, 16});
  frame.SetPixelConstants(0, {1, 0, 0, 1, 0, 0, 0, 0});
  frame.DrawVertices(testing::kTriangleList, 0, 3);
  frame.Resolve(0, texture, {0, 0, 32, 32}, {0, 0});
  frame.SetRenderTarget(0, a);
  frame.SetDepthStencil(depth);
  frame.SetVertexConstants(0, {4, 4, 24, 24});
  frame.SetPixelConstants(0, {1, 1, 0, 1});
  frame.DrawVertices(testing::kTriangleList, 0, 3);
  frame.SetTexture(0, texture);
  frame.SetVertexConstants(0, {34, 6, 24, 24});
  frame.SetPixelConstants(1, {1, 0, 0, 0});
  frame.DrawVertices(testing::kTriangleList, 0, 3);
  frame.Clear(testing::kClearTarget0, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0, 0, {40, 36, 60, 44});
  frame.Resolve(0, front, {0, 0, kScreenW, kScreenH}, {0, 0});
  frame.Present(front);

  ExecutorSettings settings;
  settings.screen_width = kScreenW;
  settings.screen_height = kScreenH;
  settings.render_scale = {2.0f, 2.0f};
  Executor* executor_pointer = nullptr;
  int draws = 0;
  settings.make_draw_path = [&]() -> std::unique_ptr<DrawPathInterface> {
    ++draws;
    return std::make_unique<ConstantsDrawPath>(*executor_pointer, *device_->immediate_context());
  };
  Executor executor(*device_, *device_->immediate_context(), settings);
  executor_pointer = &executor;
  ASSERT_TRUE(executor.Initialize());
  output_ = [&] {
    gfx::TextureDesc desc;
    desc.name = "Output";
    desc.width = kScreenW * 2;
    desc.height = kScreenH * 2;
    desc.format = gfx::TextureFormat::kRGBA8Unorm;
    desc.bind_flags = gfx::BindFlags::kRenderTarget | gfx::BindFlags::kShaderResource;
    return device_->CreateTexture(desc);
  }();
  executor.SetOutput(output_->GetDefaultView(gfx::TextureViewType::kRenderTarget), kScreenW * 2, kScreenH * 2);
  if (threaded) {
    // On a queue's own thread, as the renderer runs by default.
    Executor::SetCurrent(&executor);
    CommandQueue queue;
    ASSERT_TRUE(queue.Start(true, ExecuteCommand, nullptr));
    for (const Command& captured : testing::Queued()) {
      queue.Reserve() = captured;
      queue.Commit();
    }
    queue.WaitUntilDone();
    queue.Stop();
    Executor::SetCurrent(nullptr);
  } else {
    for (Command& command : testing::Queued()) executor.Execute(command);
  }
  EXPECT_EQ(draws, 1);  // the draw path was made once
  EXPECT_EQ(executor.frame_ends(), 1u);

  // Read the output back and compare with the frame built from records.
  gfx::BufferDesc staging;
  staging.name = "Read-back";
  staging.size = uint64_t(kScreenW) * 2 * kScreenH * 2 * 4;
  staging.usage = gfx::Usage::kStaging;
  staging.cpu_access = gfx::CpuAccess::kRead;
  auto buffer = device_->CreateBuffer(staging);
  gfx::DeviceContext& context = *device_->immediate_context();
  context.CopyTextureToBuffer(*output_, 0, 0, *buffer, 0, gfx::TransitionMode::kTransition);
  context.WaitForIdle();
  const auto* bytes = static_cast<const uint8_t*>(context.MapBuffer(*buffer, gfx::MapType::kRead, gfx::MapFlags::kNone));
  const std::vector<uint8_t> rgba(bytes, bytes + staging.size);
  context.UnmapBuffer(*buffer, gfx::MapType::kRead);
  buffer.reset();
  EXPECT_TRUE(gfx::testing::MatchesGolden(rgba, kScreenW * 2, kScreenH * 2, "synthetic_frame.png", 0));
}

INSTANTIATE_TEST_SUITE_P(InlineAndOnAThread, CapturedFrameTest, ::testing::Bool());

}  // namespace
}  // namespace brevane::renderer
