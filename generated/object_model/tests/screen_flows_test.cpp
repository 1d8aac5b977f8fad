// The interface manager's visibility, its root and creation, screen switches with the session's
// contexts, section ends, retries, returns to the checkpoint and the system messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "kit/testing/guest_test.h"
#include "object_model/tests/counted_objects.h"
#include "object_model/tests/fake_heap.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;
using Context = std::tuple<uint32_t, uint32_t, uint32_t>;

constexpr uint32_t kRegistry = 0x826ABFD0;

class ScreenFlowsTest : public testing::WithCountedObjects<testing::HeapTest> {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    manager = Allocate(400);
    WriteU32(manager + 4, 1);
    state_node = Allocate(16);
    WriteU32(manager + 248, state_node);
    WriteU32(state_node + 4, 1);
    Fake(0x823364C0, "EngineObject::SyncHandleFlags");
    Fake(0x823364F0, "EngineObject::SyncHandleState");
    Fake(0x82091418, "GetGameUiManager", [this](kit::PPCContext& x, uint8_t* b) {
      kit::StoreU32(b, x.r3.u32, registered);
      if (registered != 0) kit::AtomicFetchAdd32(b, registered + 4, 1);
    });
    Fake(0x822A5C78, "Xam::UserSetContext", [this](kit::PPCContext& x, uint8_t*) {
      contexts.emplace_back(x.r3.u32, x.r4.u32, x.r5.u32);
    });
    Fake(0x82094550, "GameFlags::Clear");
    Fake(0x820F2A38, "GameFlags::SetWithNotify");
    Fake(0x82288F00, "SetAudioMixMode1");
    Fake(0x82288DE8, "SetAudioMixMode2");
    Fake(0x82288E78, "SetAudioMixMode3");
    Fake(0x820926C0, "ProgressManager::SetLocation");
    Fake(0x82092118, "ProgressManager::StartNew");
    Fake(0x8208CB18, "GameUiManager::SetCurrentScreen", [](kit::PPCContext& x, uint8_t* b) {
      kit::StoreU32(b, x.r4.u32, 0);  // takes the reference
    });
    screen_type = Allocate(16);
    WriteTypeDescriptor(0x820317F4, 0);
    WriteTypeDescriptor(screen_type, 0x820317F4);
    FakeGetType(0x82610400, screen_type);
    screen_vtable = Allocate(8);
    WriteVtable(screen_vtable, {0x82610400});
    WriteWords(kRegistry + 144, {0, 0xFFFFFFFF});
  }
  uint32_t Screen(uint32_t screen_id, uint32_t object_id = 0xF2100100) {
    const uint32_t screen = Allocate(400);
    WriteWords(screen, {screen_vtable, 1});
    WriteU32(screen + 16, object_id);
    WriteU32(screen + 356, 0xFFFFFFFF);
    WriteU32(screen + 360, screen_id);
    return screen;
  }
  uint32_t ShowScreen(uint32_t screen, uint32_t argument = 5, uint32_t reset = 0, uint32_t clear = 0) {
    return static_cast<uint32_t>(Run(0x82088A78, manager, screen, argument, reset, clear));
  }

  uint32_t manager = 0, state_node = 0, registered = 0, screen_type = 0, screen_vtable = 0;
  std::vector<Context> contexts;
};

TEST_F(ScreenFlowsTest, TheVisibleModeReachesLayersServicesCameraAndEntities) {
  WriteU32(0x82FC9428, 0);
  const uint32_t entity = Allocate(2400);
  WriteU32(0x82FCEFE0, entity);
  WriteU32(0x82FCF744, 1);
  WriteU32(0x82642A5C + 148, 0x10);
  Run(0x82088F08, manager, 1u, 0u, 1u);
  EXPECT_EQ(ReadU32(manager + 324) >> 16 & 0xFF, 1u);
  EXPECT_EQ(ReadU32(0x82642A5C + 148), 0x11u);
  EXPECT_EQ(ReadU32(0x82FCDED0 + 176) >> 24, 1u);
  EXPECT_EQ(ReadU32(entity + 2272), 0x00100000u);
  EXPECT_EQ(ReadU32(0x825BDFB0) >> 24, 1u);

  const uint32_t root = Allocate(64), overlay = Allocate(64), shared = Allocate(64);
  WriteWords(shared, {0, 1});
  WriteU32(manager + 204, root);
  WriteU32(manager + 356, overlay);
  WriteU32(0x82FC9428, shared);
  WriteU32(0x82FCF744, 0);
  WriteU32(0x825BDFB0, 0);
  Run(0x82088F08, manager, 0u, 0u, 0u);  // shared left alone
  EXPECT_EQ(ReadU32(root + 8), 0x200u);
  EXPECT_EQ(ReadU32(root + 36), 0x40u);
  EXPECT_EQ(ReadU32(overlay + 36), 0x50u);
  EXPECT_EQ(ReadU32(shared + 8), 0u);
  EXPECT_EQ(ReadU32(0x82642A5C + 148), 0x10u);
  EXPECT_EQ(ReadU32(0x825BDFB0), 0u);  // no entity: the marker stays
  Run(0x82088F08, manager, 0u, 0u, 1u);
  EXPECT_EQ(ReadU32(shared + 8), 0x200u);
  EXPECT_EQ(ReadU32(shared + 36), 0x50u);
  EXPECT_EQ(ReadU32(shared + 4), 1u);
  Run(0x82088F08, manager, 1u, 0u, 1u);
  EXPECT_EQ(ReadU32(root + 8), 0u);
  EXPECT_EQ(ReadU32(overlay + 36), 0u);
  EXPECT_EQ(ReadU32(shared + 36), 0u);
}

