// Trail groups and their manager: construction, the entry table, member flags, lists, draw
// submission, shape queries, segments and children.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"
#include "object_model/tests/counted_objects.h"
#include "object_model/tests/fake_heap.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kManager = 0x82644EA0;

class TrailGroupTest : public testing::WithCountedObjects<testing::HeapTest> {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    Fake(0x82346608, "SpatialObject::SpatialObject");
    Fake(0x82346948, "SpatialObject::~SpatialObject");
    Fake(0x823364F0, "EngineObject::SyncHandleState");
    Fake(0x823364C0, "EngineObject::SyncHandleFlags");
    for (uint32_t w = 0; w < 160; w += 4) WriteU32(kManager + w, 0);
    WriteU32(kManager + 152, 0x00010000);
  }

  // A constructed group (its SpatialObject part faked) whose source has the key.
  uint32_t NewGroup(uint32_t key) {
    const uint32_t group = Allocate(928);
    Run(0x8237A4B8, group);
    const uint32_t source = Allocate(64);
    WriteU32(source + 16, key);
    WriteU32(group + 28, source);
    return group;
  }

  // An entry table of n entries {key, serial, group}.
  void WriteEntries(std::initializer_list<std::vector<uint32_t>> entries) {
    const uint32_t data = Allocate(12 * static_cast<uint32_t>(entries.size()) + 12);
    uint32_t i = 0;
    for (const auto& e : entries) WriteWords(data + 12 * i++, {e[0], e[1], e[2]});
    WriteWords(kManager + 136, {i, 0, i, data});
  }

  // A draw context whose record table maps slot k to index[k].
  uint32_t DrawContext(std::initializer_list<uint32_t> indices, uint32_t records) {
    const uint32_t context = Allocate(3720);
    const uint32_t table = Allocate(64);
    uint32_t k = 0;
    for (uint32_t index : indices) WriteU32(table + 4 * k++, index);
    WriteU32(context + 3692, table);
    WriteU32(context + 3712, records);
    WriteU32(0x825BDF50, context);
    return context;
  }

  // A member scene object with its depth key and view position.
  uint32_t Member(const std::string& name, float z, bool placed = true) {
    const uint32_t object = Counted(name, 1);
    const uint32_t big = Allocate(352);
    WriteWords(big, {ReadU32(object), 1});
    if (placed) WriteU32(big + 20, Allocate(16));
    WriteFloats(big + 336, {0, 0, z, 1});
    return big;
  }
};

TEST_F(TrailGroupTest, ManagerConstructionAndDestruction) {
  Fake(0x823274C0, "Manager::Manager");
  Fake(0x823361F0, "EngineObject::SetName");
  WriteU32(kManager + 8, 0xFFFFFFFF);
  WriteU32(kManager + 152, 7);
  WriteU8(kManager + 128, 9);
  EXPECT_EQ(Run(0x82378F78, kManager), kManager);
  EXPECT_EQ(ReadU32(kManager), 0x82013298u);
  EXPECT_EQ(ReadU32(kManager + 132), 0x8201522Cu);
  EXPECT_EQ(ReadBytes(kManager + 136, 16), std::string(16, '\0'));
  EXPECT_EQ(ReadU32(kManager + 152), 0x00010000u);
  EXPECT_EQ(ReadU32(kManager + 128) >> 24, 0u);
  EXPECT_EQ(ReadU32(kManager + 8), 0xFFFFFF7Fu);
  ASSERT_EQ(CallCount("EngineObject::SetName"), 1u);
  EXPECT_EQ(call_log()[1].r4, 0xFFFFFFFFu);
  EXPECT_EQ(call_log()[1].r5, 0x8201328Cu);
  EXPECT_EQ(call_log()[1].r6, 0u);
  EXPECT_EQ(call_log()[0].r4, 0u);

  Fake(0x823275A8, "Manager::~Manager");
  const uint32_t data = Allocate(24);
  WriteU32(kManager + 148, data);
  ClearCallLog();
  Run(0x823794E0, kManager, 0u);
  EXPECT_EQ(freed, std::vector<uint32_t>{data});
  EXPECT_EQ(ReadU32(kManager + 148), 0u);
  EXPECT_EQ(CallNames(), (Names{"Heap::Free", "Manager::~Manager"}));
  const uint32_t heap_manager = Allocate(160);
  Run(0x823794E0, heap_manager, 1u);
  EXPECT_EQ(freed.back(), heap_manager);
}

TEST_F(TrailGroupTest, CreateMemberInitialisesJoinsAndHandsOverOneReference) {
  const uint32_t made = Counted("released", 0);
  const uint32_t vtable = ReadU32(made);
  const uint32_t table = Allocate(64);
  WriteWords(table, {0, 0, ReadU32(vtable + 8), 0, 0, 0, 0x82610060, 0, 0, 0x82610090});
  WriteU32(made, table);
  Fake(0x82610060, "start");
  Fake(0x82610090, "initialise");
  uint32_t record = 0, argument = 0;
  Fake(0x82336EB0, "ClassInfo::CreateInstance", [&](kit::PPCContext& c, uint8_t*) {
    record = c.r4.u32;
    argument = c.r5.u32;
    c.r3.u64 = made;
  });
  Fake(0x823373E0, "ManagedObject::SetSource");
  const uint32_t manager = Allocate(160);
  const uint32_t manager_vtable = Allocate(16);
  WriteVtable(manager_vtable, {0, 0, 0, 0x826100C0});
  WriteU32(manager, manager_vtable);
  const uint32_t owner = Allocate(128);
  FakeReturning(0x826100C0, "manager", owner);
  Fake(0x82327668, "Manager::AppendMember");
  const uint32_t slot = Allocate(4);
  EXPECT_EQ(Run(0x82379550, slot, manager, 11u, 22u, 33u), slot);
  EXPECT_EQ(record, 0x8255BB08u);
  EXPECT_EQ(argument, 22u);
  EXPECT_EQ(ReadU32(slot), made);
  EXPECT_EQ(ReadU32(made + 4), 1u);
  EXPECT_EQ(CallNames(), (Names{"ClassInfo::CreateInstance", "ManagedObject::SetSource", "initialise", "manager",
                                "Manager::AppendMember", "start"}));
  EXPECT_EQ(call_log()[2].r4, 11u);
  EXPECT_EQ(call_log()[2].r5, 33u);
  EXPECT_EQ(call_log()[2].r6, 0u);
  EXPECT_EQ(call_log()[4].r3, owner);
  EXPECT_EQ(call_log()[4].r4, made);

  // Nothing made: the slot is emptied and nothing else runs.
  FakeReturning(0x82336EB0, "ClassInfo::CreateInstance", 0);
  ClearCallLog();
  EXPECT_EQ(Run(0x82379550, slot, manager, 11u, 22u, 33u), slot);
  EXPECT_EQ(ReadU32(slot), 0u);
  EXPECT_EQ(CallNames(), Names{"ClassInfo::CreateInstance"});
}

