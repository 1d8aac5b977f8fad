// The arena core: set-up, allocation by each search, release with merging, resizing.

#include <algorithm>

#include "heap_test_support.h"

namespace veskara::guest::testing {
namespace {

using ArenaTest = HeapTest;

TEST_F(ArenaTest, FreshArenaIsOneFreeBlockInTheLargestList) {
  // Another arena is current, so the new arena's index arrays come from there.
  MakeArena(0x10000, 0);
  struct Case {
    uint32_t size;
    uint32_t misalign;
  };
  for (const Case c : {Case{0x10000, 0}, Case{0x1000, 4}, Case{0x200, 12}}) {
    const uint32_t arena = MakeArena(c.size, 1, c.misalign);
    const uint32_t usable = (c.size - 113) & ~15u;
    const uint32_t first = FirstBlock(arena);
    EXPECT_EQ(first % 16, 0u);
    EXPECT_GE(first, ReadU32(arena + 0u));
    EXPECT_EQ(ReadU32(first + 8), usable | 1);
    EXPECT_EQ(ListBlocks(arena, 0), std::vector<uint32_t>{first});
    EXPECT_EQ(FreeBytes(arena), usable - 16);
    EXPECT_EQ(ReadU32(arena + 8u), first + 16 + usable);
    ExpectConsistent(arena);
  }
}

TEST_F(ArenaTest, FirstArenaKeepsItsListIndexInItself) {
  const uint32_t arena = MakeArena(0x1000);
  const std::vector<BlockView> blocks = ArenaBlocks(base, arena);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].flags, 0u);  // the index array of list 0, rebuilt at the end of set-up
  EXPECT_EQ(ReadU32(HeapArena::FreeListAt(arena, 0) + 12u), blocks[0].header + 16);
  EXPECT_EQ(blocks[1].flags, 1u);
  ExpectConsistent(arena);
}

TEST_F(ArenaTest, InitRegistersFillsAndNamesTheArena) {
  const uint32_t arena = MakeArena(0x1000, 2);
  EXPECT_EQ(ReadU32(0x8263FDF0u + 8), arena);
  EXPECT_EQ(ReadU32(0x8263FE04u), arena);  // the first arena becomes current
  EXPECT_EQ(ReadCString(arena + 28u), "Arena2 Test");
  const uint32_t second = MakeArena(0x1000, 1);
  EXPECT_EQ(ReadU32(0x8263FE04u), arena);
  EXPECT_EQ(ReadU32(0x8263FDF0u + 4), second);
  // The region behind the end markers keeps the fill byte.
  const uint32_t end = ReadU32(second + 8u);
  EXPECT_EQ(kit::LoadU8(base, end + 80), 0x5F);
}

TEST_F(ArenaTest, DisplayNameIsBoundedToItsField) {
  WriteCString(kDisplayFormat, "%d-%s-padding-to-overflow");
  const uint32_t arena = MakeArena(0x1000, 3);
  EXPECT_EQ(ReadCString(arena + 28u), "3-Test-padding-");
}

TEST_F(ArenaTest, AllocationRoundsToSixteenAndSplitsOffTheRest) {
  const uint32_t arena = MakeArena(0x10000);
  struct Case {
    uint32_t request;
    uint32_t size;
  };
  uint32_t last = 0;
  for (const Case c : {Case{1, 16}, Case{16, 16}, Case{17, 32}, Case{100, 112}, Case{3000, 3008}}) {
    const uint32_t p = Alloc(c.request);
    ASSERT_NE(p, 0u);
    EXPECT_EQ(p % 16, 0u);
    EXPECT_EQ(SizeOf(p), c.size) << c.request;
    EXPECT_EQ(FlagsOf(p), 0u);
    EXPECT_EQ(ReadU32(p - 16), 0u);
    EXPECT_EQ(ReadU32(p - 12), 0u);
    EXPECT_GT(p, last);  // first fit from the bottom
    last = p;
  }
  ExpectConsistent(arena);
}

TEST_F(ArenaTest, ZeroBytesGiveDistinctBlocks) {
  const uint32_t arena = MakeArena(0x1000);
  const uint32_t a = Alloc(0);
  const uint32_t b = Alloc(0);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(SizeOf(a), 0u);
  ExpectConsistent(arena);
}

TEST_F(ArenaTest, RemainderBelowThirtyTwoBytesStaysWithTheBlock) {
  const uint32_t arena = MakeArena(0x1000);
  const BlockView free_block = ArenaBlocks(base, arena).back();
  const uint32_t free_bytes = FreeBytes(arena);
  const uint32_t p = Alloc(free_block.size - 16);
  EXPECT_EQ(p, free_block.header + 16);
  EXPECT_EQ(SizeOf(p), free_block.size);
  EXPECT_EQ(FreeBytes(arena), free_bytes - free_block.size - 16);
  ExpectConsistent(arena);
}

