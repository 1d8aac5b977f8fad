// Set-up and shutdown of the heap, and the heap manager's update and defragmentation.

#include <set>

#include "heap/chunk_pool.h"
#include "heap/heap_manager.h"
#include "heap_test_support.h"
#include "lists/intrusive_list.h"
#include "render_passes/owned_pair_table.h"
#include "scene_draw/heap_sizes.h"
#include "app_shell/heap_size_callback.h"

namespace veskara::guest::testing {
namespace {

using S = HeapSetUpRecord;

class SetUpTest : public HeapTest {
 protected:
  SetUpTest() {
    FakeReturning(0x82413EE0, "HeapDefaultSize", 0x4000000);
    Fake(0x82080000, "HeapSizeCallback", [](kit::PPCContext& c, uint8_t* b) {
      kit::StoreU32(b, c.r3.u32 + 4, 0x20000);
      kit::StoreU32(b, c.r3.u32 + 8, 0x10000);
      kit::StoreU32(b, c.r3.u32 + 12, 0x8000);
    });
    // The arena creation obtains a region and sets the arena up over it.
    Fake(0x82413EE8, "HeapArena::Create", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t arena = c.r3.u32;
      const uint32_t index = c.r4.u32;
      const uint32_t size = c.r5.u32;
      const uint32_t name = c.r6.u32;
      kit::Call(c, b, 0x8233C2A0, arena, Allocate(size), size, index, name);
    });
    Fake(0x82413FD0, "HeapArena::ReleaseRegion");
    Fake(0x823C8970, "OwnedPairTable::Destroy");
    for (const uint32_t name : S::kArenaNameAddresses) WriteCString(name, "Arena");
  }
};

TEST_F(SetUpTest, SetUpCreatesThreeArenasAndTheEnginePools) {
  Run(0x8233E518);
  const auto& log = call_log();
  std::vector<std::pair<uint32_t, uint32_t>> created;  // (arena, size)
  for (const auto& call : log) {
    if (call.name == "HeapArena::Create") created.emplace_back(uint32_t(call.r3), uint32_t(call.r5));
  }
  EXPECT_EQ(created, (std::vector<std::pair<uint32_t, uint32_t>>{
                         {S::kArenaAddresses[0], 0x20000}, {S::kArenaAddresses[1], 0x10000}, {S::kArenaAddresses[2], 0x8000}}));
  EXPECT_EQ(ReadU32(0x8263FE04u), S::kArenaAddresses[0]);
  EXPECT_EQ(ReadU32(0x8263FDF0u + 12), 0u);  // the fourth slot stays empty
  for (const uint32_t global : S::kEnginePoolAddresses) {
    const uint32_t pool = ReadU32(global);
    ASSERT_NE(pool, 0u);
    EXPECT_EQ(Run(0x82335BE8, pool), S::kArenaAddresses[0]);
    EXPECT_EQ(ReadBytes(pool, 20), std::string("\0\0\0\0\0\0\0\x10\0\0\0\0\0\0\0\0\0\0\0\x80", 20));
  }
  for (const uint32_t arena : S::kArenaAddresses) ExpectConsistent(arena);
}

TEST_F(SetUpTest, ShutdownReleasesPoolsThenRebuildsAndReturnsTheRegions) {
  Run(0x8233E518);
  // One registered pool with two chunks.
  const uint32_t object = Alloc(28u);
  const uint32_t pool = object + 8u;
  const uint32_t table = Alloc(16);
  const uint32_t chunk_a = Alloc(64);
  const uint32_t chunk_b = Alloc(64);
  WriteWords(pool, {2, 16, 2, table, 4});
  WriteWords(table, {4, chunk_a, 4, chunk_b});
  Run(0x8233AEC0, 0x82643380u + 28u, object);
  ClearCallLog();
  Run(0x8233E150);
  EXPECT_EQ(ReadU32(0x82643380u + 28u), 0u);
  for (const uint32_t global : S::kEnginePoolAddresses) EXPECT_EQ(ReadU32(global), 0u);
  // What stays allocated are the free lists' index arrays, nothing else.
  std::set<uint32_t> index_arrays;
  for (const uint32_t arena : S::kArenaAddresses) {
    for (uint32_t i = 0; i < 5u; ++i) index_arrays.insert(ReadU32(HeapArena::FreeListAt(arena, i) + 12u));
  }
  for (const BlockView& block : ArenaBlocks(base, S::kArenaAddresses[0])) {
    if (!(block.flags & 1)) {
      EXPECT_TRUE(index_arrays.count(block.header + 16)) << std::hex << block.header;
    }
  }
  std::vector<uint64_t> destroyed;
  std::vector<uint64_t> released;
  for (const auto& call : call_log()) {
    if (call.name == "OwnedPairTable::Destroy") destroyed.push_back(call.r3);
    if (call.name == "HeapArena::ReleaseRegion") released.push_back(call.r3);
  }
  EXPECT_EQ(destroyed.size(), 3u);
  EXPECT_EQ(released, (std::vector<uint64_t>{S::kArenaAddresses[0], S::kArenaAddresses[1], S::kArenaAddresses[2]}));
  for (const uint32_t arena : S::kArenaAddresses) ExpectConsistent(arena);
}

TEST_F(SetUpTest, FailedPoolAllocationLeavesItsGlobalEmpty) {
  Fake(0x82080000, "HeapSizeCallback", [](kit::PPCContext& c, uint8_t* b) {
    kit::StoreU32(b, c.r3.u32 + 4, 0xC0);  // room for one engine pool and no index array
    kit::StoreU32(b, c.r3.u32 + 8, 0x1000);
    kit::StoreU32(b, c.r3.u32 + 12, 0x1000);
  });
  Run(0x8233E518);
  EXPECT_NE(ReadU32(S::kEnginePoolAddresses[0]), 0u);
  EXPECT_EQ(ReadU32(S::kEnginePoolAddresses[1]), 0u);
  EXPECT_EQ(ReadU32(S::kEnginePoolAddresses[2]), 0u);
  for (const uint32_t arena : S::kArenaAddresses) ExpectConsistent(arena);
}

class ManagerTest : public SetUpTest {
 protected:
  static constexpr uint32_t kBefore = 0x82500100;
  static constexpr uint32_t kAfter = 0x82500200;
  static constexpr uint32_t kHandler = 0x82500300;

