// Verify mode: its start, the capture window, the comparison of the command processor's draw
// packets with the recorded draws, and the report.

#include <gtest/gtest.h>

#include "capture/verify.h"
#include "capture_fixture.h"
#include "kit/cvar.h"
#include "kit/system/gpu_plugin.h"
#include "kit/testing/log_capture.h"

namespace brevane {
namespace {

using observer::GpuDrawInfo;
using observer::State;

// A graphics system whose draw observer the test calls by hand, as the command processor would.
class FakeGraphics : public kit::system::IGraphicsSystem {
 public:
  uint32_t Setup() override { return 0; }
  kit::ui::Presenter* presenter() override { return nullptr; }
  kit::ui::GraphicsProvider* provider() override { return nullptr; }
  void InitializeShaderStorage(const std::filesystem::path&, uint32_t, bool) override {}
  std::string_view backend_name() const override { return "fake"; }
  bool SetDrawObserver(DrawObserver fn, void* context) override {
    if (!supported) return false;
    observer = fn;
    observer_context = context;
    return true;
  }
  bool supported = true;
  DrawObserver observer = nullptr;
  void* observer_context = nullptr;
};

class VerifyTest : public testing::CaptureLayerTest {
 protected:
  void SetUp() override {
    kit::cvar::SetFlagByName("brevane_verify", "true");
    kit::cvar::SetFlagByName("brevane_verify_frames", "0");
    kit::cvar::SetFlagByName("brevane_verify_at", "0");
  }
  void VerifyOn() {
    ASSERT_TRUE(observer::Initialize(profile, &graphics));
    InstallConsumers(false, true, false, std::make_unique<StateTracker>(profile));
  }
  // The command processor executes a draw packet with the given register file.
  void Execute(uint32_t packet, const std::vector<uint32_t>& registers, uint64_t vs = 0, uint64_t ps = 0) {
    GpuDrawInfo info{};
    info.packet_address = packet;
    info.registers = registers.data();
    info.vertex_shader_hash = vs;
    info.pixel_shader_hash = ps;
    ASSERT_NE(graphics.observer, nullptr);
    graphics.observer(graphics.observer_context, &info);
  }
  std::vector<uint32_t> TrackerRegisters() {
    const uint32_t* r = CurrentConsumers().tracker->Registers();
    return std::vector<uint32_t>(r, r + kRegisterCount);
  }
  static std::string Lines(const kit::testing::LogCapture& log) { return fmt::format("{}", fmt::join(log.Lines(), "\n")); }