TEST_F(TrailGroupTest, ApplyMemberFlagsFollowsTheScriptByteThenMarksTheRecordsGroups) {
  const uint32_t a = Allocate(64), b = Allocate(64), g = Allocate(64);
  WriteU32(kManager + 36, a);
  WriteU32(a + 56, b);
  WriteU32(a + 8, 0x801);
  WriteU32(b + 8, 0x001);
  WriteU32(g + 8, 0x002);
  WriteEntries({{1, 1, 0}, {2, 2, g}});
  const uint32_t records = Allocate(2 * 1296);
  WriteU32(records, 1);
  WriteU32(records + 1296, 0);  // an emptied entry: nothing to mark
  const uint32_t list = Allocate(40);
  const uint32_t yes = Allocate(4);
  WriteU8(yes, 1);
  const uint32_t no = Allocate(4);

  // Bool byte 0 and an empty list change nothing.
  Run(0x82378818, kManager, list, no);
  EXPECT_EQ(ReadU32(a + 8), 0x801u);
  EXPECT_EQ(CallCount("EngineObject::SyncHandleFlags"), 0u);

  // Script byte 0: every member loses 0x800; then the records' groups gain it.
  WriteWords(list + 32, {2, records});
  Run(0x82378818, kManager, list, yes);
  EXPECT_EQ(ReadU32(a + 8), 0x001u);
  EXPECT_EQ(ReadU32(b + 8), 0x001u);
  EXPECT_EQ(ReadU32(g + 8), 0x802u);
  EXPECT_EQ(CallCount("EngineObject::SyncHandleFlags"), 3u);

  // Script byte set: the members gain it.
  WriteU8(kManager + 128, 1);
  Run(0x82378818, kManager, Allocate(40), yes);
  EXPECT_EQ(ReadU32(a + 8), 0x801u);
  EXPECT_EQ(ReadU32(b + 8), 0x801u);
}

TEST_F(TrailGroupTest, ClearEntryTouchesOnlyTheGroupsOwnEntry) {
  const uint32_t group = Allocate(928);
  WriteEntries({{1, 1, 0x111}, {2, 2, 0x222}, {3, 3, 0x333}});
  WriteU32(group + 620, 1);
  EXPECT_EQ(Run(0x823789A0, group), 0u);
  const uint32_t data = ReadU32(kManager + 148);
  EXPECT_EQ(ReadU32(data + 8), 0x111u);
  EXPECT_EQ(ReadU32(data + 12 + 8), 0u);
  EXPECT_EQ(ReadU32(data + 12), 2u);
  EXPECT_EQ(ReadU32(data + 24 + 8), 0x333u);
  WriteU32(group + 620, 0xFFFFFFFF);  // never registered: no entry
  Run(0x823789A0, group);
  EXPECT_EQ(ReadU32(data + 24 + 8), 0x333u);
}

TEST_F(TrailGroupTest, GroupsTakeConsecutiveSerialsAndRegisterUnderTheirSourceKey) {
  const uint32_t first = NewGroup(0xABC);
  const uint32_t second = NewGroup(0xABC);
  EXPECT_EQ(ReadU32(first + 608), 0x00010000u);
  EXPECT_EQ(ReadU32(second + 608), 0x00010001u);
  EXPECT_EQ(ReadU32(kManager + 152), 0x00010002u);
  EXPECT_EQ(Run(0x8237A388, first), 0u);
  EXPECT_EQ(Run(0x8237A388, second), 1u);
  EXPECT_EQ(ReadU32(second + 620), 1u);
  EXPECT_EQ(Run(0x8237A388, first), 0u);  // registered again: the same entry
  EXPECT_EQ(ReadU32(kManager + 144), 2u);
  const uint32_t data = ReadU32(kManager + 148);
  EXPECT_EQ(ReadU32(data), 0xABCu);
  EXPECT_EQ(ReadU32(data + 4), 0x00010000u);
  EXPECT_EQ(ReadU32(data + 12), 0xABCu);
  EXPECT_EQ(ReadU32(data + 16), 0x00010001u);
  EXPECT_EQ(ReadU32(data + 8), first);
  EXPECT_EQ(ReadU32(data + 20), second);

  // A table that cannot grow leaves the group unregistered.
  const uint32_t third = NewGroup(0xDEF);
  WriteU32(kManager + 136, 2);  // full
  fail_allocations = true;
  EXPECT_EQ(Run(0x8237A388, third), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kManager + 144), 2u);
}

