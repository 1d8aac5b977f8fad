// The registry's console link: initialisation, the per-frame update with its notifications,
// sign-in changes, the message box that returns play to the start location, and the first-run
// set-up. The console's users and notifications are the runtime's; the message box is answered
// by a handler of the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/system/xam/users.h"
#include "kit/testing/guest_test.h"
#include "kit/ui/message_box.h"

namespace veskara::guest {
namespace {

namespace xam = kit::system::xam;
using Names = std::vector<std::string>;

constexpr uint32_t kRegistry = 0x826ABFD0;
constexpr uint32_t kLevelStart = 0x82CB77AC;

class RegistryTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override {
    xam::ResetUsers();
    previous_ = kit::ui::SetMessageBoxHandler([this](const kit::ui::MessageBoxRequest& r) {
      boxes.push_back(r.caption + "|" + r.text);
      return kit::ui::MessageBoxAnswer::kNo;  // the box has one button: any answer chooses button 0
    });
    Fake(0x82091418, "GetGameUiManager", [this](kit::PPCContext& x, uint8_t* b) {
      kit::StoreU32(b, x.r3.u32, manager);
      if (manager != 0) kit::AtomicFetchAdd32(b, manager + 4, 1);
    });
    Fake(0x8208D2D0, "Registry::UpdateProfileSettings");
    Fake(0x82091F28, "ProgressRecord::Reset");
    Fake(0x82092300, "ProgressManager::RestoreFrom");
    Fake(0x820921A0, "ProgressManager::SaveCheckpoint");
    Fake(0x8208CB18, "GameUiManager::SetCurrentScreen", [this](kit::PPCContext& x, uint8_t* b) {
      screen_slot_value = kit::LoadU32(b, x.r4.u32);
    });
    Fake(0x822CA018, "UiSystem::ShowElement");
    Fake(0x8208F078, "GameOptions::SetSoundLevel1");
    Fake(0x8208F010, "GameOptions::SetSoundLevel3");
    Fake(0x8208EFA8, "GameOptions::SetSoundLevel2");
    Fake(0x820ABAA0, "ApplyOptionFloat");
    WriteF32(0x8202E648, 0.5f);
    // A manager whose state machine runs state 3 (play).
    manager = Allocate(400);
    WriteU32(manager + 4, 1);
    state_node = Allocate(16);
    WriteU32(state_node + 4, 3);
    WriteU32(manager + 248, state_node);
  }
  void TearDown() override {
    kit::ui::SetMessageBoxHandler(previous_);
    xam::ResetUsers();
  }
  // The registry after the first-run set-up with user 0 playing and seen signed in.
  void Playing() {
    WriteU32(kRegistry + 144, 0);
    WriteU32(kRegistry + 148, 0xFFFFFFFF);
    WriteU8(kRegistry + 184, 1);
    WriteU8(kRegistry + 185, 1);
  }
  void Update() { Run(0x8208A318, kRegistry); }
  uint32_t SystemFlags() { return ReadU32(kRegistry + 200); }
  uint8_t Byte(uint32_t offset) { return static_cast<uint8_t>(ReadU32(kRegistry + (offset & ~3u)) >> (24 - 8 * (offset & 3))); }

  uint32_t manager = 0, state_node = 0, screen_slot_value = 0xDEAD;
  bool refuse = true;
  std::vector<std::string> boxes;

