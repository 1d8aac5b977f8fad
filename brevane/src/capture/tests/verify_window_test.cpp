// Verify mode's window in frames: automatic start, the frames it records, and its report after
// the draining frames.

#include <gtest/gtest.h>

#include "capture/verify.h"
#include "capture_fixture.h"
#include "kit/cvar.h"
#include "kit/system/gpu_plugin.h"
#include "kit/testing/log_capture.h"

namespace brevane {
namespace {

class ObservingGraphics : public kit::system::IGraphicsSystem {
 public:
  uint32_t Setup() override { return 0; }
  kit::ui::Presenter* presenter() override { return nullptr; }
  kit::ui::GraphicsProvider* provider() override { return nullptr; }
  void InitializeShaderStorage(const std::filesystem::path&, uint32_t, bool) override {}
  std::string_view backend_name() const override { return "observing"; }
  bool SetDrawObserver(DrawObserver, void*) override { return true; }
};

using VerifyWindowTest = testing::CaptureLayerTest;

TEST_F(VerifyWindowTest, AnAutomaticWindowRecordsItsFramesAndReportsEightFramesLater) {
  ObservingGraphics graphics;
  const uint32_t at = FrameCounter() + 3;
  kit::cvar::SetFlagByName("brevane_verify", "true");
  kit::cvar::SetFlagByName("brevane_verify_frames", "3");
  kit::cvar::SetFlagByName("brevane_verify_at", std::to_string(at));
  {
    kit::testing::LogCapture log("core");
    ASSERT_TRUE(observer::Initialize(profile, &graphics));
    EXPECT_TRUE(log.Contains(fmt::format("[brevane] verify on: F10 (bind_brevane_verify) verifies 3 frame(s), "
                                         "automatically from frame {}",
                                         at)));
  }
  InstallConsumers(false, true, false, std::make_unique<StateTracker>(profile));
  kit::testing::LogCapture log("core");
  uint32_t draws_recorded_at_report = 0;
  for (uint32_t frame_number = FrameCounter() + 1; frame_number <= at + 2 + 8; ++frame_number) {
    frame.DrawVertices(testing::kTriangleList, 0, 3);  // one draw in every frame
    const auto records = observer::State().records.size();
    if (frame_number == at + 2 + 8) draws_recorded_at_report = static_cast<uint32_t>(records);
    frame.Present();
    if (frame_number == at - 1) {
      EXPECT_TRUE(log.Contains(fmt::format("[brevane] verify: capturing frames {}..{}", at, at + 2)));
    }
    if (frame_number == at + 2) {
      EXPECT_EQ(observer::State().phase, observer::CapturePhase::kDraining);
    }
    if (frame_number == at + 2 + 7) {
      EXPECT_FALSE(log.Contains("CPU draw calls"));
    }
  }
  EXPECT_EQ(draws_recorded_at_report, 3u);  // frames at..at + 2, one draw each
  EXPECT_TRUE(log.Contains(fmt::format("[brevane] verify: frames {}..{}: CPU draw calls 3: DrawVertices=3; executions "
                                       "per call: 0x:3",
                                       at, at + 2)));
  EXPECT_EQ(observer::State().phase, observer::CapturePhase::kIdle);
  kit::cvar::SetFlagByName("brevane_verify_at", "0");
}

}  // namespace
}  // namespace brevane