TEST_F(TrailGroupTest, ConstructorLaysOutListsBoxAndFlags) {
  const uint32_t group = Allocate(928);
  for (uint32_t w = 512; w < 928; w += 4) WriteU32(group + w, 0xEEEEEEEE);
  WriteU8(group + 460, 0x1);
  Run(0x8237A4B8, group);
  EXPECT_EQ(ReadU32(group), 0x82013340u);
  EXPECT_EQ(ReadU32(group + 108), 0x82013328u);
  for (uint32_t list : {624u, 644u, 688u}) {
    EXPECT_EQ(ReadU32(group + list), 0x82017AACu);
    EXPECT_EQ(ReadU32(group + list + 4), 0u);
    EXPECT_EQ(ReadU32(group + list + 8), 4u);
    EXPECT_EQ(ReadU32(group + list + 12), 0u);
    EXPECT_EQ(ReadU32(group + list + 16), 0u);
  }
  EXPECT_EQ(ReadU32(group + 668), 4u);
  EXPECT_EQ(ReadU32(group + 672), 0u);
  EXPECT_EQ(ReadU32(group + 680), 0u);
  EXPECT_EQ(ReadBytes(group + 512, 32), std::string(32, '\0'));
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadF32(group + 544 + 4 * i), i % 5 == 0 ? 1.0f : 0.0f);
  EXPECT_EQ(ReadU32(group + 612), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(group + 620), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(group + 616) >> 24, 0u);
  EXPECT_EQ(ReadU32(group + 460) >> 24, 0x3u);
  EXPECT_EQ(ReadU32(group + 36), 0x300u);
  EXPECT_EQ(CallCount("EngineObject::SyncHandleState"), 2u);
}

TEST_F(TrailGroupTest, DestructionReleasesListsShapeAndSegments) {
  Fake(0x8237C758, "RefPtrVector::~RefPtrVector");
  Fake(0x82355AD8, "RefPtr::Reset");
  const uint32_t group = NewGroup(1);
  const uint32_t segments = Allocate(16);
  WriteU32(group + 676, segments);
  ClearCallLog();
  Run(0x8237A648, group, 1u);
  EXPECT_EQ(CallNames(), (Names{"RefPtrVector::~RefPtrVector", "RefPtr::Reset", "Heap::Free",
                                "RefPtrVector::~RefPtrVector", "RefPtrVector::~RefPtrVector",
                                "SpatialObject::~SpatialObject", "Heap::Free"}));
  EXPECT_EQ(call_log()[0].r3, group + 688);
  EXPECT_EQ(call_log()[1].r3, group + 680);
  EXPECT_EQ(call_log()[2].r3, segments);
  EXPECT_EQ(call_log()[3].r3, group + 644);
  EXPECT_EQ(call_log()[4].r3, group + 624);
  EXPECT_EQ(call_log()[6].r3, group);
  ClearCallLog();
  Run(0x8237A370, group + 108, 0u);
  EXPECT_EQ(call_log()[0].r3, group + 688);
  EXPECT_EQ(CallCount("Heap::Free"), 1u);  // the segments' data only
}

TEST_F(TrailGroupTest, AppendToListAndAddMemberHoldTheirOwnReference) {
  Spy(0x8231D3A8, "RefPtrVector::Resize");
  Spy(0x8208F770, "RefPtr::CopyAssign");
  const uint32_t group = NewGroup(1);
  const uint32_t object = Counted("released", 1);
  Run(0x8237A780, group, 1u, object);
  EXPECT_EQ(ReadU32(group + 656), 1u);
  EXPECT_EQ(ReadU32(ReadU32(group + 660)), object);
  EXPECT_EQ(ReadU32(object + 4), 2u);
  EXPECT_EQ(ReadU32(group + 636), 0u);
  Run(0x8237A780, group, 1u, 0u);  // a null slot
  EXPECT_EQ(ReadU32(group + 656), 2u);
  EXPECT_EQ(ReadU32(ReadU32(group + 660) + 4), 0u);
  Run(0x8237A780, group, 0u, object);
  EXPECT_EQ(ReadU32(group + 636), 1u);
  Run(0x8237A848, group, object);
  EXPECT_EQ(ReadU32(group + 700), 1u);
  EXPECT_EQ(ReadU32(ReadU32(group + 704)), object);
  EXPECT_EQ(ReadU32(object + 4), 4u);
  EXPECT_EQ(CallCount("released"), 0u);
}

TEST_F(TrailGroupTest, IndexAndRemovalOfMembers) {
  const uint32_t group = NewGroup(1);
  EXPECT_EQ(Run(0x823797F8, group, 0x1234u), 0xFFFFFFFFu);  // empty
  const uint32_t object = Counted("released", 1);
  const uint32_t other = Counted("other", 1);
  const uint32_t data = Allocate(24);
  WriteWords(data, {other, 0, object, other, 0, object});
  WriteWords(group + 692, {6, 4, 6, data});
  EXPECT_EQ(Run(0x823797F8, group, object), 2u);
  EXPECT_EQ(ReadU32(object + 4), 1u);
  Fake(0x823B8C00, "RefPtrVector::RemoveRange");
  Run(0x8237A418, group, object);
  ASSERT_EQ(CallCount("RefPtrVector::RemoveRange"), 1u);
  EXPECT_EQ(call_log().back().r3, group + 688);
  EXPECT_EQ(call_log().back().r4, 2u);
  EXPECT_EQ(call_log().back().r5, 1u);
  Run(0x8237A418, group, Counted("stranger", 1));  // not a member: nothing is removed
  EXPECT_EQ(CallCount("RefPtrVector::RemoveRange"), 1u);
}

