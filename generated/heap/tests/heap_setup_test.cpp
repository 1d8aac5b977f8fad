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
    FakeReturning(HeapDefaultSize_address, "HeapDefaultSize", 0x4000000);
    Fake(HeapSizeCallback_address, "HeapSizeCallback", [](kit::PPCContext& c, uint8_t* b) {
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
      kit::Call(c, b, HeapArena::Init_address, arena, Allocate(size), size, index, name);
    });
    Fake(0x82413FD0, "HeapArena::ReleaseRegion");
    Fake(OwnedPairTable::Destroy_address, "OwnedPairTable::Destroy");
    for (const uint32_t name : S::kArenaNameAddresses) WriteCString(name, "Arena");
  }
};

TEST_F(SetUpTest, SetUpCreatesThreeArenasAndTheEnginePools) {
  Run(Heap::SetUp_address);
  const auto& log = call_log();
  std::vector<std::pair<uint32_t, uint32_t>> created;  // (arena, size)
  for (const auto& call : log) {
    if (call.name == "HeapArena::Create") created.emplace_back(uint32_t(call.r3), uint32_t(call.r5));
  }
  EXPECT_EQ(created, (std::vector<std::pair<uint32_t, uint32_t>>{
                         {S::kArenaAddresses[0], 0x20000}, {S::kArenaAddresses[1], 0x10000}, {S::kArenaAddresses[2], 0x8000}}));
  EXPECT_EQ(ReadU32(0x8263FE04u), S::kArenaAddresses[0]);
  EXPECT_EQ(ReadU32(Heap::kArenaTableAddress + 12), 0u);  // the fourth slot stays empty
  for (const uint32_t global : S::kEnginePoolAddresses) {
    const uint32_t pool = ReadU32(global);
    ASSERT_NE(pool, 0u);
    EXPECT_EQ(Run(Heap::FindArena_address, pool), S::kArenaAddresses[0]);
    EXPECT_EQ(ReadBytes(pool, 20), std::string("\0\0\0\0\0\0\0\x10\0\0\0\0\0\0\0\0\0\0\0\x80", 20));
  }
  for (const uint32_t arena : S::kArenaAddresses) ExpectConsistent(arena);
}

TEST_F(SetUpTest, ShutdownReleasesPoolsThenRebuildsAndReturnsTheRegions) {
  Run(Heap::SetUp_address);
  // One registered pool with two chunks.
  const uint32_t object = Alloc(RegisteredChunkPool::kSize);
  const uint32_t pool = object + RegisteredChunkPool::kPool;
  const uint32_t table = Alloc(16);
  const uint32_t chunk_a = Alloc(64);
  const uint32_t chunk_b = Alloc(64);
  WriteWords(pool, {2, 16, 2, table, 4});
  WriteWords(table, {4, chunk_a, 4, chunk_b});
  Run(IntrusiveList::PushBack_address, Heap::kRecordAddress + Heap::kPoolList, object);
  ClearCallLog();
  Run(Heap::Shutdown_address);
  EXPECT_EQ(ReadU32(Heap::kRecordAddress + Heap::kPoolList), 0u);
  for (const uint32_t global : S::kEnginePoolAddresses) EXPECT_EQ(ReadU32(global), 0u);
  // What stays allocated are the free lists' index arrays, nothing else.
  std::set<uint32_t> index_arrays;
  for (const uint32_t arena : S::kArenaAddresses) {
    for (uint32_t i = 0; i < HeapArena::kListCount; ++i) index_arrays.insert(ReadU32(HeapArena::FreeListAt(arena, i) + FreeList::kIndex));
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
  Fake(HeapSizeCallback_address, "HeapSizeCallback", [](kit::PPCContext& c, uint8_t* b) {
    kit::StoreU32(b, c.r3.u32 + 4, 0xC0);  // room for one engine pool and no index array
    kit::StoreU32(b, c.r3.u32 + 8, 0x1000);
    kit::StoreU32(b, c.r3.u32 + 12, 0x1000);
  });
  Run(Heap::SetUp_address);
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
    Run(Heap::SetUp_address);
    manager_ = Allocate(160);
    Fake(0x82325880, "HandleTable::SubmitPending");
    Fake(kAfter, "after");
    Fake(kHandler, "handler");
  }
  // A keep-at-top movable block with a free hole above it, so that a compaction moves it up.
  uint32_t MovableBelowAHole() {
    const uint32_t hole = Alloc(256, HeapAllocFlags::kTopDown);
    const uint32_t slot = Allocate(4);
    const uint32_t p = static_cast<uint32_t>(
        Run(HeapArena::AllocMovable_address, S::kArenaAddresses[0], 64u, slot, HeapAllocFlags::kTopDown));
    Free(hole);
    slot_ = slot;
    return p;
  }
  uint32_t manager_ = 0;
  uint32_t slot_ = 0;
};