TEST_F(ArenaTest, FreeMergesWithBothNeighbours) {
  const uint32_t arena = MakeArena(0x10000);
  const uint32_t a = Alloc(64);
  const uint32_t b = Alloc(200);
  const uint32_t c = Alloc(64);
  const uint32_t guard = Alloc(64);
  Free(a);
  Free(c);
  ExpectConsistent(arena);
  Free(b);
  ExpectConsistent(arena);
  // One free block covering a, b and c with their headers, listed by its combined size.
  EXPECT_EQ(ReadU32(a - 8), (64 + 16 + 208 + 16 + 64) | 1u);
  EXPECT_EQ(ListBlocks(arena, 2), std::vector<uint32_t>{a - 16});
  EXPECT_NE(guard, 0u);
}

TEST_F(ArenaTest, FreeTellsTheOwnerSlot) {
  const uint32_t arena = MakeArena(0x1000);
  const uint32_t slot = Allocate(4);
  const uint32_t p = Alloc(32);
  Run(0x82335EF0, p, slot);
  EXPECT_EQ(ReadU32(slot), p);
  Free(p);
  EXPECT_EQ(ReadU32(slot), 0u);
  ExpectConsistent(arena);
}

TEST_F(ArenaTest, OwnerSlotZeroOnlyClearsTheBackLink) {
  MakeArena(0x1000);
  const uint32_t slot = Allocate(4);
  const uint32_t p = Alloc(32);
  Run(0x82335EF0, p, slot);
  WriteU32(slot, 0xABCD0000);
  Run(0x82335EF0, p, 0u);
  EXPECT_EQ(ReadU32(p - 16), 0u);
  EXPECT_EQ(ReadU32(slot), 0xABCD0000u);
}

TEST_F(ArenaTest, FreeOfNullTakesNoLock) {
  MakeArena(0x1000);
  const uint32_t lock_words = 0x82643380u;
  const std::string before = ReadBytes(lock_words, 28);
  Free(0);
  EXPECT_EQ(ReadBytes(lock_words, 28), before);
}

TEST_F(ArenaTest, ForeignPointerIsLeftAlone) {
  const uint32_t arena = MakeArena(0x1000);
  const uint32_t used = UsedBytes(arena);
  const uint32_t outside = Allocate(64) + 16;
  Free(outside);
  EXPECT_EQ(UsedBytes(arena), used);
  EXPECT_EQ(Realloc(outside, 128), 0u);
  ExpectConsistent(arena);
}

TEST_F(ArenaTest, EndMarkerGivenToFreeBlockOnlyMovesCounters) {
  const uint32_t arena = MakeArena(0x1000);
  const uint32_t end = ReadU32(arena + 8u);
  const std::string before = ReadBytes(end, 16);
  const uint32_t free_bytes = FreeBytes(arena);
  Run(0x8233C638, arena, end);
  EXPECT_EQ(ReadBytes(end, 16), before);
  EXPECT_EQ(FreeBytes(arena), free_bytes + 16);
}

TEST_F(ArenaTest, SearchFlagsPickTheBlock) {
  const uint32_t arena = MakeArena(0x10000);
  // Free holes of 256 bytes at three places, separated by live blocks.
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 6; ++i) blocks.push_back(Alloc(256));
  Free(blocks[0]);
  Free(blocks[2]);
  Free(blocks[4]);
  const uint32_t top_hole = blocks[5] + 16 + 256;  // the rest of the arena above the last block
  struct Case {
    uint32_t flags;
    uint32_t expected;
  };
  for (const Case c : {Case{0, blocks[0]}, Case{0x10u, blocks[0]}}) {
    const uint32_t p = Alloc(256, c.flags);
    EXPECT_EQ(p, c.expected) << c.flags;
    Free(p);
  }
  // Top-down takes the upper end of the highest fitting block.
  const uint32_t top = Alloc(256, 0x8u);
  EXPECT_GT(top, top_hole);
  EXPECT_EQ(top + 256, ReadU32(arena + 8u));
  EXPECT_EQ(NibbleOf(top), 0x8u);
  ExpectConsistent(arena);
}

