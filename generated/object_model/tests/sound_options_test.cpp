// Sound level settings, the options' controller bytes, pausing all sound and the profile
// settings cycle.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kOptions = 0x82FC4A04;
constexpr uint32_t kSound = 0x825BE4AC;
constexpr uint32_t kRegistry = 0x826ABFD0;

class SoundOptionsTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override {
    WriteF32(0x8202ECAC, 100.0f);
    WriteF64(0x82030640, 0.5);
    WriteF32(0x8202ECC4, 0.01f);
    // The sound manager's level routines: the levels at +1000, +996 and +1004.
    struct Routine {
      uint32_t address, field, dirty;
    };
    for (const Routine& r : {Routine{0x82319068, 1000, 0}, Routine{0x82319070, 996, 0}, Routine{0x82319060, 1004, 0}}) {
      Fake(r.address, "level getter", [field = r.field](kit::PPCContext& x, uint8_t* b) {
        x.f1.f64 = kit::LoadF32(b, x.r3.u32 + field);
      });
    }
    for (const Routine& r : {Routine{0x82319960, 1000, 0x2}, Routine{0x82319978, 996, 0x4}, Routine{0x82319948, 1004, 0x1}}) {
      Fake(r.address, "level setter", [field = r.field, dirty = r.dirty](kit::PPCContext& x, uint8_t* b) {
        kit::StoreF32(b, x.r3.u32 + field, static_cast<float>(x.f1.f64));
        kit::StoreU32(b, x.r3.u32 + 980, kit::LoadU32(b, x.r3.u32 + 980) | dirty);
      });
    }
  }
};

TEST_F(SoundOptionsTest, SettingsAndLevelsConvertBothWays) {
  Run(0x8208EFA8, kOptions, 0u);
  EXPECT_EQ(ReadF32(kSound + 996), 0.0f);
  EXPECT_EQ(ReadF32(kOptions + 140), 0.0f);
  EXPECT_EQ(ReadU32(kSound + 980), 0x4u);
  Run(0x8208F078, kOptions, 70u);
  EXPECT_EQ(ReadF32(kSound + 1000), 70.0f * 0.01f);
  EXPECT_EQ(ReadF32(kOptions + 136), 70.0f * 0.01f);
  EXPECT_EQ(Run(0x8208EEC8), 70u);
  Run(0x8208F010, kOptions, 100u);
  EXPECT_EQ(Run(0x8208EE78), 100u);
  EXPECT_EQ(Run(0x8208EF18), 0u);
}

TEST_F(SoundOptionsTest, ControllerBytesGoToTheActiveSlot) {
  WriteU32(kOptions + 164, 1);
  Run(0x8208EF88, kOptions, 0x1ABu);
  EXPECT_EQ(ReadU32(kOptions + 156) & 0xFF, 0xABu);  // byte +159
  Run(0x8208EF98, kOptions, 7u);
  EXPECT_EQ(ReadU32(kOptions + 156) >> 16 & 0xFF, 7u);  // byte +157
}

TEST_F(SoundOptionsTest, SuspendAndResumePostCommand39) {
  std::vector<uint32_t> payloads;
  Fake(0x82090D98, "SoundCommandQueue::Post", [&](kit::PPCContext& x, uint8_t* b) {
    EXPECT_EQ(x.r4.u32, 0x825BEC10u);
    EXPECT_EQ(kit::LoadU32(b, x.r4.u32), 39u);
    EXPECT_EQ(kit::LoadU32(b, x.r4.u32 + 4), 12u);
    payloads.push_back(kit::LoadU32(b, x.r4.u32 + 8));
  });
  Run(0x8208F128);
  EXPECT_EQ(Run(0x8208F0E0), 1u);
  Run(0x8208F0F0);
  EXPECT_EQ(Run(0x8208F0E0), 0u);
  EXPECT_EQ(payloads, (std::vector<uint32_t>{1, 0}));
}

