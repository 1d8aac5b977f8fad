#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_objects/class_info.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/ref_counting.h"
#include "engine_objects/managed_object.h"
#include "managers/manager.h"
#include "strings/tests/engine_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

// Addresses of fake virtual operations, inside the code range so the table reaches them.
constexpr uint32_t kSlotFake = 0x82100000;
uint32_t SlotFake(uint32_t slot) { return kSlotFake + 4 * slot; }

class EngineObjectTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    InstallModelHeap();
    vtable = FakeVtable(kSlotFake);
  }

  // A constructed engine object with the test's vtable.
  uint32_t NewObject(uint32_t size = 48u) {
    const uint32_t object = Allocate(size, 16);
    Run(0x82339378, object);
    WriteU32(object, vtable);
    return object;
  }
  void FakeSlot(uint32_t slot, std::string name, kit::testing::FakeBody body = {}) {
    Fake(SlotFake(slot), std::move(name), std::move(body));
  }

  uint32_t vtable = 0;
};

TEST_F(EngineObjectTest, ConstructionWritesTheDocumentedWords) {
  const uint32_t plain = Allocate(20u);
  Run(0x82336158, plain);
  const uint32_t managed = Allocate(48u);
  WriteU32(managed + 44, 0xDEADBEEF);
  Run(0x82339378, managed);
  for (const auto& [object, vt] : {std::pair{plain, 0x8200FA80u}, std::pair{managed, 0x8200FBA0u}}) {
    EXPECT_EQ(ReadU32(object), vt);
    EXPECT_EQ(ReadU32(object + 4), 0u);
    EXPECT_EQ(ReadU32(object + 8), 0xF000DB89u);
    EXPECT_EQ(ReadU32(object + 12), 0x8203BD3Cu);
    EXPECT_EQ(ReadU32(object + 16), 0xFFFFFFFFu);
  }
  for (uint32_t offset = 20; offset < 48; offset += 4) EXPECT_EQ(ReadU32(managed + offset), 0u) << offset;
}

TEST_F(EngineObjectTest, SetNameCopiesOrBorrowsAndFreesWhatItOwned) {
  const uint32_t object = NewObject();
  const uint32_t text = CString("hello");
  Run(0x823361F0, object, 7u, text, 1u);
  const uint32_t copy = ReadU32(object + 12);
  EXPECT_NE(copy, text);
  EXPECT_EQ(ReadCString(copy), "hello");
  EXPECT_EQ(BlockSize(copy), 6u);
  EXPECT_EQ(ReadU32(object + 8) & 0x40, 0x40u);
  Run(0x823361F0, object, 8u, copy, 1u);  // its own copy: only the hash
  EXPECT_EQ(ReadU32(object + 12), copy);
  EXPECT_EQ(ReadU32(object + 16), 8u);
  EXPECT_EQ(BlockSize(copy), 6u);
  Run(0x823361F0, object, 9u, text, 0u);
  EXPECT_EQ(ReadU32(object + 12), text);
  EXPECT_EQ(ReadU32(object + 8) & 0x40, 0u);
  EXPECT_EQ(BlockSize(copy), 0u);
  Run(0x823361F0, object, 10u, 0u, 1u);
  EXPECT_EQ(ReadU32(object + 12), 0u);
  fail_allocations_ = true;
  Run(0x823361F0, object, 11u, text, 1u);
  EXPECT_EQ(ReadU32(object + 12), 0u);  // no copy could be made: no name, not a borrowed one
  EXPECT_EQ(ReadU32(object + 8) & 0x40, 0u);
}

TEST_F(EngineObjectTest, SetFlagsKeepsTheProtectedBitsAndTellsSlot10) {
  FakeSlot(10, "FlagsChanged", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 77; });
  const uint32_t object = NewObject();
  struct Case { uint32_t argument; uint32_t stored; };
  for (const Case c : {Case{0, 0x1000C008}, Case{0xFFFFFFFF, 0xF000DB89}}) {
    WriteU32(object + 8, 0xF000DB89);
    ClearCallLog();
    EXPECT_EQ(Run(0x82336000, object, c.argument), 77u);
    EXPECT_EQ(ReadU32(object + 8), c.stored);
    EXPECT_EQ(call_log().at(0).r4, c.stored);
  }
}

