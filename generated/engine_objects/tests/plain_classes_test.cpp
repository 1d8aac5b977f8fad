// Plain engine classes and their pooled creators, and the script registrations of the engine
// and scene objects.

#include <string>
#include <vector>

#include "engine_objects/plain_classes.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class PlainClassesTest : public kit::testing::GuestTest {
 protected:
  PlainClassesTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(c.r3.u32); });
    Fake(0x82307D08, "ChunkPool::Init");
    Fake(0x823555B0, "ChunkPool48::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(48); });
    Fake(0x82368280, "ChunkPool48::Free");
    Fake(0x82339378, "ManagedObject::ManagedObject");
  }
};

TEST_F(PlainClassesTest, PooledCreatorsMakeThePoolOnceAndGiveBackWhatTheyRelease) {
  for (const auto& [creator, vtable, pool] : std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{
           {0x823436A0, 0x82010038, 0x82642B54}, {0x823407F8, 0x8200FE20, 0x826428D8}}) {
    ClearCallLog();
    const uint32_t object = static_cast<uint32_t>(Run(creator, 0u));
    ASSERT_NE(object, 0u);
    EXPECT_EQ(ReadU32(object), vtable);
    const uint32_t object_vtable = Allocate(8);
    WriteVtable(object_vtable, {0, 0x82710000});
    Fake(0x82710000, "destroy");
    WriteU32(object, object_vtable);
    EXPECT_EQ(Run(creator, object), object) << "a release answers the object given";
    EXPECT_EQ(CallCount("ChunkPool::Init"), 1u);
    EXPECT_EQ(call_log().back().r3, ReadU32(pool) + 8);
    EXPECT_EQ(call_log().back().r4, object);
  }
}

TEST_F(PlainClassesTest, ThePlainSceneObjectsPoolReleasesWithoutFreeing) {
  Fake(0x8231AB38, "ChunkPool108::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(108); });
  Fake(0x82437060, "ChunkPool108::Free");
  const uint32_t object = static_cast<uint32_t>(Run(0x823408E0, 0u));
  EXPECT_EQ(ReadU32(object), 0x8200FE68u);
  EXPECT_EQ(ReadU32(object + 36), 0xC1u);
  const uint32_t vtable = Allocate(8);
  WriteVtable(vtable, {0, 0x82710000});
  Fake(0x82710000, "destroy");
  WriteU32(object, vtable);
  EXPECT_EQ(Run(0x823408E0, object), 0u);
  EXPECT_EQ(call_log()[call_log().size() - 2].r4, 0u) << "the destroy slot is called with 0";
  Run(0x823408E0, 0u);
  EXPECT_EQ(CallCount("ChunkPool::Init"), 1u);
}

TEST_F(PlainClassesTest, HeapCreatorsAnswerZeroWithoutMemory) {
  FakeReturning(0x82335C38, "Heap::Alloc", 0);
  EXPECT_EQ(Run(0x8233F198), 0u);
  EXPECT_EQ(Run(0x82341688), 0u);
  EXPECT_EQ(CallCount("ManagedObject::ManagedObject"), 0u);
}

TEST_F(PlainClassesTest, EngineObjectRegistersItsFlagsAndTwoMethods) {
  WriteU32(0x8263FCC8, 0x51000000);
  Fake(0x82380E90, "add record");
  std::vector<uint32_t> records;
  Fake(0x82349678, "ScriptBindingListB::NewEntry", [&](kit::PPCContext& c, uint8_t*) {
    const uint32_t record = Allocate(56);
    WriteU32(record + 4, Allocate(16));
    records.push_back(record);
    c.r3.u64 = record;
  });
  WriteCString(0x8200FBEC, "GetName");
  WriteCString(0x8200FBE4, "GetId");
  Run(0x8233A6D0);
  const auto& add = call_log()[0];
  EXPECT_EQ(add.r3, 0x51000000u);
  EXPECT_EQ(add.r4, 0x8200F040u);
  EXPECT_EQ(add.r5, 0x823F33E8u);
  EXPECT_EQ(add.r6, 0x82336000u);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(ReadU32(records[0]), 0x8200F9ECu);
  EXPECT_EQ(ReadU32(ReadU32(records[0] + 4)), 0x82142400u);
  EXPECT_EQ(ReadU32(records[0] + 8), 0x823391B0u);
  EXPECT_EQ(ReadCString(records[0] + 12), "GetName");
  EXPECT_EQ(ReadU32(ReadU32(records[1] + 4)), 0x82090F90u);
  EXPECT_EQ(ReadU32(records[1] + 8), 0x823391F8u);
}

TEST_F(PlainClassesTest, TheMemberAdapterCallsTheSlotsFunctionWithSelf) {
  const uint32_t slot = Allocate(16);
  WriteU32(slot, 0x82710010);
  Fake(0x82349468, "SetScriptState");
  FakeReturning(0x82349478, "ScriptGetUpvalueObject", slot);
  FakeReturning(0x82349488, "ScriptCheckSelf", 0x51000000);
  Fake(0x82710010, "member", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 + 1; });
  Fake(0x82349190, "ScriptPushUInt");
  EXPECT_EQ(Run(0x823391F8, 0x52000000u), 1u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"SetScriptState", "ScriptGetUpvalueObject", "ScriptCheckSelf", "member",
                                                   "ScriptPushUInt"}));
  EXPECT_EQ(call_log()[0].r3, 0x52000000u);
  EXPECT_EQ(call_log()[4].r3, 0x51000001u);
}

TEST_F(PlainClassesTest, AnUnknownScriptKeyTakesTheBindingAway) {
  const uint32_t object = Allocate(108);
  WriteU32(object + 84, 0x53000000);
  Fake(0x82327868, "Manager::FindRef", [this](kit::PPCContext& c, uint8_t*) { WriteU32(c.r3.u32, 0); });
  Fake(0x82377FB8, "ScriptClearSlotFunctions");
  Fake(0x82335DC8, "Heap::Free");
  Run(0x82339910, object, 77u);
  EXPECT_EQ(ReadU32(object + 84), 0u);
  EXPECT_EQ(call_log()[0].r4, 0x82642850u);
  EXPECT_EQ(call_log()[0].r5, 77u);
  EXPECT_EQ(CallCount("Heap::Free"), 1u);
  ClearCallLog();
  Run(0x82339910, object, 77u);
  EXPECT_EQ(CallCount("Heap::Free"), 0u) << "an object without a binding is left as it is";
}

}  // namespace
}  // namespace veskara::guest
