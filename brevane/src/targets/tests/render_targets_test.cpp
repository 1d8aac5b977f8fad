// Render targets by key, their sizes and formats, the two aliasing searches and the release of
// unused targets, on lavapipe.

#include "targets/render_targets.h"

#include <gtest/gtest.h>

#include "device/texture.h"
#include "device_fixture.h"
#include "kit/testing/log_capture.h"

namespace brevane {
namespace {

// surface_info: pitch in bits 0-13, multisample code in bits 16-17; color_depth_info: EDRAM base
// in bits 0-11, format in bits 16-19.
SurfaceDesc Surface(uint32_t base, uint32_t pitch, uint32_t format, uint32_t width, uint32_t height,
                    uint32_t msaa = 0, bool depth = false) {
  SurfaceDesc surface;
  surface.guest_address = 0x40001000 + base;
  surface.surface_info = pitch | (msaa << 16);
  surface.color_depth_info = base | (format << 16);
  surface.width = width;
  surface.height = height;
  surface.is_depth = depth;
  return surface;
}

class RenderTargetsTest : public gfx::testing::DeviceTest {
 protected:
  void SetUp() override {
    gfx::testing::DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    targets_ = std::make_unique<RenderTargets>();
    targets_->Initialize(device(), 1.0f, 1.0f);
  }
  void ReleaseObjects() override { targets_.reset(); }
  std::unique_ptr<RenderTargets> targets_;
};

TEST_F(RenderTargetsTest, OneTargetPerKeyAndAnotherPerClass) {
  kit::testing::LogCapture log("core");
  const SurfaceDesc surface = Surface(0, 1280, 0, 1280, 720);
  HostTarget* first = targets_->Get(surface, TargetClass::kNormal);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(targets_->Get(surface, TargetClass::kNormal), first);
  HostTarget* native = targets_->Get(surface, TargetClass::kNative);
  ASSERT_NE(native, nullptr);
  EXPECT_NE(native, first);
  EXPECT_TRUE(native->native);
  EXPECT_EQ(targets_->count(), 2u);
  EXPECT_EQ(first->texture->desc().name, "Brevane color 1280x720 base 0");
  EXPECT_EQ(native->texture->desc().name, "Brevane color 1280x720 base 0 native");
  EXPECT_TRUE(log.Contains("[brevane] new render target: Brevane color 1280x720 base 0 (pitch 1280, 1x MSAA in the "
                           "guest, guest format 0; 1280x720 on the host)"));
  EXPECT_EQ(targets_->MemoryBytes(), 2ull * 1280 * 720 * 4);
  EXPECT_EQ(targets_->Get(SurfaceDesc{}, TargetClass::kNormal), nullptr);
}

TEST_F(RenderTargetsTest, The2_10_10_10VariantsShareTheirBaseFormatsTarget) {
  HostTarget* base = targets_->Get(Surface(16, 640, 2, 640, 360), TargetClass::kNormal);
  EXPECT_EQ(targets_->Get(Surface(16, 640, 10, 640, 360), TargetClass::kNormal), base);
  HostTarget* float_base = targets_->Get(Surface(16, 640, 3, 640, 360), TargetClass::kNormal);
  EXPECT_NE(float_base, base);
  EXPECT_EQ(targets_->Get(Surface(16, 640, 12, 640, 360), TargetClass::kNormal), float_base);
}

TEST_F(RenderTargetsTest, HostFormatsFollowTheGuestFormats) {
  struct Case {
    uint32_t format;
    gfx::TextureFormat host;
  };
  const Case cases[] = {{0, gfx::TextureFormat::kRGBA8Unorm},   {1, gfx::TextureFormat::kRGBA8Unorm},
                        {2, gfx::TextureFormat::kRGBA8Unorm},   {3, gfx::TextureFormat::kRGBA16Float},
                        {4, gfx::TextureFormat::kRG16Snorm},    {5, gfx::TextureFormat::kRGBA16Snorm},
                        {6, gfx::TextureFormat::kRG16Float},    {7, gfx::TextureFormat::kRGBA16Float},
                        {14, gfx::TextureFormat::kR32Float},    {15, gfx::TextureFormat::kRG32Float}};
  for (const Case& c : cases) {
    HostTarget* target = targets_->Get(Surface(100, 64, c.format, 64, 32), TargetClass::kNormal);
    ASSERT_NE(target, nullptr) << c.format;
    EXPECT_EQ(target->host_format, c.host) << c.format;
  }
  kit::testing::LogCapture log("core");
  for (uint32_t format : {8u, 9u, 11u, 13u}) {
    EXPECT_EQ(targets_->Get(Surface(100, 64, format, 64, 32), TargetClass::kNormal), nullptr);
    EXPECT_TRUE(log.Contains(fmt::format("[brevane] render target format {} not supported", format)));
  }
  // Asked again: still none, and not logged again.
  const size_t lines = log.Lines().size();
  EXPECT_EQ(targets_->Get(Surface(100, 64, 8, 64, 32), TargetClass::kNormal), nullptr);
  EXPECT_EQ(log.Lines().size(), lines);

  HostTarget* depth = targets_->Get(Surface(200, 64, 0, 64, 32, 0, true), TargetClass::kNormal);
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->host_format, targets_->supports_d24s8() ? gfx::TextureFormat::kD24UnormS8Uint
                                                           : gfx::TextureFormat::kD32FloatS8Uint);
  EXPECT_FALSE(depth->float_depth);
  EXPECT_NE(depth->stencil_view, nullptr);
  HostTarget* float_depth = targets_->Get(Surface(200, 64, 1, 64, 32, 0, true), TargetClass::kNormal);
  ASSERT_NE(float_depth, nullptr);
  EXPECT_EQ(float_depth->host_format, gfx::TextureFormat::kD32FloatS8Uint);
  EXPECT_TRUE(float_depth->float_depth);
}

TEST_F(RenderTargetsTest, HostSizesRoundTheScaledGuestSizeAndNeverFallBelowOne) {
  RenderTargets scaled;
  scaled.Initialize(device(), 1.5f, 1.5f);
  HostTarget* big = scaled.Get(Surface(0, 1280, 0, 1279, 719), TargetClass::kNormal);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->host_width, 1919u);
  EXPECT_EQ(big->host_height, 1079u);
  // The native class stays at the game's size.
  HostTarget* native = scaled.Get(Surface(0, 1280, 0, 1279, 719), TargetClass::kNative);
  EXPECT_EQ(native->host_width, 1279u);