TEST_F(EngineObjectTest, CopyConstructionDropsRegistrationAndCopiesAnOwnedName) {
  const uint32_t source = NewObject();
  Run(0x823361F0, source, 0x1234u, CString("src"), 1u);
  WriteU32(source + 8, 0xF000DB89 | 0x70);
  WriteU32(source + 4, 5);
  const uint32_t copy = Allocate(20u);
  EXPECT_EQ(Run(0x82336D20, copy, source), copy);
  EXPECT_EQ(ReadU32(copy + 4), 0u);
  EXPECT_EQ(ReadU32(copy + 8), 0xF000DB89u | 0x40);
  EXPECT_EQ(ReadU32(copy + 16), 0x1234u);
  EXPECT_NE(ReadU32(copy + 12), ReadU32(source + 12));
  EXPECT_EQ(ReadCString(ReadU32(copy + 12)), "src");
}

// A release below 1 goes to the release slot of the object's family, with the new count.
TEST_F(EngineObjectTest, AReleaseDispatchesToTheReleaseSlotItIsGiven) {
  struct Case { uint32_t slot; int32_t count; const char* called; };
  const Case cases[] = {{2, 1, "slot 2"}, {0, 1, "slot 0"}, {1, 1, "slot 1"}, {2, 2, nullptr}};
  for (const Case& c : cases) {
    ClearCallLog();
    FakeSlot(0, "slot 0");
    FakeSlot(1, "slot 1");
    FakeSlot(2, "slot 2");
    const uint32_t object = NewObject();
    WriteU32(object + 4, static_cast<uint32_t>(c.count));
    const int32_t left = c.slot == 2 ? ReleaseRef(ctx, base, object) : ReleaseRef(ctx, base, object, c.slot);
    EXPECT_EQ(left, c.count - 1);
    if (c.called) {
      EXPECT_EQ(CallNames(), Names{c.called});
      EXPECT_EQ(call_log()[0].r4, 0u) << "the new count";
    } else {
      EXPECT_TRUE(call_log().empty());
    }
  }
}

TEST_F(EngineObjectTest, TheLastReleaseGoesThroughTheClassOrSlot1) {
  const uint32_t info = Allocate(40);
  WriteU32(info + 16u, 0x82100400);
  Fake(0x82100400, "ClassFunction");
  FakeSlot(1, "Destroy");
  FakeSlot(4, "GetClassInfo", [info](kit::PPCContext& c, uint8_t*) { c.r3.u64 = info; });
  FakeSlot(7, "Deactivate");
  struct Case { uint32_t address; uint32_t flags; int32_t count; Names calls; };
  const Case cases[] = {
      {0x82336E10, 0, 0, {"Deactivate", "Destroy"}},
      {0x82336E10, 0x20, 0, {"Deactivate", "GetClassInfo", "ClassFunction"}},
      {0x82336E10, 0x20, -1, {}},
      {0x82336D88, 0, 0, {"Destroy"}},
      {0x82336D88, 0x20, 0, {"GetClassInfo", "ClassFunction"}},
      {0x82336D88, 0, 3, {}},
  };
  for (const Case& c : cases) {
    const uint32_t object = NewObject();
    WriteU32(object + 8, (0xF000DB89 & ~0x20u) | c.flags);
    ClearCallLog();
    EXPECT_EQ(static_cast<int32_t>(Run(c.address, object, c.count)), c.count);
    EXPECT_EQ(CallNames(), c.calls);
    if (!c.calls.empty()) {
      EXPECT_EQ(call_log().back().r3, object);
      if (c.calls.back() == "Destroy") {
        EXPECT_EQ(call_log().back().r4, 1u);
      }
    }
  }
}