TEST_F(TrailGroupTest, DeactivateKeepsTheEntryAndAFreshRegisterRefillsIt) {
  Fake(0x823276E0, "Manager::RemoveMember");
  Fake(0x82410490, "RefPtrVector::Clear");
  Fake(0x82344D20, "TransformBlock::ClearAreaLink");
  Fake(0x82346828, "SpatialObject::Deactivate");
  Fake(0x82402F98, "TrailSegment::Detach");
  const uint32_t group = NewGroup(0x77);
  Run(0x8237A388, group);
  const uint32_t placed = Member("placed", 0);
  const uint32_t loose = Member("loose", 0, false);
  const uint32_t members = Allocate(12);
  WriteWords(members, {placed, 0, loose});
  WriteWords(group + 692, {3, 4, 3, members});
  WriteU8(group + 618, 1);
  WriteU8(group + 619, 1);
  ClearCallLog();
  Run(0x8237A6F0, group);
  EXPECT_EQ(CallNames(), (Names{"Manager::RemoveMember", "TransformBlock::ClearAreaLink", "RefPtrVector::Clear",
                                "RefPtrVector::Clear", "RefPtrVector::Clear", "SpatialObject::Deactivate"}));
  EXPECT_EQ(call_log()[0].r3, kManager);
  EXPECT_EQ(call_log()[1].r3, ReadU32(placed + 20));
  EXPECT_EQ(call_log()[2].r3, group + 688);
  EXPECT_EQ(call_log()[3].r3, group + 624);
  EXPECT_EQ(call_log()[4].r3, group + 644);
  EXPECT_EQ(call_log()[4].r4, 1u);
  EXPECT_EQ(ReadU32(group + 616) & 0xFFFF, 0u);  // both filled flags
  const uint32_t data = ReadU32(kManager + 148);
  EXPECT_EQ(ReadU32(kManager + 144), 1u);
  EXPECT_EQ(ReadU32(data + 8), 0u);
  EXPECT_EQ(Run(0x8237A388, group), 0u);
  EXPECT_EQ(ReadU32(data + 8), group);
}

TEST_F(TrailGroupTest, SubmitMembersInListOrderOrByViewDepth) {
  const uint32_t group = NewGroup(1);
  const uint32_t a = Member("a", 5), b = Member("b", 1), c = Member("c", 3);
  const uint32_t members = Allocate(12);
  WriteWords(members, {a, b, c});
  WriteWords(group + 692, {3, 4, 3, members});
  const uint32_t context = DrawContext({}, 0);
  WriteU32(context + 3648, 0x4101);
  std::vector<uint32_t> drawn;
  Fake(0x82337DB8, "SceneDraw::DrawObject", [&](kit::PPCContext& x, uint8_t*) {
    drawn.push_back(x.r3.u32);
    EXPECT_EQ(x.r4.u32, 0x101u);
  });
  Fake(0x820FB158, "PtrArray::Clear", [](kit::PPCContext& x, uint8_t* b) { kit::StoreU32(b, x.r3.u32 + 8, 0); });
  Fake(0x8233A970, "SortObjectsByDepth", [](kit::PPCContext& x, uint8_t* b) {
    std::vector<uint32_t> objects;
    for (uint32_t p = x.r3.u32; p < x.r4.u32; p += 4) objects.push_back(kit::LoadU32(b, p));
    std::stable_sort(objects.begin(), objects.end(),
                     [&](uint32_t l, uint32_t r) { return kit::LoadF32(b, l + 88) < kit::LoadF32(b, r + 88); });
    for (size_t i = 0; i < objects.size(); ++i) kit::StoreU32(b, x.r3.u32 + 4 * static_cast<uint32_t>(i), objects[i]);
  });
  // The view rows: z of the view = 2 * z of the position + 1.
  WriteFloats(0x8263F9C0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 1, 1});

  WriteU8(0x825BE05B, 0);
  Run(0x8237AB08, group);
  EXPECT_EQ(drawn, (std::vector<uint32_t>{a, b, c}));

  drawn.clear();
  WriteU8(0x825BE05B, 1);
  Run(0x8237AB08, group);
  EXPECT_EQ(drawn, (std::vector<uint32_t>{b, c, a}));
  EXPECT_EQ(ReadF32(a + 88), 11.0f);
  EXPECT_EQ(ReadF32(b + 88), 3.0f);
  EXPECT_EQ(ReadF32(c + 88), 7.0f);
  EXPECT_EQ(ReadU32(group + 100), 3u);

  for (uint8_t sorted : {0, 1}) {  // the script flag stops both modes
    drawn.clear();
    WriteU8(0x825BE05B, sorted);
    WriteU8(0x82644F20, 1);
    Run(0x8237AB08, group);
    EXPECT_TRUE(drawn.empty());
    WriteU8(0x82644F20, 0);
  }
}

TEST_F(TrailGroupTest, CreatorsAndClassRecords) {
  EXPECT_NE(Run(0x8237A9E8), 0u);
  EXPECT_EQ(alloc_sizes.back(), 928u);
  EXPECT_EQ(ReadU32(static_cast<uint32_t>(Run(0x8237A9E8))), 0x82013340u);
  fail_allocations = true;
  EXPECT_EQ(Run(0x8237A9E8), 0u);
  fail_allocations = false;

  struct Case {
    uint32_t address, value;
  };
  WriteU32(0x82644E94, 0x1001);
  WriteU32(0x82644E98, 0x1002);
  WriteU32(0x82644E9C, 0x1003);
  WriteU32(0x8255BAB8, 0x2001);
  WriteU32(0x8255BAE0, 0x2002);
  WriteU32(0x8255BB08, 0x2003);
  const Case cases[] = {
      {0x82379010, 0x8201320C}, {0x82379020, 0x8255BAB8}, {0x82379030, 0x1001}, {0x82379040, 0x2001},
      {0x82378378, 0x8201321C}, {0x82378388, 0x8255BAE0}, {0x82378398, 0x1002}, {0x82378808, 0x2002},
      {0x8237A340, 0x8201322C}, {0x8237A350, 0x8255BB08}, {0x8237A360, 0x1003}, {0x8237A378, 0x2003},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.address, 0u), c.value) << std::hex << c.address;
}

