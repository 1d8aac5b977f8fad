// The keyed table with its occupancy mask, the self-relative records, the ratio, the scripted
// member's forwarders and the small managed class with its manager.

#include <tuple>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using SmallObjectsTest = kit::testing::GuestTest;

constexpr uint32_t kFind = 0x8230AE00;

class BitmaskTableTest : public SmallObjectsTest {
 protected:
  void SetUp() override {
    table_ = Allocate(600);
    entries_ = Allocate(70 * 32);
    WriteU32(table_ + 528, entries_);
    for (uint32_t i = 0; i < 70; ++i) WriteU32(entries_ + 32 * i, 100 + i);
    key_ = Allocate(4);
  }
  uint32_t FindKey(uint32_t key) {
    WriteU32(key_, key);
    return static_cast<uint32_t>(Run(kFind, table_, key_));
  }
  uint32_t table_ = 0, entries_ = 0, key_ = 0;
};

TEST_F(BitmaskTableTest, FindsTheFirstEntryInUseWithTheKey) {
  WriteU8(table_ + 552, 70);
  WriteU32(entries_ + 32 * 9, 105);                   // a second entry with key 105
  WriteU64(table_ + 568, (1ull << 5) | (1ull << 9));  // entries 5 and 9 in use
  WriteU64(table_ + 576, 1ull << 2);                  // entry 66 in use
  EXPECT_EQ(FindKey(105), entries_ + 32 * 5);
  EXPECT_EQ(FindKey(166), entries_ + 32 * 66) << "the second mask word serves entries 64 on";
  EXPECT_EQ(FindKey(107), 0u) << "an entry whose bit is clear is skipped though its key matches";
}

TEST_F(BitmaskTableTest, AnEmptyTableFindsNothing) {
  WriteU64(table_ + 568, ~0ull);
  EXPECT_EQ(FindKey(100), 0u);
}

TEST_F(SmallObjectsTest, RelativeRecordsFollowTwoSelfRelativeOffsets) {
  const uint32_t record = Allocate(64);
  const uint32_t middle = Allocate(64);
  const uint32_t target = Allocate(16);
  WriteU32(record + 12, middle - (record + 12));
  WriteU32(middle + 4, target - (middle + 4));
  EXPECT_EQ(Run(0x8230ADC8, 0u, record), target);
  WriteU32(middle + 4, 0);
  EXPECT_EQ(Run(0x8230ADC8, 0u, record), 0u);
  WriteU32(record + 12, 0);
  EXPECT_EQ(Run(0x8230ADC8, 0u, record), 0u);
}

TEST_F(SmallObjectsTest, IndexedRecordsComeFromTheTableOfTheHolder) {
  const uint32_t object = Allocate(64), holder = Allocate(64), table = Allocate(84 + 16 * 4);
  const uint32_t indexing = Allocate(32), middle = Allocate(16), target = Allocate(16);
  WriteU32(object + 28, holder);
  WriteU32(holder + 32, table);
  WriteU32(indexing + 24, 2);
  const uint32_t entry = table + 84 + 16 * 2;
  WriteU32(entry + 12, middle - (entry + 12));
  WriteU32(middle + 4, target - (middle + 4));
  EXPECT_EQ(Run(0x8230AE78, object, indexing), target);
  WriteU32(holder + 32, 0);
  EXPECT_EQ(Run(0x8230AE78, object, indexing), 0u);

  const uint32_t owner = Allocate(16);
  WriteU32(holder + 32, table);
  WriteU32(owner + 4, object);
  EXPECT_EQ(Run(0x8230AED8, owner), table);
  WriteU32(owner + 4, 0);
  EXPECT_EQ(Run(0x8230AED8, owner), 0u);
}

TEST_F(SmallObjectsTest, TheRatioIsNarrowedToSingle) {
  const uint32_t object = Allocate(600);
  WriteF32(object + 556, 1.0f);
  WriteF32(object + 560, 3.0f);
  EXPECT_EQ(RunF(0x8230AC90, object), static_cast<double>(1.0f / 3.0f));
  WriteF32(object + 556, 30.0f);
  WriteF32(object + 560, 4.0f);
  EXPECT_EQ(RunF(0x8230AC90, object), 7.5);
}