  RenderTargets small;
  small.Initialize(device(), 0.25f, 0.25f);
  HostTarget* tiny = small.Get(Surface(0, 32, 0, 1, 1), TargetClass::kNormal);
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(tiny->host_width, 1u);
  EXPECT_EQ(tiny->host_height, 1u);
  small.SetShadowScale(2.0f, 2.0f);
  HostTarget* shadow = small.Get(Surface(0, 32, 0, 16, 8), TargetClass::kShadow);
  EXPECT_EQ(shadow->host_width, 32u);
  EXPECT_EQ(shadow->host_height, 16u);
}

TEST_F(RenderTargetsTest, MultisampledSurfacesAliasTheOneSampleTargetWrittenLast) {
  uint32_t x = 0, y = 0;
  // Four samples at pitch 640 alias pitch 1280; two samples at pitch 1280 alias pitch 1280.
  HostTarget* wide = targets_->Get(Surface(0, 1280, 0, 1280, 720), TargetClass::kNormal);
  wide->last_written = 5;
  EXPECT_EQ(targets_->FindAlias(Surface(0, 640, 0, 640, 360, 2), x, y), wide);
  EXPECT_EQ(x, 2u);
  EXPECT_EQ(y, 2u);
  EXPECT_EQ(targets_->FindAlias(Surface(0, 1280, 0, 1280, 360, 1), x, y), wide);
  EXPECT_EQ(x, 1u);
  EXPECT_EQ(y, 2u);
  // Another candidate of the same base, pitch and format but another size, written later, wins.
  HostTarget* later = targets_->Get(Surface(0, 1280, 0, 1280, 704), TargetClass::kNormal);
  later->last_written = 9;
  EXPECT_EQ(targets_->FindAlias(Surface(0, 640, 0, 640, 360, 2), x, y), later);
  // Another format, kind or base: none; shadow targets never.
  EXPECT_EQ(targets_->FindAlias(Surface(0, 640, 7, 640, 360, 2), x, y), nullptr);
  EXPECT_EQ(targets_->FindAlias(Surface(4, 640, 0, 640, 360, 2), x, y), nullptr);
  EXPECT_EQ(targets_->FindAlias(Surface(0, 640, 0, 640, 360, 2, true), x, y), nullptr);
  HostTarget* shadow = targets_->Get(Surface(0, 1280, 0, 1280, 360), TargetClass::kShadow);
  shadow->last_written = 50;
  EXPECT_EQ(targets_->FindAlias(Surface(0, 640, 0, 640, 360, 2), x, y), later);
  // One-sample surfaces alias nothing.
  EXPECT_EQ(targets_->FindAlias(Surface(0, 1280, 0, 1280, 720), x, y), nullptr);
}

