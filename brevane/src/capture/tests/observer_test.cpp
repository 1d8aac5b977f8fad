// The observer wrappers and steps around the console Direct3D routines, driven by synthetic
// frames: what reaches the renderer's capture, nesting, frame ends, and the entry points.

#include <gtest/gtest.h>

#include <cstring>

#include <xxhash.h>

#include "capture/brevane.h"
#include "capture_fixture.h"
#include "kit/ppc/guest.h"
#include "xlib/d3d/d3d.h"

namespace brevane {
namespace {

using testing::CaptureLayerTest;
using testing::Queued;
using C = CommandCode;

TEST_F(CaptureLayerTest, WithEverythingOffTheWrappersOnlyRunTheRoutines) {
  const uint32_t before = FrameCounter();
  const uint32_t target = frame.ColorSurface(1280, 720, 0);
  frame.SetRenderTarget(0, target);
  frame.DrawVertices(testing::kTriangleList, 0, 3);
  frame.Present();
  EXPECT_TRUE(Queued().empty());
  EXPECT_EQ(FrameCounter(), before);
  EXPECT_EQ(ReadU32(frame.device() + 0x310C), target);  // the routine itself ran
}

TEST_F(CaptureLayerTest, AFrameBecomesCommandsInCallOrder) {
  RendererOn();
  const uint32_t color = frame.ColorSurface(1280, 720, 0x10);
  const uint32_t depth = frame.DepthSurface(1280, 720, 0x200);
  const uint32_t vs = frame.Shader({0x11111111, 0x22222222, 0x33333333});
  const uint32_t ps = frame.Shader({0x44444444});
  const uint32_t texture = frame.Texture({2, 0x10000006, 0x0009E4FF, 0, 0, 0x200});
  frame.SetRenderTarget(0, color);
  frame.SetDepthStencil(depth);
  frame.SetShaders(vs, ps);
  frame.SetVertexConstants(2, {1, 2, 3, 4});
  frame.SetTexture(0, texture);
  frame.Clear(testing::kClearTarget0 | testing::kClearDepth, {0, 0, 1, 1}, 1.0, 0);
  frame.DrawVertices(testing::kTriangleList, 0, 3);
  frame.DrawUP(testing::kRectangleList, 3, {1, 2, 3, 4, 5, 6}, 8);
  frame.Resolve(0, texture, {0, 0, 1280, 720}, {0, 0}, 0x824583EC);
  const uint32_t frames = FrameCounter();
  frame.Present();
  EXPECT_EQ(FrameCounter(), frames + 1);
  ASSERT_EQ(Codes(), (std::vector<C>{C::kClear, C::kDraw, C::kDraw, C::kResolve, C::kPresent, C::kFrameEnd}));
  const auto& q = Queued();
  EXPECT_EQ(q[0].surfaces[0].guest_address, color);
  EXPECT_EQ(q[0].surfaces[4].guest_address, depth);
  EXPECT_EQ(q[0].surfaces[4].width, 1280u);

  const Command& draw = q[1];
  ASSERT_NE(draw.vertex_program, nullptr);
  const uint8_t microcode[] = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0x33, 0x33, 0x33, 0x33};
  EXPECT_EQ(draw.vertex_program->hash, XXH3_64bits(microcode, sizeof(microcode)));
  ASSERT_NE(draw.pixel_program, nullptr);
  EXPECT_EQ(draw.pixel_program->words.size(), 1u);
  // The draw carries the shadow's changes: the target's colour info, the constants the device
  // uploaded, and the texture's fetch constant.
  std::vector<uint32_t> registers(kRegisterCount, 0);
  ApplyRegisterChanges(draw.register_writes.data(), draw.register_writes.size(), registers.data(), registers.size());
  EXPECT_EQ(registers[0x2001], 0x10u);
  EXPECT_EQ(registers[0x2002], 0x200u);
  float z;
  std::memcpy(&z, &registers[0x4000 + 4 * 2 + 2], 4);
  EXPECT_EQ(z, 3.0f);
  EXPECT_EQ(registers[0x4801], 0x10000006u);

  const Command& up = q[2];
  EXPECT_EQ(up.call_kind, 2);
  ASSERT_EQ(up.data_range_count, 1u);
  ASSERT_EQ(up.data.size(), 24u);
  EXPECT_EQ(up.data[0], 0x3F);  // 1.0f as the guest stores it: 3F 80 00 00
  EXPECT_EQ(up.data[1], 0x80);
  EXPECT_EQ(up.data[23], 0x00);

  EXPECT_EQ(q[3].is_scene_resolve, 1);
  EXPECT_EQ(q[3].fetch_constant[1], 0x10000006u);
  EXPECT_EQ(q[5].frame_number, frames + 1);
  EXPECT_EQ(q[5].commands_in_frame, 6);
}

TEST_F(CaptureLayerTest, ClearReachesTheRendererThroughItsNestedClearF) {
  RendererOn();
  const uint32_t rects = Allocate(32);
  WriteWords(rects, {0, 0, 10, 10, 20, 20, 30, 30});
  const uint32_t color = Allocate(16);
  ctx.f1.f64 = 0.5;
  kit::Call(ctx, base, veskara::guest::D3DDevice::Clear_address, frame.device(), 2u, rects, 1u, color, 0.5, 0u);
  ASSERT_EQ(Codes(), (std::vector<C>{C::kClear, C::kClear}));
  EXPECT_EQ(Queued()[1].rect[0], 20);
  EXPECT_EQ(Queued()[1].z, 0.5);
}

TEST_F(CaptureLayerTest, QueryIssueIsTrackedThroughTheLastDevice) {
  renderer::occlusion_measured = true;
  RendererOn();
  const uint32_t query = frame.Query(0xA0001000);
  frame.IssueQuery(query);  // no device call yet: not tracked
  EXPECT_TRUE(Queued().empty());
  frame.SetRenderTarget(0, 0);
  frame.IssueQuery(query);
  ASSERT_EQ(Codes(), std::vector<C>{C::kQuery});
  EXPECT_EQ(Queued()[0].query_address, 0x1000u);
  renderer::occlusion_measured = false;
}

TEST_F(CaptureLayerTest, EntryPointsFollowTheRendererFlag) {
  renderer::fill_factor = 1.3437;
  EXPECT_FALSE(IsActive());
  EXPECT_EQ(OutputAspectFactor(), 1.0);
  OnViewAspectMode(1);
  OnBeginView(nullptr);
  OnEndViewGeometry();
  EXPECT_TRUE(Queued().empty());
  RendererOn();
  EXPECT_TRUE(IsActive());
  EXPECT_EQ(OutputAspectFactor(), 1.3437);
  OnViewAspectMode(1);
  OnBeginView(nullptr);
  OnEndViewGeometry();
  ASSERT_EQ(Codes(), (std::vector<C>{C::kViewAspectMode, C::kBeginView, C::kEndViewGeometry}));
  EXPECT_EQ(Queued()[1].has_matrix, 0);
  renderer::fill_factor = 1.0;
}

TEST_F(CaptureLayerTest, InitializeWithEverythingOffLeavesTheObserverOff) {
  Initialize(profile, nullptr, nullptr, {});
  EXPECT_FALSE(observer_on.load());
  EXPECT_FALSE(IsActive());
  EXPECT_FALSE(CurrentConsumers().verify_on);
}

}  // namespace
}  // namespace brevane