TEST_F(ScreenFlowsTest, SuppressionHidesTheLayersAndAlwaysMarksTheEntities) {
  const uint32_t root = Allocate(64);
  WriteU32(root + 8, 0x100);
  WriteU32(root + 36, 0x80);
  WriteU32(manager + 204, root);
  const uint32_t first = Allocate(2400);
  FakeReturning(0x8229DA38, "GetSequenceSingleton", first);
  Run(0x820893F0, manager, 1u);
  EXPECT_EQ(ReadU32(root + 8), 0u);
  EXPECT_EQ(ReadU32(root + 36), 0u);
  EXPECT_EQ(ReadU32(first + 2272), 0u);
  EXPECT_EQ(ReadU32(0x825BDFB0) >> 24, 1u);
  Run(0x820893F0, manager, 0u);
  EXPECT_EQ(ReadU32(root + 8), 0x100u);
  EXPECT_EQ(ReadU32(root + 36), 0x80u);
  EXPECT_EQ(ReadU32(first + 2272), 0x80000000u);
}

TEST_F(ScreenFlowsTest, TheInterfaceRootFallsBackInOrder) {
  const uint32_t scene_root = Counted("scene root", 1);
  WriteU32(0x8263FB5C, scene_root);
  const uint32_t out = Allocate(4);
  EXPECT_EQ(Run(0x8208B348, out), out);
  EXPECT_EQ(ReadU32(out), scene_root);
  EXPECT_EQ(ReadU32(scene_root + 4), 2u);
  registered = manager;
  Run(0x8208B348, out);
  EXPECT_EQ(ReadU32(out), 0u);  // both roots 0
  const uint32_t fallback = Counted("fallback", 1);
  WriteU32(manager + 344, fallback);
  Run(0x8208B348, out);
  EXPECT_EQ(ReadU32(out), fallback);
  const uint32_t root = Counted("root", 1);
  WriteU32(manager + 204, root);
  Run(0x8208B348, out);
  EXPECT_EQ(ReadU32(out), root);
  EXPECT_EQ(ReadU32(manager + 4), 1u);
}

TEST_F(ScreenFlowsTest, AManagerGoingAwayIsReplacedWhenTheResourceExists) {
  registered = manager;
  WriteU32(manager + 36, 0x4);
  FakeReturning(0x82325AA0, "GetResource", 0);
  const uint32_t out = Allocate(4);
  Run(0x8208AFA0, out);
  EXPECT_EQ(ReadU32(out), manager);  // no resource: the old reference stays
  const uint32_t resource = Allocate(64), object = Allocate(64), made = Counted("made", 0);
  WriteWords(resource, {Allocate(128), 1});
  WriteWords(object, {Allocate(128), 1});
  WriteU32(ReadU32(resource) + 4 * 18, 0x82610500);
  WriteU32(ReadU32(object) + 4 * 16, 0x82610510);
  Fake(0x82325AA0, "GetResource", [&](kit::PPCContext& x, uint8_t* b) {
    EXPECT_EQ(x.r4.u32, 0xC1000148u);
    kit::StoreU32(b, x.r3.u32, resource);
    kit::AtomicFetchAdd32(b, resource + 4, 1);
  });
  Fake(0x82278C18, "AssetRegistry::AcquireNow");
  Fake(0x82610500, "resource object", [&](kit::PPCContext& x, uint8_t* b) {
    EXPECT_EQ(x.r4.u32, resource);
    EXPECT_EQ(x.r5.u32, 0xD4000046u);
    kit::StoreU32(b, x.r3.u32, object);
    kit::AtomicFetchAdd32(b, object + 4, 1);
  });
  Fake(0x82610510, "instantiate", [&](kit::PPCContext& x, uint8_t* b) {
    EXPECT_EQ(x.r4.u32, object);
    EXPECT_EQ(x.r5.u32, 0xFFFFFFFFu);
    kit::StoreU32(b, x.r3.u32, made);
    kit::AtomicFetchAdd32(b, made + 4, 1);
  });
  Spy(0x8208F770, "RefPtr::CopyAssign");
  const uint32_t old_count = ReadU32(manager + 4);
  Run(0x8208AFA0, out);
  EXPECT_EQ(ReadU32(out), made);
  EXPECT_EQ(ReadU32(made + 4), 1u);
  EXPECT_EQ(ReadU32(manager + 4), old_count);
}

