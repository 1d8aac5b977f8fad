// The free lists: insertion with node reuse, floor lookup, the spare arrays and the rebuild.

#include "heap_test_support.h"

namespace veskara::guest::testing {
namespace {

using FreeListTest = HeapTest;

// A list of our own over scratch memory: headers of fake free blocks at chosen addresses.
class ListFixture : public HeapTest {
 protected:
  void SetUp() override {
    arena_ = MakeArena(0x20000);
    list_ = HeapArena::FreeListAt(arena_, 4);
  }
  uint32_t FakeBlock(uint32_t size = 16) {
    const uint32_t h = Allocate(16 + size);
    WriteU32(h + 8, size | 1);
    return h;
  }
  uint32_t Insert(uint32_t h) { return static_cast<uint32_t>(Run(0x8233B538, list_, h)); }
  void Take(uint32_t h) {  // as allocation does: the node is emptied in place
    WriteU32(ReadU32(h + 4), 0);
    WriteU32(h + 4, 0);
    WriteU32(list_ + 32u, ReadU32(list_ + 32u) + 1);
  }
  std::vector<uint32_t> Keys() const {
    std::vector<uint32_t> keys;
    const uint32_t index = ReadU32(list_ + 12u);
    for (uint32_t e = 0; e < ReadU32(list_ + 24u); ++e) {
      for (uint32_t n = index + 12 * e; n != 0; n = ReadU32(n + 4)) keys.push_back(ReadU32(n + 8));
    }
    return keys;
  }
  uint32_t arena_ = 0;
  uint32_t list_ = 0;
};

TEST_F(ListFixture, InsertKeepsAddressOrderAndLinksTheHeader) {
  const uint32_t a = FakeBlock();
  const uint32_t b = FakeBlock();
  const uint32_t c = FakeBlock();
  const uint32_t pool = PoolCount(arena_);
  EXPECT_EQ(Insert(c), 1u);
  EXPECT_EQ(Insert(a), 1u);
  EXPECT_EQ(Insert(b), 1u);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{0, a, b, c}));
  EXPECT_EQ(ReadU32(b), list_);
  EXPECT_EQ(ReadU32(ReadU32(b + 4)), b);
  EXPECT_EQ(PoolCount(arena_), pool + 3);
  EXPECT_EQ(ReadU32(list_ + 28u), 3u);
}

TEST_F(ListFixture, InsertOfAListedBlockChangesNothing) {
  const uint32_t a = FakeBlock();
  Insert(a);
  const uint32_t pool = PoolCount(arena_);
  EXPECT_EQ(Insert(a), 0u);
  EXPECT_EQ(PoolCount(arena_), pool);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{0, a}));
}

TEST_F(ListFixture, EmptyNodesAreReusedInPlace) {
  const uint32_t a = FakeBlock();
  const uint32_t b = FakeBlock();
  const uint32_t c = FakeBlock();
  Insert(a);
  Insert(c);
  Take(a);
  const uint32_t pool = PoolCount(arena_);
  // b falls just after the empty node of a: that node is taken over.
  const uint32_t node_of_a = ReadU32(list_ + 4);
  EXPECT_EQ(Insert(b), 1u);
  EXPECT_EQ(ReadU32(b + 4), node_of_a);
  EXPECT_EQ(PoolCount(arena_), pool);
  EXPECT_EQ(ReadU32(list_ + 32u), 0u);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{0, b, c}));
  // The node after the floor is reused when it is empty.
  Take(c);
  const uint32_t between = FakeBlock();
  EXPECT_EQ(Insert(between), 1u);
  EXPECT_EQ(PoolCount(arena_), pool);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{0, b, between}));
}

TEST_F(ListFixture, FindFloorUsesTheIndexAndTheChains) {
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 6; ++i) blocks.push_back(FakeBlock());
  for (int i = 0; i < 3; ++i) Insert(blocks[2 * i]);
  Run(0x8233C160, arena_);  // the three become index entries
  EXPECT_EQ(ReadU32(list_ + 24u), 4u);
  Insert(blocks[3]);                         // an overflow node after entry 2
  struct Case {
    uint32_t key;
    uint32_t expected_key;
  };
  for (const Case c : {Case{blocks[0], blocks[0]}, Case{blocks[1], blocks[0]}, Case{blocks[3] + 4, blocks[3]},
                       Case{blocks[5] + 100, blocks[4]}, Case{1, 0}}) {
    const uint32_t node = static_cast<uint32_t>(Run(0x8233B490, list_, c.key));
    EXPECT_EQ(ReadU32(node + 8), c.expected_key) << std::hex << c.key;
  }
}

TEST_F(ListFixture, PrepareSpareOnlyWhenTheListChanged) {
  EXPECT_EQ(Run(0x8233BB70, list_), 0u);  // no pool and no empty nodes
  Insert(FakeBlock());
  EXPECT_EQ(Run(0x8233BB70, list_), 1u);
  EXPECT_NE(ReadU32(list_ + 16u), 0u);
  EXPECT_EQ(ReadU32(list_ + 36u), 2u + 10u);
  EXPECT_EQ(Run(0x8233BB70, list_), 0u);  // a spare is waiting already
  Run(0x8233C160, arena_);
  EXPECT_EQ(ReadU32(list_ + 16u), 0u);
}

