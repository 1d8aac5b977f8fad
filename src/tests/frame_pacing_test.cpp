#include "framerate/frame_pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kit/cvar.h"
#include "kit/testing/log_capture.h"

namespace {

// A clock the test moves, and a record of how the hook spent each check.
struct FakePlatform {
  static inline int64_t now = 0;
  static inline bool timer_works = true;
  static inline int timers_made = 0;
  static inline std::vector<std::string> steps;
  static int64_t Now() { return now; }
  static void Pause() { steps.push_back("pause"); }
  static bool MakeTimer() {
    ++timers_made;
    return timer_works;
  }
  static bool Sleep(int32_t us) {
    steps.push_back("sleep " + std::to_string(us));
    return true;
  }
  static void Yield() { steps.push_back("yield"); }
};
constexpr veskara::GpuWaitPlatform kFake{&FakePlatform::Now, &FakePlatform::Pause, &FakePlatform::MakeTimer,
                                        &FakePlatform::Sleep, &FakePlatform::Yield};

class FramePacing : public ::testing::Test {
 protected:
  void SetUp() override {
    veskara::SetGpuWaitPlatform(&kFake);
    FakePlatform::now = 1'000'000;
    FakePlatform::steps.clear();
    VeskaraGpuWaitResetHook();
  }
  void TearDown() override {
    veskara::SetGpuWaitPlatform(nullptr);
    for (const char* name : {"veskara_60fps", "veskara_gpu_wait_sleep_us", "veskara_gpu_wait_spin_us"})
      kit::cvar::SetFlagByName(name, kit::cvar::Describe(name)->default_value);
  }
  // Runs one check of the wait at the given time (microseconds after the start).
  std::vector<std::string> CheckAt(int64_t us) {
    FakePlatform::steps.clear();
    FakePlatform::now = 1'000'000 + us * 1000;
    VeskaraGpuWaitHook();
    return FakePlatform::steps;
  }
};

using Steps = std::vector<std::string>;

TEST_F(FramePacing, FlagsHaveTheirDefaults) {
  EXPECT_EQ(kit::cvar::Query("veskara_60fps"), "false");
  EXPECT_EQ(kit::cvar::Query("veskara_gpu_wait_sleep_us"), "250");
  EXPECT_EQ(kit::cvar::Query("veskara_gpu_wait_spin_us"), "100");
}

TEST_F(FramePacing, PresentIntervalTwoBecomesOneWhenAsked) {
  kit::testing::LogCapture log("core", spdlog::level::info);
  struct Case {
    const char* flag;
    uint32_t interval, expected;
  };
  const Case cases[] = {{"false", 2, 2}, {"true", 1, 1}, {"true", 0, 0}, {"true", 2, 1}, {"true", 2, 1}};
  for (const auto& c : cases) {
    kit::cvar::SetFlagByName("veskara_60fps", c.flag);
    kit::PPCRegister r10{.u64 = 0xFFFFFFFF00000000ull | c.interval};
    VeskaraPresentIntervalHook(&r10);
    EXPECT_EQ(r10.u32, c.expected) << c.flag << " " << c.interval;
    EXPECT_EQ(r10.u64 >> 32, 0xFFFFFFFFu);
  }
  EXPECT_EQ(log.Lines(), Steps{"info|[framerate] present interval 2 -> 1 (veskara_60fps)"});
}

TEST_F(FramePacing, AWaitSpinsThenSleeps) {
  EXPECT_EQ(CheckAt(0), Steps{"pause"});
  EXPECT_EQ(CheckAt(99), Steps{"pause"});
  EXPECT_EQ(CheckAt(100), Steps{"sleep 250"});
  EXPECT_EQ(CheckAt(400), Steps{"sleep 250"});
  // Without a reset the wait goes on; a reset starts a new spin phase.
  EXPECT_EQ(CheckAt(5000), Steps{"sleep 250"});
  VeskaraGpuWaitResetHook();
  EXPECT_EQ(CheckAt(5000), Steps{"pause"});
  EXPECT_EQ(CheckAt(5100), Steps{"sleep 250"});
  EXPECT_EQ(FakePlatform::timers_made, 1);
}

TEST_F(FramePacing, SettingsChangeTheWaitAtOnce) {
  kit::cvar::SetFlagByName("veskara_gpu_wait_spin_us", "-5");
  EXPECT_EQ(CheckAt(0), Steps{"sleep 250"});
  kit::cvar::SetFlagByName("veskara_gpu_wait_sleep_us", "40");
  EXPECT_EQ(CheckAt(1), Steps{"sleep 40"});
  for (const char* off : {"0", "-1"}) {
    kit::cvar::SetFlagByName("veskara_gpu_wait_sleep_us", off);
    VeskaraGpuWaitResetHook();
    EXPECT_EQ(CheckAt(2), Steps{}) << off;
  }
}

TEST_F(FramePacing, WithoutATimerTheWaitYields) {
  // Each thread makes its own timer once: a new thread sees the failing one.
  FakePlatform::timer_works = false;
  std::vector<Steps> seen;
  std::thread([&] {
    seen.push_back(CheckAt(0));
    seen.push_back(CheckAt(200));
    seen.push_back(CheckAt(300));
  }).join();
  FakePlatform::timer_works = true;
  EXPECT_EQ(seen, (std::vector<Steps>{{"pause"}, {"yield"}, {"yield"}}));
}

}  // namespace
