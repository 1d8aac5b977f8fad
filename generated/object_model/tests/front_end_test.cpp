// The front end's element events, the handlers that start and continue play, the sign-in
// prompt with its pending requests, and the behaviour objects' methods.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"
#include "object_model/tests/counted_objects.h"
#include "object_model/tests/fake_heap.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kRegistry = 0x826ABFD0;

class FrontEndTest : public testing::WithCountedObjects<testing::HeapTest> {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    manager = Allocate(400);
    WriteU32(manager + 4, 1);
    Fake(0x82091418, "GetGameUiManager", [this](kit::PPCContext& x, uint8_t* b) {
      kit::StoreU32(b, x.r3.u32, registered);
      if (registered != 0) kit::AtomicFetchAdd32(b, registered + 4, 1);
    });
    Fake(0x822CA138, "UiSystem::SetElementVisible", [this](kit::PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, 0x8257E4C4u);
      shown.push_back(x.r4.u32);
    });
    for (const auto& [address, name] : std::vector<std::pair<uint32_t, std::string>>{
             {0x82088A20, "GameUiManager::ShowScreenById"}, {0x82088A78, "GameUiManager::ShowScreen"},
             {0x820897E0, "GameUiManager::Retry"}, {0x82089980, "GameUiManager::ReturnToCheckpoint"},
             {0x82091F28, "ProgressRecord::Reset"}, {0x82091C60, "ProgressRecord::SoftReset"},
             {0x82092300, "ProgressManager::RestoreFrom"}, {0x820921A0, "ProgressManager::SaveCheckpoint"},
             {0x82093E38, "RestartSection"}, {0x822D5E60, "MenuScreen::Navigate"},
             {0x822D03B8, "MenuScreen::PlaySound"}, {0x822CF3D8, "MenuScreen::SetNextElement"}}) {
      Fake(address, name);
    }
  }
  const kit::testing::LoggedCall& Last(const std::string& name) {
    for (auto it = call_log().rbegin(); it != call_log().rend(); ++it) {
      if (it->name == name) return *it;
    }
    static kit::testing::LoggedCall none{};
    ADD_FAILURE() << "no call of " << name;
    return none;
  }
  void Event(uint32_t id, uint32_t kind, uint32_t argument, uint32_t screen = 0x41000000) {
    Run(0x82098EF8, screen, id, kind, argument);
  }
  uint32_t manager = 0, registered = 0;
  std::vector<uint32_t> shown;
};

TEST_F(FrontEndTest, TheDispatcherActsOnActivatedKnownElementsOnly) {
  Fake(0x8209A6E8, "HandleElement19000003");
  Fake(0x8209A5D0, "HandleElement19000002");
  Event(0x19000003, 4, 0);
  Event(0x19000000, 5, 0);
  Event(0x19000035, 5, 0);
  Event(0x19000004, 5, 0);
  EXPECT_TRUE(call_log().empty());
  Event(0x19000003, 5, 7);
  EXPECT_EQ(Last("HandleElement19000003").r3, 7u);  // gets the argument, not the screen
  Event(0x19000002, 5, 7);
  EXPECT_EQ(Last("HandleElement19000002").r3, 0x41000000u);
  EXPECT_EQ(Last("HandleElement19000002").r4, 7u);
}

TEST_F(FrontEndTest, ElementOneWithArgumentThreeRestoresTheDefaultOptions) {
  for (uint32_t a : {0x8208F078u, 0x8208F010u, 0x8208EFA8u}) Fake(a, "level");
  Fake(0x820ABAA0, "ApplyOptionFloat");
  WriteU32(0x82FC4A04 + 164, 1);
  WriteU32(0x82FC4A04 + 132, 0x05000000);
  Event(0x19000001, 5, 2);
  EXPECT_TRUE(call_log().empty());
  Event(0x19000001, 5, 3);
  EXPECT_EQ(ReadU32(0x82FC4A04 + 132), 0u);
  EXPECT_EQ(CallNames(), (Names{"ApplyOptionFloat", "level", "level", "level"}));
  EXPECT_EQ(call_log()[1].r4, 100u);
  EXPECT_EQ(call_log()[3].r4, 70u);
  EXPECT_EQ(ReadU32(0x82FC4A04 + 156), 0x00000001u);  // A[1] = 0 at +157, B[1] = 1 at +159
}

