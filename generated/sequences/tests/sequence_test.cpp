#include <string>
#include <utility>
#include <vector>

#include "strings/tests/engine_test.h"

namespace veskara::testing {
namespace {

// Guest addresses of the sequence routines, as the game has them.
constexpr uint32_t kConstruct = 0x8230C538, kInitFromData = 0x8230DA58, kAdvance = 0x8230E840;
constexpr uint32_t kSetTime = 0x8230EC78, kEvaluateAt = 0x8230E018, kDispatchMarker = 0x8230B258;
constexpr uint32_t kTimeWrap = 0x823E07A0, kDeactivate = 0x8230C6C0, kTick = 0x8230ED90;
constexpr uint32_t kCallback = 0x82538000, kTargetSetTime = 0x82538100, kTargetRelease = 0x82538104;

struct RecordSpec {
  uint8_t kind, slot, parent;
  int16_t start;
  uint16_t length, flags;
};

class SequenceTest : public EngineTest {
 protected:
  void SetUp() override {
    InstallModelHeap();
    for (const auto& [address, name] : std::vector<std::pair<uint32_t, std::string>>{
             {0x82346608, "SpatialObject::SpatialObject"}, {0x82346828, "SpatialObject::Deactivate"},
             {0x82346948, "SpatialObject::~SpatialObject"}, {0x82345048, "SpatialObject::SetTransform"},
             {0x823457F0, "SpatialObject::ApplyFlagRequests"}, {0x823376E0, "SceneObject::AppendChildRef"},
             {0x82339610, "RemoveFromScene"}}) {
      Fake(address, name);
    }
    FakeReturning(0x82336590, "SceneObject::IsUnderSceneNode", 0);
    Fake(kCallback, "Callback", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t code = c.r3.u32;
      const uint32_t word1 = kit::LoadU32(b, c.r4.u32 + 8);
      if (code == 1) {
        ++driven_;
      } else {
        codes_.push_back({code, RecordName(word1)});
      }
      c.r3.u64 = code < answers_.size() ? answers_[code] : 0;
    });
    // The target that reader 1 finds for instance kind 1.
    target_vtable_ = Allocate(4 * 32);
    for (uint32_t s = 0; s < 32; ++s) WriteU32(target_vtable_ + 4 * s, 0);
    WriteU32(target_vtable_ + 4 * 2, kTargetRelease);
    WriteU32(target_vtable_ + 4 * 30, kTargetSetTime);
    Fake(kTargetSetTime, "Target::SetTime");
    Fake(kTargetRelease, "Target::Release");
    Fake(0x823622D0, "Reader1", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t target = Allocate(600);
      kit::StoreU32(b, target, target_vtable_);
      kit::StoreU32(b, target + 4, 1);  // the reader's temporary reference
      kit::StoreU32(b, c.r3.u32, target);
      targets_.push_back(target);
    });
    WriteU8(0x8200C688 + 2, 1);  // record kind 2 makes instances of kind 1
    WriteF32(0x82000734, 0.0f);
    WriteF32(0x82001ED0, 1.0f);
  }

  // A timeline of 30 frames per second with the given records (an end record is appended by
  // the caller), two slots, one loop counter and a jump table of one entry.
  uint32_t MakeSequence(const std::vector<RecordSpec>& records, uint32_t set_up_flags = 0, uint8_t slots = 2) {
    const uint32_t data = Allocate(84 + 16 * uint32_t(records.size()) + 64);
    WriteU8(data + 40, slots);
    WriteU8(data + 41, 1);
    WriteF32(data + 48, 30.0f);
    WriteU32(data + 68, set_up_flags);
    const uint32_t counts = Allocate(2 * slots);
    WriteU32(data + 76, counts - (data + 76));
    const uint32_t jumps = Allocate(12);
    WriteU32(jumps + 4, 1);     // repeat once
    WriteU8(jumps + 9, 0);      // loop counter 0
    WriteU16(jumps + 10, 6);    // to frame 6
    WriteU32(data + 80, jumps - (data + 80));
    for (size_t i = 0; i < records.size(); ++i) {
      const uint32_t r = data + 84 + 16 * uint32_t(i);
      WriteU8(r, records[i].kind);
      WriteU8(r + 1, records[i].slot);
      WriteU8(r + 2, records[i].parent);
      WriteU16(r + 4, static_cast<uint16_t>(records[i].start));
      WriteU16(r + 6, records[i].length);
      WriteU16(r + 8, records[i].flags);
      record_names_[r] = "R" + std::to_string(i);
    }
    data_ = data;
    const uint32_t source = Allocate(64);
    WriteU32(source + 32, data);
    const uint32_t q = Allocate(608);
    Run(kConstruct, q);
    WriteU32(q + 4, 1);  // the test's reference
    WriteU32(q + 28, source);
    WriteU32(q + 512, kCallback);
    WriteU32(q + 520, 0x7F);
    return q;
  }

