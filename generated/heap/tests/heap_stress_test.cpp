// Random allocations, releases, resizes, expiry records and moves against a model of the live
// blocks, checking the arena's invariants and every block's contents after each step.

#include <map>
#include <random>
#include <set>

#include "heap/heap_manager.h"
#include "heap_test_support.h"

namespace veskara::guest::testing {
namespace {

constexpr uint32_t kHandler = 0x82500000;
constexpr uint32_t kRandomNext = 0x8234A710;
constexpr uint32_t kPtrArrayGrow = 0x820A7DE8;

struct Live {
  uint32_t requested;
  uint32_t seed;
  uint32_t align_class;
  bool vetoes;  // its move handler refuses queries
};

class HeapStressTest : public HeapTest {
 protected:
  HeapStressTest() {
    Fake(kHandler, "handler", [this](kit::PPCContext& c, uint8_t*) { OnHandler(c.r3.u32, c.r4.u32, c); });
    Fake(kRandomNext, "Random::Next", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = random_(); });
    Fake(kPtrArrayGrow, "PtrArray::Grow", [](kit::PPCContext& c, uint8_t* b) {
      const uint32_t array = c.r3.u32;
      const uint32_t needed = c.r4.u32;
      uint32_t capacity = kit::LoadU32(b, array);
      while (capacity < needed) capacity += kit::LoadU32(b, array + 4);
      const uint32_t data = static_cast<uint32_t>(
          kit::Call(c, b, 0x82335C88, kit::LoadU32(b, array + 12), capacity * 4));
      if (data != 0) {
        kit::StoreU32(b, array + 12, data);
        kit::StoreU32(b, array, capacity);
      }
    });
  }

  // The handler's protocol: a query may be vetoed, a move is announced at the old place with the
  // contents intact and reported at the new place with the contents carried over.
  void OnHandler(uint32_t pointer, uint32_t reason, kit::PPCContext& c) {
    c.r3.u64 = 0;
    const uint32_t slot = SlotAt(pointer);
    if (reason == 1u) {
      ASSERT_NE(slot, 0u) << "query for an unknown block";
      c.r3.u64 = live_[slot].vetoes ? 1 : 0;
      return;
    }
    if (reason == 2u) {
      ASSERT_EQ(moving_slot_, 0u) << "two moves announced at once";
      ASSERT_NE(slot, 0u);
      EXPECT_TRUE(HasPattern(pointer, live_[slot].requested, live_[slot].seed));
      moving_slot_ = slot;
      return;
    }
    ASSERT_EQ(reason, 3u);
    ASSERT_NE(moving_slot_, 0u) << "a move reported that was never announced";
    EXPECT_EQ(ReadU32(moving_slot_), pointer) << "owner slot not rewritten before the report";
    EXPECT_TRUE(HasPattern(pointer, live_[moving_slot_].requested, live_[moving_slot_].seed));
    moving_slot_ = 0;
    ++moves_;
  }

  uint32_t SlotAt(uint32_t pointer) const {
    for (const auto& [slot, live] : live_) {
      if (ReadU32(slot) == pointer) return slot;
    }
    return 0;
  }

  uint32_t NewSlot() {
    if (!free_slots_.empty()) {
      const uint32_t slot = free_slots_.back();
      free_slots_.pop_back();
      return slot;
    }
    return Allocate(4, 4);
  }

  void Forget(uint32_t slot) {
    live_.erase(slot);
    free_slots_.push_back(slot);
  }

  uint32_t PickSize() {
    switch (random_() % 4) {
      case 0: return random_() % 33;
      case 1: return random_() % 200;
      case 2: return random_() % 1200;
      default: return random_() % 5000;
    }
  }

  uint32_t PickFlags() {
    uint32_t flags = (random_() % 3 == 0) ? random_() % 8 : 0;
    switch (random_() % 4) {
      case 0: flags |= 0x8u; break;
      case 1: flags |= 0x10u; break;
      default: break;
    }
    if (random_() % 4 == 0) flags |= 0x40u;
    return flags;
  }

  uint32_t PickLive() {
    auto it = live_.begin();
    std::advance(it, random_() % live_.size());
    return it->first;
  }

  void Adopt(uint32_t slot, uint32_t pointer, uint32_t requested, uint32_t flags) {
    const uint32_t seed = next_seed_++;
    FillPattern(pointer, requested, seed);
    live_[slot] = {requested, seed, flags & 7, random_() % 6 == 0};
  }

  void StepAlloc() {
    const uint32_t size = PickSize();
    const uint32_t flags = PickFlags();
    const uint32_t p = Alloc(size, flags);
    if (p == 0) return;
    const uint32_t slot = NewSlot();
    Run(0x82335EF0, p, slot);
    Adopt(slot, p, size, flags);
    if (random_() % 2 == 0) {
      Run(0x82335F38, p, 1u);
      Run(0x82335FA0, p, random_() % 4 == 0 ? 0u : kHandler);
    }
  }

  void StepAllocExpiring() {
    static constexpr uint32_t kFollowUps[] = {0, 0xFFFF, 3};
    const uint32_t size = PickSize();
    const uint32_t flags = PickFlags();
    const uint32_t slot = NewSlot();
    const uint32_t p = static_cast<uint32_t>(
        Run(0x82335D60, size, 1 + random_() % 4, kFollowUps[random_() % 3], slot, flags));
    if (p == 0) {
      free_slots_.push_back(slot);
      return;
    }
    EXPECT_EQ(ReadU32(slot), p);
    Adopt(slot, p, size, flags);
  }