class ProfileSettingsTest : public SoundOptionsTest {
 protected:
  void SetUp() override {
    SoundOptionsTest::SetUp();
    Fake(0x82347ED8, "ProfileManager::GetUserRecord", [](kit::PPCContext& x, uint8_t*) {
      x.r3.u64 = x.r3.u32 + 144 + 12 * x.r4.u32;
    });
    Fake(0x823485D0, "ProfileManager::StartReadSettings", [this](kit::PPCContext& x, uint8_t*) { x.r3.u64 = accept; });
    Fake(0x82348668, "ProfileManager::StartWriteSettings", [this](kit::PPCContext& x, uint8_t*) { x.r3.u64 = accept; });
    Fake(0x820FB430, "ProfileManager::GetStatus", [this](kit::PPCContext& x, uint8_t*) { x.r3.u64 = status; });
    Fake(0x820ABAA0, "ApplyOptionFloat");
    WriteU32(kRegistry + 144, 0);
    WriteU32(kRegistry + 184, 0x00010000);  // the primary user confirmed
  }
  void Update() { Run(0x8208D2D0, kRegistry); }
  uint32_t Bytes() { return ReadU32(0x826AB6D4); }  // reading, loaded, dirty, saving
  uint32_t accept = 1, status = 0;
};

TEST_F(ProfileSettingsTest, AProfileWithoutSettingsGetsThemCreatedThenWritten) {
  WriteF32(kSound + 1000, 0.5f);
  WriteU32(kOptions + 152, 0x3F000000);
  WriteU32(kOptions + 132, 0x09000000);
  WriteU8(kRegistry + 3310, 4);
  Update();
  EXPECT_EQ(Bytes(), 0x01000000u);
  EXPECT_EQ(call_log()[1].r5, kRegistry + 204);
  Update();  // pending
  EXPECT_EQ(Bytes(), 0x01000000u);
  status = 1;
  Update();
  EXPECT_EQ(Bytes(), 0x00010100u);
  EXPECT_EQ(ReadU32(kRegistry + 208), 0xDEADBEEFu);
  EXPECT_EQ(ReadU32(kRegistry + 212), 50u);
  EXPECT_EQ(ReadU32(kRegistry + 224), 0x3F000000u);
  EXPECT_EQ(ReadU32(kRegistry + 228), 0x00040900u);
  EXPECT_EQ(ReadU32(kOptions + 156) >> 24, 4u);
  status = 0;
  Update();  // the write starts
  EXPECT_EQ(Bytes(), 0x00010101u);
  status = 0xFFFFFFFF;
  Update();  // failed: still dirty
  EXPECT_EQ(Bytes(), 0x00010100u);
  status = 1;
  Update();
  EXPECT_EQ(Bytes(), 0x00010000u);
}

TEST_F(ProfileSettingsTest, SavedSettingsAreAppliedLevelTwoFirst) {
  WriteWords(kRegistry + 208, {0xDEADBEEF, 10, 30, 20, 0x3F800000, 0x01020300});
  WriteU32(kOptions + 164, 1);
  status = 1;
  Update();
  Update();
  const Names names = CallNames();
  std::vector<uint32_t> levels;
  for (const auto& c : call_log()) {
    if (c.name == "level setter") levels.push_back(static_cast<uint32_t>(c.f1 * 100.0 + 0.5));
  }
  EXPECT_EQ(levels, (std::vector<uint32_t>{20, 10, 30}));
  EXPECT_EQ(CallCount("ApplyOptionFloat"), 1u);
  EXPECT_EQ(ReadU32(kOptions + 132) >> 24, 3u);
  EXPECT_EQ(ReadU32(kOptions + 156), 0x00020001u);  // A of slot 1 at +157, B at +159
  EXPECT_EQ(Bytes() & 0xFF00, 0u);
}

TEST_F(ProfileSettingsTest, ChangesAreNoticedOnlyOnceLoaded) {
  WriteU8(kOptions + 132, 5);
  Run(0x8208D110);
  EXPECT_EQ(Bytes(), 0u);
  WriteU32(0x826AB6D4, 0x00010000);
  WriteF32(kRegistry + 224, 0.0f);
  WriteF32(kOptions + 152, 0.0f);
  Run(0x8208D110);
  EXPECT_EQ(Bytes(), 0x00010100u);
  EXPECT_EQ(ReadU32(kRegistry + 228) & 0xFF00, 0x0500u);
}

TEST_F(ProfileSettingsTest, ASignOutDropsTheLoadedRecord) {
  WriteU32(0x826AB6D4, 0x01010001);
  WriteU32(kRegistry + 144, 0xFFFFFFFF);
  Update();
  EXPECT_EQ(Bytes(), 0x00000001u);  // the write stays outstanding
}

}  // namespace
}  // namespace veskara::guest