 private:
  kit::ui::MessageBoxHandler previous_;
};

TEST_F(RegistryTest, InitializeListensToTheConsole) {
  FakeReturning(0x82273E70, "GameManagerBase::Initialize", 0);
  WriteU32(kRegistry + 144, 7);
  EXPECT_EQ(Run(0x8208A0A0, kRegistry), 0u);
  EXPECT_EQ(ReadU32(kRegistry + 144), 7u);
  FakeReturning(0x82273E70, "GameManagerBase::Initialize", 1);
  WriteF64(0x82059BB0, 12.5);
  WriteU8(kRegistry + 188, 1);
  EXPECT_EQ(Run(0x8208A0A0, kRegistry), 1u);
  EXPECT_EQ(ReadU32(kRegistry + 144), 0u);
  EXPECT_EQ(ReadU32(kRegistry + 148), 1u);
  EXPECT_EQ(ReadU32(kRegistry + 152), 1u);
  EXPECT_EQ(ReadU32(kRegistry + 136), 0x0000FFFFu);
  EXPECT_EQ(kit::LoadF64(base, kRegistry + 176), 12.5);
  EXPECT_NE(ReadU32(kRegistry + 196), 0u);
  EXPECT_EQ(Byte(188), 0);
  EXPECT_EQ(xam::NotificationPosition(), 1u);
}

TEST_F(RegistryTest, TheClockRunsOnlyWithoutAnInterfaceManager) {
  WriteF32(0x82642C3C, 0.25f);
  kit::StoreF64(base, kRegistry + 176, 1.0);
  Update();
  EXPECT_EQ(kit::LoadF64(base, kRegistry + 176), 1.0);
  EXPECT_EQ(ReadU32(manager + 4), 1u);  // the update's reference went again
  manager = 0;
  Update();
  EXPECT_EQ(kit::LoadF64(base, kRegistry + 176), 1.25);
}

TEST_F(RegistryTest, OneNotificationPerFrameDrivesTheSystemFlags) {
  Update();  // nothing queued: nothing changes
  EXPECT_EQ(SystemFlags(), 0u);
  xam::PostNotification(9, 1);
  xam::PostNotification(7, 1);  // dropped
  xam::PostNotification(9, 0);
  Update();
  EXPECT_EQ(SystemFlags(), 0x2u);
  Update();
  EXPECT_EQ(SystemFlags(), 0x2u);
  Update();
  EXPECT_EQ(SystemFlags(), 0u);
  xam::PostNotification(9, 0);  // clears a bit never set
  Update();
  EXPECT_EQ(SystemFlags(), 0u);
}

TEST_F(RegistryTest, TheFirstActiveOverrideNodeSuppliesTheDisplaySettings) {
  WriteF32(0x82059C64, 1.0f);
  WriteF32(0x82059DAC, 2.0f);
  WriteF32(0x8202EEC8, 3.0f);
  WriteF32(0x82031768, 4.0f);
  WriteF32(0x82059DA8, 5.0f);
  Update();
  EXPECT_EQ(ReadF32(0x8265DF24 + 308), 1.0f);
  EXPECT_EQ(ReadF32(0x8265DF24 + 336), 5.0f);
  const uint32_t idle = Allocate(64), first = Allocate(64), second = Allocate(64);
  WriteU32(kRegistry + 6424, idle);
  WriteU32(idle + 20, first);
  WriteU32(first + 20, second);
  WriteU32(first + 8, 0x01000000);
  WriteU32(second + 8, 0x01000000);
  WriteU32(first + 28, 0x07000000);
  WriteFloats(first + 32, {10, 11, 12, 13, 14, 15});
  WriteFloats(second + 32, {20, 21, 22, 23, 24, 25});
  Update();
  EXPECT_EQ(ReadF32(0x8265DF24 + 308), 10.0f);
  EXPECT_EQ(ReadF32(0x8265DF24 + 312), 11.0f);
  EXPECT_EQ(ReadF32(0x8265DF24 + 324), 12.0f);
  EXPECT_EQ(ReadF32(0x8265DF24 + 336), 15.0f);
  EXPECT_EQ(ReadU32(0x8265DF24 + 316) & 0xFF0000, 0x070000u);
}

TEST_F(RegistryTest, ASignOutShowsTheMessageBoxAndReturnsPlayToTheStart) {
  Playing();
  const uint32_t table = Allocate(64);
  WriteU32(0x8257E404, table);
  const uint32_t title = Allocate(64), message = Allocate(64);
  WriteU32(title + 12, 4);
  WriteWords(title + 16, {0x00530069, 0x0067006E, 0});  // "Sign"
  WriteU32(message + 12, 4);
  WriteWords(message + 16, {0x00420079, 0x00650000});  // "Bye"
  Fake(0x82348D28, "TextTable::GetText", [&](kit::PPCContext& x, uint8_t*) {
    x.r3.u64 = x.r4.u32 == 0xDCC008C5 ? title : x.r4.u32 == 0xDCC008C4 ? message : 0;
  });
  xam::SetUser(0, xam::kSignedOut, "");
  xam::PostNotification(10, 0x0);  // user 0 changed: the mask no longer holds the player
  Update();
  EXPECT_EQ(ReadU32(kRegistry + 144), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kRegistry + 192), 0u);
  EXPECT_EQ(Byte(185), 0);
  EXPECT_EQ(CallCount("GameOptions::SetSoundLevel2"), 1u);
  // The box was shown at once and is pending; its open and close arrive as notifications.
  ASSERT_EQ(boxes, (std::vector<std::string>{"Sign|Bye"}));
  EXPECT_EQ(Byte(188), 1);
  EXPECT_EQ(Byte(189), 1);
  EXPECT_EQ(SystemFlags() & 0x6, 0x2u);
  Update();  // the console reports its interface open
  EXPECT_EQ(CallCount("ProgressManager::RestoreFrom"), 0u);
  Update();  // and closed: play returns to the start location
  EXPECT_EQ(boxes.size(), 1u);
  ASSERT_EQ(CallCount("ProgressManager::RestoreFrom"), 1u);
  EXPECT_EQ(ReadU32(kLevelStart + 0x20), 0xF2100057u);
  EXPECT_EQ(screen_slot_value, 0u);
  EXPECT_EQ(ReadU32(manager + 244), 2u);
  EXPECT_EQ(ReadU32(manager + 324) >> 24, 1u);
  EXPECT_EQ(ReadF32(manager + 312), 0.5f);
  EXPECT_EQ(Byte(188), 0);
  EXPECT_EQ(Byte(189), 0);
  EXPECT_EQ(ReadU32(0x825630F0) & 0xFF0000, 0x010000u);
  const Names tail = {"ProgressRecord::Reset", "ProgressManager::RestoreFrom", "ProgressManager::SaveCheckpoint"};
  const Names names = CallNames();
  EXPECT_EQ(Names(names.end() - 3, names.end()), tail);
  EXPECT_EQ(CallCount("UiSystem::ShowElement"), 0u);  // state 3, not the menu
  Update();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(CallCount("ProgressManager::RestoreFrom"), 1u);
}