TEST_F(ManagerTest, ClassIdentityAndInitialisation) {
  EXPECT_EQ(Run(HeapManager::GetType_address, manager_), HeapManager::kTypeDescriptorAddress);
  EXPECT_EQ(Run(HeapManager::GetClassInfo_address, manager_), HeapManager::kClassInfoAddress);
  WriteU32(0x8263FE00u, 0x1234);
  EXPECT_EQ(Run(HeapManager::GetClassStatic_address, manager_), 0x1234u);
  EXPECT_EQ(Run(HeapManager::Initialise_address, manager_), 1u);
  EXPECT_EQ(ReadU32(manager_ + HeapManager::kMode), 1u);
  Run(HeapManager::SetDefragmentCallbacks_address, manager_, kBefore, kAfter);
  EXPECT_EQ(ReadU32(manager_ + HeapManager::kBeforeCallback), kBefore);
  EXPECT_EQ(ReadU32(manager_ + HeapManager::kAfterCallback), kAfter);
}

TEST_F(ManagerTest, DestroyRunsTheManagerDestructorAndFreesOnRequest) {
  Fake(0x823275A8, "Manager::~Manager");
  const uint32_t heap_manager = Alloc(160);
  Run(HeapManager::Destroy_address, heap_manager, 1u);
  EXPECT_EQ(ReadU32(heap_manager), HeapManager::kVtableAddress);
  EXPECT_EQ(CallCount("Manager::~Manager"), 1u);
  EXPECT_EQ(FlagsOf(heap_manager) & 1, 1u);  // released
  Run(HeapManager::Destroy_address, manager_, 0u);
  EXPECT_EQ(CallCount("Manager::~Manager"), 2u);
}

TEST_F(ManagerTest, UpdateAgesRecordsOnEveryArena) {
  const uint32_t slot = Allocate(4);
  Run(Heap::AllocExpiring_address, 64u, 1u, 0u, slot, 0u);
  ASSERT_NE(ReadU32(slot), 0u);
  Run(HeapManager::Update_address, manager_);
  EXPECT_EQ(ReadU32(slot), 0u);
  for (const uint32_t arena : S::kArenaAddresses) ExpectConsistent(arena);
}

TEST_F(ManagerTest, ModeZeroKeepsTheRequestAndDoesNotDefragment) {
  MovableBelowAHole();
  Run(HeapManager::RequestDefragment_address, manager_);
  Run(HeapManager::Update_address, manager_);
  EXPECT_EQ(kit::LoadU8(base, manager_ + HeapManager::kDefragmentRequest), 1);
  EXPECT_EQ(CallCount("HandleTable::SubmitPending"), 0u);
}

TEST_F(ManagerTest, CancelledDefragmentationMovesNothingAndClearsTheRequest) {
  FakeReturning(kBefore, "before", 0x100);  // low byte 0 cancels
  const uint32_t p = MovableBelowAHole();
  Run(HeapManager::Initialise_address, manager_);
  Run(HeapManager::SetDefragmentCallbacks_address, manager_, kBefore, kAfter);
  Run(HeapManager::RequestDefragment_address, manager_);
  Run(HeapManager::Update_address, manager_);
  EXPECT_EQ(ReadU32(slot_), p);
  EXPECT_EQ(kit::LoadU8(base, manager_ + HeapManager::kDefragmentRequest), 0);
  EXPECT_EQ(CallCount("HandleTable::SubmitPending"), 0u);
  EXPECT_EQ(CallCount("after"), 0u);
}

TEST_F(ManagerTest, DefragmentationCompactsAndTellsTheCallbacks) {
  FakeReturning(kBefore, "before", 1);
  const uint32_t p = MovableBelowAHole();
  const uint32_t recorded = Allocate(4);
  Run(Heap::AllocExpiring_address, 64u, 1u, 0xFFFFu, recorded, 0u);
  Run(HeapManager::Update_address, manager_);  // the record goes to table 0
  Run(HeapManager::Initialise_address, manager_);
  Run(HeapManager::SetDefragmentCallbacks_address, manager_, kBefore, kAfter);
  ClearCallLog();
  Run(HeapManager::Defragment_address, manager_, 77u, 0u);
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
