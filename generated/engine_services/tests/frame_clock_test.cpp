// The frame clock with an injected time source: pacing, clamping, averaging, a fixed frame time
// and the pause.

#include <cmath>
#include <deque>

#include "engine_services/frame_clock.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

constexpr uint32_t kGetTime = 0x8234B4C8;
constexpr uint32_t kSleep = 0x8234B578;

class FrameClockTest : public kit::testing::GuestTest {
 protected:
  FrameClockTest() {
    WriteF32(0x82001ED0, 1.0f);      // K
    WriteF64(0x82059BB0, 0.0);       // carry reset
    WriteF32(0x82000734, 0.0f);      // frozen frame time
    WriteF64(0x820101B0, 0.0);       // frozen clock
    WriteF64(0x82007B88, 1000.0);    // period
    WriteF32(0x8200724C, 0.5f);      // smoothing
    WriteU8(0x8255E218, 0);
    Fake(kGetTime, "Platform::GetTime", [this](kit::PPCContext& c, uint8_t*) {
      if (!times.empty()) {
        now = times.front();
        times.pop_front();
      }
      c.f1.f64 = now;
    });
    Fake(kSleep, "Platform::Sleep", [this](kit::PPCContext&, uint8_t*) { ++sleeps; });
    WriteU8(clock + 176, 1);  // measured time in force
    WriteF32(clock + 208, 1.0f);
  }
  void Update(double at) {
    times.push_back(at);
    Run(0x82343A50, clock);
  }
  float FrameTime() const { return ReadF32(clock + 212); }
  double Carried() const { return kit::LoadF64(base, clock + 160); }

  const uint32_t clock = Allocate(272);
  std::deque<double> times;
  double now = 0;
  int sleeps = 0;
};

TEST_F(FrameClockTest, PacingGivesWholeStepsAndCarriesTheRest) {
  WriteU8(clock + 148, 1);
  WriteF64(clock + 152, 1.0 / 30);
  WriteF64(clock + 168, 1.0);
  Update(0.05);
  EXPECT_FLOAT_EQ(FrameTime(), static_cast<float>(1.0 / 30));
  EXPECT_NEAR(Carried(), 0.05 - 1.0 / 30, 1e-12);
  EXPECT_NEAR(kit::LoadF64(base, clock + 232), 1.0 / 30, 1e-12);
  // A frame shorter than the minimum waits, yielding, until it is reached.
  times = {0.06, 0.07};
  Update(0.075);
  EXPECT_EQ(sleeps, 1);  // 0.06 is short of the minimum with the carry, 0.07 is not
  EXPECT_FLOAT_EQ(FrameTime(), static_cast<float>(1.0 / 30));
}

TEST_F(FrameClockTest, AWindowAveragesTheLastFrames) {
  WriteU32(clock + 184, 4);
  WriteWords(clock + 192, {0, 4, 0, 0});
  Fake(0x82343850, "Array::ReserveWide", [this](kit::PPCContext& c, uint8_t*) {
    const uint32_t data = Allocate(8 * c.r4.u32);
    const uint32_t old = ReadU32(c.r3.u32 + 12);
    for (uint32_t i = 0; old && i < ReadU32(c.r3.u32 + 8); ++i) kit::StoreF64(base, data + 8 * i, kit::LoadF64(base, old + 8 * i));
    WriteU32(c.r3.u32 + 12, data);
    WriteU32(c.r3.u32, c.r4.u32);
  });
  const double frames[] = {0.1, 0.2, 0.3, 0.4, 0.5};
  const float means[] = {0.1f, 0.15f, 0.2f, 0.25f, 0.35f};  // the fifth replaces the first
  double at = 0;
  for (int i = 0; i < 5; ++i) {
    at += frames[i];
    Update(at);
    EXPECT_NEAR(FrameTime(), means[i], 1e-6) << i;
  }
  EXPECT_EQ(ReadU32(clock + 188), 1u);
}

TEST_F(FrameClockTest, AFixedRateWinsUnlessPaused) {
  Run(0x82343788, clock, 30);
  Update(0.5);
  EXPECT_FLOAT_EQ(FrameTime(), 1.0f / 30);
  EXPECT_FLOAT_EQ(ReadF32(clock + 216), 30.0f);
  WriteU8(0x8255E218, 1);
  WriteF32(0x82000734, 0.25f);
  WriteF64(0x820101B0, 7.0);
  Update(0.6);
  EXPECT_EQ(FrameTime(), 0.25f);
  EXPECT_EQ(kit::LoadF64(base, clock + 232), 7.0);
  EXPECT_EQ(ReadU32(clock + 240), 7u);
}

TEST_F(FrameClockTest, AZeroFrameTimeKeepsTheLastRate) {
  Update(0.5);
  EXPECT_FLOAT_EQ(ReadF32(clock + 216), 2.0f);
  Update(0.5);
  EXPECT_EQ(FrameTime(), 0.0f);
  EXPECT_FLOAT_EQ(ReadF32(clock + 216), 2.0f);
  EXPECT_TRUE(std::isfinite(ReadF32(clock + 268)));
  // Pacing with no minimum duration takes the measured time instead of dividing by zero.
  WriteU8(clock + 148, 1);
  WriteF64(clock + 168, 1.0);
  Update(0.75);
  EXPECT_FLOAT_EQ(FrameTime(), 0.25f);
}

TEST_F(FrameClockTest, TickMeasuresTheTimeBetweenTicks) {
  times = {1.0, 1.25};
  Run(0x82343800, clock);
  Run(0x82343800, clock);
  EXPECT_FLOAT_EQ(ReadF32(clock + 256), 0.25f);
  EXPECT_FLOAT_EQ(ReadF32(clock + 260), 4.0f);
}

}  // namespace
}  // namespace veskara::guest