TEST_F(ScreenFlowsTest, ShowScreenRefusesLockedSwitchesAndObjectsThatAreNoScreens) {
  WriteU32(manager + 360, 0x00000001);  // the switch lock (+363)
  EXPECT_EQ(ShowScreen(Screen(0xF3400001)), 0u);
  WriteU32(manager + 360, 0);
  WriteU32(manager + 224, 0x00010000);  // resume flag
  const uint32_t other = Allocate(400);
  const uint32_t other_vtable = Allocate(8);
  WriteVtable(other_vtable, {0x82610410});
  WriteTypeDescriptor(0x82610700, 0);
  FakeGetType(0x82610410, 0x82610700);
  WriteU32(other, other_vtable);
  EXPECT_EQ(ShowScreen(other, 5, 0, 1), 0u);
  EXPECT_EQ(ReadU32(manager + 224), 0u);
  EXPECT_TRUE(contexts.empty());
}

TEST_F(ScreenFlowsTest, ShowScreenSetsTheSessionAndTitleContextsOfBothUsers) {
  struct Case {
    uint32_t mode, secondary, screen_id;
    std::vector<Context> contexts;
    const char* mix;
  };
  const Case cases[] = {
      {0, 0xFFFFFFFF, 0xF3400009, {{0, 0x800B, 0}, {0, 1, 10}, {0, 0x8001, 2}}, "SetAudioMixMode1"},
      {0, 3, 0xF3400004, {{0, 0x800B, 0}, {0, 1, 0}, {0, 0x8001, 2}, {3, 1, 0}, {3, 0x8001, 2}}, "SetAudioMixMode1"},
      {1, 3, 0xF3400010, {{0, 0x800B, 1}, {3, 0x800B, 1}, {0, 1, 8}, {0, 0x8001, 2}, {3, 1, 8}, {3, 0x8001, 2}},
       "SetAudioMixMode3"},
      {2, 0xFFFFFFFF, 0xF3400011, {{0, 0x800B, 1}, {0, 1, 0}, {0, 0x8001, 2}}, "SetAudioMixMode2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen_id);
    contexts.clear();
    ClearCallLog();
    WriteU32(kRegistry + 156, c.mode);
    WriteU32(kRegistry + 148, c.secondary);
    const uint32_t screen = Screen(c.screen_id, 0xF2100123);
    EXPECT_EQ(ShowScreen(screen, 7), 1u);
    EXPECT_EQ(contexts, c.contexts);
    EXPECT_EQ(CallCount(c.mix), 1u);
    EXPECT_EQ(CallCount(c.mode == 0 ? "GameFlags::Clear" : "GameFlags::SetWithNotify"), 1u);
    EXPECT_EQ(call_log().back().name, "ProgressManager::SetLocation");
    EXPECT_EQ(call_log().back().r4, 0xF2100123u);
    EXPECT_EQ(ReadU32(manager + 268), 7u);
    EXPECT_EQ(ReadU32(manager + 244), 3u);  // not in play: the screen is installed now
    EXPECT_EQ(ReadU32(0x82565D38), 0xFFFFFFFFu);
  }
}

TEST_F(ScreenFlowsTest, ASwitchDuringPlayIsHandedOverWithATransition) {
  WriteU32(state_node + 4, 3);
  WriteF32(0x8202E648, 0.75f);
  Fake(0x82319AE0, "SoundManager::StopTrack");
  Fake(0x82319990, "SoundManager::PostCommand14");
  Fake(0x82088F08, "GameUiManager::SetVisible");
  const uint32_t screen = Screen(0xF3400002);
  EXPECT_EQ(ShowScreen(screen, 9, 1), 1u);
  EXPECT_EQ(ReadU32(manager + 232), screen);
  EXPECT_EQ(ReadU32(screen + 4), 2u);
  EXPECT_EQ(ReadU32(manager + 324) >> 24, 1u);
  EXPECT_EQ(ReadF32(manager + 312), 0.75f);
  EXPECT_EQ(CallCount("ProgressManager::StartNew"), 1u);
  EXPECT_EQ(CallCount("GameUiManager::SetCurrentScreen"), 0u);
  EXPECT_EQ(CallCount("GameUiManager::SetVisible"), 1u);
  const Names names = CallNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "SoundManager::StopTrack"), names.end());
  // Transitions locked: no transition is requested.
  WriteU32(manager + 324, 0x00000001);
  ShowScreen(Screen(0xF3400002));
  EXPECT_EQ(ReadU32(manager + 324) >> 24, 0u);
}