TEST_F(TrailGroupTest, Category8ObjectsAndTheGroupPool) {
  Fake(0x82339378, "ManagedObject::ManagedObject");
  Fake(0x82339400, "ManagedObject::~ManagedObject");
  const uint32_t object = static_cast<uint32_t>(Run(0x823788D8));
  EXPECT_EQ(alloc_sizes.back(), 48u);
  EXPECT_EQ(ReadU32(object), 0x82013248u);
  WriteU32(object, 0);
  EXPECT_EQ(Run(0x82378940, object, 1u), object);
  EXPECT_EQ(ReadU32(object), 0x82013248u);
  EXPECT_EQ(freed.back(), object);
  fail_allocations = true;
  EXPECT_EQ(Run(0x823788D8), 0u);
  fail_allocations = false;

  // The 928-byte pool: an empty pool makes a chunk of n x 930 bytes and hands out its base.
  const uint32_t pool = Allocate(20);
  WriteWords(pool, {0, 4, 0, 0, 8});
  const uint32_t first = static_cast<uint32_t>(Run(0x82378E48, pool));
  EXPECT_EQ(alloc_sizes.back(), 8u * 930u);
  EXPECT_EQ(sizes[first], 8u * 930u);
  EXPECT_EQ(Run(0x82378E48, pool), first + 928);
  Run(0x823791D0, pool, first + 928);
  EXPECT_EQ(Run(0x82378E48, pool), first + 928);
}

TEST_F(TrailGroupTest, EntryVectorGrowsWithoutPreparingEntries) {
  const uint32_t vector = kManager + 132;
  Run(0x82379308, vector, 5u, 0u);
  EXPECT_EQ(ReadU32(kManager + 136), 5u);
  EXPECT_EQ(ReadU32(kManager + 144), 5u);
  EXPECT_EQ(alloc_sizes.back(), 60u);
  WriteU32(ReadU32(kManager + 148), 0xCAFE);
  Run(0x82379308, vector, 6u, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(kManager + 136), 9u);
  EXPECT_EQ(ReadU32(ReadU32(kManager + 148)), 0xCAFEu);
}

// --- shape, transforms and queries ---

TEST_F(TrailGroupTest, MakeCurrentPicksTheRenderRecordWhenTheManagerAsks) {
  const uint32_t records = Allocate(3 * 1296);
  DrawContext({2, 0xFFFFFFFF}, records);
  const uint32_t group = Allocate(928);
  WriteU32(0x8263FBB4, 0);
  WriteU32(0x8267A150, 0x5555);
  Run(0x82379108, group);  // no source: nothing
  EXPECT_EQ(ReadU32(0x8263FBB4), 0u);
  WriteU32(group + 28, Allocate(64));
  WriteU32(group + 620, 0);
  Run(0x82379108, group);  // the render flag is clear
  EXPECT_EQ(ReadU32(0x8263FBB4), group);
  EXPECT_EQ(ReadU32(0x8267A150), 0x5555u);
  WriteU8(0x82644F21, 1);
  Run(0x82379108, group);
  EXPECT_EQ(ReadU32(0x8267A150), records + 2 * 1296);
  WriteU32(group + 620, 1);  // a slot without a record
  WriteU32(0x8267A150, 0x5555);
  Run(0x82379108, group);
  EXPECT_EQ(ReadU32(0x8267A150), 0x5555u);
}

TEST_F(TrailGroupTest, GetRenderRecordOfASlot) {
  const uint32_t records = Allocate(3 * 1296);
  const uint32_t context = DrawContext({0xFFFFFFFF, 1}, records);
  const uint32_t group = Allocate(928);
  WriteU32(group + 620, 0);
  EXPECT_EQ(Run(0x82378DC0, group, context), 0u);
  WriteU32(group + 620, 1);
  EXPECT_EQ(Run(0x82378DC0, group, context), records + 1296);
}

TEST_F(TrailGroupTest, RefreshShapeRecordCopiesAndTransformsTheSourcesShape) {
  Fake(0x82378B30, "TrailShapeRecord::Copy");
  Fake(0x82378558, "TrailShapeRecord::Transform");
  const uint32_t group = Allocate(928);
  WriteU32(group + 8, 0x81);
  Run(0x823798D8, group);  // no source: only the flag
  EXPECT_EQ(ReadU32(group + 8), 0x01u);
  EXPECT_EQ(CallNames(), Names{"EngineObject::SyncHandleFlags"});

  const uint32_t source = Allocate(64);
  WriteU32(group + 28, source);
  const uint32_t channel = Allocate(64);
  WriteU32(source + 32, channel);
  const uint32_t buffer = Counted("buffer released", 1);
  const uint32_t big = Allocate(48);
  WriteWords(big, {ReadU32(buffer), 1});
  const uint32_t data = Allocate(256);
  WriteU32(big + 32, data);
  Fake(0x82437E30, "DataChannel::Resolve", [&](kit::PPCContext& x, uint8_t* b) {
    kit::StoreU32(b, x.r3.u32, big);
    kit::StoreU32(b, x.r3.u32 + 4, 16);
    kit::AtomicFetchAdd32(b, big + 4, 1);
  });
  WriteU32(group + 8, 0x80);
  ClearCallLog();
  Run(0x823798D8, group);
  EXPECT_EQ(CallNames(), (Names{"DataChannel::Resolve", "TrailShapeRecord::Copy", "TrailShapeRecord::Transform",
                                "EngineObject::SyncHandleFlags"}));
  EXPECT_EQ(call_log()[1].r3, group + 720);
  EXPECT_EQ(call_log()[1].r4, data + 16);
  EXPECT_EQ(call_log()[2].r4, group + 544);
  EXPECT_EQ(ReadU32(big + 4), 1u);  // the temporary reference went again
  EXPECT_EQ(ReadU32(group + 8), 0u);
}

TEST_F(TrailGroupTest, ShapeRecordTransformAndCopy) {
  const uint32_t record = Allocate(208);
  for (int i = 0; i < 52; ++i) WriteF32(record + 4 * i, static_cast<float>(i + 1));
  const std::string before = ReadBytes(record, 208);
  const uint32_t identity = Allocate(64);
  WriteFloats(identity, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  Run(0x82378558, record, identity);
  EXPECT_EQ(ReadBytes(record, 208), before);
  // M swaps rows 0 and 1 and doubles row 3: M x R, M on the left.
  const uint32_t m = Allocate(64);
  WriteFloats(m, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2});
  Run(0x82378558, record, m);
  EXPECT_EQ(ReadF32(record), 5.0f);
  EXPECT_EQ(ReadF32(record + 16), 1.0f);
  EXPECT_EQ(ReadF32(record + 48), 26.0f);
  EXPECT_EQ(ReadF32(record + 64), 21.0f);
  EXPECT_EQ(ReadF32(record + 112), 58.0f);
  EXPECT_EQ(ReadBytes(record + 128, 80), before.substr(128));
  const uint32_t copy = Allocate(208);
  Run(0x82378B30, copy, record);
  EXPECT_EQ(ReadBytes(copy, 208), ReadBytes(record, 208));
}