  FakeGraphics graphics;
};

TEST_F(VerifyTest, NeedsTheGraphicsSystem) {
  kit::testing::LogCapture log("core");
  EXPECT_FALSE(observer::Initialize(profile, nullptr));
  EXPECT_TRUE(log.Contains("[brevane] verify: needs the graphics system; off"));
  EXPECT_EQ(State().profile, &profile);
}

TEST_F(VerifyTest, APluginWithoutDrawObserverAbandonsTheCapture) {
  graphics.supported = false;
  VerifyOn();
  State().key_pressed = true;
  kit::testing::LogCapture log("core");
  frame.Present();
  EXPECT_TRUE(log.Contains("[brevane] verify: the graphics system has no draw observer (SDK patch missing?)"));
  EXPECT_EQ(State().phase, observer::CapturePhase::kIdle);
}

TEST_F(VerifyTest, AWindowIsCapturedComparedAndReported) {
  VerifyOn();
  frame.Present();
  State().key_pressed = true;
  kit::testing::LogCapture log("core");
  frame.Present();  // the capture covers the next frame
  const uint32_t window = FrameCounter() + 1;
  ASSERT_TRUE(log.Contains(fmt::format("[brevane] verify: capturing frames {}..{}", window, window))) << Lines(log);
  const uint32_t surface = frame.ColorSurface(1280, 720, 0);
  frame.SetRenderTarget(0, surface);
  frame.DrawVertices(testing::kTriangleList, 0, 3);
  const std::vector<uint32_t> first_draw = TrackerRegisters();
  WriteU32(frame.device() + 0x28B4, 0x7);  // RB_DEPTHCONTROL changes for the second draw
  frame.DrawVertices(testing::kTriangleList, 0, 6);
  const std::vector<uint32_t> second_draw = TrackerRegisters();
  frame.Present();  // the window ends; the command processor still runs its packets
  ASSERT_EQ(State().records.size(), 2u);
  const uint32_t first_end = State().records.begin()->first;
  const uint32_t second_end = State().records.rbegin()->first;

  Execute(first_end - 8, first_draw);  // matches
  std::vector<uint32_t> wrong = second_draw;
  wrong[0x2200] = 0x5;
  Execute(second_end - 8, wrong);  // RB_DEPTHCONTROL differs
  wrong[0x2101] = 9;
  Execute(second_end - 8, wrong);  // executed again (a tile): compared with the first execution
  Execute(second_end + 0x100000, wrong);  // beyond the window: the GPU moved on
  for (int i = 0; i < 8; ++i) frame.Present();
  const std::string report = Lines(log);
  EXPECT_TRUE(log.Contains(fmt::format("[brevane] verify: frames {}..{}: CPU draw calls 2: DrawVertices=2; executions "
                                       "per call: 1x:1 2x:1",
                                       window, window)))
      << report;
  EXPECT_TRUE(log.Contains("[brevane] verify: GPU draw packets of the verified frames 3 (the GPU finished them; "
                           "before: 0, after: 1): 3 matched to a D3D draw call; 1 of 2 draw calls fully match the "
                           "rebuilt state (50.0 %); 0 packets not matched; shaders without analysis: 3"))
      << report;
  EXPECT_TRUE(log.Contains("render state mismatches:\n    RB_DEPTHCONTROL(2200) x2 (e.g. #1 cpu=0x7 gpu=0x5)"))
      << report;
  EXPECT_TRUE(log.Contains("registers that differ between executions of the same packet (tiles):\n    "
                           "VGT_MIN_VTX_INDX(2101) x1 (e.g. #1 cpu=0x0 gpu=0x9)"))
      << report;
  EXPECT_TRUE(log.Contains(fmt::format("  first mismatch of #1 DrawVertices (frame {}) vs=0000000000000000 "
                                       "ps=0000000000000000: RB_DEPTHCONTROL(2200) cpu=0x7 gpu=0x5",
                                       window)))
      << report;
  EXPECT_TRUE(log.Contains("shaders with memexport: none"));
  EXPECT_EQ(State().phase, observer::CapturePhase::kIdle);
  EXPECT_TRUE(State().records.empty());
  EXPECT_EQ(graphics.observer, nullptr);  // removed before the report
}

TEST_F(VerifyTest, AnEmptyCaptureStillReports) {
  std::lock_guard lock(State().mutex);
  observer::ResetCapture();
  kit::testing::LogCapture log("core");
  observer::Report();
  EXPECT_TRUE(log.Contains("did NOT finish"));
  EXPECT_TRUE(log.Contains("0 of 0 draw calls fully match the rebuilt state (0.0 %)"));
  EXPECT_TRUE(log.Contains("vertex program mismatches (tracker's microcode vs the command processor's): 0 draws, 0 with "
                           "an inline program; tracker/CP hashes: none"));
  EXPECT_FALSE(log.Contains("first mismatch of"));
}

TEST(VerifyNames, RegisterNames) {
  const struct {
    uint32_t reg;
    const char* name;
  } cases[] = {{0x2001, "RB_COLOR_INFO(2001)"},
               {0x2390, "PA_CL_UCP_2_X(2390)"},
               {0x23A0, "23A0"},
               {0x401F, "SHADER_CONSTANT_007_W(401F)"},
               {0x47FC, "SHADER_CONSTANT_511_X(47FC)"},
               {0x480B, "SHADER_CONSTANT_FETCH_01_5(480B)"},
               {0x4907, "SHADER_CONSTANT_BOOL_224_255(4907)"},
               {0x4927, "SHADER_CONSTANT_LOOP_31(4927)"},
               {0x2357, "GRAS_UCP5W(2357)"},
               {0x2341, "2341"},
               {0x2325, "RB_SAMPLE_COUNT_ADDR(2325)"}};
  for (const auto& c : cases) EXPECT_EQ(observer::RegisterName(c.reg), c.name);
}

TEST(VerifyNames, GroupsListTheMostFrequentFirstUpToTheLimit) {
  observer::MismatchGroup group;
  EXPECT_EQ(observer::FormatMismatchGroup(group, 24, [](uint32_t k) { return fmt::format("c{}", k); }), " none");
  for (uint32_t key = 0; key < 30; ++key) {
    for (uint32_t n = 0; n <= key; ++n) group.Note(key, 100 + n, 200 + n, n);
  }
  const std::string text = observer::FormatMismatchGroup(group, 24, [](uint32_t k) { return fmt::format("c{}", k); });
  EXPECT_EQ(text.rfind("\n    c29 x30 (e.g. #0 cpu=0x64 gpu=0xc8)", 0), 0u) << text;
  EXPECT_NE(text.find("\n    ... 6 more"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
}

}  // namespace
}  // namespace brevane
