// The heap's set-up at start, its shutdown at exit, and the heap manager.

#include "app_shell/heap_size_callback.h"
#include "heap/chunk_pool.h"
#include "heap/heap_blocks.h"
#include "heap/heap_manager.h"
#include "lists/intrusive_list.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "render_passes/owned_pair_table.h"
#include "scene_draw/heap_sizes.h"
#include "veskara_pch.h"

namespace veskara::guest {

using namespace heap_detail;
using kit::LoadU32;
using kit::StoreU32;
using S = HeapSetUpRecord;

namespace {

constexpr uint32_t kEnginePoolGrowth = 16;
constexpr uint32_t kEnginePoolChunkElements = 128;

// Releases an engine pool's chunks, its chunk table and its header, and clears its global.
void ReleaseEnginePool(kit::PPCContext& ctx, uint8_t* base, uint32_t global) {
  const uint32_t pool = LoadU32(base, global);
  if (pool == 0) return;
  kit::Call(ctx, base, OwnedPairTable::Destroy_address, pool);
  kit::Call(ctx, base, Heap::Free_address, pool);
  StoreU32(base, global, 0);
}

template <typename Visit>
void ForEachArena(const uint8_t* base, Visit visit) {
  for (uint32_t i = 0; i < Heap::kArenaSlots; ++i) {
    const uint32_t arena = LoadU32(base, Heap::kArenaTableAddress + 4 * i);
    if (arena != 0) visit(arena);
  }
}

}  // namespace

KIT_GUEST_DEFINE(Heap::SetUp) {
  {
    kit::GuestFrame frame(ctx, base, S::kSize);
    const uint32_t sizes = frame.Local(0);
    StoreU32(base, sizes, kit::CallU32(ctx, base, HeapDefaultSize_address));
    kit::Call(ctx, base, HeapSizeCallback_address, sizes);
    for (uint32_t i = 0; i < Heap::kArenaSlots; ++i) StoreU32(base, Heap::kArenaTableAddress + 4 * i, 0);
    for (uint32_t i = 0; i < S::kArenaCount; ++i) {
      const uint32_t size = LoadU32(base, sizes + 4 * (i + 1));
      kit::Call(ctx, base, HeapArena::Create_address, S::kArenaAddresses[i], i, size, S::kArenaNameAddresses[i]);
    }
  }
  Heap::kCurrentArena.Set(base, LoadU32(base, Heap::kArenaTableAddress));
  for (const uint32_t global : S::kEnginePoolAddresses) {
    const uint32_t pool = kit::CallU32(ctx, base, Heap::Alloc_address, ChunkPool::kSize, 0u);
    if (pool != 0) {
      StoreU32(base, pool + ChunkPool::kCapacity, 0);
      StoreU32(base, pool + ChunkPool::kGrowthStep, kEnginePoolGrowth);
      StoreU32(base, pool + ChunkPool::kChunkCount, 0);
      StoreU32(base, pool + ChunkPool::kChunkTable, 0);
      StoreU32(base, pool + ChunkPool::kElementsPerChunk, kEnginePoolChunkElements);
    }
    StoreU32(base, global, pool);
  }
}

KIT_GUEST_DEFINE(Heap::Shutdown) {
  HeapLock lock(ctx, base);
  ReleaseEnginePool(ctx, base, ChunkPool72::kBindingPool.address);
  const uint32_t pools = Heap::kRecordAddress + Heap::kPoolList;
  while (LoadU32(base, pools + IntrusiveList::kLast) != 0) {
    const uint32_t object = kit::CallU32(ctx, base, IntrusiveList::PopBack_address, pools);
    const uint32_t pool = object + RegisteredChunkPool::kPool;
    const uint32_t table = LoadU32(base, pool + ChunkPool::kChunkTable);
    const uint32_t chunks = LoadU32(base, pool + ChunkPool::kChunkCount);
    for (uint32_t i = 0; i < chunks; ++i) {
      kit::Call(ctx, base, Heap::Free_address, LoadU32(base, table + ChunkPool::kEntrySize * i + ChunkPool::kEntryChunk));
    }
    kit::Call(ctx, base, Heap::Free_address, table);
    kit::Call(ctx, base, Heap::Free_address, object);
  }
  ReleaseEnginePool(ctx, base, S::kEnginePoolAddresses[1]);
  ReleaseEnginePool(ctx, base, S::kEnginePoolAddresses[0]);
  ForEachArena(base, [&](uint32_t arena) { kit::Call(ctx, base, HeapArena::Reindex_address, arena); });
  ForEachArena(base, [&](uint32_t arena) { kit::Call(ctx, base, HeapArena::Destroy_address, arena); });
}

KIT_GUEST_DEFINE(HeapManager::GetType) { ctx.r3.u64 = HeapManager::kTypeDescriptorAddress; }

KIT_GUEST_DEFINE(HeapManager::GetClassInfo) { ctx.r3.u64 = HeapManager::kClassInfoAddress; }

KIT_GUEST_DEFINE(HeapManager::GetClassStatic) { ctx.r3.u64 = HeapManager::kClassStatic.Get(base); }

KIT_GUEST_DEFINE(HeapManager::Initialise) {
  StoreU32(base, ctx.r3.u32 + HeapManager::kMode, 1);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(HeapManager::RequestDefragment) { kit::StoreU8(base, ctx.r3.u32 + HeapManager::kDefragmentRequest, 1); }

KIT_GUEST_DEFINE(HeapManager::SetDefragmentCallbacks) {
  StoreU32(base, ctx.r3.u32 + HeapManager::kBeforeCallback, ctx.r4.u32);
  StoreU32(base, ctx.r3.u32 + HeapManager::kAfterCallback, ctx.r5.u32);
}

KIT_GUEST_DEFINE(HeapManager::Destroy) {
  const uint32_t self = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, self, HeapManager::kVtableAddress);
  kit::Call(ctx, base, Manager::Destruct_address, self);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, self);
  ctx.r3.u64 = self;
}

