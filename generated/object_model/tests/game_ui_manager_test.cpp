#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "object_model/tests/counted_objects.h"
#include "object_model/tests/fake_heap.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

using GameUiManagerTest = testing::WithCountedObjects<testing::HeapTest>;

TEST_F(GameUiManagerTest, LookupHandsTheCallerExactlyOneReference) {
  const uint32_t manager = Counted("manager released", 1);  // the registry's own reference
  const uint32_t registry = Allocate(16);
  const uint32_t vtable = Allocate(128);
  WriteU32(registry, vtable);
  WriteU32(vtable + 4 * 21, 0x82600800);
  uint32_t count_after_lookup = 0;
  Fake(0x82600800, "lookup", [&](kit::PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r4.u32, registry);
    EXPECT_EQ(c.r5.u32, 0xF2100011u);
    kit::StoreU32(b, c.r3.u32, manager);
    kit::AtomicFetchAdd32(b, manager + 4, 1);
    count_after_lookup = kit::LoadU32(b, manager + 4);
  });
  const uint32_t slot = Allocate(4);
  WriteU32(slot, 0xDEADBEEF);  // uninitialised: not released
  EXPECT_EQ(Run(0x82091418, slot, registry), slot);
  EXPECT_EQ(count_after_lookup, 2u);
  EXPECT_EQ(ReadU32(slot), manager);
  EXPECT_EQ(ReadU32(manager + 4), 2u);
  EXPECT_EQ(CallCount("manager released"), 0u);
  // Nothing registered: the slot receives 0 and no count changes.
  Fake(0x82600800, "lookup", [](kit::PPCContext& c, uint8_t* b) { kit::StoreU32(b, c.r3.u32, 0); });
  Run(0x82091418, slot, registry);
  EXPECT_EQ(ReadU32(slot), 0u);
  EXPECT_EQ(ReadU32(manager + 4), 2u);
}

TEST_F(GameUiManagerTest, GameManagerBaseDestructorFreesOnlyWithBitZero) {
  Fake(0x823275A8, "Manager::~Manager");
  for (const uint32_t flags : {0u, 1u}) {
    freed.clear();
    const uint32_t object = Allocate(128);
    Run(0x820914F0, object, flags);
    EXPECT_EQ(ReadU32(object), 0x82032568u);
    EXPECT_EQ(freed, flags ? std::vector<uint32_t>{object} : std::vector<uint32_t>{});
  }
  EXPECT_EQ(CallCount("Manager::~Manager"), 2u);
}

TEST_F(GameUiManagerTest, RunningStateIsTheCurrentNodesId) {
  const uint32_t manager = Allocate(388);
  EXPECT_EQ(Run(0x82091360, manager), 0xFFFFFFFFu);
  const uint32_t node = Allocate(16);
  WriteWords(node, {0, 3, 0, 0});
  WriteU32(manager + 248, node);
  EXPECT_EQ(Run(0x82091360, manager), 3u);
}

TEST_F(GameUiManagerTest, DestructorReleasesTheSevenReferencesBeforeTheMachineAndTheScreens) {
  Fake(0x8208FA88, "SlotSceneObject::~SlotSceneObject");
  const uint32_t manager = Allocate(388);
  for (uint32_t off = 332; off <= 356; off += 4) WriteU32(manager + off, Counted("ref " + std::to_string(off), 1));
  WriteU32(manager + 228, Counted("current screen", 1));
  WriteU32(manager + 232, Counted("pending screen", 1));
  WriteU32(manager + 256, Counted("state list", 1));
  WriteU32(manager + 236, 0x820329D8);
  Run(0x8208FD18, manager);
  EXPECT_EQ(CallNames(), (Names{"ref 356", "ref 352", "ref 348", "ref 344", "ref 340", "ref 336", "ref 332",
                                "state list", "pending screen", "current screen",
                                "SlotSceneObject::~SlotSceneObject"}));
  EXPECT_EQ(ReadU32(manager + 236), 0x82032620u);
  for (uint32_t off : {228u, 232u, 256u, 332u, 356u}) EXPECT_EQ(ReadU32(manager + off), 0u) << off;
}

TEST_F(GameUiManagerTest, SecondaryEntriesContinueInThePrimaryRoutines) {
  Fake(0x8208FCC8, "GameUiManager deleting destructor");
  Fake(0x82086D10, "ShellScriptLinkOperation");
  Run(0x82090070, 0x40001000u + 108, 1u);
  Run(0x82090078, 0x40001000u + 120, 1u);
  Run(0x82090080, 0x40001000u + 120, 9u);
  ASSERT_EQ(call_log().size(), 3u);
  for (const auto& call : call_log()) EXPECT_EQ(call.r3, 0x40001000u);
  EXPECT_EQ(call_log()[0].r4, 1u);
  EXPECT_EQ(call_log()[2].r4, 9u);
}

TEST_F(GameUiManagerTest, PendingObjectsBusyOnlyWhenActive) {
  std::vector<uint32_t> checked;
  Fake(0x82298888, "PendingObjectCheck", [&](kit::PPCContext& c, uint8_t*) {
    checked.push_back(c.r3.u32);
    c.r3.u64 = c.r3.u32 == 0x40000B00 ? 0x100 : 1;  // only the low byte counts: 0 = busy
  });
  EXPECT_EQ(Run(0x82090CE0), 0u);  // empty list
  const uint32_t a = Allocate(32), b = Allocate(32), c = Allocate(32);
  WriteU8(a + 8, 1);
  WriteU32(a + 28, 0x40000A00);
  WriteU32(a + 20, b);
  WriteU8(b + 8, 0);  // inactive: skipped even though its object would be busy
  WriteU32(b + 28, 0x40000B00);
  WriteU32(b + 20, c);
  WriteU8(c + 8, 1);
  WriteU32(c + 28, 0x40000C00);
  WriteU32(0x82578A44, a);
  EXPECT_EQ(Run(0x82090CE0), 0u);
  EXPECT_EQ(checked, (std::vector<uint32_t>{0x40000A00, 0x40000C00}));
  WriteU8(b + 8, 1);
  EXPECT_EQ(Run(0x82090CE0), 1u);
}

TEST_F(GameUiManagerTest, ShellObjectResets) {
  Fake(0x8231B798, "SoundInstanceList::StopAll");
  Fake(0x8232EAC0, "RefPtr::Assign");
  WriteF32(0x8202EA68, 0.75f);
  WriteF32(0x820313F4, 1.25f);
  const uint32_t shell = Allocate(8400);
  WriteF32(shell + 8336, 9.0f);
  Run(0x820910F8, shell);
  ASSERT_EQ(CallNames(), Names{"SoundInstanceList::StopAll"});
  EXPECT_EQ(call_log()[0].r3, shell + 8196);
  EXPECT_EQ(call_log()[0].r4 & 0xFF, 1u);
  EXPECT_EQ(ReadF32(shell + 8344), 0.75f);
  EXPECT_EQ(ReadF32(shell + 8340), 1.25f);
  EXPECT_EQ(ReadF32(shell + 8336), 0.0f);
  ClearCallLog();
  WriteU32(shell + 3724, 5);
  Run(0x82091150, shell);
  ASSERT_EQ(CallNames(), (Names{"RefPtr::Assign", "RefPtr::Assign"}));
  EXPECT_EQ(call_log()[0].r3, shell + 3716);
  EXPECT_EQ(call_log()[1].r3, shell + 3720);
  EXPECT_EQ(call_log()[1].r4, 0u);
  EXPECT_EQ(ReadU32(shell + 3724), 0u);
}

}  // namespace
}  // namespace veskara::guest
