// Movable blocks: the moves, their handler protocol and compaction.

#include <map>

#include "heap_test_support.h"

namespace veskara::guest::testing {
namespace {

constexpr uint32_t kHandler = 0x82500000;
constexpr uint32_t kRandomNext = 0x8234A710;
constexpr uint32_t kPtrArrayGrow = 0x820A7DE8;

class MoveTest : public HeapTest {
 protected:
  void SetUp() override {
    Fake(kHandler, "handler", [this](kit::PPCContext& c, uint8_t*) {
      calls_.push_back({c.r3.u32, c.r4.u32});
      c.r3.u64 = (c.r4.u32 == 1u && vetoed_ == c.r3.u32) ? 0x101 : 0x100;
    });
    arena_ = MakeArena(0x10000);
  }

  // A movable block tied to a fresh owner slot, filled with a pattern.
  uint32_t Movable(uint32_t size, uint32_t flags = 0, uint32_t handler = kHandler) {
    const uint32_t slot = Allocate(4);
    const uint32_t p = static_cast<uint32_t>(Run(0x8233CEB8, arena_, size, slot, flags));
    EXPECT_EQ(ReadU32(slot), p);
    EXPECT_EQ(FlagsOf(p), 0x2u);
    Run(0x82335FA0, p, handler);
    FillPattern(p, size, p);
    slots_[p] = slot;
    return p;
  }
  uint32_t Slot(uint32_t original) { return slots_[original]; }