KIT_GUEST_DEFINE(HeapManager::Update) {
  const uint32_t self = ctx.r3.u32;
  ForEachArena(base, [&](uint32_t arena) {
    HeapLock lock(ctx, base);
    kit::Call(ctx, base, HeapArena::AgeRecords_address, arena);
    kit::Call(ctx, base, HeapArena::Reindex_address, arena);
  });
  if (kit::LoadU8(base, self + HeapManager::kDefragmentRequest) != 0 && LoadU32(base, self + HeapManager::kMode) != 0) {
    kit::Call(ctx, base, HeapManager::Defragment_address, self, 0u, 0u);
  }
}

KIT_GUEST_DEFINE(HeapManager::Defragment) {
  const uint32_t self = ctx.r3.u32;
  const uint32_t argument = ctx.r4.u32;
  const bool thorough = ctx.r5.u8 != 0;
  const uint32_t once = HeapManager::kDefragmentLockOnce.Get(base);
  if ((once & 1) == 0) {
    HeapManager::kDefragmentLockOnce.Set(base, once | 1);
    InitializeCriticalSection(ctx, base, HeapManager::kDefragmentLockAddress);
  }
  CriticalSectionScope defragment_lock(ctx, base, HeapManager::kDefragmentLockAddress);
  auto synchronise_handles = [&] { kit::Call(ctx, base, HandleTable::SubmitPending_address, HandleTable::kAddress, 1u); };
  auto on_every_arena = [&](uint32_t routine, auto... arguments) {
    bool any = false;
    HeapLock lock(ctx, base);
    ForEachArena(base, [&](uint32_t arena) { any |= kit::Call(ctx, base, routine, arena, arguments...) != 0; });
    return any;
  };
  const uint32_t before = LoadU32(base, self + HeapManager::kBeforeCallback);
  const bool go = before == 0 || static_cast<uint8_t>(kit::Call(ctx, base, before, argument)) != 0;
  if (go) {
    synchronise_handles();
    on_every_arena(HeapArena::PurgeRecords_address, 0u);
    uint32_t mode = LoadU32(base, self + HeapManager::kMode);
    bool moved = false;
    if (thorough && on_every_arena(HeapArena::CompactThorough_address)) {
      moved = true;
      synchronise_handles();
      mode = 2;
    }
    if (on_every_arena(HeapArena::Compact_address, mode)) moved = true;
    if (moved) {
      const uint32_t after = LoadU32(base, self + HeapManager::kAfterCallback);
      if (after != 0) kit::Call(ctx, base, after, argument);
      synchronise_handles();
    }
  }
  kit::StoreU8(base, self + HeapManager::kDefragmentRequest, 0);
}

}  // namespace veskara::guest
