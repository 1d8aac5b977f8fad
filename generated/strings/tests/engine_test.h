#pragma once
// A fixture for the engine's translated code: the guest test space with a model heap at the
// heap's entry points, so that code above it runs without the real heap and tests can see every
// block that is still alive.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "heap/heap.h"
#include "heap/heap_arena.h"
#include "kit/testing/guest_test.h"

namespace veskara::testing {

class EngineTest : public kit::testing::GuestTest {
 protected:
  // Puts the model heap at Heap::Alloc, Heap::Free and Heap::Realloc.
  void InstallModelHeap() {
    using veskara::guest::Heap;
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) {
      c.r3.u64 = ModelAlloc(c.r3.u32);
    });
    Fake(0x82335DC8, "Heap::Free", [this](kit::PPCContext& c, uint8_t*) {
      ModelFree(c.r3.u32);
    });
    Fake(0x82335C88, "Heap::Realloc", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t old = c.r3.u32;
      const uint32_t size = c.r4.u32;
      if (old == 0) {
        c.r3.u64 = ModelAlloc(size);
        return;
      }
      const auto it = live_.find(old);
      if (it == live_.end()) {
        ADD_FAILURE() << "Heap::Realloc of a block the heap does not hold: " << std::hex << old;
        c.r3.u64 = 0;
        return;
      }
      const uint32_t fresh = ModelAlloc(size);
      if (fresh != 0) {
        std::memcpy(kit::HostAddress(b, fresh), kit::HostAddress(b, old), std::min(size, it->second));
        ModelFree(old);
      }
      c.r3.u64 = fresh;
    });
  }

  // A vtable of `slots` entries whose slot n is the guest address first_function + 4n, where a
  // test puts the fakes it needs.
  uint32_t FakeVtable(uint32_t first_function, uint32_t slots = 32) {
    const uint32_t vtable = Allocate(4 * slots, 4);
    for (uint32_t n = 0; n < slots; ++n) WriteU32(vtable + 4 * n, first_function + 4 * n);
    return vtable;
  }

  // Sets up one arena of the real heap over fresh scratch memory; returns the arena.
  uint32_t InstallRealHeap(uint32_t region_size) {
    constexpr uint32_t kAlignTable = 0x82559B44;
    constexpr uint32_t kDisplayFormat = 0x8200FD40;
    for (uint32_t i = 0; i < 8; ++i) WriteU16(kAlignTable + 2 * i, static_cast<uint16_t>(i ? 16u << i : 0u));
    WriteCString(kDisplayFormat, "Arena%d %s");
    const uint32_t arena = Allocate(3368u);
    const uint32_t region = Allocate(region_size);
    Run(0x8233C2A0, arena, region, region_size, 0u, CString("Test"));
    return arena;
  }

  uint32_t ModelAlloc(uint32_t size) {
    ++alloc_calls_;
    if (fail_allocations_) return 0;
    if (model_next_ == 0) {
      model_next_ = Allocate(kModelHeapSize, 16);
      model_end_ = model_next_ + kModelHeapSize;
    }
    const uint32_t rounded = std::max<uint32_t>(16, (size + 15) & ~15u);
    if (model_next_ + rounded > model_end_) return 0;
    const uint32_t block = model_next_;
    model_next_ += rounded;
    // Fresh blocks are filled with a pattern so that reads of unwritten bytes show.
    std::memset(kit::HostAddress(base, block), 0xCD, rounded);
    live_[block] = size;
    return block;
  }

  void ModelFree(uint32_t block) {
    if (block == 0) return;
    if (live_.erase(block) == 0) {
      ADD_FAILURE() << "Heap::Free of a block the heap does not hold: " << std::hex << block;
    }
  }

  // The requested size of a live block (0 when the block is not live).
  uint32_t BlockSize(uint32_t block) const {
    const auto it = live_.find(block);
    return it == live_.end() ? 0 : it->second;
  }
  size_t LiveBlocks() const { return live_.size(); }

  // A C string in scratch memory.
  uint32_t CString(std::string_view value) {
    const uint32_t address = Allocate(static_cast<uint32_t>(value.size()) + 1, 4);
    WriteCString(address, value);
    return address;
  }

  static constexpr uint32_t kModelHeapSize = 16 * 1024 * 1024;
  bool fail_allocations_ = false;
  size_t alloc_calls_ = 0;

 private:
  uint32_t model_next_ = 0;
  uint32_t model_end_ = 0;
  std::map<uint32_t, uint32_t> live_;
};

}  // namespace veskara::testing