  std::string RecordName(uint32_t address) {
    const auto it = record_names_.find(address);
    return it == record_names_.end() ? "-" : it->second;
  }

  void Advance(uint32_t q, int calls) {
    for (int i = 0; i < calls; ++i) Run(kAdvance, q, data_, 1.0);
  }

  uint8_t ReadU8(uint32_t a) const { return kit::LoadU8(base, a); }

  std::vector<std::pair<uint32_t, std::string>> codes_;
  std::vector<uint32_t> answers_;
  std::vector<uint32_t> targets_;
  std::map<uint32_t, std::string> record_names_;
  uint32_t target_vtable_ = 0;
  uint32_t data_ = 0;
  int driven_ = 0;
};

using Codes = std::vector<std::pair<uint32_t, std::string>>;

// Slot 0 holds an event from frame 0 to 20; a marker at 5; a jump at 10 back to frame 6 that
// repeats once; the slot is released at 15 and the timeline ends at 20.
const std::vector<RecordSpec> kTimeline = {
    {2, 0, 0, 0, 20, 0x2}, {10, 0, 0, 5, 1, 0}, {16, 0, 0, 10, 1, 0}, {17, 0, 0, 15, 1, 0}, {18, 0, 0, 20, 0, 0}};

TEST_F(SequenceTest, PlaysForwardJumpsReachesItsEndAndSeeksBack) {
  const uint32_t q = MakeSequence(kTimeline);
  ASSERT_EQ(Run(kInitFromData, q), 1u);
  Advance(q, 1);
  EXPECT_EQ(codes_, (Codes{{0, "R0"}}));
  ASSERT_EQ(targets_.size(), 1u);
  const uint32_t slot0 = ReadU32(q + 528);
  EXPECT_EQ(ReadU32(slot0), targets_[0]);
  EXPECT_EQ(ReadU32(q + 568 + 4) & 1, 1u);  // slot 0 in the has-target set
  Advance(q, 40);
  // The marker at 5, the jump at 10 twice (it jumps once, to 6), the release at 15.
  EXPECT_EQ(codes_, (Codes{{0, "R0"}, {3, "R1"}, {6, "R2"}, {6, "R2"}, {2, "R0"}}));
  EXPECT_EQ(ReadU8(q + 554), 1);               // the end was reached
  EXPECT_EQ(ReadU32(q + 540), 4u);             // and the cursor stays on the end record
  EXPECT_EQ(ReadF32(q + 556), 20.0f);
  EXPECT_EQ(CallCount("RemoveFromScene"), 1u);  // the released target went back to the scene
  EXPECT_EQ(ReadU32(q + 568 + 4) & 1, 0u);
  EXPECT_EQ(driven_, 20 - 0 + 4 + 1 - 5);      // one drive per frame the slot was held, plus the jump's evaluation

  // Playing back to frame 8 replays the jump (latest first), then evaluates at 8, which starts
  // the slot's event again.
  codes_.clear();
  answers_ = {0, 0, 0, 0, 0, 0, 1};  // the owner lets the jump pass
  Run(kSetTime, q, 8.0 / 30.0, 0x2u | 0x8u);
  EXPECT_EQ(codes_, (Codes{{6, "R2"}, {0, "R0"}}));
  EXPECT_EQ(ReadF32(q + 556), 8.0f);
  EXPECT_EQ(ReadU32(q + 540), 2u);  // the jump at 10 is the next record
  EXPECT_EQ(targets_.size(), 2u);
  EXPECT_EQ(ReadU32(slot0), targets_[1]);
}

TEST_F(SequenceTest, EvaluatingAtAFrameOccupiesSlotsAndFiresOnlyMarkersStartingThere) {
  const uint32_t q = MakeSequence(kTimeline);
  Run(kInitFromData, q);
  Run(kEvaluateAt, q, 5.0, 0u);
  EXPECT_EQ(codes_, (Codes{{0, "R0"}, {3, "R1"}}));
  codes_.clear();
  Run(kEvaluateAt, q, 6.0, 0u);  // inside the marker's frames, but not at its start
  EXPECT_EQ(codes_, Codes{});
  EXPECT_EQ(targets_.size(), 1u);  // the slot keeps its record: nothing new starts
  Run(kEvaluateAt, q, 20.0, 0u);   // the event ends at 20: its slot is released
  EXPECT_EQ(codes_, (Codes{{2, "R0"}}));
  EXPECT_EQ(ReadU32(q + 540), 4u);
}