TEST_F(FrontEndTest, InstallingSetsTheHandlerFactoryPairsAndResetsTheFlagTables) {
  Fake(0x82325038, "PtrArray::AppendFillRef", [](kit::PPCContext& x, uint8_t* b) {
    EXPECT_EQ(kit::LoadU32(b, x.r4.u32), 0x8209FC70u);
    EXPECT_EQ(x.r5.u32, 1u);
  });
  std::vector<uint32_t> keys;
  Fake(0x822C7018, "TextTable::SetPair", [&](kit::PPCContext& x, uint8_t*) { keys.push_back(x.r4.u32); });
  WriteWords(0x82030F00, {5, 50, 6, 60, 0, 70});
  for (uint32_t g = 0; g < 11; ++g) WriteU32(0x82564C34 + 4 * g, 0xF3400001 + g);
  Run(0x82098A28);
  EXPECT_EQ(ReadU32(0x8257E550), 0x82098EF8u);
  EXPECT_EQ(ReadU32(0x8257E564), 0xED70006Eu);
  EXPECT_EQ(keys, (std::vector<uint32_t>{5, 6}));
  EXPECT_EQ(ReadU32(0x826A9118 + 20 * 17), 0xF3400003u);  // group 2
  EXPECT_EQ(ReadU32(0x826A9118 + 20 * 17 + 16), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(0x826A8C18 + 20 * 63), 0xFFFFFFFFu);
  EXPECT_EQ(CallCount("PtrArray::AppendFillRef"), 1u);
  keys.clear();
  WriteU32(0x82030F00, 0);
  Run(0x82098A28);
  EXPECT_TRUE(keys.empty());
}

TEST_F(FrontEndTest, StartingFromTheBeginningLandsOnTheStartScreen) {
  const uint32_t table = 0x826AD97C + 0x2630;
  WriteU32(0x826AD97C + 32, 0xF2100057);
  WriteWords(table, {0xF2100001, 4, 0xF2100057, 8, 0xFFFFFFFF});
  const uint32_t screen = Allocate(400);
  FakeReturning(0x82273480, "SceneObject::FindDescendantById", screen);
  Run(0x82099220, 0u, 0u);  // no manager: the progress is still reset
  EXPECT_EQ(ReadU32(0x82CB77AC + 32), 0xF2100057u);
  EXPECT_EQ(ReadU32(0x826AB6EC) >> 24, 1u);
  EXPECT_EQ(CallCount("GameUiManager::ShowScreen"), 0u);
  registered = manager;
  Run(0x82099220, 0u, 0u);
  EXPECT_EQ(Last("GameUiManager::ShowScreen").r4, screen);
  EXPECT_EQ(Last("GameUiManager::ShowScreen").r5, 8u);
  EXPECT_EQ(shown, (std::vector<uint32_t>{0x19000034, 0x19000034}));
}