TEST_F(TrailGroupTest, UpdateSegmentsThenInvertsThePlacement) {
  const uint32_t group = Allocate(928);
  const uint32_t segments = Allocate(8);
  WriteWords(segments, {0x41000000, 0x41000100});
  WriteWords(group + 664, {2, 4, 2, segments});
  for (int i = 0; i < 16; ++i) WriteF32(group + 128 + 4 * i, static_cast<float>(i));
  Fake(0x82403230, "TrailSegment::Update");
  Fake(0x82402488, "TrailSegment::UpdateFromOwner");
  std::vector<float> passed;
  Fake(0x820CD428, "Mat44::Invert", [&](kit::PPCContext& x, uint8_t* b) {
    EXPECT_EQ(x.r3.u32, group + 544);
    for (uint64_t r : {x.r5.u64, x.r6.u64, x.r7.u64, x.r8.u64, x.r9.u64, x.r10.u64}) {
      passed.push_back(std::bit_cast<float>(static_cast<uint32_t>(r >> 32)));
      passed.push_back(std::bit_cast<float>(static_cast<uint32_t>(r)));
    }
    for (uint32_t slot : {0x58u, 0x60u}) {
      const uint64_t r = kit::LoadU64(b, x.r1.u32 + slot);
      passed.push_back(std::bit_cast<float>(static_cast<uint32_t>(r >> 32)));
      passed.push_back(std::bit_cast<float>(static_cast<uint32_t>(r)));
    }
  });
  Run(0x823789D0, group);
  EXPECT_EQ(CallNames(), (Names{"TrailSegment::Update", "TrailSegment::UpdateFromOwner", "TrailSegment::Update",
                                "TrailSegment::UpdateFromOwner", "Mat44::Invert"}));
  EXPECT_EQ(call_log()[3].r3, 0x41000100u);
  EXPECT_EQ(call_log()[3].r4, group + 128);
  ASSERT_EQ(passed.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(passed[i], static_cast<float>(i));
}

TEST_F(TrailGroupTest, WorldBoundsTransformACopyOfTheLocalBox) {
  const uint32_t group = Allocate(928);
  WriteFloats(group + 512, {-1, -2, -3, 0, 1, 2, 3, 0});
  const uint32_t box = Allocate(32);
  Fake(0x823B0E58, "Aabb::Transform");
  EXPECT_EQ(Run(0x82378AC0, group, box), 1u);
  EXPECT_EQ(ReadBytes(box, 32), ReadBytes(group + 512, 32));
  EXPECT_EQ(call_log().back().r3, box);
  EXPECT_EQ(call_log().back().r4, group + 192);
}

TEST_F(TrailGroupTest, FindNearestPointKeepsTheFirstClosestSegment) {
  const uint32_t group = Allocate(928);
  const uint32_t segments = Allocate(12);
  WriteWords(segments, {0x41000000, 0x41000100, 0x41000200});
  WriteWords(group + 664, {3, 4, 3, segments});
  Fake(0x82401CC0, "TrailSegment::NearestPoint", [](kit::PPCContext& x, uint8_t* b) {
    const float d = x.r3.u32 == 0x41000000 ? 4.0f : 2.0f;  // the second and third tie
    kit::StoreF32(b, x.r5.u32, static_cast<float>(x.r3.u32 >> 8 & 0xF));
    x.f1.f64 = d;
  });
  const uint32_t point = Allocate(16);
  WriteFloats(point, {9, 9, 9, 9});
  const uint32_t best = Allocate(4);
  WriteF32(best, 1.0f);  // already closer than every segment
  EXPECT_EQ(Run(0x82378D20, group, point, best), 0u);
  EXPECT_EQ(ReadF32(best), 1.0f);
  EXPECT_EQ(ReadF32(point), 9.0f);
  WriteF32(best, 100.0f);
  EXPECT_EQ(Run(0x82378D20, group, point, best), 1u);
  EXPECT_EQ(ReadF32(best), 2.0f);
  EXPECT_EQ(ReadF32(point), 1.0f);  // the second segment's point
  WriteWords(group + 664, {0, 4, 0, 0});
  EXPECT_EQ(Run(0x82378D20, group, point, best), 0u);
}

TEST_F(TrailGroupTest, ContainsPointTestsTheBoxThenThePreciseShape) {
  const uint32_t group = Allocate(928);
  // Inverse placement: a translation by (-10, 0, 0).
  WriteFloats(group + 544, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10, 0, 0, 1});
  WriteF32(0x82000734, 0.25f);
  bool box_answer = true;
  std::vector<float> seen;
  Fake(0x823B1050, "Aabb::ContainsPoint", [&](kit::PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, group + 512);
    seen = {std::bit_cast<float>(static_cast<uint32_t>(x.r4.u64 >> 32)), std::bit_cast<float>(x.r4.u32),
            std::bit_cast<float>(static_cast<uint32_t>(x.r5.u64 >> 32)), static_cast<float>(x.f1.f64)};
    x.r3.u64 = box_answer ? 1 : 0;
  });
  uint32_t shape_answer = 0;
  uint32_t shape_seen = 0;
  Fake(0x8239BF78, "Shape::ContainsPoint", [&](kit::PPCContext& x, uint8_t* b) {
    shape_seen = x.r3.u32;
    EXPECT_EQ(kit::LoadF32(b, x.r4.u32), 2.0f);
    x.r3.u64 = shape_answer;
  });
  const uint32_t point = Allocate(16);
  WriteFloats(point, {12, 3, 4, 99});
  struct Case {
    bool box, precise, shape;
    uint32_t shape_answer, expected;
  };
  const Case cases[] = {
      {false, true, true, 1, 0}, {true, false, true, 0, 1}, {true, true, false, 0, 1},
      {true, true, true, 0, 0},  {true, true, true, 0x100, 0}, {true, true, true, 1, 1},
  };
  const uint32_t buffer = Allocate(48);
  const uint32_t data = Allocate(64);
  WriteU32(buffer + 32, data);
  for (const Case& c : cases) {
    box_answer = c.box;
    shape_answer = c.shape_answer;
    WriteU32(group + 680, c.shape ? buffer : 0);
    WriteU32(group + 684, 8);
    EXPECT_EQ(Run(0x82379AA8, group, point, c.precise ? 1u : 0u), c.expected);
    EXPECT_EQ(seen, (std::vector<float>{2, 3, 4, 0.25f}));
    if (c.shape && c.box && c.precise) {
      EXPECT_EQ(shape_seen, data + 8);
    }
  }
}