TEST_F(SequenceTest, MarkerAnswersStopRestartCatchUpOrJumpToTheMarker) {
  const uint32_t q = MakeSequence(kTimeline);
  Run(kInitFromData, q);
  const uint32_t marker = data_ + 84 + 16;
  struct Case {
    uint32_t answer;
    int32_t result;
    uint32_t mode;
  };
  for (const Case& c : {Case{1, 1, 0}, Case{3, 0, 3}, Case{4, 0, 0}, Case{7, 0, 0}}) {
    answers_ = {0, 0, 0, c.answer};
    WriteU32(q + 544, 3);
    WriteF32(q + 556, 2.0f);
    EXPECT_EQ(static_cast<int32_t>(Run(kDispatchMarker, q, marker)), c.result) << c.answer;
    EXPECT_EQ(ReadU32(q + 544), c.answer == 1 || c.answer == 3 || c.answer == 7 ? 3u : c.mode) << c.answer;
    EXPECT_EQ(ReadF32(q + 556), c.answer == 4 ? 5.0f : 2.0f) << c.answer;
  }
  // Answer 2 restarts from the beginning: the cursor moved.
  answers_ = {0, 0, 0, 2};
  WriteU32(q + 540, 2);
  EXPECT_EQ(static_cast<int32_t>(Run(kDispatchMarker, q, marker)), -1);
  // A disabled code is not sent.
  WriteU32(q + 520, 0x10);
  codes_.clear();
  EXPECT_EQ(Run(kDispatchMarker, q, marker), 0u);
  EXPECT_EQ(codes_, Codes{});
}

TEST_F(SequenceTest, SetUpLaysOutSlotsTheirStateAndASelfSlot) {
  const uint32_t q = MakeSequence(kTimeline, 0x2, 4);
  const uint32_t counts = data_ + 76 + ReadU32(data_ + 76);
  WriteU16(counts, 2);
  WriteU16(counts + 2, 1);
  WriteU16(data_ + 66, 3);
  ASSERT_EQ(Run(kInitFromData, q), 1u);
  EXPECT_EQ(ReadU8(q + 552), 3);
  EXPECT_EQ(ReadU8(q + 553), 1);
  const uint32_t slots = ReadU32(q + 528);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t slot = slots + 32 * i;
    EXPECT_EQ(ReadU8(slot + 14), i);
    EXPECT_EQ(ReadU8(slot + 15), 0xFF);
  }
  EXPECT_EQ(kit::LoadU16(base, slots + 18), 128u);                 // 32 x 4
  EXPECT_EQ(kit::LoadU16(base, slots + 32 + 18), 96u + 16u);       // 32 x 3 + 8 x 2
  EXPECT_EQ(kit::LoadU16(base, slots + 32 + 20), 1u);
  EXPECT_EQ(ReadU32(slots + 96), q);  // the self slot holds the sequence, frozen
  EXPECT_EQ(ReadU8(slots + 96 + 16), 1);
  EXPECT_EQ(ReadU32(q + 532), slots + 128 + 24);  // the counters follow the state entries
  // Deactivation releases the self slot too; the callback goes quiet.
  Run(kDeactivate, q);
  EXPECT_EQ(ReadU32(slots + 96), 0u);
  EXPECT_EQ(ReadU32(q + 520), 0u);
}

TEST_F(SequenceTest, TimeWrapLoopsAndPingPongs) {
  struct Case {
    uint32_t mode;
    float end, t, expected;
  };
  const Case cases[] = {{1, 60, 75, 15}, {2, 60, 75, 45}, {2, 60, 135, 15}, {0, 60, 75, 75}, {1, 0, 75, 0}, {5, 60, 75, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(RunF(kTimeWrap, c.mode, 0.0, double(c.end), double(c.t)), c.expected) << c.mode << " " << c.t;
  }
}

TEST_F(SequenceTest, TickDoesNothingBeforeSetUp) {
  const uint32_t q = MakeSequence(kTimeline);
  WriteF32(q + 44, 1.0f);
  Run(kTick, q);
  EXPECT_EQ(codes_, Codes{});
  EXPECT_EQ(ReadF32(q + 556), 0.0f);
}

}  // namespace
}  // namespace veskara::testing
