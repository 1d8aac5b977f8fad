#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "object_model/tests/fake_heap.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class ContainersTest : public testing::HeapTest {
 protected:
  // A pool {capacity, step, count, table, per chunk} with an empty table.
  uint32_t NewPool(uint32_t per_chunk) {
    const uint32_t pool = Allocate(20);
    WriteWords(pool, {0, 4, 0, 0, per_chunk});
    return pool;
  }
  // A {capacity, step, count, data} array holding `words`.
  uint32_t NewArray(uint32_t capacity, uint32_t step, std::vector<uint32_t> words) {
    const uint32_t array = Allocate(16);
    const uint32_t data = capacity ? NewBlock(capacity * 4) : 0;
    for (size_t i = 0; i < words.size(); ++i) WriteU32(data + 4 * static_cast<uint32_t>(i), words[i]);
    WriteWords(array, {capacity, step, static_cast<uint32_t>(words.size()), data});
    return array;
  }
  std::vector<uint32_t> Words(uint32_t array) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < ReadU32(array + 8); ++i) out.push_back(ReadU32(ReadU32(array + 12) + 4 * i));
    return out;
  }
};

TEST_F(ContainersTest, PoolsHandOutAFreshChunkInAscendingOrder) {
  struct Case {
    uint32_t alloc;
    uint32_t element;
  };
  for (const Case c : {Case{0x8208EA88, 72}, Case{0x820980C0, 188}}) {
    SCOPED_TRACE(c.element);
    alloc_sizes.clear();
    const uint32_t pool = NewPool(4);
    const uint32_t first = static_cast<uint32_t>(Run(c.alloc, pool));
    EXPECT_EQ(alloc_sizes, std::vector<uint32_t>{4 * (c.element + 2)});
    for (uint32_t k = 1; k < 4; ++k) EXPECT_EQ(Run(c.alloc, pool), first + k * c.element);
    EXPECT_EQ(alloc_sizes.size(), 1u);  // no allocation while the chunk had room
    EXPECT_EQ(ReadU32(pool + 8), 1u);
    EXPECT_EQ(ReadU32(ReadU32(pool + 12)), 0u);  // the chunk's free count
    const uint32_t second = static_cast<uint32_t>(Run(c.alloc, pool));
    EXPECT_EQ(alloc_sizes.size(), 2u);
    EXPECT_EQ(ReadU32(pool + 8), 2u);
    EXPECT_EQ(ReadU32(ReadU32(pool + 12) + 12), second);
  }
}

TEST_F(ContainersTest, PoolTakesFromTheNewestChunkFirst) {
  const uint32_t pool = NewPool(2);
  const uint32_t a0 = static_cast<uint32_t>(Run(0x8208EA88, pool));
  Run(0x8208EA88, pool);
  const uint32_t b0 = static_cast<uint32_t>(Run(0x8208EA88, pool));  // a second chunk
  // Give block 0 of the first chunk back by hand: free count 1, its index on the stack.
  const uint32_t table = ReadU32(pool + 12);
  WriteU32(table, 1);
  WriteU16(a0 + 2 * 72, 0);
  EXPECT_EQ(Run(0x8208EA88, pool), b0 + 72);  // the last chunk still has room
  EXPECT_EQ(Run(0x8208EA88, pool), a0);       // only now the first chunk's block
}

TEST_F(ContainersTest, PoolWhoseChunkCannotBeAllocatedStaysEmpty) {
  const uint32_t pool = NewPool(4);
  fail_allocations = true;
  EXPECT_EQ(Run(0x820980C0, pool), 0u);
  EXPECT_EQ(ReadU32(pool + 8), 0u);
}

TEST_F(ContainersTest, AppendFillStoresNCopiesAndReturnsTheOldCount) {
  const uint32_t array = NewArray(2, 3, {7});
  EXPECT_EQ(Run(0x8208EDC0, array, 0xABCDu, 3u), 1u);
  EXPECT_EQ(Words(array), (std::vector<uint32_t>{7, 0xABCD, 0xABCD, 0xABCD}));
  EXPECT_EQ(ReadU32(array), 5u);  // grown by the step 3 from 2
  EXPECT_EQ(Run(0x8208EDC0, array, 9u, 0u), 4u);  // n = 0 stores nothing
  EXPECT_EQ(Words(array).size(), 4u);
}

TEST_F(ContainersTest, AppendWithoutRoomLeavesTheArray) {
  const uint32_t array = NewArray(1, 1, {7});
  fail_allocations = true;
  EXPECT_EQ(static_cast<int32_t>(Run(0x8208EDC0, array, 5u, 2u)), -1);
  EXPECT_EQ(static_cast<int32_t>(Run(0x82098038, array, 5u)), -1);
  EXPECT_EQ(Words(array), std::vector<uint32_t>{7});
  EXPECT_EQ(ReadU32(array), 1u);
}