TEST_F(ListFixture, SpareThatCannotBeAllocatedDoesNotLoopTheRebuild) {
  // Fill the arena so that no spare array fits, then give list 4 a pool node.
  while (Alloc(256, 0x40u) != 0) {
  }
  while (Alloc(0, 0x40u) != 0) {
  }
  const uint32_t a = FakeBlock();
  Insert(a);
  const uint32_t pool = PoolCount(arena_);
  EXPECT_EQ(Run(0x8233BB70, list_), 0u);
  Run(0x8233C160, arena_);  // returns, keeping the list and its pool nodes
  EXPECT_EQ(PoolCount(arena_), pool);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{0, a}));
}

TEST_F(FreeListTest, RebuildAfterTheThresholdReturnsThePool) {
  const uint32_t arena = MakeArena(0x80000);
  const uint32_t big = Alloc(3008);
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 1100; ++i) blocks.push_back(Alloc(16));
  Free(big);
  // Every other block freed: each needs a node of its own.
  size_t next = 0;
  auto free_until = [&](uint32_t count) {
    while (PoolCount(arena) < count) {
      Free(blocks[next]);
      next += 2;
    }
  };
  free_until(243);
  ASSERT_EQ(PoolCount(arena), 243u);
  // Its remainder moves to another list and takes the 244th node; the search ran before that.
  ASSERT_NE(Alloc(2900), 0u);
  EXPECT_EQ(PoolCount(arena), 244u);
  ExpectConsistent(arena);
  // With 244 nodes out, the next allocation rebuilds first (the old index arrays it then
  // releases take the first nodes of the fresh pool).
  Alloc(16);
  EXPECT_LE(PoolCount(arena), 2u);
  EXPECT_GT(ReadU32(HeapArena::FreeListAt(arena, 4) + 24u), 100u);
  EXPECT_EQ(ReadU32(0x8263FE08u), 0u);
  ExpectConsistent(arena);
  // A release that takes the 244th node rebuilds after itself.
  free_until(243);
  Free(blocks[next]);
  EXPECT_LE(PoolCount(arena), 2u);
  ExpectConsistent(arena);
}

TEST_F(FreeListTest, SearchesStartAtTheRequestsClass) {
  const uint32_t arena = MakeArena(0x10000);
  // Holes: 16 bytes (list 4) low, 3000 bytes (list 0) higher.
  const uint32_t small = Alloc(16);
  Alloc(16);
  const uint32_t large = Alloc(3000);
  Alloc(16);
  Free(small);
  Free(large);
  EXPECT_EQ(Run(0x8233B938, arena, 16u), small - 16);
  EXPECT_EQ(Run(0x8233B938, arena, 33u), large - 16);  // never looks in list 4
  EXPECT_EQ(Run(0x8233B7B0, arena, 16u), small - 16);
  // The highest fit is the rest of the arena above the last block.
  EXPECT_GT(Run(0x8233B880, arena, 16u), large);
  WriteU32(arena + 12u, large - 16);  // below a block being moved
  EXPECT_EQ(Run(0x8233B7B0, arena, 100u), 0u);
  WriteU32(arena + 12u, 0);
}

}  // namespace
}  // namespace veskara::guest::testing

namespace veskara::guest::testing {
namespace {

TEST_F(ListFixture, RebuildSkipsASpareThatBecameTooSmall) {
  Insert(FakeBlock());
  ASSERT_EQ(Run(0x8233BB70, list_), 1u);  // room for 2 + 10 entries
  for (int i = 0; i < 12; ++i) Insert(FakeBlock());
  const std::vector<uint32_t> keys = Keys();
  Run(0x8233BC28, list_);
  EXPECT_EQ(ReadU32(list_ + 16u), 0u);  // released, not overrun
  EXPECT_EQ(Keys(), keys);
  EXPECT_EQ(ReadU32(list_ + 12u), list_);
}

TEST_F(ListFixture, ExhaustedPoolIsRebuiltBeforeTheInsert) {
  const uint32_t a = FakeBlock();
  Insert(a);
  WriteU32(arena_ + 3360u, 256u);  // every node handed out
  const uint32_t b = FakeBlock();
  EXPECT_EQ(Insert(b), 1u);
  EXPECT_LE(PoolCount(arena_), 3u);
  EXPECT_EQ(Keys(), (std::vector<uint32_t>{0, a, b}));
  EXPECT_EQ(ReadU32(ReadU32(b + 4)), b);
}

using FreeListDeathTest = ListFixture;

TEST_F(FreeListDeathTest, ExhaustedPoolDuringARebuildStopsWithAFatalError) {
  WriteU32(arena_ + 3360u, 256u);
  WriteU32(0x8263FE08u, 1);
  const uint32_t block = FakeBlock();
  EXPECT_DEATH(Insert(block), "node pool ran out");
}

}  // namespace
}  // namespace veskara::guest::testing