TEST_F(FrontEndTest, StartingASectionByIndexClearsItsScoreRecord) {
  registered = manager;
  for (uint32_t g = 0; g < 11; ++g) {
    WriteU32(0x82564C34 + 4 * g, 0xF3400001 + g);
    WriteU32(0x82564CE4 + 4 * g, 0xF2100300 + g);
  }
  WriteU32(0x82564C34 + 4 * 4, 0xF3400025);  // a key beyond the last record
  WriteU32(0x826AD9A4 + 256 * 31 + 8, 9);
  WriteU32(0x826AD97C + 0x40, 0x12345678);
  Run(0x82099C18, 11u, 11u);
  Run(0x82099C18, 0xFFFFFFFFu, 0u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_TRUE(shown.empty());
  Run(0x82099C18, 4u, 4u);
  EXPECT_EQ(ReadU32(0x826AD9A4 + 256 * 31 + 8), 0u);
  EXPECT_EQ(ReadU32(0x82CB77AC + 0x40), 0x12345678u);  // copied to the level start first
  EXPECT_EQ(Last("RestartSection").r3, 0xF3400025u);
  EXPECT_EQ(Last("GameUiManager::ShowScreenById").r4, 0xF2100304u);
  EXPECT_EQ(ReadU32(0x82FBC6C4) >> 16, 0x0100u);  // restart 1, location checkpoint 0
}

TEST_F(FrontEndTest, StartingAtTheCurrentScreensLocationUsesTheStartTable) {
  registered = manager;
  FakeReturning(0x82273480, "SceneObject::FindDescendantById", Allocate(400));
  WriteU32(kRegistry + 168, 7);
  WriteU32(0x826A97F8, 0xF3400099);
  Run(0x820995E8, 2u, 2u);
  EXPECT_EQ(Last("RestartSection").r3, 0xF2100153u);
  EXPECT_EQ(ReadU32(kRegistry + 168), 7u);
  EXPECT_EQ(ReadU32(kRegistry + 156), 2u);
  WriteU32(0x826A97F8, 0xF3400007);
  Run(0x820995E8, 1u, 1u);
  EXPECT_EQ(Last("RestartSection").r3, 0xC000015Du);
  EXPECT_EQ(ReadU32(kRegistry + 168), 2u);
  EXPECT_EQ(Last("GameUiManager::ShowScreen").r6, 1u);
}

TEST_F(FrontEndTest, RetryContinueAndCheckpointElements) {
  Run(0x8209A488, 1u, 1u);  // ignored argument: not even shown
  EXPECT_TRUE(shown.empty());
  Run(0x8209A488, 0u, 0u);  // no manager: shown only
  EXPECT_EQ(shown.size(), 1u);
  registered = manager;
  WriteU32(manager + 272, 0xFFFFFFFF);
  Run(0x8209A488, 0u, 0u);
  EXPECT_EQ(CallCount("GameUiManager::Retry"), 1u);
  WriteU32(manager + 272, 0xF2100444);
  Run(0x8209A488, 0u, 0u);
  EXPECT_EQ(Last("GameUiManager::ShowScreenById").r4, 0xF2100444u);
  Run(0x8209A6E8, 0u, 0u);
  EXPECT_EQ(CallCount("GameUiManager::Retry"), 2u);
  Run(0x82099DE8, 0u, 0u);
  EXPECT_EQ(CallCount("GameUiManager::ReturnToCheckpoint"), 1u);
  Run(0x82099F10, 0u, 0u);
  EXPECT_EQ(CallCount("GameUiManager::Retry"), 3u);
  // Play again: a screen whose parent is not the continue element returns to the checkpoint.
  const uint32_t screen = Allocate(700), parent = Allocate(700);
  WriteU32(screen + 64, parent);
  Run(0x8209A810, screen, 0u);
  EXPECT_EQ(CallCount("GameUiManager::ReturnToCheckpoint"), 2u);
  WriteU32(parent + 536, 0x19000012);
  const uint32_t found = Allocate(400);
  WriteU32(found + 360, 0xF3400003);
  FakeReturning(0x82273480, "SceneObject::FindDescendantById", found);
  WriteU32(0x82564C34 + 8, 0xF3400003);
  WriteU32(0x82564CE4 + 8, 0xF2100777);
  Run(0x8209A810, screen, 0u);
  EXPECT_EQ(Last("GameUiManager::ShowScreenById").r4, 0xF2100777u);
  EXPECT_EQ(CallCount("ProgressRecord::SoftReset"), 1u);
}

TEST_F(FrontEndTest, TheStartLocationElementSavesAfterTheSwitch) {
  registered = manager;
  WriteU32(0x82642978, 1);
  WriteU32(kRegistry + 184, 0x00010000);  // primary confirmed
  Run(0x8209A030, 0x41000000u, 0u);
  const Names names = CallNames();
  EXPECT_EQ(Names(names.end() - 2, names.end()),
            (Names{"GameUiManager::ShowScreenById", "ProgressManager::SaveCheckpoint"}));
  EXPECT_EQ(ReadU32(0x826AB708) >> 24, 1u);
  EXPECT_EQ(ReadU32(kRegistry + 184) & 0xFF, 1u);
  ClearCallLog();
  WriteU32(kRegistry + 184, 0);
  Run(0x8209A030, 0x41000000u, 2u);  // not confirmed: only the sound
  EXPECT_EQ(CallNames(), Names{"MenuScreen::PlaySound"});
  ClearCallLog();
  Run(0x8209A030, 0x41000000u, 1u);
  EXPECT_EQ(ReadU32(0x82CB77AC + 32), 0xF2100057u);
  EXPECT_EQ(CallCount("GameUiManager::ShowScreenById"), 1u);
}

TEST_F(FrontEndTest, ThePromptSignsInAndLeavesItsRequests) {
  const uint32_t screen = Allocate(700);
  WriteU32(screen + 596, 2);
  const uint32_t child = Allocate(64), behaviour = Allocate(64);
  WriteU32(child + 8, behaviour);
  WriteU32(behaviour + 8, 0xC4300009);
  FakeReturning(0x822D00E0, "MenuScreen::FindChild", child);
  uint32_t state = 1, result = 0;
  Fake(0x822A5C88, "Xam::UserGetSigninState", [&](kit::PPCContext& x, uint8_t*) { x.r3.u64 = state; });
  Fake(0x822A5F18, "Xam::ShowSigninUI", [&](kit::PPCContext& x, uint8_t*) { x.r3.u64 = result; });
  Run(0x82099850, screen, 0u);
  EXPECT_EQ(ReadU32(behaviour + 52) >> 24, 1u);
  EXPECT_EQ(CallCount("Xam::ShowSigninUI"), 0u);
  state = 0;
  result = 5;
  Run(0x82099850, screen, 0u);
  EXPECT_EQ(ReadU32(kRegistry + 200), 0u);
  result = 0;
  Run(0x82099850, screen, 0u);
  EXPECT_EQ(ReadU32(kRegistry + 200), 0x2u);
  Run(0x82099850, screen, 1u);
  EXPECT_EQ(ReadU32(behaviour + 52) >> 16 & 0xFF, 1u);
  WriteU32(behaviour + 8, 0xC4300001);  // another kind: the prompt is still shown
  shown.clear();
  Run(0x82099850, screen, 0u);
  EXPECT_EQ(shown, std::vector<uint32_t>{0x1900001A});

  // Argument 4 while the item does not run changes nothing.
  Fake(0x8229F3D8, "FrontEndSequencer::FindItem");
  shown.clear();
  Run(0x82099850, screen, 4u);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(ReadU32(0x826A8C10) >> 24, 0u);
  const uint32_t item = Counted("item released", 1);
  Fake(0x8229F3D8, "FrontEndSequencer::FindItem", [&](kit::PPCContext& x, uint8_t* b) {
    kit::StoreU32(b, x.r3.u32, item);
    kit::AtomicFetchAdd32(b, item + 4, 1);
  });
  WriteWords(0x825659A8, {0xEB000001, 1, 2, 3, 0xEB000030, 0xA, 0xB, 0xC, 0xFFFFFFFF});
  Fake(0x8229F4B0, "FrontEndSequencer::ResetPlayer");
  Fake(0x8229F030, "FrontEndSequencer::Play", [](kit::PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r4.u32, 0xEB000030u);
    EXPECT_EQ(x.r7.u32, 0xCu);
    EXPECT_EQ(x.r8.u64, 0x0000000A0000000Bu);
  });
  Run(0x82099850, screen, 4u);
  EXPECT_EQ(ReadU32(0x826A8C10) >> 24, 1u);
  EXPECT_EQ(ReadU32(item + 4), 1u);
  EXPECT_EQ(CallCount("FrontEndSequencer::Play"), 1u);

  // The update serves the music request once the sequencer can start.
  bool can = false;
  Fake(0x8229F5E0, "FrontEndSequencer::CanStart", [&](kit::PPCContext& x, uint8_t*) { x.r3.u64 = can; });
  Fake(0x8229F030, "FrontEndSequencer::Play");
  Fake(0x82319A28, "SoundManager::PlayTrack");
  Run(0x82098B70);
  EXPECT_EQ(ReadU32(0x826A8C10) >> 24, 1u);
  can = true;
  Run(0x82098B70);
  EXPECT_EQ(ReadU32(0x826A8C10) >> 24, 0u);
  EXPECT_EQ(Last("SoundManager::PlayTrack").r4, 0xED600013u);
  WriteU32(0x826AB6F0, 0x01010000);
  Run(0x82098B70);
  EXPECT_EQ(ReadU32(0x826AB6F0) >> 16, 0u);  // both served by one pass

  // A return request waits for the front-end object to go inactive.
  const uint32_t object = Allocate(64);
  WriteWords(object, {0, 1, 0x1});
  Fake(0x82224A80, "FindFrontEndObject", [&](kit::PPCContext& x, uint8_t* b) {
    kit::StoreU32(b, x.r3.u32, object);
    kit::AtomicFetchAdd32(b, object + 4, 1);
  });
  Fake(0x82218D08, "FrontEndObject::Activate");
  Run(0x82099850, screen, 5u);
  EXPECT_EQ(CallCount("FrontEndObject::Activate"), 2u);
  EXPECT_EQ(ReadU32(0x826AB6EC) & 0xFF00, 0x0100u);
  Run(0x82098B70);
  EXPECT_EQ(ReadU32(0x826AB6EC) & 0xFF00, 0x0100u);
  WriteU32(object + 8, 0);
  Run(0x82098B70);
  EXPECT_EQ(ReadU32(0x826AB6EC) & 0xFF00, 0u);
  EXPECT_EQ(ReadU32(object + 4), 1u);
}

