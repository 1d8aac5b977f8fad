// The score trackers: counting events, the hundredth collected item's award, the session-mode
// scores and the pop-up queue with its sounds.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kTracker = 0x82FC06C8;
constexpr uint32_t kBook = 0x826AD9A4;

class ScoreTrackerTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override {
    for (uint32_t i = 0; i < 29; ++i) WriteWords(0x82565800 + 8 * i, {0, 0});
    WriteWords(0x82565800, {0xF3A00001, 10});
    WriteWords(0x82565808, {0xF3A00015, 2});
    WriteWords(0x82565810, {0xF3A00027, 500});
    WriteWords(0x82565818, {0xF3A00003, 0});  // worth nothing, still counted
    WriteF32(0x82031724, 3.0f);
    WriteF32(0x8203163C, 1.0f);
    WriteF32(0x82031720, 0.5f);
    WriteF32(0x82030E30, 0.75f);
    WriteF32(0x82642C3C, 0.25f);
    FakeReturning(0x8208CF10, "GetCurrentScreenId", 0xF3400004);
    Fake(0x8231B798, "SoundInstanceList::StopAll");
    Fake(0x8231D230, "SoundInstanceList::PlayByKey", [this](kit::PPCContext& x, uint8_t* b) {
      block_float = kit::LoadF32(b, x.r5.u32 + 24);
    });
    Fake(0x8231D8A0, "SoundManager::PlayByKey");
    FakeReturning(0x8228BF88, "OnlineStats::QueueAward", 1);
    FakeReturning(0x8231A2C8, "SoundInstanceList::ContainsKey", 0);
  }
  uint32_t Counter(uint32_t section, uint32_t n) { return ReadU32(kBook + 256 * section + 4 * n); }
  float block_float = 0;
};

TEST_F(ScoreTrackerTest, EventsCountInTheCurrentSectionsRecord) {
  Run(0x820965B0, kTracker, 0xF3A00001u);
  Run(0x820965B0, kTracker, 0xF3A00001u);
  Run(0x820965B0, kTracker, 0xF3A00003u);
  Run(0x820965B0, kTracker, 0xF3A00009u);  // not in the table: ignored entirely
  EXPECT_EQ(Counter(4, 1), 2u);
  EXPECT_EQ(Counter(4, 3), 1u);
  EXPECT_EQ(Counter(4, 9), 0u);
  EXPECT_EQ(ReadU32(kTracker + 0x2090), 3u);
  EXPECT_EQ(ReadU32(kTracker + 0x200C), 0xF3A00001u);
  EXPECT_EQ(ReadU32(kTracker + 0x2000), 0u);
  // Only the post into the empty queue restarted the sounds.
  EXPECT_EQ(CallNames(), (Names{"GetCurrentScreenId", "SoundInstanceList::StopAll", "SoundInstanceList::PlayByKey",
                                "GetCurrentScreenId", "GetCurrentScreenId"}));
  EXPECT_EQ(call_log()[2].r4, 0xED701405u);
  EXPECT_EQ(block_float, 0.75f);
  FakeReturning(0x8208CF10, "GetCurrentScreenId", 0xFFFFFFFF);
  Run(0x820965B0, kTracker, 0xF3A00001u);  // no screen: nothing counted, still queued
  EXPECT_EQ(Counter(4, 1), 2u);
  EXPECT_EQ(ReadU32(kTracker + 0x2090), 4u);
}

TEST_F(ScoreTrackerTest, TheHundredthCollectedItemAndNoOtherEarnsTheAward) {
  // 97 collected items in other sections, one more here makes 98.
  WriteU32(kBook + 256 * 1 + 4 * 21, 90);
  WriteU32(kBook + 256 * 7 + 4 * 21, 7);
  WriteU32(kBook + 4 * 21, 1000);  // section 0 never counts
  for (uint32_t n : {98u, 99u, 100u, 101u}) {
    ClearCallLog();
    Run(0x820965B0, kTracker, 0xF3A00015u);
    EXPECT_EQ(Counter(4, 21), n - 97);
    EXPECT_EQ(CallCount("OnlineStats::QueueAward"), n == 100 ? 1u : 0u) << n;
    EXPECT_EQ(ReadF32(kTracker + 0x2098), 3.0f);
  }
  // The award's event was queued before the hundredth item itself.
  EXPECT_EQ(Counter(4, 0x27), 1u);
  EXPECT_EQ(ReadU32(kTracker + 0x200C + 4 * 2), 0xF3A00027u);
  EXPECT_EQ(ReadU32(kTracker + 0x200C + 4 * 3), 0xF3A00015u);
}

TEST_F(ScoreTrackerTest, InASessionPointsGoToTheTrackersOwnScore) {
  WriteU32(0x826AC06C, 1);
  WriteU32(kBook + 256 * 1 + 4 * 21, 99);
  Run(0x820965B0, kTracker, 0xF3A00015u);
  Run(0x820965B0, kTracker, 0xF3A00001u);
  EXPECT_EQ(ReadU32(kTracker + 0x2000), 12u);
  EXPECT_EQ(Counter(4, 21), 0u);
  EXPECT_EQ(ReadF32(kTracker + 0x2098), 0.0f);
  EXPECT_EQ(CallCount("OnlineStats::QueueAward"), 0u);
  EXPECT_EQ(CallCount("GetCurrentScreenId"), 0u);
}

TEST_F(ScoreTrackerTest, AFullQueueDropsOnlyThePopUp) {
  WriteWords(kTracker + 0x208C, {30, 32});
  Run(0x820965B0, kTracker, 0xF3A00001u);
  EXPECT_EQ(ReadU32(kTracker + 0x2090), 32u);
  EXPECT_EQ(Counter(4, 1), 1u);
  WriteWords(kTracker + 0x208C, {30, 3});
  Run(0x820965B0, kTracker, 0xF3A00003u);
  EXPECT_EQ(ReadU32(kTracker + 0x200C + 4 * 1), 0xF3A00003u);  // (30 + 3) mod 32
}

TEST_F(ScoreTrackerTest, TheQueueDrainsShortPopUpsThenALongLastOne) {
  for (uint32_t id : {0xF3A00001u, 0xF3A00003u}) Run(0x820965B0, kTracker, id);
  WriteF32(kTracker + 0x2098, 0.1f);
  std::vector<uint32_t> counts;
  for (int frame = 0; frame < 12; ++frame) {
    Run(0x820969E0, kTracker);
    counts.push_back(ReadU32(kTracker + 0x2090));
  }
  // Two queued: 0.5 s each (the timer must pass it), then the last 1.0 s.
  EXPECT_EQ(counts, (std::vector<uint32_t>{2, 2, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_LT(ReadF32(kTracker + 0x2098), 0.0f);
  EXPECT_EQ(ReadU32(kTracker + 0x208C), 2u);
  // Drained: the closing sound, chosen by whether the first event's sound still plays.
  const auto& log = call_log();
  uint32_t closing = 0;
  for (const auto& c : log) {
    if (c.name == "SoundManager::PlayByKey" && c.r4 != 0xED701406) closing = static_cast<uint32_t>(c.r4);
  }
  EXPECT_EQ(closing, 0xED70144Du);
  EXPECT_EQ(CallCount("SoundInstanceList::ContainsKey"), 1u);
}

}  // namespace
}  // namespace veskara::guest