TEST_F(RenderTargetsTest, DepthWordsWrittenAsColourComeFromTheNewestK8888TargetAtTheBase) {
  const SurfaceDesc depth = Surface(300, 1280, 0, 1280, 720, 0, true);
  HostTarget* older = targets_->Get(Surface(300, 1280, 0, 1280, 720), TargetClass::kNormal);
  HostTarget* newer = targets_->Get(Surface(300, 1280, 0, 1280, 360), TargetClass::kNormal);
  HostTarget* other_format = targets_->Get(Surface(300, 1280, 6, 1280, 720), TargetClass::kNormal);
  older->last_written = 10;
  newer->last_written = 12;
  other_format->last_written = 20;
  EXPECT_EQ(targets_->FindColorWrittenAfter(depth, TargetClass::kNormal, 3), newer);
  EXPECT_EQ(targets_->FindColorWrittenAfter(depth, TargetClass::kNormal, 12), nullptr);
  EXPECT_EQ(targets_->FindColorWrittenAfter(depth, TargetClass::kReduced, 3), nullptr);
  EXPECT_EQ(targets_->FindColorWrittenAfter(Surface(300, 1280, 0, 1280, 720), TargetClass::kNormal, 3), nullptr);
  EXPECT_EQ(targets_->FindColorWrittenAfter(Surface(300, 1280, 0, 1280, 720, 1, true), TargetClass::kNormal, 3),
            nullptr);
}

TEST_F(RenderTargetsTest, TargetsUnusedForTheGivenFramesAreFreedAtEvery600thFrame) {
  constexpr uint64_t kMinute = 3600;
  for (int i = 0; i < 100; ++i) targets_->FreeUnused(kMinute);
  ASSERT_EQ(targets_->frame_counter(), 100u);
  ASSERT_NE(targets_->Get(Surface(0, 64, 0, 64, 64), TargetClass::kNormal), nullptr);
  while (targets_->frame_counter() < 3599) EXPECT_EQ(targets_->FreeUnused(kMinute).first, 0u);
  EXPECT_EQ(targets_->FreeUnused(kMinute), (std::pair<uint32_t, uint64_t>(0, 0)));  // frame 3600
  while (targets_->frame_counter() < 4199) EXPECT_EQ(targets_->FreeUnused(kMinute).first, 0u);
  EXPECT_EQ(targets_->FreeUnused(kMinute), (std::pair<uint32_t, uint64_t>(1, 64 * 64 * 4)));  // frame 4200
  EXPECT_EQ(targets_->count(), 0u);
}

TEST(TextureMemoryBytesTest, CountsMipsSlicesAndSamples) {
  gfx::TextureDesc desc;
  desc.format = gfx::TextureFormat::kRGBA8Unorm;
  desc.width = 8;
  desc.height = 4;
  desc.mip_levels = 4;  // 8x4, 4x2, 2x1, 1x1
  EXPECT_EQ(TextureMemoryBytes(desc), (32u + 8 + 2 + 1) * 4);
  desc.type = gfx::TextureType::k2DArray;
  desc.depth_or_array_size = 3;
  EXPECT_EQ(TextureMemoryBytes(desc), (32u + 8 + 2 + 1) * 4 * 3);
  desc.type = gfx::TextureType::k2D;
  desc.mip_levels = 1;
  desc.sample_count = 4;
  EXPECT_EQ(TextureMemoryBytes(desc), 32u * 4 * 4);
  desc.sample_count = 0;
  EXPECT_EQ(TextureMemoryBytes(desc), 32u * 4);
  desc.type = gfx::TextureType::k3D;
  desc.depth_or_array_size = 4;
  desc.mip_levels = 2;  // 8x4x4, 4x2x2
  EXPECT_EQ(TextureMemoryBytes(desc), (128u + 16) * 4);
  desc.format = gfx::TextureFormat::kBC1Unorm;
  desc.type = gfx::TextureType::k2D;
  desc.width = desc.height = 8;
  desc.mip_levels = 1;
  EXPECT_EQ(TextureMemoryBytes(desc), 4u * 8);
}

}  // namespace
}  // namespace brevane
