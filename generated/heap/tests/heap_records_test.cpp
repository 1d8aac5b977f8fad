// Expiry records: attaching, ageing through the tables, release on memory pressure.

#include "heap_test_support.h"

namespace veskara::guest::testing {
namespace {

class RecordTest : public HeapTest {
 protected:
  void SetUp() override { arena_ = MakeArena(0x40000); }

  uint32_t Table(uint32_t t) const { return HeapArena::RecordTableAt(arena_, t); }
  uint32_t Chunks(uint32_t t) const { return kit::LoadU16(base, Table(t) + 6u); }
  uint32_t Record(uint32_t pointer) const { return ReadU32(pointer - 12); }
  bool HasRecord(uint32_t pointer) const { return (FlagsOf(pointer) & 0x4) != 0; }
  void Age(int passes = 1) {
    for (int i = 0; i < passes; ++i) Run(0x8233DCD0, arena_);
  }
  uint32_t Expiring(uint32_t slot, uint32_t countdown, uint32_t follow_up) {
    return static_cast<uint32_t>(Run(0x82335D60, 64u, countdown, follow_up, slot, 0u));
  }
  uint32_t arena_ = 0;
};

TEST_F(RecordTest, AllocExpiringAttachesARecordInTableTwo) {
  const uint32_t slot = Allocate(4);
  Run(0x82335FA0, Alloc(16), 0u);
  const uint32_t p = Expiring(slot, 3, 7);
  ASSERT_NE(p, 0u);
  EXPECT_EQ(ReadU32(slot), p);
  ASSERT_TRUE(HasRecord(p));
  const uint32_t record = Record(p);
  EXPECT_EQ(kit::LoadU16(base, record + 0u), 3);
  EXPECT_EQ(kit::LoadU16(base, record + 2u), 7);
  EXPECT_EQ(kit::LoadU8(base, record + 4u), 2);
  EXPECT_EQ(ReadU32(record + 8u), p - 16);
  // The move handler lives in the record while it is on.
  Run(0x82335FA0, p, 0x82501000u);
  EXPECT_EQ(ReadU32(record + 12u), 0x82501000u);
  ExpectConsistent(arena_);
}

TEST_F(RecordTest, AttachingAgainInTheSameTableOnlyRefreshes) {
  const uint32_t p = Alloc(64);
  Run(0x82335E98, p, 2u, 0u);
  const uint32_t record = Record(p);
  Run(0x82335E98, p, 9u, 4u);
  EXPECT_EQ(Record(p), record);
  EXPECT_EQ(kit::LoadU16(base, record), 9);
  EXPECT_EQ(kit::LoadU16(base, record + 2), 4);
  EXPECT_EQ(ReadU32(Table(2) + 0u) != 0, true);
  EXPECT_EQ(ReadU32(ReadU32(Table(2))), 1u);  // one record in the one chunk
}

TEST_F(RecordTest, FollowUpDecidesWhatExpiryDoes) {
  const uint32_t release = Allocate(4);
  const uint32_t keep = Allocate(4);
  const uint32_t second = Allocate(4);
  Expiring(release, 1, 0);
  Expiring(keep, 1, 0xFFFF);
  const uint32_t p = Expiring(second, 1, 5);
  Age();
  EXPECT_EQ(ReadU32(release), 0u);  // released on the first pass
  ASSERT_NE(ReadU32(keep), 0u);     // kept in table 0 with countdown 0
  EXPECT_EQ(kit::LoadU8(base, Record(ReadU32(keep)) + 4u), 0);
  EXPECT_EQ(kit::LoadU16(base, Record(ReadU32(keep))), 0);
  EXPECT_EQ(kit::LoadU8(base, Record(p) + 4u), 1);
  ExpectConsistent(arena_);
  Age(4);
  EXPECT_EQ(ReadU32(second), p);
  Age();
  EXPECT_EQ(ReadU32(second), 0u);  // five passes after its move to table 1
  Age(10);
  EXPECT_NE(ReadU32(keep), 0u);  // table 0 is never aged
  ExpectConsistent(arena_);
}

TEST_F(RecordTest, FreeingLeavesAnEmptyRecordThatTheNextPassRemoves) {
  for (const uint32_t follow_up : {0u, 3u}) {
    const uint32_t p = Alloc(64);
    Run(0x82335E98, p, 50u, follow_up);
    if (follow_up) {  // into table 1 first
      Run(0x82335E98, p, 1u, follow_up);
      Age();
      ASSERT_EQ(kit::LoadU8(base, Record(p) + 4u), 1);
    }
    const uint32_t record = Record(p);
    Free(p);
    EXPECT_EQ(ReadU32(record + 8u), 0u);
    ExpectConsistent(arena_);
    Age();
    EXPECT_EQ(Chunks(1), 0u);
    EXPECT_LE(Chunks(2), 1u);
    ExpectConsistent(arena_);
  }
}

TEST_F(RecordTest, NewRecordFillsFromTheSecondChunkOn) {
  const uint32_t table = Table(1);
  const uint32_t first = static_cast<uint32_t>(Run(0x8233DB18, table));
  EXPECT_EQ(Chunks(1), 1u);
  // With one chunk a second one is appended although the first has room.
  const uint32_t second = static_cast<uint32_t>(Run(0x8233DB18, table));
  EXPECT_EQ(Chunks(1), 2u);
  EXPECT_NE(second, first + 16);
  const uint32_t third = static_cast<uint32_t>(Run(0x8233DB18, table));
  EXPECT_EQ(third, second + 16);
  for (int i = 3; i < 129; ++i) Run(0x8233DB18, table);
  EXPECT_EQ(Chunks(1), 2u);
  Run(0x8233DB18, table);
  EXPECT_EQ(Chunks(1), 3u);
  // Growing past 32 chunks grows the chunk array and keeps its entries.
  for (int i = 0; i < 40 * 128; ++i) Run(0x8233DB18, table);
  EXPECT_EQ(kit::LoadU16(base, table + 4u), 64);
  EXPECT_EQ(ReadU32(ReadU32(table) + 4), first);
  ExpectConsistent(arena_);
}

TEST_F(RecordTest, RemoveMovesTheLastRecordIntoTheGap) {
  const uint32_t a = Alloc(64);
  const uint32_t b = Alloc(64);
  Run(0x8233DC28, arena_, a - 16, 1u, 9u, 0u);
  Run(0x8233DC28, arena_, b - 16, 1u, 9u, 0u);  // second chunk, its only record
  const uint32_t record_a = Record(a);
  const uint32_t record_b = Record(b);
  ASSERT_EQ(Chunks(1), 2u);
  // Removing a: b's record moves into a's place and b follows it; the emptied chunk goes.
  WriteU32(a - 12, ReadU32(record_a + 12u));
  WriteU32(a - 8, SizeOf(a));
  Run(0x8233C768, Table(1), record_a);
  EXPECT_EQ(Record(b), record_a);
  EXPECT_EQ(ReadU32(record_a + 8u), b - 16);
  EXPECT_EQ(Chunks(1), 1u);
  (void)record_b;
  // Removing the last record copies nothing.
  const uint32_t last = Record(b);
  WriteU32(b - 12, 0);
  WriteU32(b - 8, SizeOf(b));
  Run(0x8233C768, Table(1), last);
  EXPECT_EQ(Chunks(1), 0u);
  ExpectConsistent(arena_);
}

TEST_F(RecordTest, FullArenaReleasesTableZeroBlocksBeforeFailing) {
  const uint32_t kept = Allocate(4);
  Expiring(kept, 1, 0xFFFF);
  Age();  // now in table 0
  ASSERT_NE(ReadU32(kept), 0u);
  // Fill the rest of the arena.
  while (Alloc(1024, 0x40u) != 0) {
  }
  while (Alloc(0, 0x40u) != 0) {
  }
  EXPECT_EQ(Alloc(48, 0x40u), 0u);
  const uint32_t p = Alloc(48);  // the table-0 block gives its room
  EXPECT_NE(p, 0u);
  EXPECT_EQ(ReadU32(kept), 0u);
  ExpectConsistent(arena_);
}

TEST_F(RecordTest, PurgeRecordsReleasesTablesAndKeepsTableTwoUnlessAsked) {
  const uint32_t in0 = Allocate(4);
  const uint32_t in2 = Allocate(4);
  Expiring(in0, 1, 0xFFFF);
  Age();
  Expiring(in2, 5, 0);
  Run(0x8233C908, arena_, 0u);
  EXPECT_EQ(ReadU32(in0), 0u);
  EXPECT_NE(ReadU32(in2), 0u);
  EXPECT_EQ(ReadU32(Table(0)), 0u);
  Run(0x8233CA78, arena_);
  EXPECT_EQ(ReadU32(in2), 0u);
  EXPECT_EQ(ReadU32(Table(2)), 0u);
  ExpectConsistent(arena_);
}

TEST_F(RecordTest, PurgeAndRetryLeavesTheLastChunkAndTableTwo) {
  // Table 0 with two chunks: the first holds a small block, the second (last) a large one.
  const uint32_t small = Alloc(64);
  const uint32_t large = Alloc(4096);
  const uint32_t small_slot = Allocate(4);
  const uint32_t large_slot = Allocate(4);
  Run(0x82335EF0, small, small_slot);
  Run(0x82335EF0, large, large_slot);
  Run(0x8233DC28, arena_, small - 16, 0u, 0u, 0u);
  Run(0x8233DC28, arena_, large - 16, 0u, 0u, 0u);
  const uint32_t in2 = Alloc(4096);
  Run(0x8233DC28, arena_, in2 - 16, 2u, 5u, 0u);
  ASSERT_EQ(Chunks(0), 2u);
  // A request only the large blocks could serve: the last chunk is never searched, so the
  // whole of table 0 goes.
  Run(0x8233C970, arena_, 4096u);
  EXPECT_EQ(Chunks(0), 0u);
  EXPECT_EQ(ReadU32(small_slot), 0u);
  EXPECT_EQ(ReadU32(large_slot), 0u);
  EXPECT_TRUE(HasRecord(in2));
  ExpectConsistent(arena_);
}

}  // namespace
}  // namespace veskara::guest::testing

namespace veskara::guest::testing {
namespace {

using RecordDeathTest = RecordTest;

TEST_F(RecordDeathTest, NoRoomForARecordChunkStopsWithAFatalError) {
  while (Alloc(1024, 0x40u) != 0) {
  }
  const uint32_t p = Alloc(0, 0x40u);
  ASSERT_NE(p, 0u);
  EXPECT_DEATH(Run(0x82335E98, p, 1u, 0u), "no room left for a chunk of expiry records");
}

}  // namespace
}  // namespace veskara::guest::testing