TEST_F(EngineObjectTest, RenameRekeysOnlyARegisteredObjectWithAManager) {
  const uint32_t manager = Allocate(128u);
  uint32_t answer = manager;
  FakeSlot(3, "GetManager", [&answer](kit::PPCContext& c, uint8_t*) { c.r3.u64 = answer; });
  Fake(0x823279E8, "KeyTable::Rekey");
  struct Case { uint32_t flags; uint32_t new_hash; uint32_t manager; Names calls; };
  const Case cases[] = {
      {0x10, 5, manager, {"GetManager", "KeyTable::Rekey"}},
      {0x10, 4, manager, {}},  // unchanged hash
      {0x00, 5, manager, {}},  // not registered
      {0x10, 5, 0, {"GetManager"}},
  };
  for (const Case& c : cases) {
    const uint32_t object = NewObject();
    WriteU32(object + 16, 4);
    WriteU32(object + 8, c.flags);
    answer = c.manager;
    ClearCallLog();
    Run(0x823362C8, object, c.new_hash, CString("n"), 0u);
    EXPECT_EQ(ReadU32(object + 16), c.new_hash);
    EXPECT_EQ(CallNames(), c.calls);
    if (CallCount("KeyTable::Rekey")) {
      EXPECT_EQ(call_log().back().r3, manager + 56u);
      EXPECT_EQ(call_log().back().r4, object);
      EXPECT_EQ(call_log().back().r5, 4u);
    }
  }
}

TEST_F(EngineObjectTest, HandleMirrorsAreWrittenOnlyForObjectsWithAHandle) {
  const uint32_t table = Allocate(16 * 8);
  WriteU32(0x8263FBACu, table);
  const uint32_t object = NewObject(108);
  WriteU32(object + 8, 0xABCD);
  WriteU32(object + 36, 0x1234);
  WriteU32(object + 32, 0x30000003);  // index 3 in the low 28 bits
  Run(0x823364C0, object);
  Run(0x823364F0, object);
  EXPECT_EQ(ReadU32(table + 16 * 3 + 4), 0xABCDu);
  EXPECT_EQ(ReadU32(table + 16 * 3 + 8), 0x1234u);
  WriteU32(object + 32, 0x30000000);
  WriteU32(object + 8, 0x1);
  Run(0x823364C0, object);
  EXPECT_EQ(ReadU32(table + 4), 0u);
}

TEST_F(EngineObjectTest, EventsAndManagerHandBacksReachTheirTargets) {
  Fake(0x823E4E08, "Subscribe", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Fake(0x823E4FE0, "Unsubscribe");
  const uint32_t object = NewObject();
  EXPECT_EQ(Run(0x82336028, object, 0x55u), 1u);
  Run(0x82336040, object, 0xFFFFFFFFu);
  EXPECT_EQ(CallNames(), (Names{"Subscribe", "Unsubscribe"}));
  for (const auto& call : call_log()) {
    EXPECT_EQ(call.r3, 0x8265EFF0u);
    EXPECT_EQ(call.r4, object);
  }
  EXPECT_EQ(call_log()[1].r5, 0xFFFFFFFFu);
  const uint32_t manager = NewObject();
  FakeSlot(3, "GetManager", [manager](kit::PPCContext& c, uint8_t*) { c.r3.u64 = manager; });
  FakeSlot(18, "Unregister");
  FakeSlot(19, "Release");
  ClearCallLog();
  Run(0x82336058, object);
  Run(0x823360F8, object);
  EXPECT_EQ(CallNames(), (Names{"GetManager", "Release", "GetManager", "Unregister"}));
  EXPECT_EQ(call_log()[1].r4, object);
  EXPECT_EQ(call_log()[3].r3, manager);
}

TEST_F(EngineObjectTest, ViewEntriesForwardTheirArguments) {
  Fake(0x823C4298, "Enter", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = c.r5.u64 + 1; });
  Fake(0x823C3470, "EnterShifted", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u64 * 10 + c.r4.u64; });
  EXPECT_EQ(Run(0x823360A8, 1u, 2u, 3u), 4u);
  EXPECT_EQ(Run(0x82336148, 9u, 2u, 3u), 23u);
}

