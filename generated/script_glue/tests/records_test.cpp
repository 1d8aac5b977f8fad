// Reference-pointer vectors, record vectors, the 624- and 672-byte pools and the property
// binding records of the script glue.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"
#include "object_model/tests/counted_objects.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class RecordsTest : public testing::WithCountedObjects<kit::testing::GuestTest> {
 protected:
  void SetUp() override {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) {
      allocs.push_back(c.r3.u32);
      const uint32_t block = Allocate(std::max<uint32_t>(c.r3.u32, 4));
      sizes[block] = c.r3.u32;
      c.r3.u64 = block;
    });
    Fake(0x82335C88, "Heap::Realloc", [this](kit::PPCContext& c, uint8_t* b) {
      reallocs.push_back(c.r4.u32);
      const uint32_t block = Allocate(c.r4.u32);
      const auto old = sizes.find(c.r3.u32);
      const uint32_t keep = old != sizes.end() ? std::min(old->second, c.r4.u32) : 0;
      if (c.r3.u32 != 0) std::memcpy(b + block, b + c.r3.u32, keep);
      sizes[block] = c.r4.u32;
      c.r3.u64 = block;
    });
    Fake(0x82335DC8, "Heap::Free", [this](kit::PPCContext& c, uint8_t*) { freed.push_back(c.r3.u32); });
  }
  std::vector<uint32_t> allocs, reallocs, freed;
  std::map<uint32_t, uint32_t> sizes;
};

TEST_F(RecordsTest, VectorDestructorReleasesEveryElementAndKeepsTheCounters) {
  const uint32_t vector = Allocate(20);
  const uint32_t data = Allocate(12);
  const uint32_t first = Counted("first destroyed", 1);
  const uint32_t third = Counted("third destroyed", 2);
  WriteWords(data, {first, 0, third});
  WriteWords(vector, {0x82999999, 3, 0, 3, data});
  Run(0x8237C758, vector);
  EXPECT_EQ(CallNames(), (Names{"first destroyed", "Heap::Free"}));
  EXPECT_EQ(ReadU32(third + 4), 1u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadU32(data + 4 * i), 0u);
  EXPECT_EQ(ReadU32(vector), 0x820136B4u);
  EXPECT_EQ(ReadU32(vector + 16), 0u);
  EXPECT_EQ(ReadU32(vector + 4), 3u);
  EXPECT_EQ(ReadU32(vector + 12), 3u);
  // No data: only the vtable word changes; the deleting form frees the vector with bit 0.
  ClearCallLog();
  WriteU32(vector, 0x82999999);
  EXPECT_EQ(Run(0x8237C800, vector, 1u), vector);
  EXPECT_EQ(CallNames(), Names{"Heap::Free"});
  EXPECT_EQ(freed.back(), vector);
  EXPECT_EQ(ReadU32(vector), 0x820136B4u);
}

TEST_F(RecordsTest, RecordVectorsGrowByTheirRuleAndConstructNewRecords) {
  const uint32_t vector = Allocate(20);
  WriteWords(vector, {0x8201522C, 0, 0, 0, 0});
  Run(0x8237C590, vector, 5u, 0u);
  EXPECT_EQ(allocs, std::vector<uint32_t>{5 * 64});
  EXPECT_EQ(ReadU32(vector + 4), 5u);
  const uint32_t data = ReadU32(vector + 16);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(ReadBytes(data + 64 * i + 40, 1), std::string(1, '\1'));
    EXPECT_EQ(ReadU32(data + 64 * i + 56), 0u);
  }
  WriteU32(data + 64 * 4 + 16, 0x4444);
  Run(0x8237C590, vector, 6u, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(vector + 4), 9u);  // 5 + 4
  EXPECT_EQ(reallocs, std::vector<uint32_t>{9 * 64});
  Run(0x8237C590, vector, 2u, 0xFFFFFFFFu);  // a smaller count keeps the records
  EXPECT_EQ(ReadU32(vector + 12), 2u);
  EXPECT_EQ(ReadU32(ReadU32(vector + 16) + 64 * 4 + 16), 0x4444u);
  Run(0x8237C590, vector, 0u, 7u);  // to 0: freed, the step kept
  EXPECT_EQ(ReadU32(vector + 16), 0u);
  EXPECT_EQ(ReadU32(vector + 4), 0u);
  EXPECT_EQ(ReadU32(vector + 12), 0u);
  EXPECT_EQ(ReadU32(vector + 8), 7u);
}

TEST_F(RecordsTest, FortyRecordsGrowByAnEighth) {
  const uint32_t vector = Allocate(20);
  const uint32_t data = Allocate(40 * 12);
  sizes[data] = 40 * 12;
  WriteWords(vector, {0x8201522C, 40, 0, 40, data});
  Run(0x8237B930, vector, 41u, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(vector + 4), 45u);
  EXPECT_EQ(ReadU32(vector + 12), 41u);
  EXPECT_EQ(ReadBytes(ReadU32(vector + 16) + 40 * 12 + 9, 1), std::string(1, '\1'));
}

