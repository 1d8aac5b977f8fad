// The script manager's allocator, bit functions, binding lists and string tables, each on its
// own with fakes for its neighbours.

#include <string>
#include <vector>

#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "kit/testing/guest_test.h"
#include "script_manager/script_manager.h"

namespace veskara::guest {
namespace {

using kit::testing::GuestTest;

class LuaAllocTest : public GuestTest {
 protected:
  LuaAllocTest() {
    FakeReturning(0x8233F2B0, "pool32 alloc", fresh32);
    FakeReturning(0x82358A58, "pool64 alloc", fresh64);
    FakeReturning(0x82335C38, "heap alloc", fresh_heap);
    FakeReturning(0x82335C88, "heap realloc", moved);
    Fake(0x8246E1F0, "pool32 free");
    Fake(0x8233F678, "pool64 free");
    Fake(0x82335DC8, "heap free");
  }
  uint32_t Alloc(uint32_t block, uint32_t old_size, uint32_t new_size) {
    return static_cast<uint32_t>(Run(0x8233FBB8, 0u, block, old_size, new_size));
  }
  const uint32_t old_block = Allocate(256);
  const uint32_t fresh32 = Allocate(32);
  const uint32_t fresh64 = Allocate(64);
  const uint32_t fresh_heap = Allocate(256);
  const uint32_t moved = Allocate(256);
};

TEST_F(LuaAllocTest, BlocksComeFromAndGoBackToTheirSizeClass) {
  struct Case {
    bool with_block;
    uint32_t old_size, new_size;
    std::vector<std::string> calls;
    const char* result;  // "old", "none", "32", "64", "heap", "moved"
  };
  const Case cases[] = {
      {true, 48, 48, {}, "old"},
      {true, 20, 0, {"pool32 free"}, "none"},
      {true, 33, 0, {"pool64 free"}, "none"},
      {true, 65, 0, {"heap free"}, "none"},
      {true, 100, 200, {"heap realloc"}, "moved"},
      {false, 0, 32, {"pool32 alloc"}, "32"},
      {false, 0, 64, {"pool64 alloc"}, "64"},
      {false, 0, 65, {"heap alloc"}, "heap"},
      {true, 40, 20, {"pool32 alloc", "pool64 free"}, "32"},
      {true, 20, 100, {"heap alloc", "pool32 free"}, "heap"},
      {true, 100, 60, {"pool64 alloc", "heap free"}, "64"},
  };
  for (const Case& c : cases) {
    ClearCallLog();
    const uint32_t result = Alloc(c.with_block ? old_block : 0, c.old_size, c.new_size);
    const uint32_t expected = std::string(c.result) == "old"    ? old_block
                              : std::string(c.result) == "none" ? 0
                              : std::string(c.result) == "32"   ? fresh32
                              : std::string(c.result) == "64"   ? fresh64
                              : std::string(c.result) == "heap" ? fresh_heap
                                                                : moved;
    EXPECT_EQ(result, expected) << c.old_size << " -> " << c.new_size;
    EXPECT_EQ(CallNames(), c.calls) << c.old_size << " -> " << c.new_size;
  }
  // The pools and sizes the calls went to.
  ClearCallLog();
  Alloc(old_block, 40, 20);
  EXPECT_EQ(call_log()[0].r3, 0x82559BC4u);
  EXPECT_EQ(call_log()[1].r3, 0x82559BD8u);
  EXPECT_EQ(call_log()[1].r4, old_block);
  ClearCallLog();
  Alloc(0, 0, 65);
  EXPECT_EQ(call_log()[0].r3, 65u);
  EXPECT_EQ(call_log()[0].r4, 0u);
}

TEST_F(LuaAllocTest, MovingCopiesTheSmallerSize) {
  for (uint32_t i = 0; i < 40; ++i) WriteU8(old_block + i, static_cast<uint8_t>(i + 1));
  WriteU8(fresh32 + 20, 0xEE);
  Alloc(old_block, 40, 20);
  EXPECT_EQ(ReadBytes(fresh32, 20), ReadBytes(old_block, 20));
  EXPECT_EQ(ReadU32(fresh32 + 20) >> 24, 0xEEu) << "only the new size is copied";
}

TEST_F(LuaAllocTest, NoBlockLeavesTheOldOneAndAnswersZero) {
  FakeReturning(0x8233F2B0, "pool32 alloc", 0);
  EXPECT_EQ(Alloc(old_block, 40, 20), 0u);
  EXPECT_EQ(CallNames(), std::vector<std::string>{"pool32 alloc"});
}

using ScriptBitsTest = GuestTest;

TEST_F(ScriptBitsTest, OrAndClear) {
  EXPECT_EQ(Run(0x8233E680, 0xF0u, 0x0Fu), 0xFFu);
  EXPECT_EQ(Run(0x8233E688, 0xFFu, 0x0Fu), 0xF0u);
}

TEST_F(ScriptBitsTest, RegistrationEntersBothFunctionsInListA) {
  std::vector<uint32_t> records;
  Fake(0x823495C8, "ScriptBindingListA::NewEntry", [&](kit::PPCContext& c, uint8_t*) {
    const uint32_t record = Allocate(56);
    WriteU32(record + 4, Allocate(16));
    records.push_back(record);
    c.r3.u64 = record;
  });
  WriteCString(0x8200FF04, "bor");
  WriteCString(0x8200FEFC, "bclear");
  Run(0x8233FF48);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(ReadU32(ReadU32(records[0] + 4)), 0x8233E680u);
  EXPECT_EQ(ReadU32(records[0] + 8), 0x8233F798u);
  EXPECT_EQ(ReadCString(records[0] + 12), "bor");
  EXPECT_EQ(ReadU32(ReadU32(records[1] + 4)), 0x8233E688u);
  EXPECT_EQ(ReadCString(records[1] + 12), "bclear");
}

TEST_F(ScriptBitsTest, TheThunkCallsTheSlotsFunctionWithArgumentsOneAndTwo) {
  const uint32_t slot = Allocate(16);
  WriteU32(slot, 0x8233E688);
  Fake(0x82349468, "SetScriptState");
  FakeReturning(0x82349478, "ScriptGetUpvalueObject", slot);
  Fake(0x823492A0, "ScriptGetUInt", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 1 ? 0xFF : 0x0F; });
  uint32_t pushed = 0;
  Fake(0x82349190, "ScriptPushUInt", [&](kit::PPCContext& c, uint8_t*) { pushed = c.r3.u32; });
  EXPECT_EQ(Run(0x8233F798, 0x51000000u), 1u);
  EXPECT_EQ(pushed, 0xF0u);
  EXPECT_EQ(call_log()[0].r3, 0x51000000u);
}

class BindingListTest : public GuestTest {
 protected:
  // A list of `count` records over chunks made here; record k holds k in its +0.
  void Build(uint32_t count) {
    uint32_t previous = 0;
    for (uint32_t k = 0; k < count; ++k) {
      if (k % 128 == 0) {
        const uint32_t chunk = Allocate(56 + 128 * 56);
        WriteWords(chunk, {0, previous});
        if (previous) WriteU32(previous, chunk);
        chunks.push_back(chunk);
        previous = chunk;
      }
      WriteU32(chunks.back() + 56 + 56 * (k % 128), k);
    }
    WriteWords(list, {chunks.front(), chunks.back(), count});
  }
  const uint32_t list = Allocate(12);
  std::vector<uint32_t> chunks;
};

TEST_F(BindingListTest, RemovingMovesTheLastRecordIntoThePlace) {
  Build(5);
  Fake(0x82335DC8, "Heap::Free");
  Run(0x8233F200, list, chunks[0], 1u);
  EXPECT_EQ(ReadU32(list + 8), 4u);
  EXPECT_EQ(ReadU32(chunks[0] + 56 + 56), 4u);
  Run(0x8233F200, list, chunks[0], 3u);  // the last record itself
  EXPECT_EQ(ReadU32(list + 8), 3u);
  EXPECT_EQ(ReadU32(chunks[0] + 56 + 56 * 2), 2u);
  EXPECT_EQ(CallCount("Heap::Free"), 0u);
}

TEST_F(BindingListTest, AnEmptiedLastChunkIsFreedAndUnlinked) {
  Build(129);
  Fake(0x82335DC8, "Heap::Free");
  Run(0x8233F200, list, chunks[0], 0u);
  EXPECT_EQ(ReadU32(chunks[0] + 56), 128u);
  ASSERT_EQ(CallCount("Heap::Free"), 1u);
  EXPECT_EQ(call_log()[0].r3, chunks[1]);
  EXPECT_EQ(ReadU32(list + 4), chunks[0]);
  EXPECT_EQ(ReadU32(chunks[0]), 0u);
}

class StringPairArrayTest : public GuestTest {
 protected:
  StringPairArrayTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(c.r3.u32); });
    Fake(0x82335C88, "Heap::Realloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(c.r4.u32); });
    Fake(0x82335DC8, "Heap::Free");
    Fake(0x82349A70, "String::Release", [](kit::PPCContext& c, uint8_t* b) { kit::StoreU32(b, c.r3.u32, 0); });
  }
  uint32_t Capacity() const { return ReadU32(array + 4); }
  uint32_t Count() const { return ReadU32(array + 12); }
  const uint32_t array = Allocate(20);
};