  // Many small blocks with every other one released: a burst of free blocks that each need a
  // node, enough to drive the node pool to its rebuild threshold.
  void StepScatter() {
    std::vector<uint32_t> slots;
    for (int i = 0; i < 100; ++i) {
      const uint32_t size = random_() % 48;
      const uint32_t p = Alloc(size, random_() % 2 ? 0x8u : 0u);
      if (p == 0) break;
      const uint32_t slot = NewSlot();
      Run(0x82335EF0, p, slot);
      Adopt(slot, p, size, 0);
      slots.push_back(slot);
    }
    for (size_t i = 0; i < slots.size(); i += 2) {
      Free(ReadU32(slots[i]));
      Forget(slots[i]);
    }
  }

  void StepRealloc() {
    const uint32_t slot = PickLive();
    const uint32_t p = ReadU32(slot);
    const uint32_t size = PickSize();
    const uint32_t q = Realloc(p, size);
    Live& live = live_[slot];
    if (q == 0) {
      EXPECT_EQ(ReadU32(slot), p);
      return;
    }
    EXPECT_EQ(ReadU32(slot), q) << "a resize must keep the owner slot current";
    EXPECT_TRUE(HasPattern(q, std::min(size, live.requested), live.seed));
    live.requested = size;
    live.seed = next_seed_++;
    FillPattern(q, size, live.seed);
  }

  // Attaching records may need fresh 2,048-byte chunks, and running out of those is fatal:
  // record operations only run while two such chunks would still fit.
  bool RoomForRecordChunks() {
    const uint32_t a = Alloc(2048, 0x40u);
    const uint32_t b = a != 0 ? Alloc(2048, 0x40u) : 0;
    Free(a);
    Free(b);
    return b != 0;
  }

  void CheckModel(uint32_t arena) {
    ASSERT_TRUE(ArenaIsConsistent(base, arena));
    ASSERT_EQ(moving_slot_, 0u);
    std::vector<uint32_t> released;
    for (const auto& [slot, live] : live_) {
      const uint32_t p = ReadU32(slot);
      if (p == 0) {  // released by the heap when its expiry record ran out
        released.push_back(slot);
        continue;
      }
      ASSERT_EQ(FlagsOf(p) & 1, 0u) << "live block marked free";
      ASSERT_GE(SizeOf(p), live.requested);
      ASSERT_EQ(ReadU32(p - 16), slot);
      if (live.align_class != 0) {
        ASSERT_EQ(p % kAlignments[live.align_class], 0u) << live.align_class;
      }
      ASSERT_TRUE(HasPattern(p, live.requested, live.seed)) << std::hex << p;
    }
    for (const uint32_t slot : released) Forget(slot);
  }

  void RunSteps(uint32_t seed, uint32_t steps) {
    random_.seed(seed);
    const uint32_t arena = MakeArena(0x30000);
    for (uint32_t step = 0; step < steps; ++step) {
      const uint32_t op = random_() % 100;
      if (op < 35 || live_.empty()) {
        StepAlloc();
      } else if (op < 60) {
        const uint32_t slot = PickLive();
        Free(ReadU32(slot));
        EXPECT_EQ(ReadU32(slot), 0u);
        Forget(slot);
      } else if (op < 72) {
        StepRealloc();
      } else if (op < 86 && !RoomForRecordChunks()) {
        // no record operation this time
      } else if (op < 78) {
        StepAllocExpiring();
      } else if (op < 81) {
        const uint32_t slot = PickLive();
        Run(0x82335E98, ReadU32(slot), 1 + random_() % 3, uint32_t{random_() % 2 ? 0u : 0xFFFFu});
      } else if (op < 86) {
        Run(0x8233DCD0, arena);
      } else if (op < 91) {
        Run(0x8233D898, arena, random_() % 3);
      } else if (op < 95) {
        const uint32_t slot = PickLive();
        const uint32_t p = ReadU32(slot);
        const uint32_t q = static_cast<uint32_t>(
            Run(0x8233DA28, arena, p, random_() % 2, random_() % 3));
        EXPECT_EQ(ReadU32(slot), q);
      } else if (op < 97) {
        Run(0x8233DE88, arena);
      } else if (op < 99) {
        StepScatter();
      } else {
        Run(0x8233C160, arena);
      }
      CheckModel(arena);
      if (HasFatalFailure() || HasFailure()) {
        ADD_FAILURE() << "seed " << seed << ", step " << step << ", operation " << op;
        return;
      }
      ClearCallLog();
    }
    // Everything back: the arena ends with no block of the model left.
    while (!live_.empty()) {
      const uint32_t slot = live_.begin()->first;
      Free(ReadU32(slot));
      Forget(slot);
    }
    Run(0x8233C908, arena, 1u);
    Run(0x8233C160, arena);
    ASSERT_TRUE(ArenaIsConsistent(base, arena));
    EXPECT_GT(moves_, 0u);
  }

  std::mt19937 random_;
  std::map<uint32_t, Live> live_;  // by owner slot
  std::vector<uint32_t> free_slots_;
  uint32_t next_seed_ = 1;
  uint32_t moving_slot_ = 0;
  uint32_t moves_ = 0;
};

TEST_F(HeapStressTest, RandomOperationsKeepTheArenaWhole) {
  for (const uint32_t seed : {1u, 2u, 3u}) {
    RunSteps(seed, 700);
    if (HasFailure()) return;
    live_.clear();
    free_slots_.clear();
    WriteU32(0x8263FDF0u, 0);
    WriteU32(0x8263FE04u, 0);
  }
}

}  // namespace
}  // namespace veskara::guest::testing