TEST_F(ArenaTest, AlignmentClassesAlignTheUserPointer) {
  const uint32_t arena = MakeArena(0x40000);
  Alloc(16);  // so that the next free block does not start aligned
  for (uint32_t cls = 1; cls < 8; ++cls) {
    for (const uint32_t direction : {0u, 0x8u}) {
      const uint32_t p = Alloc(40, cls | direction);
      ASSERT_NE(p, 0u);
      EXPECT_EQ(p % kAlignments[cls], 0u) << cls;
      EXPECT_EQ(NibbleOf(p), cls | direction);
      EXPECT_GE(SizeOf(p), 48u);
      ExpectConsistent(arena);
    }
  }
}

TEST_F(ArenaTest, NoRoomGivesZeroAndRaisesTheDefragmentRequest) {
  const uint32_t arena = MakeArena(0x1000);
  EXPECT_EQ(Alloc(0x2000, 0x40u), 0u);
  EXPECT_EQ(kit::LoadU8(base, 0x8263FE8Du), 0);
  EXPECT_EQ(Alloc(0x2000), 0u);
  EXPECT_EQ(kit::LoadU8(base, 0x8263FE8Du), 1);
  ExpectConsistent(arena);
}

TEST_F(ArenaTest, ReallocCases) {
  const uint32_t arena = MakeArena(0x10000);
  const uint32_t p = Alloc(100);
  FillPattern(p, 100, 1);
  EXPECT_EQ(Realloc(p, 97), p);  // rounds to the same size: nothing changes
  EXPECT_EQ(SizeOf(p), 112u);

  EXPECT_EQ(Realloc(p, 40), p);  // shrink in place, the tail goes back to the lists
  EXPECT_EQ(SizeOf(p), 48u);
  EXPECT_TRUE(HasPattern(p, 40, 1));
  ExpectConsistent(arena);

  EXPECT_EQ(Realloc(p, 400), p);  // grow into the free block after it
  EXPECT_EQ(SizeOf(p), 400u);
  EXPECT_TRUE(HasPattern(p, 40, 1));
  ExpectConsistent(arena);

  const uint32_t blocker = Alloc(16);
  ASSERT_EQ(blocker, p + 400 + 16);
  const uint32_t moved = Realloc(p, 800);  // must move
  EXPECT_NE(moved, p);
  EXPECT_TRUE(HasPattern(moved, 40, 1));
  EXPECT_EQ(CallCount("memcpy"), 1u);
  ExpectConsistent(arena);

  const uint32_t fresh = Realloc(0, 64);  // null behaves as an allocation with flags 0
  EXPECT_NE(fresh, 0u);
  EXPECT_EQ(SizeOf(fresh), 64u);

  const uint32_t used = UsedBytes(arena);
  EXPECT_EQ(Realloc(moved, 0x100000), 0u);  // no room: the old block stays
  EXPECT_EQ(SizeOf(moved), 800u);
  EXPECT_EQ(UsedBytes(arena), used);
  ExpectConsistent(arena);
}

TEST_F(ArenaTest, ReallocMoveTellsTheHandlerAndRewritesTheSlot) {
  constexpr uint32_t kHandler = 0x82500000;
  std::vector<std::pair<uint32_t, uint32_t>> calls;
  Fake(kHandler, "handler", [&](kit::PPCContext& c, uint8_t*) {
    calls.emplace_back(c.r3.u32, c.r4.u32);
    c.r3.u64 = 0;
  });
  const uint32_t arena = MakeArena(0x10000);
  const uint32_t slot = Allocate(4);
  const uint32_t p = Alloc(64);
  Alloc(16);
  Run(0x82335EF0, p, slot);
  Run(0x82335FA0, p, kHandler);
  const uint32_t moved = Realloc(p, 512);
  ASSERT_NE(moved, p);
  EXPECT_EQ(ReadU32(slot), moved);
  EXPECT_EQ(ReadU32(moved - 12), kHandler);
  EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{p, 2}, {moved, 3}}));
  ExpectConsistent(arena);
}

TEST_F(ArenaTest, HeaderSettersChangeOnlyTheirBits) {
  MakeArena(0x1000);
  const uint32_t p = Alloc(32, 3 | 0x8u);
  Run(0x82335F38, p, 1u);
  EXPECT_EQ(FlagsOf(p), 0x2u);
  WriteU32(p - 8, SizeOf(p) | 0x6);
  Run(0x82335F38, p, 0u);
  EXPECT_EQ(FlagsOf(p), 0x4u);
  WriteU32(p - 8, SizeOf(p));
  Run(0x8233C258, p, 5u);
  EXPECT_EQ(NibbleOf(p), 5u | 0x8u);
  Run(0x8233C210, p, 2u);
  EXPECT_EQ(NibbleOf(p), 2u);
  EXPECT_EQ(Run(0x82335E40, p), 32u);
  Run(0x82335FA0, p, 0x82501234u);
  EXPECT_EQ(ReadU32(p - 12), 0x82501234u);
  WriteU32(0x82559B74, 0x11112222);
  EXPECT_EQ(Run(0x8233BA80), 0x11112222u);
  WriteU32(0x82643380u + 80u, 0x82559920);
  EXPECT_EQ(Run(0x82349018, 0x82643380u, 0x82559B74u), 0x82559920u);
  EXPECT_EQ(ReadU32(0x82643380u + 80u), 0x82559B74u);
}