TEST_F(FrontEndTest, BehaviourObjectsReleaseTheirPartsAndReset) {
  const uint32_t object = Allocate(80);
  const uint32_t block = Allocate(16);
  WriteU32(object + 40, block);
  const uint32_t refs[4] = {Counted("r0", 1), Counted("r1", 1), Counted("r2", 1), Counted("r3", 1)};
  for (uint32_t i = 0; i < 4; ++i) WriteU32(object + 52 + 4 * i, refs[i]);
  Run(0x820987C8, object, 0u);
  EXPECT_EQ(CallNames(), (Names{"r3", "r2", "r1", "r0", "Heap::Free"}));
  EXPECT_EQ(freed, std::vector<uint32_t>{block});  // the object itself stays
  EXPECT_EQ(ReadU32(object), 0x82033828u);
  Fake(0x8231B798, "SoundInstanceList::StopAll");
  Run(0x82098650, object, 1u);
  EXPECT_EQ(Last("SoundInstanceList::StopAll").r3, object + 72);
  EXPECT_EQ(Last("SoundInstanceList::StopAll").r4, 0u);
  EXPECT_EQ(freed.back(), object);

  WriteU32(0x82FBC6C4, 0x05000000);
  WriteWords(object + 52, {0xFFFFFFFF, 0xFFFFFFFF});
  EXPECT_EQ(Run(0x820989A8, object), 1u);
  EXPECT_EQ(ReadU32(object + 52), 0x01000000u);
  EXPECT_EQ(ReadU32(object + 56), 0x0000FFFFu);
  WriteU32(0x82030918, 0x3FC00000);
  EXPECT_EQ(Run(0x82098790, object), 1u);
  EXPECT_EQ(ReadU32(object + 52), 0x3FC00000u);

  const uint32_t vtable = Allocate(32);
  WriteVtable(vtable, {0x82610800, 0, 0, 0, 0, 0, 0, 0x82610810});
  WriteU32(object, vtable);
  Fake(0x82610810, "release step");
  Fake(0x82610800, "delete");
  Run(0x820984D0, object);
  const Names names = CallNames();
  EXPECT_EQ(Names(names.end() - 2, names.end()), (Names{"release step", "delete"}));
  EXPECT_EQ(Last("delete").r4, 1u);
}

TEST_F(FrontEndTest, ArraysAreDestroyedFromTheLastElement) {
  std::vector<uint32_t> visited;
  Fake(0x82610900, "element", [&](kit::PPCContext& x, uint8_t*) { visited.push_back(x.r3.u32); });
  Run(0x820983C0, 0x41000000u, 32u, 3u, 0x82610900u);
  EXPECT_EQ(visited, (std::vector<uint32_t>{0x41000040, 0x41000020, 0x41000000}));
  visited.clear();
  Run(0x820983C0, 0x41000000u, 32u, 0xFFFFFFFFu, 0x82610900u);
  Run(0x820983C0, 0x41000000u, 32u, 0u, 0x82610900u);
  EXPECT_TRUE(visited.empty());
}

}  // namespace
}  // namespace veskara::guest
