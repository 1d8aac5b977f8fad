// The observer wrappers and steps around the console Direct3D routines, driven by synthetic
// frames: what reaches the renderer's capture, nesting, frame ends, and the entry points.

#include <gtest/gtest.h>

#include <algorithm>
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

namespace brevane {
namespace {

TEST(ObserverWrappers, StandAtEveryObservedAddress) {
  const struct {
    uint32_t address;
    const char* name;
  } wrapped[] = {
      {0x824AC3C0, "ObserveDrawIndexedVertices"}, {0x824ABFD8, "ObserveDrawVertices"},
      {0x824ABF78, "ObserveDrawVerticesUP"},      {0x824ABAD8, "ObserveBeginVertices"},
      {0x822B4F60, "ObserveSetRenderTarget"},     {0x822B52C8, "ObserveSetDepthStencilSurface"},
      {0x822C6AA0, "ObserveClear"},               {0x822C6978, "ObserveClearF"},
      {0x822C2048, "ObserveResolve"},             {0x822BCC58, "ObserveBeginTiling"},
      {0x822BD1E0, "ObserveEndTiling"},           {0x822BD698, "ObserveBeginZPass"},
      {0x822BD9E0, "ObserveEndZPass"},            {0x822BCAE8, "ObserveSetPredication"},
      {0x822B4E28, "ObserveSetViewport"},         {0x822B4550, "ObserveSetScissorRect"},
      {0x822B7E18, "ObserveSetVertexShader"},     {0x822B7B60, "ObserveSetPixelShader"},
      {0x822B7FE8, "ObserveSetVertexDeclaration"}, {0x822B46A0, "ObserveSetStreamSource"},
      {0x822B47C0, "ObserveSetIndices"},          {0x822AC668, "ObserveSetTexture"},
      {0x822B7848, "ObserveSetVertexShaderConstantF"}, {0x822B7950, "ObserveSetPixelShaderConstantF"},
      {0x822ACEE0, "ObserveVertexBufferLock"},    {0x822ACF30, "ObserveVertexBufferUnlock"},
      {0x822ACF40, "ObserveIndexBufferLock"},     {0x822ACF88, "ObserveIndexBufferUnlock"},
      {0x822AA700, "ObserveTextureUnlock"},       {0x822AF398, "ObserveFlushCpuRange"},
      {0x822AEC50, "ObserveKickSegment"},         {0x822AE950, "ObserveNewSegment"},
      {0x822B8120, "ObserveSetShaderGPRAllocation"}, {0x822BA590, "ObserveQueryIssue"},
      {0x822BA818, "ObserveQueryGetData"},        {0x822B58B0, "ObserveSwap"},
      {0x822B5D58, "ObservePresent"},
  };
  const auto registered = kit::runtime::RegisteredFunctions();
  for (const auto& w : wrapped) {
    const auto it = std::find_if(registered.begin(), registered.end(),
                                 [&](const kit::runtime::RegisteredFunction& f) { return f.guest == w.address; });
    ASSERT_NE(it, registered.end()) << std::hex << w.address;
    EXPECT_STREQ(it->name, w.name);
  }
  EXPECT_EQ(std::size(wrapped), 37u);
}

TEST_F(CaptureLayerTest, StateRoutinesReachTheDevicesCopies) {
  RendererOn();
  const uint32_t viewport = Allocate(24);
  WriteWords(viewport, {0, 0, 1280, 720});
  WriteFloats(viewport + 16, {0.0f, 1.0f});
  kit::Call(ctx, base, 0x822B4E28u, frame.device(), viewport);
  kit::Call(ctx, base, 0x822B8120u, frame.device(), 0u, 64u, 32u);
  frame.DrawVertices(testing::kTriangleList, 0, 3);
  ASSERT_EQ(Codes(), std::vector<C>{C::kDraw});
  std::vector<uint32_t> registers(kRegisterCount, 0);
  const Command& draw = Queued()[0];
  ApplyRegisterChanges(draw.register_writes.data(), draw.register_writes.size(), registers.data(), registers.size());
  float x_scale;
  std::memcpy(&x_scale, &registers[0x210F], 4);
  EXPECT_EQ(x_scale, 640.0f);
  EXPECT_EQ(registers[0x2180], 64u | (32u << 8));  // from the call's packet, not the device
  const uint32_t buffer = Allocate(0x24), data = Allocate(4);
  WriteU32(buffer + 0x18, 0xA0400000);
  kit::Call(ctx, base, 0x822ACEE0u, buffer, 0x40u, 0x100u, data, 0u);
  EXPECT_EQ(ReadU32(data), 0xA0400040u);
}

}  // namespace
}  // namespace brevane
