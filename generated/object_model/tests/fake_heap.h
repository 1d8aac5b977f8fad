#pragma once
// A heap for the object model's tests: blocks from the test's scratch memory, a record of every
// allocation, reallocation and free, and a switch that makes the next allocations fail.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "heap/heap.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest::testing {

class HeapTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override {
    Fake(Heap::Alloc_address, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) {
      alloc_sizes.push_back(c.r3.u32);
      c.r3.u64 = fail_allocations ? 0 : NewBlock(c.r3.u32);
    });
    Fake(Heap::Realloc_address, "Heap::Realloc", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t old = c.r3.u32;
      const uint32_t size = c.r4.u32;
      realloc_sizes.push_back(size);
      if (fail_allocations) {
        c.r3.u64 = 0;
        return;
      }
      const uint32_t block = NewBlock(size);
      if (old != 0) {
        std::memcpy(b + block, b + old, std::min(size, sizes[old]));
        freed.push_back(old);
      }
      c.r3.u64 = block;
    });
    Fake(Heap::Free_address, "Heap::Free", [this](kit::PPCContext& c, uint8_t*) { freed.push_back(c.r3.u32); });
  }

  uint32_t NewBlock(uint32_t size) {
    const uint32_t block = Allocate(std::max<uint32_t>(size, 4));
    sizes[block] = size;
    return block;
  }

  bool fail_allocations = false;
  std::map<uint32_t, uint32_t> sizes;
  std::vector<uint32_t> alloc_sizes;
  std::vector<uint32_t> realloc_sizes;
  std::vector<uint32_t> freed;
};

}  // namespace veskara::guest::testing
