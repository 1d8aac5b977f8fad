// The blitter on lavapipe: same-size and scaled copies, swaps, empty rectangles and fills.

#include "blitter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device/texture.h"
#include "device_fixture.h"

namespace brevane {
namespace {

class BlitterTest : public gfx::testing::DeviceTest {
 protected:
  void SetUp() override {
    gfx::testing::DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    blitter_ = std::make_unique<Blitter>();
    ASSERT_TRUE(blitter_->Initialize(device()));
  }
  void ReleaseObjects() override {
    blitter_.reset();
    source_.reset();
    target_.reset();
  }
  // An RGBA8 source with the given texels (rows packed).
  void MakeSource(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels) {
    gfx::TextureDesc desc;
    desc.name = "Blit source";
    desc.width = width;
    desc.height = height;
    desc.format = gfx::TextureFormat::kRGBA8Unorm;
    desc.bind_flags = gfx::BindFlags::kShaderResource;
    desc.usage = gfx::Usage::kImmutable;
    const gfx::TextureSubresourceData data{texels.data(), width * 4, 0};
    source_ = device().CreateTexture(desc, &data, 1);
    ASSERT_NE(source_, nullptr);
  }
  void MakeCleared(uint32_t width, uint32_t height) {
    target_ = MakeTarget(width, height);
    const float black[4] = {0, 0, 0, 1};
    context().ClearRenderTarget(RenderView(), black, gfx::TransitionMode::kTransition);
  }
  gfx::TextureView* SourceView() { return source_->GetDefaultView(gfx::TextureViewType::kShaderResource); }
  gfx::TextureView* RenderView() { return target_->GetDefaultView(gfx::TextureViewType::kRenderTarget); }
  std::vector<uint32_t> Texels() {
    std::vector<uint8_t> bytes = ReadBack(*target_);
    std::vector<uint32_t> texels(bytes.size() / 4);
    std::memcpy(texels.data(), bytes.data(), bytes.size());
    return texels;
  }

  std::unique_ptr<Blitter> blitter_;
  std::shared_ptr<gfx::Texture> source_;
  std::shared_ptr<gfx::Texture> target_;
};

TEST_F(BlitterTest, AColorCopyMovesTexelsFromTheSourceRectangleToTheTargetRectangle) {
  std::vector<uint32_t> texels(16);
  for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 0x10101u);
  MakeSource(4, 4, texels);
  MakeCleared(8, 8);
  blitter_->Blit(context(), SourceView(), BlitKind::kColor, {1, 1, 2, 2}, RenderView(), {3, 3, 2, 2}, {});
  const std::vector<uint32_t> result = Texels();
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 3 && x < 5 && y >= 3 && y < 5;
      const uint32_t expected = inside ? texels[(y - 2) * 4 + (x - 2)] : 0xFF000000u;
      EXPECT_EQ(result[y * 8 + x], expected) << x << "," << y;
    }
  }
}

TEST_F(BlitterTest, AScaledCopyFiltersBilinearlyAndSwapsRedAndBlue) {
  MakeSource(2, 1, {0xFF000000u, 0xFF0000FFu});  // black, red
  MakeCleared(4, 1);
  BlitOptions options;
  options.swap_red_blue = true;
  blitter_->Blit(context(), SourceView(), BlitKind::kScaled, {0, 0, 2, 1}, RenderView(), {0, 0, 4, 1}, options);
  const std::vector<uint32_t> result = Texels();
  const uint32_t blue[] = {0, 64, 191, 255};
  for (uint32_t x = 0; x < 4; ++x) {
    EXPECT_NEAR(double((result[x] >> 16) & 0xFF), blue[x], 2.0) << x;
    EXPECT_EQ(result[x] & 0xFF, 0u) << x;
  }
}

TEST_F(BlitterTest, EmptyRectanglesAndMissingViewsDrawNothing) {
  MakeSource(1, 1, {0xFFFFFFFFu});
  MakeCleared(4, 4);
  blitter_->Blit(context(), SourceView(), BlitKind::kColor, {0, 0, 1, 1}, RenderView(), {0, 0, 0, 4}, {});
  blitter_->Blit(context(), nullptr, BlitKind::kColor, {0, 0, 1, 1}, RenderView(), {0, 0, 4, 4}, {});
  const float white[4] = {1, 1, 1, 1};
  blitter_->FillColor(context(), RenderView(), {1, 1, 2, 0}, white);
  for (uint32_t texel : Texels()) EXPECT_EQ(texel, 0xFF000000u);
}

TEST_F(BlitterTest, AFillColorsOnlyItsRectangle) {
  MakeCleared(8, 8);
  const float green[4] = {0, 1, 0, 1};
  blitter_->FillColor(context(), RenderView(), {2, 4, 3, 2}, green);
  const std::vector<uint32_t> result = Texels();
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 5 && y >= 4 && y < 6;
      EXPECT_EQ(result[y * 8 + x], inside ? 0xFF00FF00u : 0xFF000000u) << x << "," << y;
    }
  }
}

TEST_F(BlitterTest, AFailedPipelineIsNotTriedAgain) {
  // No shader of this kind is built: no pipeline, and the key stays empty.
  EXPECT_EQ(blitter_->GetPipeline(BlitKind::kGamma, gfx::TextureFormat::kRGBA8Unorm, 0), nullptr);
  EXPECT_EQ(blitter_->GetPipeline(BlitKind::kGamma, gfx::TextureFormat::kRGBA8Unorm, 0), nullptr);
  gfx::testing::TakeMessages();
}

}  // namespace
}  // namespace brevane