TEST_F(StringPairArrayTest, GrowthFollowsTheStepOrTheCount) {
  struct Case {
    uint32_t step, capacity, count, wanted, expected_capacity;
  };
  const Case cases[] = {
      {0, 0, 0, 3, 3},        // first storage: the larger of the count and the step
      {8, 0, 0, 3, 8},
      {0, 4, 4, 5, 8},        // a zero step adds 4 below 32 entries
      {0, 40, 40, 41, 45},    // and an eighth of the count above
      {0, 9000, 9000, 9001, 10024},  // the count is capped at 8199 for the step
      {6, 4, 4, 20, 20},      // the wanted count when the step is not enough
  };
  for (const Case& c : cases) {
    const uint32_t storage = c.capacity ? Allocate(c.capacity * 24) : 0;
    WriteWords(array, {0, c.capacity, c.step, c.count, storage});
    Run(0x8233F7C8, array, c.wanted, -1);
    EXPECT_EQ(Capacity(), c.expected_capacity) << c.step << " " << c.count << " " << c.wanted;
    EXPECT_EQ(Count(), c.wanted);
  }
}

TEST_F(StringPairArrayTest, ShrinkingReleasesTheDroppedEntriesAndZeroFreesAll) {
  const uint32_t storage = Allocate(4 * 24);
  WriteWords(array, {0, 4, 4, 3, storage});
  for (uint32_t i = 0; i < 3; ++i) WriteWords(storage + 24 * i, {0x100 + i, 1, 0, 0, 0x200 + i});
  Run(0x8233F7C8, array, 1u, 2);
  EXPECT_EQ(ReadU32(array + 8), 2u) << "a step other than -1 is kept";
  EXPECT_EQ(CallCount("String::Release"), 4u);
  EXPECT_EQ(ReadU32(storage), 0x100u);
  EXPECT_EQ(ReadU32(storage + 24), 0u);
  Run(0x8233F7C8, array, 0u, -1);
  EXPECT_EQ(CallCount("Heap::Free"), 1u);
  EXPECT_EQ(ReadU32(array + 16), 0u);
  EXPECT_EQ(Capacity(), 0u);
}

}  // namespace
}  // namespace veskara::guest