TEST_F(ArenaTest, SplitAtCutsTheBlock) {
  const uint32_t arena = MakeArena(0x40000);
  struct Case {
    uint32_t offset;    // of the split address from the user pointer
    uint32_t klass;     // alignment class of the block
    uint32_t result;    // 0: no split; 1: the tail
    uint32_t tail_class;
  };
  for (const Case c : {Case{0x40, 1, 1, 1}, Case{0x10, 0, 0, 0}, Case{0x1F0, 0, 1, 0}, Case{0x1000, 6, 1, 6}, Case{0x40, 6, 1, 0}}) {
    const uint32_t p = Alloc(0x2000);
    Run(0x8233C258, p, c.klass);
    const uint32_t q = p + c.offset;
    const uint32_t r = static_cast<uint32_t>(Run(0x82335CF0, p, q));
    if (c.result == 0) {
      EXPECT_EQ(r, 0u);
      EXPECT_EQ(SizeOf(p), 0x2000u);
    } else {
      EXPECT_EQ(r, q);
      EXPECT_EQ(SizeOf(p), c.offset - 16);
      EXPECT_EQ(SizeOf(q), 0x2000 - c.offset);
      EXPECT_EQ(FlagsOf(q), 0u);
      EXPECT_EQ(NibbleOf(q) & 7, c.tail_class);
    }
    ExpectConsistent(arena);
  }
}

TEST_F(ArenaTest, SplitAtWithTooShortATailKeepsTheBlockWhole) {
  const uint32_t arena = MakeArena(0x10000);
  const uint32_t slot = Allocate(4);
  const uint32_t p = Alloc(0x200);
  Run(0x82335EF0, p, slot);
  Run(0x82335F38, p, 1u);
  EXPECT_EQ(Run(0x82335CF0, p, p + 0x200 - 8), p);
  EXPECT_EQ(SizeWord(p), 0x200u | 0x2);  // owner slot and flags stay
  EXPECT_EQ(ReadU32(p - 16), slot);
  ExpectConsistent(arena);
}

TEST_F(ArenaTest, SplitAtOfAnAddressInAnotherBlockCutsThatBlock) {
  const uint32_t arena = MakeArena(0x10000);
  const uint32_t p = Alloc(0x100);
  const uint32_t other = Alloc(0x100);
  const uint32_t r = static_cast<uint32_t>(Run(0x82335CF0, p, other + 0x40));
  EXPECT_EQ(r, other + 0x40);
  EXPECT_EQ(SizeOf(other), 0x30u);
  EXPECT_EQ(SizeOf(p), 0x100u);
  ExpectConsistent(arena);
}

TEST_F(ArenaTest, FindBlockContainingSkipsFreeBlocksUnlessAsked) {
  const uint32_t arena = MakeArena(0x1000);
  const uint32_t a = Alloc(64);
  const uint32_t b = Alloc(64);
  Alloc(16);
  Free(a);
  EXPECT_EQ(Run(0x8233BA18, arena, a + 8, 0u), 0u);
  EXPECT_EQ(Run(0x8233BA18, arena, a + 8, 1u), a - 16);
  EXPECT_EQ(Run(0x8233BA18, arena, b + 63, 0u), b - 16);
  EXPECT_EQ(Run(0x8233BA18, arena, b - 8, 0u), 0u);  // a header
}

TEST_F(ArenaTest, LockedEntriesWorkOnTheirOwnArena) {
  MakeArena(0x1000);
  const uint32_t other = MakeArena(0x1000, 1);
  const uint32_t p = static_cast<uint32_t>(Run(0x8233CE40, other, 64u, 0u));
  EXPECT_EQ(Run(0x82335BE8, p), other);
  const uint32_t q = static_cast<uint32_t>(Run(0x8233D1D8, other, p, 32u));
  EXPECT_EQ(q, p);
  Run(0x8233C728, other, q);
  EXPECT_EQ(UsedBytes(other), 0u);
  ExpectConsistent(other);
}

}  // namespace
}  // namespace veskara::guest::testing
