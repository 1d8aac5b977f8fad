// Clears of colour and depth targets, bound or not, read back.
#include "device_fixture.h"

#include <cstring>

namespace brevane::gfx::testing {
namespace {

using ClearTest = DeviceTest;

TEST_F(ClearTest, ClearsABoundAndAnUnboundTarget) {
  auto bound = MakeTarget(8, 8);
  auto unbound = MakeTarget(8, 8);
  TextureView* rtv = bound->GetDefaultView(TextureViewType::kRenderTarget);
  context().SetRenderTargets(1, &rtv, nullptr, TransitionMode::kTransition);
  const float red[4] = {1, 0, 0, 1};
  const float half_blue[4] = {0, 0, 1, 0.5f};
  context().ClearRenderTarget(rtv, red, TransitionMode::kTransition);
  context().ClearRenderTarget(unbound->GetDefaultView(TextureViewType::kRenderTarget), half_blue,
                              TransitionMode::kTransition);
  std::vector<uint8_t> a = ReadBack(*bound);
  std::vector<uint8_t> b = ReadBack(*unbound);
  ASSERT_EQ(a.size(), 8u * 8u * 4u);
  for (size_t pixel = 0; pixel < 64; ++pixel) {
    EXPECT_EQ(a[pixel * 4 + 0], 255);
    EXPECT_EQ(a[pixel * 4 + 1], 0);
    EXPECT_EQ(a[pixel * 4 + 3], 255);
    EXPECT_EQ(b[pixel * 4 + 2], 255);
    EXPECT_EQ(b[pixel * 4 + 3], 128);
  }
}

TEST_F(ClearTest, ClearsDepthAndReadsItThroughACopy) {
  TextureDesc desc;
  desc.name = "Depth";
  desc.width = desc.height = 4;
  desc.format = TextureFormat::kD32Float;
  desc.bind_flags = BindFlags::kDepthStencil | BindFlags::kShaderResource;
  auto depth = device().CreateTexture(desc);
  ASSERT_NE(depth, nullptr);
  TextureView* dsv = depth->GetDefaultView(TextureViewType::kDepthStencil);
  context().SetRenderTargets(0, nullptr, dsv, TransitionMode::kTransition);
  context().ClearDepthStencil(dsv, ClearFlags::kDepth | ClearFlags::kStencil, 0.25f, 0, TransitionMode::kTransition);
  std::vector<uint8_t> bytes = ReadBack(*depth);
  ASSERT_EQ(bytes.size(), 64u);
  float value = 0;
  std::memcpy(&value, bytes.data() + 20, 4);
  EXPECT_EQ(value, 0.25f);
}

}  // namespace
}  // namespace brevane::gfx::testing