TEST_F(ContainersTest, AddUniqueFindsTheFirstEqualWordOrAppends) {
  const uint32_t array = NewArray(4, 4, {3, 5, 3});
  EXPECT_EQ(Run(0x82098038, array, 3u), 0u);
  EXPECT_EQ(Run(0x82098038, array, 5u), 1u);
  EXPECT_EQ(ReadU32(array + 8), 3u);
  EXPECT_EQ(Run(0x82098038, array, 8u), 3u);
  EXPECT_EQ(Words(array), (std::vector<uint32_t>{3, 5, 3, 8}));
}

TEST_F(ContainersTest, ResizeCases) {
  struct Case {
    const char* what;
    uint32_t n;
    int32_t step;
    uint32_t capacity_after;
    bool freed;
    bool reallocated;
    uint32_t step_after;
  };
  const Case cases[] = {
      {"to zero frees", 0, -1, 0, true, false, 4},
      {"between count and capacity keeps the block", 6, -1, 8, false, false, 4},
      {"below the count shrinks exactly", 2, 5, 2, false, true, 5},
      {"above the capacity grows by the step", 9, 2, 10, false, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t array = NewArray(8, 4, {1, 2, 3, 4});
    const uint32_t data = ReadU32(array + 12);
    freed.clear();
    realloc_sizes.clear();
    Run(0x82097F90, array, c.n, c.step);
    EXPECT_EQ(ReadU32(array + 8), c.n);
    EXPECT_EQ(ReadU32(array), c.capacity_after);
    EXPECT_EQ(ReadU32(array + 4), c.step_after);
    if (c.freed) {  // the block went back to the heap
      EXPECT_EQ(freed, std::vector<uint32_t>{data});
      EXPECT_EQ(ReadU32(array + 12), 0u);
    }
    if (c.reallocated) {
      EXPECT_EQ(realloc_sizes, std::vector<uint32_t>{4 * c.capacity_after});
      EXPECT_EQ(ReadU32(ReadU32(array + 12)), 1u);  // the elements moved along
    } else {
      EXPECT_TRUE(realloc_sizes.empty());
    }
    if (!c.freed && !c.reallocated) {
      EXPECT_EQ(ReadU32(array + 12), data);
    }
  }
}

TEST_F(ContainersTest, ResizeOfAnEmptyArrayToZeroFreesNothing) {
  const uint32_t array = NewArray(0, 4, {});
  Run(0x82097F90, array, 0u, -1);
  EXPECT_TRUE(freed.empty());
  EXPECT_EQ(CallCount("Heap::Free"), 0u);
}

TEST_F(ContainersTest, StepGrowthAlwaysAddsAtLeastOneStep) {
  struct Case {
    uint32_t routine;
    uint32_t element;
    uint32_t capacity, step, minimum, expected;
  };
  const Case cases[] = {
      {0x8208E5B0, 16, 8, 8, 3, 16},   // already enough: still one step
      {0x8208E5B0, 16, 8, 8, 30, 32},
      {0x82094810, 20, 0, 5, 12, 15},
      {0x82094810, 20, 4, 4, 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.routine << " " << std::dec << c.minimum);
    realloc_sizes.clear();
    const uint32_t array = Allocate(16);
    const uint32_t data = c.capacity ? NewBlock(c.capacity * c.element) : 0;
    if (data) WriteU32(data, 0x11223344);
    WriteWords(array, {c.capacity, c.step, 2, data});
    Run(c.routine, array, c.minimum);
    EXPECT_EQ(ReadU32(array), c.expected);
    EXPECT_EQ(realloc_sizes, std::vector<uint32_t>{c.expected * c.element});
    EXPECT_EQ(ReadU32(array + 8), 2u);  // the count is untouched
    if (data) {
      EXPECT_EQ(ReadU32(ReadU32(array + 12)), 0x11223344u);
    }
  }
}

TEST_F(ContainersTest, PagedArrayOpensANewPageEveryPerPageElements) {
  const uint32_t paged = Allocate(24);
  WriteWords(paged, {4, 0, 1, 0, 0, 0});  // 4 per page; page array {capacity 0, step 1}
  std::vector<uint32_t> got;
  for (int i = 0; i < 5; ++i) {
    ClearCallLog();
    got.push_back(static_cast<uint32_t>(Run(0x820982F0, paged)));
    EXPECT_EQ(CallCount("Heap::Alloc"), i % 4 == 0 ? 1u : 0u) << i;
  }
  EXPECT_EQ(alloc_sizes, (std::vector<uint32_t>{4 * 84, 4 * 84}));
  for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(got[i], got[0] + i * 84);
  EXPECT_EQ(ReadU32(paged + 12), 2u);  // two pages, their addresses in the array's data (+16)
  EXPECT_EQ(ReadU32(ReadU32(paged + 16)), got[0]);
  EXPECT_EQ(ReadU32(ReadU32(paged + 16) + 4), got[4]);
  EXPECT_EQ(ReadU32(paged + 20), 5u);
}

TEST_F(ContainersTest, PagedArrayClearsTheLastWordOfEachNewElement) {
  const uint32_t paged = Allocate(24);
  const uint32_t page = NewBlock(2 * 84);
  const uint32_t pages = NewBlock(4);
  WriteU32(pages, page);
  WriteU32(page + 84 + 80, 0xFFFFFFFF);
  WriteU32(page + 84 + 76, 0xEEEEEEEE);
  WriteWords(paged, {2, 1, 1, 1, pages, 1});
  EXPECT_EQ(Run(0x820982F0, paged), page + 84);
  EXPECT_EQ(ReadU32(page + 84 + 80), 0u);
  EXPECT_EQ(ReadU32(page + 84 + 76), 0xEEEEEEEEu);  // nothing else is initialised
}

TEST_F(ContainersTest, PagedArrayWithoutAPageAddsNothing) {
  const uint32_t paged = Allocate(24);
  WriteWords(paged, {4, 0, 1, 0, 0, 0});
  fail_allocations = true;
  EXPECT_EQ(Run(0x820982F0, paged), 0u);
  EXPECT_EQ(ReadU32(paged + 20), 0u);
  EXPECT_EQ(ReadU32(paged + 12), 0u);
  const uint32_t zero_per_page = Allocate(24);
  EXPECT_EQ(Run(0x820982F0, zero_per_page), 0u);
}

TEST_F(ContainersTest, ConstructArrayElementsCallsTheFunctionOnEachElementInOrder) {
  std::vector<uint32_t> seen;
  Fake(0x82500000, "construct", [&](kit::PPCContext& c, uint8_t*) { seen.push_back(c.r3.u32); });
  Run(0x820913D0, 0x40001000u, 24u, 3u, 0x82500000u);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x40001000, 0x40001018, 0x40001030}));
  seen.clear();
  Run(0x820913D0, 0x40001000u, 24u, 0u, 0x82500000u);
  Run(0x820913D0, 0x40001000u, 24u, 0xFFFFFFFFu, 0x82500000u);  // a negative count
  EXPECT_TRUE(seen.empty());
}