TEST_F(EngineObjectTest, CreateLinkedObjectTiesTheNewObjectToItsOwner) {
  const uint32_t owner = NewObject();
  const uint32_t made = Allocate(32);
  uint32_t answer = made;
  Fake(0x82100500, "Creator", [&answer](kit::PPCContext& c, uint8_t*) { c.r3.u64 = answer; });
  const uint32_t record = Allocate(8);
  WriteU32(record + 4, 0x82100500);
  const uint32_t out = Allocate(4);
  Run(0x82339D38, out, owner, record);
  EXPECT_EQ(ReadU32(out), made);
  EXPECT_EQ(ReadU32(made + 4), 1u);
  EXPECT_EQ(ReadU32(made + 8), owner);
  EXPECT_EQ(ReadU32(owner + 4), 1u);
  EXPECT_EQ(ReadU32(made + 12), 0x2u);
  EXPECT_EQ(call_log().at(0).r3, 0u);
  answer = 0;
  Run(0x82339D38, out, owner, record);
  EXPECT_EQ(ReadU32(out), 0u);
}

// Class records: a type chain root <- middle <- leaf, and an unrelated branch.
class ClassInfoTest : public EngineObjectTest {
 protected:
  void SetUp() override {
    EngineObjectTest::SetUp();
    root = MakeClass(0, 0x82100600, "root");
    middle = MakeClass(TypeOf(root), 0x82100610, "middle");
    leaf = MakeClass(TypeOf(middle), 0x82100620, "leaf");
    other = MakeClass(0, 0x82100630, "other");
    Fake(0x82249488, "Report");
    maker = NewObject();
    FakeSlot(5, "MadeClass", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = maker_class; });
  }
  uint32_t TypeOf(uint32_t info) const { return ReadU32(info + 4); }
  uint32_t MakeClass(uint32_t parent_type, uint32_t function, const std::string& name) {
    const uint32_t info = Allocate(40);
    const uint32_t type = Allocate(16);
    WriteTypeDescriptor(type, parent_type);
    WriteU32(type + 4, CString(name));
    WriteU32(info + 4, type);
    WriteU32(info + 16, function);
    Fake(function, "make " + name, [this](kit::PPCContext& c, uint8_t*) {
      c.r3.u64 = fail_create ? 0 : NewObject();
    });
    return info;
  }
  uint32_t root = 0, middle = 0, leaf = 0, other = 0, maker = 0, maker_class = 0;
  bool fail_create = false;
};

TEST_F(ClassInfoTest, TheRequestedThenTheMakersThenTheBaseClassIsMade) {
  struct Case { uint32_t requested; uint32_t made_by_maker; const char* made; size_t reports; };
  const Case cases[] = {
      {middle, 0, "make middle", 0},   // a class counts as derived from itself
      {leaf, 0, "make leaf", 0},
      {other, 0, "make middle", 1},    // unrelated request, maker names none: the base
      {0, leaf, "make leaf", 0},       // the maker's class derives from the base
      {0, other, "make middle", 1},
      {other, root, "make middle", 2}, // the maker's class is a parent, not derived
  };
  for (const Case& c : cases) {
    maker_class = c.made_by_maker;
    ClearCallLog();
    const uint32_t object = static_cast<uint32_t>(Run(0x82336EB0, maker, middle, c.requested));
    ASSERT_NE(object, 0u);
    EXPECT_EQ(CallCount(c.made), 1u) << c.made;
    EXPECT_EQ(CallCount("Report"), c.reports);
    EXPECT_EQ(ReadU32(object + 8), 0xF000DB89u | 0x20);
  }
  fail_create = true;
  EXPECT_EQ(Run(0x82336EB0, maker, middle, 0u), 0u);
}

TEST_F(ClassInfoTest, AMismatchReportsBothTypeNames) {
  Run(0x82336EB0, maker, middle, other);
  const auto& report = call_log().at(0);
  EXPECT_EQ(report.r3, 3u);
  EXPECT_EQ(report.r4, 0x8200FAC0u);
  EXPECT_EQ(ReadCString(static_cast<uint32_t>(report.r5)), "other");
  EXPECT_EQ(ReadCString(static_cast<uint32_t>(report.r6)), "middle");
}

}  // namespace
}  // namespace veskara::guest