  void SetUp() override {
    Run(0x8233E518);
    manager_ = Allocate(160);
    Fake(0x82325880, "HandleTable::SubmitPending");
    Fake(kAfter, "after");
    Fake(kHandler, "handler");
  }
  // A keep-at-top movable block with a free hole above it, so that a compaction moves it up.
  uint32_t MovableBelowAHole() {
    const uint32_t hole = Alloc(256, 0x8u);
    const uint32_t slot = Allocate(4);
    const uint32_t p = static_cast<uint32_t>(
        Run(0x8233CEB8, S::kArenaAddresses[0], 64u, slot, 0x8u));
    Free(hole);
    slot_ = slot;
    return p;
  }
  uint32_t manager_ = 0;
  uint32_t slot_ = 0;
};

TEST_F(ManagerTest, ClassIdentityAndInitialisation) {
  EXPECT_EQ(Run(0x8233B3B8, manager_), 0x8200FCD0u);
  EXPECT_EQ(Run(0x8233B3C8, manager_), 0x82559B74u);
  WriteU32(0x8263FE00u, 0x1234);
  EXPECT_EQ(Run(0x8233B3D8, manager_), 0x1234u);
  EXPECT_EQ(Run(0x8233B3E8, manager_), 1u);
  EXPECT_EQ(ReadU32(manager_ + 132u), 1u);
  Run(0x8233B410, manager_, kBefore, kAfter);
  EXPECT_EQ(ReadU32(manager_ + 136u), kBefore);
  EXPECT_EQ(ReadU32(manager_ + 140u), kAfter);
}

TEST_F(ManagerTest, DestroyRunsTheManagerDestructorAndFreesOnRequest) {
  Fake(0x823275A8, "Manager::~Manager");
  const uint32_t heap_manager = Alloc(160);
  Run(0x8233BA90, heap_manager, 1u);
  EXPECT_EQ(ReadU32(heap_manager), 0x8200FCE0u);
  EXPECT_EQ(CallCount("Manager::~Manager"), 1u);
  EXPECT_EQ(FlagsOf(heap_manager) & 1, 1u);  // released
  Run(0x8233BA90, manager_, 0u);
  EXPECT_EQ(CallCount("Manager::~Manager"), 2u);
}

TEST_F(ManagerTest, UpdateAgesRecordsOnEveryArena) {
  const uint32_t slot = Allocate(4);
  Run(0x82335D60, 64u, 1u, 0u, slot, 0u);
  ASSERT_NE(ReadU32(slot), 0u);
  Run(0x8233E488, manager_);
  EXPECT_EQ(ReadU32(slot), 0u);
  for (const uint32_t arena : S::kArenaAddresses) ExpectConsistent(arena);
}

TEST_F(ManagerTest, ModeZeroKeepsTheRequestAndDoesNotDefragment) {
  MovableBelowAHole();
  Run(0x8233B400, manager_);
  Run(0x8233E488, manager_);
  EXPECT_EQ(kit::LoadU8(base, manager_ + 129u), 1);
  EXPECT_EQ(CallCount("HandleTable::SubmitPending"), 0u);
}

TEST_F(ManagerTest, CancelledDefragmentationMovesNothingAndClearsTheRequest) {
  FakeReturning(kBefore, "before", 0x100);  // low byte 0 cancels
  const uint32_t p = MovableBelowAHole();
  Run(0x8233B3E8, manager_);
  Run(0x8233B410, manager_, kBefore, kAfter);
  Run(0x8233B400, manager_);
  Run(0x8233E488, manager_);
  EXPECT_EQ(ReadU32(slot_), p);
  EXPECT_EQ(kit::LoadU8(base, manager_ + 129u), 0);
  EXPECT_EQ(CallCount("HandleTable::SubmitPending"), 0u);
  EXPECT_EQ(CallCount("after"), 0u);
}

TEST_F(ManagerTest, DefragmentationCompactsAndTellsTheCallbacks) {
  FakeReturning(kBefore, "before", 1);
  const uint32_t p = MovableBelowAHole();
  const uint32_t recorded = Allocate(4);
  Run(0x82335D60, 64u, 1u, 0xFFFFu, recorded, 0u);
  Run(0x8233E488, manager_);  // the record goes to table 0
  Run(0x8233B3E8, manager_);
  Run(0x8233B410, manager_, kBefore, kAfter);
  ClearCallLog();
  Run(0x8233E2A0, manager_, 77u, 0u);
  EXPECT_GT(ReadU32(slot_), p);
  EXPECT_EQ(ReadU32(recorded), 0u);  // table 0 purged
  std::vector<std::string> callbacks;
  for (const auto& call : call_log()) {
    if (call.name == "before" || call.name == "after" || call.name == "HandleTable::SubmitPending") {
      callbacks.push_back(call.name);
      EXPECT_EQ(call.r3, call.name == "HandleTable::SubmitPending" ? uint64_t{0x8263F7B0} : 77u);
    }
  }
  EXPECT_EQ(callbacks, (std::vector<std::string>{"before", "HandleTable::SubmitPending", "after",
                                                 "HandleTable::SubmitPending"}));
  for (const uint32_t arena : S::kArenaAddresses) ExpectConsistent(arena);
}

}  // namespace
}  // namespace veskara::guest::testing
