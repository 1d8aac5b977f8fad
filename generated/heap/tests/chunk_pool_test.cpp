// Taking elements from and returning them to the chunked pools.

#include "heap/chunk_pool.h"
#include "heap_test_support.h"

namespace veskara::guest::testing {
namespace {

class ChunkPoolTest : public HeapTest {
 protected:
  void SetUp() override {
    arena_ = MakeArena(0x20000);
    pool_ = Allocate(20u);
    WriteWords(pool_, {0, 2, 0, 0, 4});  // growth step 2, four elements per chunk
  }
  uint32_t Chunks() const { return ReadU32(pool_ + 8u); }
  uint32_t Entry(uint32_t i, uint32_t word) const { return ReadU32(ReadU32(pool_ + 12u) + 8 * i + 4 * word); }
  uint32_t Take() { return static_cast<uint32_t>(Run(0x8233F2B0, pool_)); }
  // A pool of 72-byte elements laid out by hand: chunks with the given free counts.
  void HandMade72(std::initializer_list<uint32_t> free_counts) {
    const uint32_t table = Alloc(8 * static_cast<uint32_t>(free_counts.size()));
    uint32_t i = 0;
    for (const uint32_t free_count : free_counts) {
      const uint32_t chunk = Alloc(4 * 74);
      WriteU32(table + 8 * i, free_count);
      WriteU32(table + 8 * i + 4, chunk);
      ++i;
    }
    WriteWords(pool_, {i, 2, i, table, 4});
  }
  uint32_t arena_ = 0;
  uint32_t pool_ = 0;
};

TEST_F(ChunkPoolTest, ElementsComeInAscendingOrderFromEachNewChunk) {
  const uint32_t a = Take();
  ASSERT_NE(a, 0u);
  EXPECT_EQ(Chunks(), 1u);
  EXPECT_EQ(Entry(0, 1), a);
  EXPECT_EQ(Take(), a + 32);
  EXPECT_EQ(Take(), a + 64);
  EXPECT_EQ(Take(), a + 96);
  EXPECT_EQ(Entry(0, 0), 0u);
  const uint32_t b = Take();  // a second chunk of 4 x 34 bytes
  EXPECT_EQ(Chunks(), 2u);
  EXPECT_EQ(SizeOf(b), 144u);
  Take();
  Take();
  Take();
  Take();  // the chunk table grows by its step
  EXPECT_EQ(ReadU32(pool_ + 0u), 4u);
  EXPECT_EQ(Chunks(), 3u);
  ExpectConsistent(arena_);
}

TEST_F(ChunkPoolTest, NoRoomLeavesThePoolAsItWas) {
  WriteU32(pool_ + 16u, 0x10000);  // chunks larger than the arena
  EXPECT_EQ(Take(), 0u);
  EXPECT_EQ(Chunks(), 0u);
  ExpectConsistent(arena_);
}

TEST_F(ChunkPoolTest, ReleasingTheOnlyElementKeepsTheOnlyChunk) {
  HandMade72({3});
  const uint32_t chunk = Entry(0, 1);
  Run(0x8233B200, pool_, chunk + 72 * 2);
  EXPECT_EQ(Chunks(), 1u);
  EXPECT_EQ(Entry(0, 0), 4u);
  EXPECT_EQ(kit::LoadU16(base, chunk + 4 * 72 + 2 * 3), 2);  // index pushed on the free stack
}

TEST_F(ChunkPoolTest, AWhollyFreeChunkGoesWhenAnotherRemains) {
  HandMade72({1, 3, 2});
  const uint32_t first = Entry(0, 1);
  const uint32_t middle = Entry(1, 1);
  const uint32_t last = Entry(2, 1);
  Run(0x8233B200, pool_, middle + 72);
  EXPECT_EQ(Chunks(), 2u);
  EXPECT_EQ(Entry(0, 1), first);
  EXPECT_EQ(Entry(1, 1), last);  // later entries shift down, in order
  EXPECT_EQ(Entry(1, 0), 2u);
  Run(0x8233B200, pool_, first);
  Run(0x8233B200, pool_, first + 72);
  Run(0x8233B200, pool_, first + 144);
  EXPECT_EQ(Chunks(), 1u);
  EXPECT_EQ(Entry(0, 1), last);
  ExpectConsistent(arena_);
}

TEST_F(ChunkPoolTest, ElementOfNoChunkChangesNothing) {
  HandMade72({1});
  const std::string before = ReadBytes(ReadU32(pool_ + 12u), 8);
  Run(0x8233B200, pool_, Allocate(72));
  EXPECT_EQ(ReadBytes(ReadU32(pool_ + 12u), 8), before);
}

TEST_F(ChunkPoolTest, SixtyFourByteInstanceUsesItsOwnElementSize) {
  const uint32_t table = Alloc(8);
  const uint32_t chunk = Alloc(4 * 66);
  WriteWords(pool_, {1, 2, 1, table, 4});
  WriteWords(table, {0, chunk});
  Run(0x8233F678, pool_, chunk + 3 * 64);
  EXPECT_EQ(ReadU32(table), 1u);
  EXPECT_EQ(kit::LoadU16(base, chunk + 4 * 64), 3);
}

}  // namespace
}  // namespace veskara::guest::testing