TEST_F(ScreenFlowsTest, EndingASectionWithNothingToShowRequestsStateFive) {
  Fake(0x820930B8, "MarkSectionCompleted");
  FakeReturning(0x82096498, "SectionProgressTable::FindCurrent", 0);
  WriteU32(manager + 376, 0xFFFFFFFF);
  WriteU32(0x82FBC6C4, 0x01000000);  // restart from the start
  Run(0x82089608, manager, 0xEB000001u, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(manager + 272), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(manager + 244), 5u);
  EXPECT_EQ(CallCount("ScriptedObject::Start"), 0u);
  EXPECT_EQ(call_log()[0].r3, 0xFFFFFFFFu);  // no current screen
}

TEST_F(ScreenFlowsTest, TheLastSectionEndsWithItsSequenceAndACheckpoint) {
  Fake(0x820930B8, "MarkSectionCompleted");
  Fake(0x820921A0, "ProgressManager::SaveCheckpoint");
  const uint32_t table_slot = Allocate(48);
  Fake(0x82096498, "SectionProgressTable::FindCurrent", [&](kit::PPCContext& x, uint8_t* b) {
    kit::StoreU32(b, x.r5.u32, table_slot);
    x.r3.u64 = 1;
  });
  const uint32_t sub = Allocate(300);
  Fake(0x82273480, "SceneObject::FindDescendantById", [&](kit::PPCContext& x, uint8_t*) {
    x.r3.u64 = x.r4.u32 == 0xF2100048 ? sub : 0;
  });
  Fake(0x82271CA8, "ScriptedObject::Start", [](kit::PPCContext& x, uint8_t* b) {
    kit::StoreU32(b, x.r4.u32 + 20, 3);
    kit::StoreU32(b, x.r4.u32 + 24, 4);
  });
  Fake(0x820912D0, "KeyList::CopyFrom");
  WriteU32(manager + 228, Screen(0xF3400009));
  Run(0x82089608, manager, 0xEB000001u, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(manager + 276), 0xEB000030u);
  EXPECT_EQ(CallCount("ProgressManager::SaveCheckpoint"), 1u);
  EXPECT_EQ(ReadU32(manager + 244), 1u);
  EXPECT_EQ(ReadU32(manager + 260), 5u);
  EXPECT_EQ(ReadU32(sub + 212), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(manager + 300), 3u);
  EXPECT_EQ(ReadU32(manager + 304), 4u);
  EXPECT_EQ(ReadU32(table_slot + 8), 0x10u);
}

TEST_F(ScreenFlowsTest, RetryRestoresTheCheckpointOrTheLevelStart) {
  Fake(0x82092300, "ProgressManager::RestoreFrom");
  FakeReturning(0x8208CF10, "GetCurrentScreenId", 0xFFFFFFFF);
  WriteU32(0x8202EA68, 0x3F800000);
  Run(0x820897E0, manager);
  EXPECT_EQ(ReadU32(0x829B2894 + 0x24), 0xFFFFFFFFu);
  EXPECT_EQ(call_log().back().r4, 0x829B2894u);
  EXPECT_EQ(ReadU32(manager + 244), 2u);
  EXPECT_EQ(ReadU32(0x829B01F0), 0x3F800000u);
  WriteU32(0x82FBC6C4, 0x01000000);
  Run(0x820897E0, manager);
  EXPECT_EQ(CallCount("SetAudioMixMode1"), 1u);
  EXPECT_EQ(ReadU32(0x82FBC6C4) >> 24, 0u);
  const auto& log = call_log();
  const auto restore = std::find_if(log.rbegin(), log.rend(), [](const auto& c) { return c.name == "ProgressManager::RestoreFrom"; });
  EXPECT_EQ(restore->r4, 0x82CB77ACu);
}

