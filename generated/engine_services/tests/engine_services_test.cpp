// The engine services' fixed-step loop and its groups, with fakes for the group operations.

#include <string>
#include <vector>

#include "engine_services/engine_services.h"
#include "kit/testing/guest_test.h"
#include "kit/testing/log_capture.h"

namespace veskara::guest {
namespace {

constexpr uint32_t kServices = 0x82642A5C;

class EngineServicesTest : public kit::testing::GuestTest {
 protected:
  EngineServicesTest() {
    WriteF32(0x82059CB0, 0.25f);   // step length and the first call's time
    WriteF32(0x82059F78, 0.5f);    // K1
    WriteF32(0x82000734, 0.1f);    // K2
    WriteF32(kServices + 232, 1.0f);
    WriteU32(kServices + 236, 3);
    WriteF32(kServices + 224, 10.0f);
    WriteF32(kServices + 228, 10.0f);
    const std::vector<std::pair<uint32_t, std::string>> logged = {
        {0x8241F460, "begin"}, {0x823B0950, "renderer begin"}, {0x8241F698, "signal"}, {0x823B0238, "renderer end"},
        {0x824203D8, "end"},   {0x8241F5A0, "step"},           {0x8241F5D0, "sleep check"}, {0x8241F648, "frame end"},
        {0x82322850, "units"}, {0x82420988, "scripts"},        {0x82422E40, "objects"},  {0x82342218, "regroup"}};
    for (const auto& [address, name] : logged) {
      Fake(address, name, [this, name](kit::PPCContext& c, uint8_t*) {
        events.push_back(name + (name == "begin" || name == "end" || name == "step" ? " " + std::to_string(c.f1.f64) : ""));
      });
    }
    FakeReturning(0x823E5588, "FrameSignal::IsSet", 0);
  }
  void OneGroup() {
    const uint32_t group = Allocate(80);
    WriteWords(kServices + 216, {group, group});
  }
  void UpdateFrame(double time, uint32_t even = 1) { Run(0x823422D0, kServices, 0u, even, time); }
  std::vector<std::string> events;
};

TEST_F(EngineServicesTest, StepsAreRunInBatches) {
  OneGroup();
  UpdateFrame(6.7);  // 7 steps of 6.7 / 7, batches of 3, 3 and 1
  EXPECT_EQ(ReadU32(kServices + 240), 3u);
  std::vector<std::string> begins;
  size_t steps = 0;
  for (const std::string& e : events) {
    if (e.rfind("begin ", 0) == 0) begins.push_back(e);
    if (e.rfind("step ", 0) == 0) ++steps;
  }
  const double step = static_cast<float>(6.7 / 7);
  EXPECT_EQ(begins, (std::vector<std::string>{"begin " + std::to_string(static_cast<float>(3 * step)),
                                              "begin " + std::to_string(static_cast<float>(3 * step)),
                                              "begin " + std::to_string(static_cast<float>(step))}));
  EXPECT_EQ(steps, 7u);
  EXPECT_EQ(events.front(), "objects");
  EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
            (std::vector<std::string>{"frame end", "units", "scripts"}));
}

TEST_F(EngineServicesTest, ABatchRunsItsPassesInOrder) {
  OneGroup();
  UpdateFrame(1.0);
  const std::string s = std::to_string(1.0);
  EXPECT_EQ(events, (std::vector<std::string>{"objects", "begin " + s, "renderer begin", "renderer end", "end " + s,
                                              "step " + s, "frame end", "units", "scripts"}));
}

TEST_F(EngineServicesTest, NoMaximumRunsOneEmptyBatchAndReportsTheDivideCheck) {
  OneGroup();
  WriteU32(kServices + 236, 0);
  kit::testing::LogCapture capture("cpu");
  UpdateFrame(2.0);
  EXPECT_EQ(ReadU32(kServices + 240), 1u);
  for (const std::string& e : events) EXPECT_NE(e.rfind("step", 0), 0u) << e;
  EXPECT_TRUE(capture.Contains("trap"));
}

TEST_F(EngineServicesTest, WithoutEvenStepsAShortFrameRunsNothing) {
  OneGroup();
  UpdateFrame(0.2, 0);
  EXPECT_EQ(events, std::vector<std::string>{"objects"});
}

TEST_F(EngineServicesTest, RegroupingRunsOnceAndClearsOnlyItsBit) {
  WriteU32(kServices + 148, 0x8 | 0x2);
  UpdateFrame(6.7);
  size_t regroups = 0;
  for (const std::string& e : events) regroups += e == "regroup";
  EXPECT_EQ(regroups, 1u);
  EXPECT_EQ(ReadU32(kServices + 148), 0x2u);
}

TEST_F(EngineServicesTest, TheSleepCheckFollowsTheStepThatEndsTheCountdown) {
  OneGroup();
  WriteF32(kServices + 224, 1.5f);
  UpdateFrame(3.0);  // three steps of 1: the countdown ends after the second
  std::vector<std::string> order;
  for (const std::string& e : events) {
    if (e.rfind("step", 0) == 0 || e == "sleep check") order.push_back(e.substr(0, 5));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"step ", "step ", "sleep", "step "}));
  EXPECT_EQ(ReadF32(kServices + 224), 9.0f);
}

TEST_F(EngineServicesTest, QueuingForTransformSyncHappensOnce) {
  Fake(0x820A7DE8, "PtrArray::Grow", [this](kit::PPCContext& c, uint8_t*) {
    WriteU32(c.r3.u32 + 12, Allocate(64));
    WriteU32(c.r3.u32, 16);
  });
  const uint32_t body = Allocate(256);
  WriteU32(body + 160, Allocate(512));
  WriteU32(body + 248, 0x80);
  Run(0x82341C40, kServices, body);
  Run(0x82341C40, kServices, body);
  EXPECT_EQ(ReadU32(kServices + 176), 1u);
  EXPECT_EQ(ReadU32(body + 248), 0xA0u);
}

TEST_F(EngineServicesTest, MergingKeepsTheLargerGroupOrTheFirstOnATie) {
  Fake(0x8241FA60, "ActiveObject::Absorb");
  Fake(0x8233B1A8, "IntrusiveList::Remove");
  Fake(0x8241F6F8, "ActiveObject::Clear");
  Fake(0x8235AFD8, "ChunkPool80::Free");
  const uint32_t a = Allocate(80), b = Allocate(80);
  for (const auto& [sizes, survivor] : std::vector<std::pair<std::pair<uint32_t, uint32_t>, uint32_t>>{
           {{1, 1}, a}, {{1, 2}, b}, {{3, 0}, a}}) {
    ClearCallLog();
    WriteU32(a + 16, sizes.first);
    WriteU32(b + 16, sizes.second);
    Run(0x82341F20, kServices, a, b);
    EXPECT_EQ(call_log()[0].r3, survivor);
    EXPECT_EQ(call_log()[3].r4, survivor == a ? b : a) << "the other goes back to the pool";
  }
}

}  // namespace
}  // namespace veskara::guest
