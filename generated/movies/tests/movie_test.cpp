#include <string>
#include <vector>

#include "strings/tests/engine_test.h"

namespace veskara::testing {
namespace {

constexpr uint32_t kConstruct = 0x82311490, kUpdate = 0x82310B40, kSetPaused = 0x8230F000;
constexpr uint32_t kResume = 0x8230EFC8, kStop = 0x8230F968, kFind = 0x82310258;
constexpr uint32_t kClipType = 0x8200C930, kPlayerSlots = 0x82539000;

class MovieTest : public EngineTest {
 protected:
  void SetUp() override {
    InstallModelHeap();
    Fake(0x82346608, "SpatialObject::SpatialObject");
    WriteTypeDescriptor(kClipType, 0);
    clip_vtable_ = Allocate(16);
    WriteVtable(clip_vtable_, {0x82539800, 0, 0x82539804});
    FakeGetType(0x82539800, kClipType);
    Fake(0x82539804, "Clip::Release");
    movie_ = Allocate(784);
    Run(kConstruct, movie_);
    WriteU32(movie_ + 4, 1);
    // The derived player's operations, slots 35 to 47.
    const uint32_t vtable = Allocate(4 * 48);
    for (uint32_t s = 0; s < 48; ++s) WriteU32(vtable + 4 * s, kPlayerSlots + 4 * s);
    WriteU32(movie_, vtable);
    Fake(kPlayerSlots + 4 * 40, "Player::Pause", [this](kit::PPCContext& c, uint8_t*) {
      Run(kSetPaused, c.r3.u32, c.r4.u32);
    });
    Fake(kPlayerSlots + 4 * 42, "Player::Position", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = position_; });
    Fake(kPlayerSlots + 4 * 44, "Player::Length", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 100; });
    Fake(kPlayerSlots + 4 * 45, "Player::Open", [this](kit::PPCContext& c, uint8_t* b) {
      opened_.push_back(c.r4.u32);
      kit::StoreU8(b, c.r3.u32 + 537, 1);
      position_ = 0;
      c.r3.u64 = 1;
    });
    Fake(kPlayerSlots + 4 * 46, "Player::Step", [this](kit::PPCContext&, uint8_t*) { ++position_; });
    Fake(kPlayerSlots + 4 * 47, "Player::Finish", [this](kit::PPCContext& c, uint8_t* b) {
      kit::StoreU8(b, c.r3.u32 + 537, 0);
      kit::StoreU32(b, c.r3.u32 + 524, 1);  // the player asks for the next clip
    });
  }

  // Clips as children of the movie with these keys; each opens the movie id 100 + its index.
  std::vector<uint32_t> AddClips(const std::vector<uint32_t>& keys) {
    std::vector<uint32_t> clips;
    uint32_t previous = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
      const uint32_t clip = Allocate(528);
      WriteU32(clip, clip_vtable_);
      WriteU32(clip + 4, 1);
      WriteU32(clip + 512, keys[i]);
      WriteU32(clip + 520, 100 + uint32_t(i));
      WriteU32(previous ? previous + 80 : movie_ + 68, clip);
      previous = clip;
      clips.push_back(clip);
    }
    return clips;
  }

  void PlayToEnd() {
    for (int i = 0; i < 102; ++i) Run(kUpdate, movie_);
  }

  uint32_t movie_ = 0;
  uint32_t clip_vtable_ = 0;
  uint32_t position_ = 0;
  std::vector<uint32_t> opened_;
};

TEST_F(MovieTest, ThePlaylistLoopsByKeyAndPlaysPausesAndResumes) {
  const auto clips = AddClips({2, 2, 5});
  EXPECT_EQ(ReadU32(movie_ + 524), 1u);
  Run(kUpdate, movie_);  // selects the first clip, opens it and steps it
  EXPECT_EQ(ReadU32(movie_ + 524), 3u);
  EXPECT_EQ(ReadU32(movie_ + 512), clips[0]);
  EXPECT_EQ(opened_, std::vector<uint32_t>{100});
  // Pausing keeps the position; the update does nothing while paused.
  Run(kSetPaused, movie_, 1u);
  const uint32_t paused_at = position_;
  for (int i = 0; i < 5; ++i) Run(kUpdate, movie_);
  EXPECT_EQ(position_, paused_at);
  EXPECT_EQ(ReadU32(movie_ + 524), 5u);
  Run(kResume, movie_);
  EXPECT_EQ(ReadU32(movie_ + 524), 3u);
  PlayToEnd();
  PlayToEnd();
  PlayToEnd();
  // Keys 2, 2, 5 in child order: the second clip, the third, then the first again.
  EXPECT_EQ(opened_, (std::vector<uint32_t>{100, 101, 102, 100}));
  // A stopped movie resumes by selecting again.
  Run(kStop, movie_);
  EXPECT_EQ(ReadU32(movie_ + 524), 7u);
  EXPECT_EQ(ReadU32(movie_ + 512), 0u);
  Run(kUpdate, movie_);
  EXPECT_EQ(opened_.size(), 4u);
  Run(kResume, movie_);
  EXPECT_EQ(ReadU32(movie_ + 524), 1u);
}

TEST_F(MovieTest, SelectionSkipsAnEqualKeyThatCameBefore) {
  AddClips({3, 1, 3});
  Run(kUpdate, movie_);
  PlayToEnd();
  PlayToEnd();
  PlayToEnd();
  // The second and third children alternate; the first is never chosen.
  EXPECT_EQ(opened_, (std::vector<uint32_t>{101, 102, 101, 102}));
}

TEST_F(MovieTest, ADeactivatedClipEndsItsMovieAndIsSkipped) {
  const auto clips = AddClips({1, 2, 3});
  Run(kUpdate, movie_);
  WriteU32(clips[0] + 36, 0x4);
  WriteU32(clips[1] + 36, 0x4);
  Run(kUpdate, movie_);  // the playing clip was deactivated: its movie finishes
  EXPECT_EQ(CallCount("Player::Finish"), 1u);
  Run(kUpdate, movie_);
  EXPECT_EQ(opened_, (std::vector<uint32_t>{100, 102}));
}

TEST_F(MovieTest, FindClipAtOrAfterTakesTheSmallestKeyNotBelow) {
  const auto clips = AddClips({5, 3, 5, 0xFFFFFFFF});
  const uint32_t start = Allocate(4);
  const uint32_t out = Allocate(4);
  WriteU32(start, clips[0]);
  struct Case {
    uint32_t key;
    uint32_t expected;
  };
  for (const Case& c : {Case{4, clips[0]}, Case{3, clips[1]}, Case{6, 0}, Case{0, clips[1]}}) {
    Run(kFind, out, movie_, c.key, start);
    EXPECT_EQ(ReadU32(out), c.expected) << c.key;
  }
}

TEST_F(MovieTest, TheHoldByteFreezesTheUpdate) {
  AddClips({1});
  WriteU8(0x8265E622, 1);
  Run(kUpdate, movie_);
  EXPECT_EQ(ReadU32(movie_ + 524), 1u);
  EXPECT_TRUE(opened_.empty());
}

}  // namespace
}  // namespace veskara::testing
