// The render scale and the shadow maps' scale decided at start-up.

#include "render_scale.h"

#include <gtest/gtest.h>

namespace brevane::renderer {
namespace {

RenderScaleInput Game(uint32_t output_width, uint32_t output_height) {
  RenderScaleInput input;
  input.game_width = 1280;
  input.game_height = 720;
  input.output_width = output_width;
  input.output_height = output_height;
  input.max_texture_size = 16384;
  return input;
}

TEST(RenderScaleTest, A720pGameOnA1440pOutputIsDrawnAtTwiceItsSize) {
  const RenderScale scale = ComputeRenderScale(Game(2560, 1440));
  EXPECT_EQ(scale.x, 2.0f);
  EXPECT_EQ(scale.y, 2.0f);
  EXPECT_FALSE(scale.filling);
  EXPECT_EQ(scale.fill_factor, 1.0);
}

TEST(RenderScaleTest, AWideOutputIsFilledWhenTheGameWidensItsCameras) {
  RenderScaleInput input = Game(3440, 1440);
  input.hooks_widen_cameras = true;
  const RenderScale scale = ComputeRenderScale(input);
  EXPECT_TRUE(scale.filling);
  EXPECT_NEAR(scale.y, 2.0, 1e-6);
  EXPECT_NEAR(scale.x, 2.6875, 1e-4);
  EXPECT_NEAR(scale.fill_factor, 1.34375, 1e-4);
  input.fill_screen = false;
  EXPECT_FALSE(ComputeRenderScale(input).filling);
}

TEST(RenderScaleTest, ANarrowerOutputKeepsTheHorizontalScaleAtLeastOne) {
  RenderScaleInput input = Game(1024, 768);
  input.hooks_widen_cameras = true;
  const RenderScale scale = ComputeRenderScale(input);
  EXPECT_TRUE(scale.filling);
  EXPECT_GE(scale.x, 1.0f);
  EXPECT_GT(scale.y, scale.x);
}

TEST(RenderScaleTest, TheSettingIsNeverBelowOneNorAboveTheDevicesLimit) {
  RenderScaleInput input = Game(2560, 1440);
  input.resolution_scale = 0.5;
  EXPECT_EQ(ComputeRenderScale(input).x, 1.0f);
  input.resolution_scale = 100;
  EXPECT_NEAR(ComputeRenderScale(input).x, 16384.0 / 1280.0, 1e-4);
}

TEST(RenderScaleTest, ShadowMapsGetTheirOwnScaleOnlyAboveTheRenderScale) {
  const RenderScale two = ComputeRenderScale(Game(2560, 1440));
  EXPECT_EQ(ComputeShadowScale(4.0, 16384, two), 4.0);
  EXPECT_EQ(ComputeShadowScale(4.0, 4096, two), 0.0);  // min(2, 4) is not above 2
  EXPECT_EQ(ComputeShadowScale(0.0, 16384, two), 0.0);
}

}  // namespace
}  // namespace brevane::renderer