  struct Call {
    uint32_t pointer;
    uint32_t reason;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls_;
  uint32_t vetoed_ = 0;
  uint32_t arena_ = 0;
  std::map<uint32_t, uint32_t> slots_;
};

TEST_F(MoveTest, MoveHeaderCarriesEverythingAndRewritesTheSlot) {
  const uint32_t slot = Allocate(4);
  const uint32_t from = Alloc(64, 3 | 0x8u);
  const uint32_t to = Alloc(96);
  Run(0x82335EF0, from, slot);
  Run(0x82335F38, from, 1u);
  Run(0x82335FA0, from, kHandler);
  Run(0x8233DC28, arena_, from - 16, 2u, 5u, 0u);
  const uint32_t record = ReadU32(from - 12);
  Run(0x8233B420, to - 16, from - 16);
  EXPECT_EQ(SizeWord(to), 96u | 0x6);
  EXPECT_EQ(NibbleOf(to), 3u | 0x8u);
  EXPECT_EQ(ReadU32(to - 12), record);
  EXPECT_EQ(ReadU32(record + 8u), to - 16);
  EXPECT_EQ(FlagsOf(from), 0x2u);  // the old header loses its record
  EXPECT_EQ(ReadU32(slot), to);
}

TEST_F(MoveTest, RelocateAsksFirstAndHonoursAVeto) {
  Alloc(64);
  const uint32_t hole = Alloc(256);
  const uint32_t p = Movable(64);
  Alloc(16);
  Free(hole);
  vetoed_ = p;
  EXPECT_EQ(Run(0x8233DA28, arena_, p, 0u, 1u), p);
  EXPECT_EQ(calls_, (std::vector<Call>{{p, 1}}));
  vetoed_ = 0;
  calls_.clear();
  const uint32_t q = static_cast<uint32_t>(Run(0x8233DA28, arena_, p, 0u, 1u));
  EXPECT_LT(q, p);  // slid down into the hole before it
  EXPECT_EQ(calls_, (std::vector<Call>{{p, 1}, {p, 2}, {q, 3}}));
  EXPECT_EQ(ReadU32(Slot(p)), q);
  EXPECT_TRUE(HasPattern(q, 64, p));
  ExpectConsistent(arena_);
}

TEST_F(MoveTest, RelocateLeavesFixedBlocksUnlessForced) {
  Alloc(64);
  const uint32_t hole = Alloc(256);
  const uint32_t p = Alloc(64);
  Alloc(16);
  Free(hole);
  FillPattern(p, 64, 9);
  EXPECT_EQ(Run(0x8233DA28, arena_, p, 0u, 1u), p);
  const uint32_t q = static_cast<uint32_t>(Run(0x8233DA28, arena_, p, 1u, 1u));
  EXPECT_LT(q, p);
  EXPECT_TRUE(HasPattern(q, 64, 9));
  ExpectConsistent(arena_);
}

TEST_F(MoveTest, SlideDownKeepsTheAlignmentClass) {
  Alloc(16);
  const uint32_t hole = Alloc(512);
  const uint32_t p = Movable(100, 4);  // 256-byte alignment
  Free(hole);
  const uint32_t moved = static_cast<uint32_t>(Run(0x8233D228, arena_, p - 16, 0u));
  ASSERT_NE(moved, 0u);
  EXPECT_LT(moved + 16, p);
  EXPECT_EQ((moved + 16) % 256, 0u);
  EXPECT_TRUE(HasPattern(moved + 16, 100, p));
  ExpectConsistent(arena_);
}

TEST_F(MoveTest, MoveDownNeedsAFreeBlockBefore) {
  Alloc(64);
  const uint32_t p = Movable(64);
  Alloc(16);
  EXPECT_EQ(Run(0x8233D228, arena_, p - 16, 0u), 0u);
  EXPECT_EQ(Run(0x8233D228, arena_, p - 16, 2u), 0u);  // nothing below fits
  EXPECT_TRUE(calls_.empty());
  ExpectConsistent(arena_);
}

TEST_F(MoveTest, ModeTwoMovesUpOnlyToHigherAddresses) {
  const uint32_t low_hole = Alloc(256);
  const uint32_t high_hole = Alloc(256, 0x8u);
  const uint32_t p = Movable(64, 0x8u);
  Alloc(16, 0x8u);
  Free(low_hole);
  Free(high_hole);
  const uint32_t moved = static_cast<uint32_t>(Run(0x8233D5E8, arena_, p - 16, 2u));
  ASSERT_NE(moved, 0u);
  EXPECT_GT(moved, p);
  EXPECT_EQ(ReadU32(Slot(p)), moved + 16);
  EXPECT_EQ(calls_, (std::vector<Call>{{p, 2}, {moved + 16, 3}}));
  EXPECT_TRUE(HasPattern(moved + 16, 64, p));
  ExpectConsistent(arena_);
}

TEST_F(MoveTest, SlidePositionOfABlockThatCannotShiftIsItself) {
  // Hand-made neighbours: X of 64 bytes with its payload on a 256-byte boundary, then a free
  // block of 32 bytes; sliding to the top of the pair would not reach the next boundary.
  const uint32_t area = Allocate(0x400, 256);
  const uint32_t x = area + 256 - 16;
  WriteU32(x + 8, 64);
  WriteU32(x + 16 + 64 + 8, 32 | 1);
  EXPECT_EQ(Run(0x8233B740, arena_, x, 256u, 64u), x);
  // Without alignment it slides by the whole free block.
  EXPECT_EQ(Run(0x8233B740, arena_, x, 0u, 64u), x + 48);
}

TEST_F(MoveTest, MoveUpWithoutAFreeBlockAfterMovesNothing) {
  const uint32_t p = Movable(64, 0x8u);  // at the top: the end marker follows
  EXPECT_EQ(Run(0x8233D5E8, arena_, p - 16, 0u), 0u);
  EXPECT_EQ(Run(0x8233D5E8, arena_, p - 16, 2u), 0u);
  EXPECT_TRUE(calls_.empty());
  ExpectConsistent(arena_);
}

TEST_F(MoveTest, EmptyBlockIsNotSlidIntoAPlaceWithoutRoomForItsHeader) {
  const uint32_t above = Alloc(64, 0x8u);
  const uint32_t p = Movable(0, 0x8u);
  Free(above);
  const std::string before = ReadBytes(p - 16, 16);
  EXPECT_EQ(Run(0x8233D5E8, arena_, p - 16, 0u), 0u);
  EXPECT_EQ(ReadBytes(p - 16, 16), before);
  EXPECT_TRUE(calls_.empty());
  ExpectConsistent(arena_);
}

TEST_F(MoveTest, SlideUpIntoTheFreeBlockAfter) {
  const uint32_t above = Alloc(512, 0x8u);
  const uint32_t p = Movable(64, 0x8u | 2);  // 64-byte alignment
  Free(above);
  const uint32_t moved = static_cast<uint32_t>(Run(0x8233D5E8, arena_, p - 16, 0u));
  ASSERT_NE(moved, 0u);
  EXPECT_GT(moved + 16, p);
  EXPECT_EQ((moved + 16) % 64, 0u);
  EXPECT_EQ(SizeOf(moved + 16), 64u);
  EXPECT_EQ(ReadU32(Slot(p)), moved + 16);
  EXPECT_TRUE(HasPattern(moved + 16, 64, p));
  ExpectConsistent(arena_);
}

TEST_F(MoveTest, CompactMovesEachKindItsOwnWay) {
  const uint32_t first = Alloc(16);
  const uint32_t hole_low = Alloc(128);
  const uint32_t asked = Movable(48);
  const uint32_t silent = Movable(48, 0, 0);  // no handler: moved without asking
  const uint32_t hole_mid = Alloc(128);
  const uint32_t vetoes = Movable(48);
  const uint32_t hole_high = Alloc(256, 0x8u);
  const uint32_t top = Movable(48, 0x8u);
  Alloc(16);
  Free(hole_low);
  Free(hole_mid);
  Free(hole_high);
  vetoed_ = vetoes;
  EXPECT_EQ(Run(0x8233D898, arena_, 1u), 1u);
  EXPECT_LT(ReadU32(Slot(asked)), asked);
  EXPECT_LT(ReadU32(Slot(silent)), silent);
  EXPECT_EQ(ReadU32(Slot(vetoes)), vetoes);
  EXPECT_GT(ReadU32(Slot(top)), top);  // keep-at-top only ever moves up
  for (const uint32_t p : {asked, silent, vetoes, top}) EXPECT_TRUE(HasPattern(ReadU32(Slot(p)), 48, p));
  for (const Call& c : calls_) EXPECT_NE(c.pointer, silent);
  EXPECT_NE(first, 0u);
  ExpectConsistent(arena_);
  calls_.clear();
  vetoed_ = 0;
  Run(0x8233D898, arena_, 1u);
  ExpectConsistent(arena_);
}

TEST_F(MoveTest, ThoroughCompactionWithoutMovableBlocksDoesNothing) {
  Fake(kPtrArrayGrow, "PtrArray::Grow");
  Fake(kRandomNext, "Random::Next");
  Alloc(64);
  EXPECT_EQ(Run(0x8233DE88, arena_), 0u);
  EXPECT_EQ(CallCount("PtrArray::Grow"), 0u);
  EXPECT_EQ(CallCount("Random::Next"), 0u);
}

TEST_F(MoveTest, ThoroughCompactionTriesBothFits) {
  uint32_t draw = 0;
  Fake(kRandomNext, "Random::Next", [&](kit::PPCContext& c, uint8_t*) { c.r3.u64 = draw++; });
  Fake(kPtrArrayGrow, "PtrArray::Grow", [](kit::PPCContext& c, uint8_t* b) {
    const uint32_t array = c.r3.u32;
    const uint32_t needed = c.r4.u32;
    const uint32_t data = static_cast<uint32_t>(kit::Call(c, b, 0x82335C88, 0u, needed * 4));
    kit::StoreU32(b, array + 12, data);
    kit::StoreU32(b, array, needed);
  });
  const uint32_t hole = Alloc(256);
  const uint32_t a = Movable(64);
  const uint32_t b = Movable(64);
  Alloc(16);
  Free(hole);
  EXPECT_EQ(Run(0x8233DE88, arena_), 1u);
  EXPECT_EQ(CallCount("Random::Next"), 2u);
  // b went first with an even draw: the lowest fit; a with an odd draw: the highest.
  EXPECT_LT(ReadU32(Slot(b)), b);
  EXPECT_GT(ReadU32(Slot(a)), b);
  EXPECT_TRUE(HasPattern(ReadU32(Slot(a)), 64, a));
  EXPECT_TRUE(HasPattern(ReadU32(Slot(b)), 64, b));
  ExpectConsistent(arena_);
}

}  // namespace
}  // namespace veskara::guest::testing