TEST_F(TrailGroupTest, SetShapeDataHoldsTheBufferAndTheOffsetFromTheHolder) {
  Spy(0x8232EAC0, "RefPtr::Assign");
  const uint32_t group = Allocate(928);
  const uint32_t buffer = Counted("released", 0);
  const uint32_t holder = Allocate(64);
  WriteU32(holder + 20, buffer);
  Run(0x82379678, group, holder, holder + 0x40);
  EXPECT_EQ(ReadU32(group + 680), buffer);
  EXPECT_EQ(ReadU32(buffer + 4), 1u);
  EXPECT_EQ(ReadU32(group + 684), 0x40u);
}

// --- segments and children ---

TEST_F(TrailGroupTest, AddSegmentAppendsOwnsAndUpdatesIt) {
  Fake(0x82402A10, "TrailSegment::TrailSegment");
  Fake(0x82402C78, "TrailSegment::Init");
  uint32_t owner_count = 0;
  Fake(0x82402E08, "TrailSegment::SetOwner",
       [&](kit::PPCContext& x, uint8_t* b) { owner_count = kit::LoadU32(b, kit::LoadU32(b, x.r4.u32) + 4); });
  FakeReturning(0x82403230, "TrailSegment::Update", 0x5A);
  Spy(0x820A7DE8, "PtrArray::Grow");
  const uint32_t group = Counted("group released", 1);
  const uint32_t big = Allocate(928);
  WriteWords(big, {ReadU32(group), 1});
  WriteWords(big + 664, {0, 4, 0, 0});
  EXPECT_EQ(Run(0x823796B0, big, 7u, 8u), 0x5Au);
  ASSERT_EQ(ReadU32(big + 672), 1u);
  const uint32_t segment = ReadU32(ReadU32(big + 676));
  EXPECT_EQ(alloc_sizes.front(), 224u);
  EXPECT_EQ(ReadU32(segment + 4), 1u);
  EXPECT_EQ(owner_count, 2u);
  EXPECT_EQ(ReadU32(big + 4), 1u);
  const auto init = std::find_if(call_log().begin(), call_log().end(),
                                 [](const kit::testing::LoggedCall& c) { return c.name == "TrailSegment::Init"; });
  ASSERT_NE(init, call_log().end());
  EXPECT_EQ(init->r4, 7u);
  EXPECT_EQ(init->r5, big + 192);
  EXPECT_EQ(init->r6, 8u);
  fail_allocations = true;
  EXPECT_EQ(Run(0x823796B0, big, 7u, 8u), 0u);
  EXPECT_EQ(ReadU32(big + 672), 1u);
}

TEST_F(TrailGroupTest, ClearSegmentsDetachesReleasesAndEmpties) {
  Fake(0x82402F98, "TrailSegment::Detach");
  const uint32_t group = Allocate(928);
  WriteWords(group + 664, {0, 6, 0, 0});
  Run(0x82379050, group);  // no segments: only capacity and count
  EXPECT_EQ(ReadU32(group + 668), 6u);
  EXPECT_TRUE(freed.empty());
  const uint32_t one = Counted("one released", 1);
  const uint32_t two = Counted("two released", 2);
  const uint32_t data = Allocate(8);
  WriteWords(data, {one, two});
  WriteWords(group + 664, {4, 6, 2, data});
  Run(0x82379050, group);
  EXPECT_EQ(CallNames(), (Names{"TrailSegment::Detach", "one released", "TrailSegment::Detach", "Heap::Free"}));
  EXPECT_EQ(call_log()[0].r4, 1u);
  EXPECT_EQ(ReadU32(two + 4), 1u);
  EXPECT_EQ(freed, std::vector<uint32_t>{data});
  EXPECT_EQ(ReadU32(group + 664), 0u);
  EXPECT_EQ(ReadU32(group + 668), 6u);
  EXPECT_EQ(ReadU32(group + 672), 0u);
  EXPECT_EQ(ReadU32(group + 676), 0u);
}