TEST_F(ScreenFlowsTest, ReturningToTheCheckpointShowsTheScreenWithItsRememberedValue) {
  Fake(0x82092300, "ProgressManager::RestoreFrom");
  uint32_t argument = 0;
  Fake(0x82088A78, "GameUiManager::ShowScreen", [&](kit::PPCContext& x, uint8_t*) { argument = x.r5.u32; });
  const uint32_t table = 0x826AD97C + 0x2630;
  WriteU32(0x826AD97C + 32, 0xF2100057);
  for (uint32_t i = 0; i < 20; ++i) WriteWords(table + 8 * i, {0xF2100200 + i, i});
  Run(0x82089980, manager, 0u, 0u);
  EXPECT_EQ(argument, 0xFFFFFFFFu);  // twenty keys, none matching
  WriteWords(table + 8 * 3, {0xF2100057, 33});
  Run(0x82089980, manager, 0u, 1u);
  EXPECT_EQ(argument, 33u);
  WriteU32(table, 0xFFFFFFFF);
  Run(0x82089980, manager, 0u, 1u);
  EXPECT_EQ(argument, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kRegistry + 184) & 0xFF, 1u);
}

TEST_F(ScreenFlowsTest, SignInRequestsAndSystemMessages) {
  uint32_t state = 1, shown = 0;
  Fake(0x822A5C88, "Xam::UserGetSigninState", [&](kit::PPCContext& x, uint8_t*) { x.r3.u64 = state; });
  Fake(0x822A5F18, "Xam::ShowSigninUI", [&](kit::PPCContext& x, uint8_t*) { x.r3.u64 = shown; });
  Fake(0x822130F8, "OpenFrontEndPageA");
  Fake(0x82213210, "OpenFrontEndPageB");
  Fake(0x82213328, "OpenFrontEndPageC");
  const uint32_t event = Allocate(48);
  WriteWords(event + 32, {0xF5300002, 0, 2});  // mode 0, user 2, signed in
  Run(0x82089A78, manager, event);
  EXPECT_EQ(ReadU32(kRegistry + 144), 2u);
  EXPECT_EQ(ReadU32(kRegistry + 200), 0x5u);
  EXPECT_EQ(CallCount("Xam::ShowSigninUI"), 0u);
  WriteWords(event + 32, {0xF5300002, 1, 1});  // mode 1 always shows two panes
  Run(0x82089A78, manager, event);
  EXPECT_EQ(call_log().back().r3, 2u);
  EXPECT_EQ(ReadU32(manager + 328), 0x00060001u);
  EXPECT_EQ(ReadU32(kRegistry + 144), 1u);
  shown = 5;  // refused
  state = 0;
  WriteWords(event + 32, {0xF5300002, 0, 3});
  Run(0x82089A78, manager, event);
  EXPECT_EQ(CallCount("OpenFrontEndPageB"), 1u);
  EXPECT_EQ(ReadU32(kRegistry + 200) & 0x1, 0u);
  EXPECT_EQ(ReadU32(kRegistry + 144), 1u);
  WriteWords(event + 32, {0xF5300002, 2, 3});
  Run(0x82089A78, manager, event);
  EXPECT_EQ(CallCount("OpenFrontEndPageC"), 1u);

  Fake(0x822A5F28, "Xam::ShowAchievementsUI");
  WriteWords(event + 32, {0xF5300003, 0, 1});
  Run(0x82089A78, manager, event);
  EXPECT_EQ(ReadU32(manager + 328) >> 16, 8u);

  uint32_t mode_seen = 0;
  Fake(0x82088A20, "GameUiManager::ShowScreenById", [&](kit::PPCContext& x, uint8_t* b) {
    mode_seen = kit::LoadU32(b, kRegistry + 156);
    EXPECT_EQ(x.r5.u32, 0xFFFFFFFFu);
    EXPECT_EQ(x.r6.u32, 1u);
  });
  WriteWords(event + 32, {0xF5300004, 0xF2100099, 0});
  Run(0x82089A78, manager, event);
  EXPECT_EQ(mode_seen, 1u);
  WriteWords(event + 32, {0xF5300005, 0xF2100099, 0});
  Run(0x82089A78, manager, event);
  EXPECT_EQ(mode_seen, 2u);
  WriteWords(event + 32, {0xF5300006, 0, 0});
  Run(0x82089A78, manager, event);
  EXPECT_EQ(call_log().back().name, "ProgressManager::SetLocation");
  EXPECT_EQ(call_log().back().r4, 0xF2100057u);
  ClearCallLog();
  WriteWords(event + 32, {0xF5300009, 0, 0});
  Run(0x82089A78, manager, event);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace
}  // namespace veskara::guest