TEST_F(ContainersTest, OffsetLinksAreMeasuredFromTheirWordOrTheObject) {
  const uint32_t record = Allocate(64);
  EXPECT_EQ(Run(0x8208EE38, record), 0u);
  WriteU32(record + 12, 0x20);
  EXPECT_EQ(Run(0x8208EE38, record), record + 12 + 0x20);
  WriteU32(record + 12, 0xFFFFFFF4);  // -12: the record itself
  EXPECT_EQ(Run(0x8208EE38, record), record);

  const uint32_t object = Allocate(512);
  WriteU32(object + 164, 200);
  WriteU8(object + 200 + 156, 0x5A);
  WriteU8(object + 200 + 158, 0xA5);
  EXPECT_EQ(Run(0x8208EE58, object), 0x5Au);
  EXPECT_EQ(Run(0x8208EE68, object), 0xA5u);
}

TEST_F(ContainersTest, ScoreBookClearCopiesTheEmptyRecordOverAllThirtyTwo) {
  std::vector<std::pair<uint32_t, uint32_t>> copies;
  Fake(Crt::Memcpy_address, "Crt::Memcpy", [&](kit::PPCContext& c, uint8_t* b) {
    copies.emplace_back(c.r3.u32, c.r4.u32);
    std::memcpy(b + c.r3.u32, b + c.r4.u32, c.r5.u32);
    EXPECT_EQ(c.r5.u32, 256u);
  });
  WriteU32(0x82FCF8A0 + 252, 0x77);  // stale image bytes: cleared on first use
  const uint32_t book = Allocate(8192 + 16);
  for (uint32_t w = 0; w < 8192 + 16; w += 4) WriteU32(book + w, 0xCCCCCCCC);
  Run(0x82094B10, book);
  EXPECT_EQ(ReadU32(0x82FCF9A0) & 1, 1u);
  ASSERT_EQ(copies.size(), 32u);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(copies[i], std::make_pair(book + 256 * i, 0x82FCF8A0u));
  for (uint32_t w = 0; w < 8192; w += 4) ASSERT_EQ(ReadU32(book + w), 0u) << w;
  EXPECT_EQ(ReadU32(book + 8192), 0xCCCCCCCCu);
  // Once filled, the record is not cleared again.
  WriteU32(0x82FCF8A0, 0x99);
  Run(0x82094B10, book);
  EXPECT_EQ(ReadU32(book + 256 * 31), 0x99u);
}

}  // namespace
}  // namespace veskara::guest