TEST_F(RegistryTest, APlayerStillInTheChangeMaskIsNeverDropped) {
  Playing();
  xam::SetUser(0, xam::kSignedOut, "");
  xam::PostNotification(10, 0x1);
  Update();
  EXPECT_EQ(ReadU32(kRegistry + 144), 0u);
  EXPECT_EQ(Byte(188), 0);
  EXPECT_EQ(SystemFlags() & 0x4, 0u);
  EXPECT_EQ(SystemFlags() & 0x8, 0x8u);
}

TEST_F(RegistryTest, ASignOutInStateZeroRequestsNoMessageBox) {
  Playing();
  WriteU32(state_node + 4, 0);
  xam::SetUser(0, xam::kSignedOut, "");
  xam::PostNotification(10, 0);
  Update();
  EXPECT_EQ(ReadU32(kRegistry + 144), 0xFFFFFFFFu);
  EXPECT_EQ(CallCount("GameOptions::SetSoundLevel1"), 1u);
  EXPECT_EQ(Byte(188), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(RegistryTest, ARefusedBoxIsRequestedAgainAndACloseWaitsForTheManager) {
  Playing();
  Fake(0x822A5F38, "Xam::ShowMessageBoxUI", [this](kit::PPCContext& x, uint8_t*) { x.r3.u64 = refuse ? 5 : 997; });
  WriteU8(kRegistry + 188, 1);
  Run(0x8208D548, kRegistry);
  EXPECT_EQ(Byte(189), 0);
  EXPECT_EQ(SystemFlags(), 0u);
  refuse = false;
  Run(0x8208D548, kRegistry);
  EXPECT_EQ(Byte(189), 1);
  EXPECT_EQ(call_log().back().r3, 0u);  // the user of the box
  EXPECT_EQ(CallCount("Xam::ShowMessageBoxUI"), 2u);
  Run(0x8208D548, kRegistry);  // open: nothing more is shown
  EXPECT_EQ(CallCount("Xam::ShowMessageBoxUI"), 2u);
  WriteU32(kRegistry + 200, 0);
  const uint32_t held = manager;
  manager = 0;
  Run(0x8208D548, kRegistry);
  EXPECT_EQ(Byte(188), 1);
  EXPECT_EQ(CallCount("ProgressManager::RestoreFrom"), 0u);
  manager = held;
  WriteU32(state_node + 4, 2);  // the menu: the return element is shown
  Run(0x8208D548, kRegistry);
  EXPECT_EQ(Byte(188), 0);
  EXPECT_EQ(CallCount("UiSystem::ShowElement"), 1u);
  EXPECT_EQ(CallCount("ProgressManager::RestoreFrom"), 1u);
}

TEST_F(RegistryTest, BeforeTheSetUpThePlayersArePickedFromTheUsers) {
  struct Case {
    uint32_t old_primary;
    std::vector<uint32_t> signed_in;
    uint32_t controller;  // in use, or 4 for none
    uint32_t primary, secondary, active;
  };
  const Case cases[] = {
      {3, {0, 2}, 2, 0, 2, 2},     // user 2 has a controller in use
      {1, {0, 1}, 4, 1, 0, 0},     // the old primary stays
  };
  const uint32_t pads[4] = {Allocate(192), Allocate(192), Allocate(192), Allocate(192)};
  for (uint32_t i = 0; i < 4; ++i) WriteU32(0x8263F6A4 + 4 * i, pads[i]);
  for (const Case& c : cases) {
    xam::ResetUsers();
    xam::SetUser(0, xam::kSignedOut, "");
    for (uint32_t u : c.signed_in) xam::SetUser(u, xam::kSignedInLocally, "P");
    for (uint32_t i = 0; i < 4; ++i) WriteU8(pads[i] + 184, i == c.controller ? 1 : 0);
    WriteWords(kRegistry + 144, {c.old_primary, 0xEE, 0xEE});
    WriteU32(kRegistry + 200, 0x1);
    xam::PostNotification(10, 0xF);
    Update();
    EXPECT_EQ(ReadU32(kRegistry + 144), c.primary);
    EXPECT_EQ(ReadU32(kRegistry + 152), c.active);
    EXPECT_EQ(ReadU32(kRegistry + 148), c.secondary);
    EXPECT_EQ(SystemFlags() & 0x5, 0x1u);
  }
}

TEST_F(RegistryTest, FirstRunSetUpRunsOnceAndAdjustsTheFonts) {
  WriteF32(0x82031724, 2.7f);
  const uint32_t entries[2] = {Allocate(68), Allocate(68)};
  const uint32_t fonts[2] = {Allocate(32), Allocate(32)};
  const uint32_t headers[2] = {Allocate(256), Allocate(256)};
  for (uint32_t i = 0; i < 2; ++i) {
    WriteU32(entries[i] + 16, fonts[i]);
    WriteU32(fonts[i] + 12, headers[i]);
    WriteU32(headers[i] + 148, 0x00C00000);  // sub-record at +192
  }
  WriteU32(fonts[0] + 16, 0x0000004B);  // version 75
  WriteU32(fonts[1] + 16, 0x0000004A);  // version 74: left alone
  WriteU32(headers[0] + 192 + 16, 0x00007E00);  // 126
  WriteU32(headers[1] + 192 + 16, 0x00007E00);
  Fake(0x822C7C08, "UiSystem::FindFont", [&](kit::PPCContext& x, uint8_t*) {
    x.r3.u64 = x.r4.u32 == 0xC2006254 ? entries[0] : entries[1];
  });
  WriteWords(kRegistry + 144, {2, 3});
  Run(0x8208A160);
  EXPECT_EQ(ReadU32(headers[0] + 192 + 16) >> 8 & 0xFF, 0x80u);  // 126 + 2.7 -> 128 wraps
  EXPECT_EQ(ReadU32(headers[1] + 192 + 16) >> 8 & 0xFF, 0x7Eu);
  EXPECT_EQ(ReadU32(kRegistry + 144), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kRegistry + 148), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kLevelStart + 0x20), 0xF2100057u);
  EXPECT_EQ(Byte(184), 1);
  ClearCallLog();
  Run(0x8208A160);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ReadU32(headers[0] + 192 + 16) >> 8 & 0xFF, 0x80u);
}

}  // namespace
}  // namespace veskara::guest