class TrailChildrenTest : public TrailGroupTest {
 protected:
  void SetUp() override {
    TrailGroupTest::SetUp();
    Fake(0x824333A8, "BuildAttachments");
    Fake(0x823376E0, "SceneObject::AppendChildRef", [this](kit::PPCContext& x, uint8_t* b) {
      links.push_back({x.r3.u32, kit::LoadU32(b, x.r4.u32)});
    });
    Fake(0x8232C790, "Scene::QueueLink", [this](kit::PPCContext& x, uint8_t* b) {
      EXPECT_EQ(x.r3.u32, 0x8263F940u);
      links.push_back({kit::LoadU32(b, x.r4.u32) | 1, kit::LoadU32(b, x.r5.u32)});
    });
    Fake(0x823632E8, "ActionRecord::Run", [this](kit::PPCContext& x, uint8_t* b) {
      const uint32_t index = (x.r4.u32 - records) / 56;
      const uint32_t child = index < children.size() ? children[index] : 0;
      kit::StoreU32(b, x.r3.u32, child);
      if (child) kit::AtomicFetchAdd32(b, child + 4, 1);
    });
    group = Allocate(928);
    source = Allocate(64);
    WriteU32(group + 28, source);
    data = Allocate(128);
    const uint32_t vtable = Allocate(128);
    WriteU32(vtable + 4 * 19, 0x82610200);
    WriteU32(data, vtable);
    Fake(0x82610200, "bounds");
    records = Allocate(56 * 8);
  }
  uint32_t Child(const std::string& name) {
    const uint32_t small = Counted(name, 1);
    const uint32_t child = Allocate(128);
    WriteWords(child, {ReadU32(small), 1});
    children.push_back(child);
    return child;
  }
  void Records(std::initializer_list<int16_t> parents) {
    uint32_t i = 0;
    for (int16_t p : parents) WriteU16(records + 56 * i++ + 2, static_cast<uint16_t>(p));
    WriteU32(data + 96, i);
    WriteU32(data + 100, records);
    WriteU32(source + 32, data);
  }
  uint32_t group = 0, source = 0, data = 0, records = 0;
  std::vector<uint32_t> children;
  std::vector<std::pair<uint32_t, uint32_t>> links;
};

TEST_F(TrailChildrenTest, WithoutDataNothingIsBuilt) {
  EXPECT_EQ(Run(0x82379C28, group), 0u);
  EXPECT_EQ(CallCount("BuildAttachments"), 0u);
}

TEST_F(TrailChildrenTest, NoRecordsStillBuildsAttachmentsBoundsAndTheFlag) {
  Records({});
  EXPECT_EQ(Run(0x82379C28, group), 1u);
  EXPECT_EQ(CallNames(), (Names{"BuildAttachments", "bounds"}));
  EXPECT_EQ(call_log()[1].r4, group + 512);
  EXPECT_EQ(ReadU32(group + 616) >> 24, 1u);
}

TEST_F(TrailChildrenTest, ChildrenHangBelowTheirParentRecordOrTheGroup) {
  const uint32_t a = Child("a"), b = Child("b");
  children.push_back(0);  // record 2 makes nothing
  const uint32_t d = Child("d"), e = Child("e");
  // b under a; d names record 2 (nothing), e names a later record (4 itself, not built yet).
  Records({-1, 0, -1, 2, 4});
  const uint32_t resource = Allocate(128);
  const uint32_t table = Allocate(16);
  WriteU32(source + 36, resource);
  WriteU32(resource + 64, table);
  WriteU32(source + 16, 0x1D);
  const uint32_t entry = Allocate(16);
  WriteU32(entry + 8, 0xBEEF);
  Fake(0x8240D330, "IdTable::Find", [&](kit::PPCContext& x, uint8_t*) {
    EXPECT_EQ(x.r3.u32, table);
    EXPECT_EQ(x.r4.u32, 0x1Du);
    x.r3.u64 = entry;
  });
  const uint32_t schema = Allocate(16);
  WriteU32(data + 24, schema);
  const uint32_t field = Allocate(16);
  WriteU32(field + 4, 1);
  FakeReturning(0x82358128, "PackedRecord::FindField", field);
  EXPECT_EQ(Run(0x82379C28, group), 1u);
  EXPECT_EQ(ReadU32(group + 612), 0xBEEFu);
  EXPECT_EQ(links, (std::vector<std::pair<uint32_t, uint32_t>>{{group, a}, {a, b}, {group, d}, {group, e}}));
  for (uint32_t child : {a, b, d, e}) {
    EXPECT_EQ(ReadU32(child + 36), 0x20u);
    EXPECT_EQ(ReadU32(child + 4), 1u);  // every temporary reference went again
  }
  EXPECT_EQ(CallCount("EngineObject::SyncHandleState"), 4u);
  EXPECT_EQ(freed.size(), 1u);  // the index map
}

TEST_F(TrailChildrenTest, AGroupInTheSceneQueuesItsChildrenAndRefreshUndoesThem) {
  const uint32_t a = Child("a");
  Records({-1});
  WriteU32(group + 64, Allocate(16));
  const uint32_t self = Counted("group released", 1);
  WriteWords(group, {ReadU32(self), 1});
  Run(0x8237A098, group);  // unbuilt with data: builds
  EXPECT_EQ(links, (std::vector<std::pair<uint32_t, uint32_t>>{{group | 1, a}}));
  EXPECT_EQ(ReadU32(a + 36), 0u);  // no mark field
  ClearCallLog();
  Run(0x8237A098, group);  // built with data: nothing
  EXPECT_TRUE(call_log().empty());

  std::vector<uint32_t> queued;
  Fake(0x8232CE18, "Scene::QueueDeactivate", [&](kit::PPCContext& x, uint8_t* b) {
    queued.push_back(kit::LoadU32(b, x.r4.u32));
  });
  const uint32_t second = Child("second");
  WriteU32(group + 68, a);
  WriteU32(a + 80, second);
  WriteU32(source + 32, 0);
  Run(0x8237A098, group);
  EXPECT_EQ(queued, (std::vector<uint32_t>{a, second}));
  EXPECT_EQ(ReadU32(group + 616) >> 24, 0u);
  EXPECT_EQ(ReadU32(a + 4), 1u);
  ClearCallLog();
  Run(0x8237A098, group);  // unbuilt without data: nothing
  EXPECT_TRUE(call_log().empty());
}

TEST_F(TrailChildrenTest, ActivateRegistersThenBuilds) {
  Records({});
  WriteU32(source + 16, 0x99);
  EXPECT_EQ(Run(0x8237A698, group), 1u);
  EXPECT_EQ(ReadU32(group + 620), 0u);
  EXPECT_EQ(ReadU32(ReadU32(kManager + 148)), 0x99u);
  EXPECT_EQ(ReadU32(group + 616) >> 24, 1u);
}

}  // namespace
}  // namespace veskara::guest
