// Destroying a binding table and growing a wide array, against fakes of the heap.

#include <vector>

#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "kit/testing/guest_test.h"
#include "lists/owned_arrays.h"

namespace veskara::guest {
namespace {

class OwnedArrayTest : public kit::testing::GuestTest {
 protected:
  OwnedArrayTest() {
    array_ = Allocate(16u);
    Fake(0x82335C88, "Heap::Realloc", [this](kit::PPCContext& c, uint8_t*) {
      requested_.push_back(c.r4.u32);
      c.r3.u64 = realloc_fails_ ? 0 : Allocate(c.r4.u32 ? c.r4.u32 : 16);
    });
    Fake(0x82335DC8, "Heap::Free");
    Fake(0x8233B200, "ChunkPool72::Free");
  }
  uint32_t array_ = 0;
  bool realloc_fails_ = false;
  std::vector<uint32_t> requested_;
};

TEST_F(OwnedArrayTest, ReserveWideGrowsByWholeSteps) {
  struct Case {
    uint32_t capacity;
    uint32_t step;
    uint32_t wanted;
    uint32_t expected;
  };
  for (const Case c : {Case{4, 4, 0, 8}, Case{8, 4, 2, 12}, Case{4, 4, 8, 8}, Case{4, 4, 9, 12}, Case{0, 3, 10, 12},
                       Case{2, 0, 5, 5}}) {
    WriteWords(array_, {c.capacity, c.step, 1, 0});
    requested_.clear();
    Run(0x82343850, array_, c.wanted);
    EXPECT_EQ(ReadU32(array_ + 0u), c.expected) << c.capacity << "+" << c.step << " for " << c.wanted;
    EXPECT_EQ(requested_, std::vector<uint32_t>{8 * c.expected});
    EXPECT_NE(ReadU32(array_ + 12u), 0u);  // a null data block is allocated
    EXPECT_EQ(ReadU32(array_ + 8u), 1u);
  }
}

TEST_F(OwnedArrayTest, ReserveWideWithoutRoomKeepsTheArray) {
  WriteWords(array_, {4, 4, 4, 0x40001000});
  realloc_fails_ = true;
  Run(0x82343850, array_, 0u);
  EXPECT_EQ(ReadU32(array_ + 0u), 4u);
  EXPECT_EQ(ReadU32(array_ + 12u), 0x40001000u);
}

// Every array grows its storage through one checked routine: with room it takes the new
// storage and capacity; without room, or for a size beyond the guest space, nothing changes.
TEST_F(OwnedArrayTest, ArraysGrowThroughOneCheckedReallocation) {
  struct Case {
    const char* name;
    uint32_t entry;
    uint32_t element_size;
    uint32_t step;
    uint32_t needed;
    uint32_t expected;  // capacity after the growth
  };
  const Case cases[] = {
      {"PtrArray::Grow", 0x820A7DE8, 4, 4, 9, 12},
      {"PtrArray::Grow, zero step", 0x820A7DE8, 4, 0, 9, 9},
      {"Array::ReserveWide", 0x82343850, 8, 4, 9, 12},
      {"PackageEntryArray::Reserve", 0x82316F18, 60, 4, 9, 12},
  };
  for (const Case& c : cases) {
    for (const bool fails : {false, true}) {
      WriteWords(array_, {4, c.step, 2, 0x40001000});
      requested_.clear();
      realloc_fails_ = fails;
      Run(c.entry, array_, c.needed);
      EXPECT_EQ(requested_, std::vector<uint32_t>{c.element_size * c.expected}) << c.name;
      EXPECT_EQ(ReadU32(array_), fails ? 4u : c.expected) << c.name << (fails ? " without room" : "");
      EXPECT_EQ(ReadU32(array_ + 12) == 0x40001000u, fails) << c.name;
      EXPECT_EQ(ReadU32(array_ + 8), 2u) << c.name;
    }
    WriteWords(array_, {4, 0x40000000, 2, 0x40001000});
    requested_.clear();
    Run(c.entry, array_, 0x40000000u);
    EXPECT_TRUE(requested_.empty()) << c.name << ": a size beyond the guest space is not asked for";
    EXPECT_EQ(ReadU32(array_), 4u) << c.name;
  }
}

TEST_F(OwnedArrayTest, DeleteAllDestroysEachRecordIntoThePool) {
  constexpr uint32_t kVtable = 0x82010000;
  constexpr uint32_t kDestructor = 0x82500000;
  WriteVtable(kVtable, {kDestructor});
  Fake(kDestructor, "BindingRecord::~BindingRecord");
  const uint32_t pool = Allocate(20u);
  WriteU32(0x8263FDE8, pool);
  const uint32_t data = Allocate(8);
  const uint32_t a = Allocate(72);
  const uint32_t b = Allocate(72);
  WriteU32(a, kVtable);
  WriteU32(b, kVtable);
  WriteWords(data, {a, b});
  WriteWords(array_, {2, 4, 2, data});
  Run(0x8233B340, array_);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"BindingRecord::~BindingRecord", "ChunkPool72::Free",
                                                   "BindingRecord::~BindingRecord", "ChunkPool72::Free",
                                                   "Heap::Free"}));
  const auto& log = call_log();
  EXPECT_EQ(log[0].r3, a);
  EXPECT_EQ(log[0].r4, 0u);
  EXPECT_EQ(log[1].r3, pool);
  EXPECT_EQ(log[1].r4, a);
  EXPECT_EQ(log[4].r3, data);
  EXPECT_EQ(ReadU32(array_ + 8u), 2u);  // the header is left as it was
}

TEST_F(OwnedArrayTest, DeleteAllOfAnEmptyTableOnlyFreesItsData) {
  WriteWords(array_, {0, 4, 0, 0});
  Run(0x8233B340, array_);
  EXPECT_EQ(CallNames(), std::vector<std::string>{"Heap::Free"});
  EXPECT_EQ(call_log()[0].r3, 0u);
}

}  // namespace
}  // namespace veskara::guest