TEST_F(SmallObjectsTest, TheForwardersPassTheirArgumentsOnToSlots29And30) {
  const uint32_t object = Allocate(16), vtable = Allocate(31 * 4);
  std::vector<uint32_t> slots(31, 0);
  slots[29] = 0x82710000;
  slots[30] = 0x82710010;
  for (uint32_t i = 0; i < 31; ++i) WriteU32(vtable + 4 * i, slots[i]);
  WriteU32(object, vtable);
  double seen_f1 = 0;
  Fake(0x82710000, "get", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 + 1; });
  Fake(0x82710010, "set", [&](kit::PPCContext& c, uint8_t*) { seen_f1 = c.f1.f64; });
  EXPECT_EQ(Run(0x8230AC20, object, 41u), 42u);
  ctx.f1.f64 = 2.5;
  ctx.r5.u64 = 9;
  Run(0x8230ACC0, object, 77u);
  const auto& set = call_log().back();
  EXPECT_EQ(set.name, "set");
  EXPECT_EQ(set.r3, object);
  EXPECT_EQ(set.r4, 77u);
  EXPECT_EQ(set.r5, 0u) << "the third argument is null";
  EXPECT_EQ(seen_f1, 2.5) << "a floating argument reaches the setter unchanged";
}

class SmallObjectCreationTest : public SmallObjectsTest {
 protected:
  void SetUp() override {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(c.r3.u32); });
    Fake(0x82335DC8, "Heap::Free");
    Fake(0x82339378, "ManagedObject::ManagedObject");
    Fake(0x82307D08, "ChunkPool::Init");
    Fake(0x823555B0, "ChunkPool48::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(48); });
    Fake(0x82368280, "ChunkPool48::Free");
  }
};

TEST_F(SmallObjectCreationTest, CreateMakesAManagedObjectWithItsVtable) {
  const uint32_t object = static_cast<uint32_t>(Run(0x8230AD00));
  ASSERT_NE(object, 0u);
  EXPECT_EQ(ReadU32(object), 0x8200C700u);
  EXPECT_EQ(call_log()[0].r3, 48u);
  EXPECT_EQ(call_log()[1].r3, object);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Heap::Alloc", "ManagedObject::ManagedObject"}));
  FakeReturning(0x82335C38, "Heap::Alloc", 0);
  EXPECT_EQ(Run(0x8230AD00), 0u);
}

TEST_F(SmallObjectCreationTest, ThePooledCreatorMakesThePoolOnceAndTakesObjectsBack) {
  const uint32_t object = static_cast<uint32_t>(Run(0x8230E5D0, 0u));
  ASSERT_NE(object, 0u);
  EXPECT_EQ(ReadU32(object), 0x8200C700u);
  EXPECT_EQ(ReadU32(0x825BDA74) & 1, 1u);
  const uint32_t pool = ReadU32(0x825BDA70);
  ASSERT_NE(pool, 0u);
  const uint32_t vtable = Allocate(8);
  WriteVtable(vtable, {0, 0x82710000});
  Fake(0x82710000, "destroy");
  WriteU32(object, vtable);
  EXPECT_EQ(Run(0x8230E5D0, object), 0u);
  const auto& log = call_log();
  EXPECT_EQ(log[log.size() - 2].name, "destroy");
  EXPECT_EQ(log[log.size() - 2].r4, 0u);
  EXPECT_EQ(log.back().name, "ChunkPool48::Free");
  EXPECT_EQ(log.back().r3, pool + 8);
  EXPECT_EQ(log.back().r4, object);
  Run(0x8230E5D0, 0u);
  EXPECT_EQ(CallCount("ChunkPool::Init"), 1u);
}

TEST_F(SmallObjectCreationTest, TheManagerIsDestroyedAndFreedOnlyWhenAsked) {
  Fake(0x823275A8, "Manager::~Manager");
  const uint32_t manager = Allocate(64);
  Run(0x8230AD68, manager, 0u);
  EXPECT_EQ(ReadU32(manager), 0x8200C6A8u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Manager::~Manager"}));
  Run(0x8230AD68, manager, 1u);
  EXPECT_EQ(call_log().back().name, "Heap::Free");
  EXPECT_EQ(call_log().back().r3, manager);
}

TEST_F(SmallObjectsTest, IdentityOperationsAnswerTheirClassesValues) {
  WriteU32(0x82558BE8, 0x11111111);
  WriteU32(0x825BD9DC, 0x22222222);
  WriteU32(0x82558C38, 0x33333333);
  WriteU32(0x825BD9E4, 0x44444444);
  for (const auto& [function, expected] : std::vector<std::tuple<uint32_t, uint32_t>>{
           {0x8230AC30, 0x8200C658}, {0x8230AC40, 0x82558BE8}, {0x8230ACA0, 0x11111111},
           {0x8230AC50, 0x22222222}, {0x8230AC60, 0x8200C678}, {0x8230AC70, 0x82558C38},
           {0x8230ACB0, 0x33333333}, {0x8230AC80, 0x44444444}}) {
    EXPECT_EQ(Run(function), expected) << std::hex << function;
  }
  WriteU32(0x82558C38, 0x55555555);
  EXPECT_EQ(Run(0x8230ACB0), 0x55555555u);
}

}  // namespace
}  // namespace veskara::guest