TEST_F(RecordsTest, Pool672HandsOutBlocksInOrderAndReusesFreedOnes) {
  const uint32_t pool = Allocate(20);
  WriteWords(pool, {0, 4, 0, 0, 8});
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 8; ++i) blocks.push_back(static_cast<uint32_t>(Run(0x8237B7A0, pool)));
  EXPECT_EQ(allocs, std::vector<uint32_t>{8 * 674});
  for (uint32_t i = 1; i < 8; ++i) EXPECT_EQ(blocks[i], blocks[0] + 672 * i);
  Run(0x8237BC28, pool, blocks[3]);
  EXPECT_EQ(Run(0x8237B7A0, pool), blocks[3]);
  // A second chunk is released once wholly free; the only chunk never is.
  const uint32_t second = static_cast<uint32_t>(Run(0x8237B7A0, pool));
  EXPECT_EQ(ReadU32(pool + 8), 2u);
  Run(0x8237BC28, pool, second);
  EXPECT_EQ(ReadU32(pool + 8), 1u);
  EXPECT_EQ(freed, std::vector<uint32_t>{second});
  for (uint32_t b : blocks) Run(0x8237BC28, pool, b);
  EXPECT_EQ(ReadU32(pool + 8), 1u);
  EXPECT_EQ(ReadU32(ReadU32(pool + 12)), 8u);
}

TEST_F(RecordsTest, Pool624FreeOfABlockItDoesNotOwnChangesNothing) {
  const uint32_t pool = Allocate(20);
  const uint32_t table = Allocate(8);
  const uint32_t chunk = Allocate(4 * 626);
  WriteWords(table, {0, chunk});
  WriteWords(pool, {1, 4, 1, table, 4});
  Run(0x8237BAF0, pool, chunk + 624 * 2);
  EXPECT_EQ(ReadU32(table), 1u);
  EXPECT_EQ(ReadBytes(chunk + 4 * 624, 2), std::string("\0\2", 2));
  Run(0x8237BAF0, pool, chunk + 4 * 626 + 64);  // outside every chunk
  EXPECT_EQ(ReadU32(table), 1u);
}

TEST_F(RecordsTest, RegistrationsAppendOneRecordToTheCurrentClassTable) {
  const uint32_t pool = Allocate(20);
  WriteWords(pool, {0, 4, 0, 0, 8});
  WriteU32(0x8263FDE8, pool);
  struct Case {
    uint32_t routine, vtable, name, type_word, getter, setter;
  };
  const Case cases[] = {
      {0x8237A190, 0x82057AF0, 0x820132F0, 0x82013308, 0x82299FB8, 0x82235450},
      {0x8237C850, 0x820379F8, 0x820136B8, 0, 0x8237ACF0, 0x8237ACF8},
      {0x8237CA50, 0x82057AF0, 0x820136C0, 0, 0x8237B3B8, 0x8237ADF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.routine);
    const uint32_t table = Allocate(16);  // capacity 0: grows before storing
    WriteWords(table, {0, 2, 0, 0});
    WriteU32(0x8263FCC8, table);
    Run(c.routine);
    ASSERT_EQ(ReadU32(table + 8), 1u);
    EXPECT_GE(ReadU32(table), 1u);
    const uint32_t record = ReadU32(ReadU32(table + 12));
    ASSERT_NE(record, 0u);
    EXPECT_EQ(ReadU32(record), c.vtable);
    EXPECT_EQ(ReadU32(record + 4), c.name);
    EXPECT_EQ(ReadU32(record + 8), 1u);
    EXPECT_EQ(ReadU32(record + 12), c.type_word);
    EXPECT_EQ(ReadU32(record + 16), c.getter);  // the high word, then 0
    EXPECT_EQ(ReadU32(record + 20), 0u);
    EXPECT_EQ(ReadU32(record + 24), c.setter);
    EXPECT_EQ(ReadBytes(record + 28, 44), std::string(44, '\0'));
  }
}

TEST_F(RecordsTest, RegisteringForTwoClassesFillsEachTable) {
  const uint32_t pool = Allocate(20);
  WriteWords(pool, {0, 4, 0, 0, 8});
  WriteU32(0x8263FDE8, pool);
  const uint32_t a = Allocate(16), b = Allocate(16);
  WriteWords(a, {0, 4, 0, 0});
  WriteWords(b, {0, 4, 0, 0});
  WriteU32(0x8263FCC8, a);
  Run(0x8237CA50);
  WriteU32(0x8263FCC8, b);
  Run(0x8237CA50);
  EXPECT_EQ(ReadU32(a + 8), 1u);
  EXPECT_EQ(ReadU32(b + 8), 1u);
}

}  // namespace
}  // namespace veskara::guest
