#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_loop/object_by_id.h"
#include "engine_objects/class_info.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "managers/manager.h"
#include "strings/tests/engine_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;
constexpr uint32_t kManagerSlots = 0x82150000;
constexpr uint32_t kObjectSlots = 0x82151000;
constexpr uint32_t kCreator = 0x82152000;

class ObjectByIdTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    InstallModelHeap();
    manager = Allocate(128u, 16);
    Run(0x823274C0, manager, 0u);
    WriteU32(manager, FakeVtable(kManagerSlots));
    // Slot 20 looks the id up in the manager's key table.
    Fake(kManagerSlots + 4 * 20, "lookup", [](kit::PPCContext& c, uint8_t* b) {
      kit::Call(c, b, 0x82327868, c.r3.u32, c.r4.u32, c.r5.u32);
    });
    object_vtable = FakeVtable(kObjectSlots);
    Fake(kObjectSlots + 4 * 9, "set name", [](kit::PPCContext& c, uint8_t* b) {
      kit::Call(c, b, 0x823361F0, c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u8);
    });
    Fake(kCreator, "creator", [this](kit::PPCContext& c, uint8_t*) {
      if (fail_create) {
        c.r3.u64 = 0;
        return;
      }
      const uint32_t object = Allocate(48u, 16);
      kit::Call(c, base, 0x82339378, object);
      WriteU32(object, object_vtable);
      c.r3.u64 = object;
    });
    // The class record of category 2 names the manager and the creator.
    record = ObjectIds::ClassRecordOfCategory(2);
    WriteU32(record + 0u, manager);
    WriteU32(record + 16u, kCreator);
    ClearCallLog();
  }
  uint32_t Find(uint32_t id, bool create) {
    const uint32_t out = Allocate(4, 4);
    WriteU32(out, 0xBAD);
    Run(0x82312300, out, id, static_cast<uint8_t>(create));
    return ReadU32(out);
  }

  uint32_t manager = 0, object_vtable = 0, record = 0;
  bool fail_create = false;
};

TEST_F(ObjectByIdTest, CategoriesMapToTheirClassRecords) {
  struct Case { uint32_t id; uint32_t record; };
  const Case cases[] = {
      {0x00000000, 0}, {0x0B000001, 0}, {0x1B000001, 0}, {0x2E000001, 0}, {0x3F000000, 0},
      {0x02000001, 0x8255CF1C}, {0xC2000001, 0x8255CF1C},  // bits 30 and 31 play no part
      {0x05000001, 0x8255AED0}, {0x06000001, 0x8255AED0}, {0x2D000009, 0x82558E60}, {0x1F000000, 0x8255D338},
  };
  WriteU32(0x8255AED0, 0x4444);  // the manager word of the record of categories 5 and 6
  for (const Case& c : cases) {
    EXPECT_EQ(Run(0x823119A8, c.id), c.record) << std::hex << c.id;
    EXPECT_EQ(Run(0x82311EF0, c.id), c.record ? ReadU32(c.record) : 0u) << std::hex << c.id;
  }
  EXPECT_EQ(Run(0x82311EF0, 0x05000001u), 0x4444u);
  EXPECT_EQ(Run(0x82311EF0, 0x06000001u), 0x4444u);
}

TEST_F(ObjectByIdTest, IdsWithoutAManagerGiveNothingAndCallNothing) {
  for (uint32_t id : {0x00000000u, 0x0B000001u, 0x1B000001u, 0x2E000001u}) {
    EXPECT_EQ(Find(id, true), 0u);
  }
  EXPECT_TRUE(CallNames().empty());
}

TEST_F(ObjectByIdTest, AMissCreatesNamesAndRegistersTheObjectOnlyWhenAsked) {
  EXPECT_EQ(Find(0x02000007, false), 0u);
  EXPECT_EQ(CallNames(), (Names{"lookup"}));
  ClearCallLog();
  const uint32_t object = Find(0x02000007, true);
  ASSERT_NE(object, 0u);
  EXPECT_EQ(CallNames(), (Names{"lookup", "creator", "set name", "Heap::Alloc"}));  // a key node
  EXPECT_EQ(call_log()[1].r3, 0u);
  EXPECT_EQ(ReadU32(object + 8) & 0x30, 0x30u);  // created through the class, registered
  EXPECT_EQ(ReadU32(object + 16), 0x02000007u);
  EXPECT_EQ(ReadU32(object + 12), 0x8200CE24u);
  EXPECT_EQ(ReadU32(object + 4), 2u);  // the manager's reference and the caller's
  // Found again: the lookup's reference, no naming, no flag change.
  WriteU32(object + 8, ReadU32(object + 8) & ~0x20u);
  ClearCallLog();
  EXPECT_EQ(Find(0x02000007, true), object);
  EXPECT_EQ(CallNames(), (Names{"lookup"}));
  EXPECT_EQ(ReadU32(object + 4), 3u);
  EXPECT_EQ(ReadU32(object + 8) & 0x20, 0u);
}

TEST_F(ObjectByIdTest, ACreatorWithoutMemoryLeavesTheSlotEmpty) {
  fail_create = true;
  EXPECT_EQ(Find(0x02000008, true), 0u);
  EXPECT_EQ(CallNames(), (Names{"lookup", "creator"}));
}

}  // namespace
}  // namespace veskara::guest
