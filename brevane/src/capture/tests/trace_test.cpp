// Call tracing: summaries, dumps of whole frames with nesting, and the device-change warning.

#include <gtest/gtest.h>

#include "capture/trace.h"
#include "capture_fixture.h"
#include "kit/cvar.h"
#include "kit/testing/log_capture.h"
#include "xlib/d3d/d3d.h"

namespace brevane {
namespace {

class TraceTest : public testing::CaptureLayerTest {
 protected:
  void SetUp() override {
    kit::cvar::SetFlagByName("brevane_trace", "true");
    kit::cvar::SetFlagByName("brevane_trace_interval", "1");
    kit::cvar::SetFlagByName("brevane_trace_dump_frames", "0");
    kit::cvar::SetFlagByName("brevane_trace_dump_at", "0");
  }
  void TraceOn() {
    ASSERT_TRUE(trace::Initialize(profile));
    InstallConsumers(true, false, false, nullptr);
  }
};

TEST_F(TraceTest, InitializeIsOffWithoutTheFlagButKeepsTheProfile) {
  kit::cvar::SetFlagByName("brevane_trace", "false");
  EXPECT_FALSE(trace::Initialize(profile));
  kit::cvar::SetFlagByName("brevane_trace", "yes");
  kit::cvar::SetFlagByName("brevane_trace_dump_at", "5");
  kit::testing::LogCapture log("core");
  EXPECT_TRUE(trace::Initialize(profile));
  EXPECT_TRUE(log.Contains("[brevane] trace on: summary every 1 frames, F9 (bind_brevane_trace) dumps 0 frame(s), "
                           "automatic dump at frame 5"));
}

TEST_F(TraceTest, SummaryCountsEngineAndInternalCalls) {
  TraceOn();
  kit::testing::LogCapture log("core");
  const uint32_t rects = Allocate(16);
  kit::Call(ctx, base, veskara::guest::D3DDevice::Clear_address, frame.device(), 1u, rects, 1u, 0u, 1.0, 0u);
  frame.DrawVertices(testing::kTriangleList, 0, 3);
  frame.DrawVertices(testing::kTriangleList, 0, 3);
  frame.Present();
  const uint32_t n = FrameCounter();
  EXPECT_TRUE(log.Contains(fmt::format(
      "[brevane] trace frame {} (engine+internal(i)+other threads(t)): DrawVertices=2 Clear=1 ClearF=0+1i Present=1", n)))
      << fmt::format("{}", fmt::join(log.Lines(), "\n"));
}

TEST_F(TraceTest, ADumpListsEveryCallWithItsNesting) {
  TraceOn();
  frame.Present();
  trace::RequestDump();
  kit::testing::LogCapture log("core");
  frame.Present();  // the dump starts with the next frame
  const uint32_t dumped = FrameCounter() + 1;
  EXPECT_TRUE(log.Contains(fmt::format("[brevane] trace: dumping frames {}..{} (device {:#x}", dumped, dumped,
                                       frame.device())));
  const uint32_t surface = frame.ColorSurface(640, 360, 0);
  frame.SetRenderTarget(0, surface);
  const uint32_t rects = Allocate(16), color = Allocate(16);
  WriteWords(rects, {1, 2, 3, 4});
  WriteFloats(color, {0.5f, 0, 0, 1});
  kit::Call(ctx, base, veskara::guest::D3DDevice::Clear_address, frame.device(), 1u, rects, 1u, color, 0.25, 0u);
  frame.Present();
  EXPECT_TRUE(log.Contains(fmt::format("[brevane] #0 SetRenderTarget index=0x0 surface={:#x} [surface info=0x280 "
                                       "color/depth info=0x0 640x360] -> ",
                                       surface)))
      << fmt::format("{}", fmt::join(log.Lines(), "\n"));
  EXPECT_TRUE(log.Contains(fmt::format("[brevane] #1   ClearF flags=0x1 rect={:#x} color={:#x} z=0.25 stencil=0x0 "
                                       "[rect 1 2 3 4] [color 0.5 0 0 1] -> ",
                                       rects, color)));
  EXPECT_TRUE(log.Contains("[brevane] #2 Clear count=0x1 rects="));
  EXPECT_TRUE(log.Contains(fmt::format("[brevane] trace: end of dumped frame {} (4 calls)", dumped)));
}

TEST_F(TraceTest, AChangedDevicePointerIsReportedOnce) {
  TraceOn();
  frame.DrawVertices(testing::kTriangleList, 0, 3);
  testing::SyntheticFrame second(ctx, base, 1);
  kit::testing::LogCapture log("core");
  second.Present();
  EXPECT_TRUE(log.Contains(fmt::format("[brevane] trace: the device pointer changed, now {:#x}", second.device())));
}

TEST_F(TraceTest, AnAutomaticDumpCoversItsFramesAndNoSummaryOtherwise) {
  kit::cvar::SetFlagByName("brevane_trace_interval", "0");
  kit::cvar::SetFlagByName("brevane_trace_dump_frames", "2");
  const uint32_t at = FrameCounter() + 2;
  kit::cvar::SetFlagByName("brevane_trace_dump_at", std::to_string(at));
  TraceOn();
  kit::testing::LogCapture log("core");
  for (uint32_t n = FrameCounter() + 1; n <= at + 2; ++n) {
    frame.DrawVertices(testing::kTriangleList, 0, 3);
    frame.Present();
  }
  const std::string lines = fmt::format("{}", fmt::join(log.Lines(), "\n"));
  EXPECT_TRUE(log.Contains(fmt::format("[brevane] trace: dumping frames {}..{}", at, at + 1))) << lines;
  EXPECT_TRUE(log.Contains(fmt::format("[brevane] trace frame {} (engine+internal(i)+other threads(t)): DrawVertices=1 "
                                       "Present=1",
                                       at)));
  EXPECT_TRUE(log.Contains(fmt::format("[brevane] trace: end of dumped frame {} (2 calls)", at)));
  // Lines are numbered across the dump's frames.
  EXPECT_TRUE(log.Contains("[brevane] #3 Present "));
  EXPECT_TRUE(log.Contains(fmt::format("[brevane] trace: end of dumped frame {} (2 calls)", at + 1)));
  EXPECT_FALSE(log.Contains(fmt::format("trace frame {} ", at + 2)));  // no summary outside dumps
  EXPECT_FALSE(log.Contains(fmt::format("trace frame {} ", at - 1)));
}

}  // namespace
}  // namespace brevane
