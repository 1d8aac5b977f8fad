// The platform clock, the game clock's construction and the system date.

#include "engine_base/game_clock.h"
#include "engine_base/platform.h"
#include "kit/testing/guest_test.h"
#include "kit/testing/log_capture.h"
#include "xlib/xapi/xapi.h"

namespace veskara::guest {
namespace {

class PlatformTest : public kit::testing::GuestTest {
 protected:
  PlatformTest() {
    Fake(0x823274C0, "Manager::Manager");
    Fake(0x823275A8, "Manager::~Manager");
    Fake(0x82335DC8, "Heap::Free");
    WriteF64(0x82007B88, 1.0);
  }
  ~PlatformTest() override { Xapi::SetSystemClock(nullptr); }
  const uint32_t platform = Allocate(144);
};

TEST_F(PlatformTest, ConstructionKeepsTheFrequencyAndTheSecondsPerTick) {
  WriteF64(0x82007B88, 2.0);
  Fake(0x824A9218, "QueryPerformanceCounter", [](kit::PPCContext& c, uint8_t* b) { kit::StoreU64(b, c.r3.u32, 7); });
  EXPECT_EQ(Run(0x8234B3D0, platform), platform);
  EXPECT_EQ(ReadU32(platform), 0x82010C00u);
  EXPECT_EQ(kit::LoadU64(base, platform + 136), 50'000'000u);
  EXPECT_EQ(kit::LoadF64(base, platform + 128), 2.0 / 50'000'000.0);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Manager::Manager", "QueryPerformanceCounter"}));
  EXPECT_EQ(call_log()[0].r4, 0u);
}

TEST_F(PlatformTest, TimeIsTheCounterTimesTheSecondsPerTick) {
  Fake(0x824A9218, "QueryPerformanceCounter",
       [](kit::PPCContext& c, uint8_t* b) { kit::StoreU64(b, c.r3.u32, 150'000'000); });
  WriteF64(platform + 128, 0.5);
  EXPECT_EQ(RunF(0x8234B4C8, platform), 75'000'000.0);
  EXPECT_EQ(RunF(0x8234B510, platform, uint64_t{12}), 6.0);
}

TEST_F(PlatformTest, TicksToMicrosecondsDividesByTheTicksPerMicrosecond) {
  kit::StoreU64(base, platform + 136, 50'000'000);
  EXPECT_EQ(Run(0x8234B548, platform, uint64_t{150}), 3u);
  kit::testing::LogCapture capture("cpu");
  kit::StoreU64(base, platform + 136, 999'999);
  EXPECT_EQ(Run(0x8234B548, platform, uint64_t{150}), 0u);
  EXPECT_TRUE(capture.Contains("trap")) << "a frequency below one per microsecond traps";
}

TEST_F(PlatformTest, GetSystemDateTimeWritesTheCalendarInUtc) {
  Xapi::SetSystemClock([]() -> int64_t { return 1798761598'000; });  // 2026-12-31 23:59:58 UTC
  const uint32_t date = Allocate(24);
  Run(0x8234B458, date);
  const uint32_t expected[] = {12, 31, 2026, 23, 59, 58};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(ReadU32(date + 4 * i), expected[i]) << "word " << i;
}

TEST_F(PlatformTest, SleepAndDestructionPassOn) {
  Fake(0x824A8A70, "Sleep");
  Run(0x8234B578, platform, 25u);
  EXPECT_EQ(call_log().back().r3, 25u);
  Run(0x8234B5B0, platform, 1u);
  EXPECT_EQ(ReadU32(platform), 0x82010C00u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Sleep", "Manager::~Manager", "Heap::Free"}));
}

TEST_F(PlatformTest, TheGameClockStartsFromTheImageValues) {
  const uint32_t clock = Allocate(288);
  Fake(0x8234B3D0, "Platform::Platform", [this, clock](kit::PPCContext&, uint8_t*) { WriteU32(clock + 8, 0xFF); });
  Fake(0x823361F0, "EngineObject::SetName");
  WriteF64(0x82059B98, 0.016);
  WriteF64(0x82059BB0, -1.5);
  WriteF64(0x8205A1F0, 0.25);
  WriteF32(0x82059CB0, 0.033f);
  WriteF32(0x82000728, 0.1f);
  WriteF32(0x82000734, 0.0f);
  EXPECT_EQ(Run(0x82343D50, clock), clock);
  EXPECT_EQ(ReadU32(clock), 0x82010158u);
  EXPECT_EQ(ReadU32(clock + 8), 0xF7u);
  EXPECT_EQ(ReadU32(clock + 28), 0xFFFFFC18u);
  EXPECT_EQ(kit::LoadF64(base, clock + 152), 0.016);
  for (uint32_t at : {160u, 224u, 232u}) EXPECT_EQ(kit::LoadF64(base, clock + at), -1.5) << at;
  EXPECT_EQ(kit::LoadF64(base, clock + 168), 0.25);
  EXPECT_EQ(kit::LoadU8(base, clock + 176), 1u);
  EXPECT_EQ(ReadF32(clock + 180), 0.033f);
  EXPECT_EQ(ReadU32(clock + 184), 5u);
  EXPECT_EQ(ReadU32(clock + 188), 0u);
  EXPECT_EQ(ReadBytes(clock + 192, 16), std::string("\0\0\0\0\0\0\0\5\0\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(ReadF32(clock + 208), 0.1f);
  EXPECT_EQ(ReadU32(clock + 272), 1u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Platform::Platform", "EngineObject::SetName"}));
  EXPECT_EQ(call_log()[1].r4, 0xFFFFFFFFu);
  EXPECT_EQ(call_log()[1].r5, 0x8204D970u);
}

}  // namespace
}  // namespace veskara::guest
