// The free lists of an arena: address-ordered nodes, an index array searched by binary search
// and short overflow chains of nodes from the arena's pool, rebuilt in batches.

#include "heap/heap_blocks.h"
#include "kit/fatal.h"
#include "veskara_pch.h"

namespace veskara::guest {

using namespace heap_detail;
using N = FreeListNode;
using kit::LoadU32;
using kit::StoreU32;

namespace {

uint32_t Entry(const uint8_t* base, uint32_t list, uint32_t i) {
  return LoadU32(base, list + FreeList::kIndex) + N::kSize * i;
}

uint32_t PoolCountAddress(const uint8_t* base, uint32_t list) {
  return LoadU32(base, list + FreeList::kPool) + N::kSize * HeapArena::kPoolNodes;
}

void AddTo(uint8_t* base, uint32_t address, int32_t delta) {
  StoreU32(base, address, LoadU32(base, address) + static_cast<uint32_t>(delta));
}

// Calls visit(node) for every node in address order: each index entry, then its chain.
// visit returns true to stop the walk.
template <typename Visit>
void WalkInOrder(const uint8_t* base, uint32_t list, Visit visit) {
  const uint32_t count = LoadU32(base, list + FreeList::kIndexCount);
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t node = Entry(base, list, i); node != 0; node = LoadU32(base, node + N::kNext)) {
      if (visit(node)) return;
    }
  }
}

bool Fits(const uint8_t* base, uint32_t block, uint32_t units) {
  return block != 0 && BlockSize(base, block) / 16 >= units;
}

}  // namespace

KIT_GUEST_DEFINE(FreeList::FindFloor) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t key = ctx.r4.u32;
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(LoadU32(base, list + FreeList::kIndexCount)) - 1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    const uint32_t entry = Entry(base, list, static_cast<uint32_t>(mid));
    const uint32_t entry_key = LoadU32(base, entry + N::kKey);
    if (entry_key == key) {
      ctx.r3.u64 = entry;
      return;
    }
    if (entry_key < key) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  // Entry 0 (the head, key 0) is never above a block address, so lo is at least 1 here.
  uint32_t node = Entry(base, list, static_cast<uint32_t>(lo > 0 ? lo - 1 : 0));
  for (uint32_t next = LoadU32(base, node + N::kNext); next != 0 && LoadU32(base, next + N::kKey) <= key;
       next = LoadU32(base, node + N::kNext)) {
    node = next;
  }
  ctx.r3.u64 = node;
}

KIT_GUEST_DEFINE(FreeList::Insert) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t block = ctx.r4.u32;
  uint32_t floor = kit::CallU32(ctx, base, FreeList::FindFloor_address, list, block);
  uint32_t node = 0;
  bool linked = true;
  if (LoadU32(base, floor + N::kBlock) == 0 && floor != list + FreeList::kHead &&
      LoadU32(base, floor + N::kKey) != 0) {
    node = floor;
  } else if (LoadU32(base, floor + N::kKey) == block) {
    node = floor;
    linked = false;
  } else if (const uint32_t next = LoadU32(base, floor + N::kNext);
             next != 0 && LoadU32(base, next + N::kBlock) == 0) {
    node = next;
  }
  if (node != 0 && linked) {
    AddTo(base, list + FreeList::kEmptied, -1);
  } else if (node == 0) {
    uint32_t count_address = PoolCountAddress(base, list);
    if (LoadU32(base, count_address) >= HeapArena::kPoolNodes) {
      // The pool is spent: rebuild the indexes (which returns every pool node) and look again.
      if (Heap::kMaintenanceGuard.Get(base) != 0) {
        kit::Fatal("Heap: the free-list node pool ran out during an index rebuild");
      }
      const uint32_t arena = LoadU32(base, list + FreeList::kPool) - HeapArena::kNodePool;
      Heap::kMaintenanceGuard.Set(base, 1);
      kit::Call(ctx, base, HeapArena::Reindex_address, arena);
      Heap::kMaintenanceGuard.Set(base, 0);
      if (LoadU32(base, count_address) >= HeapArena::kPoolNodes) {
        kit::Fatal("Heap: the free-list node pool is exhausted and an index rebuild freed none");
      }
      kit::Call(ctx, base, FreeList::Insert_address, list, block);  // again, on the rebuilt index
      return;
    }
    const uint32_t count = LoadU32(base, count_address);
    node = LoadU32(base, list + FreeList::kPool) + N::kSize * count;
    StoreU32(base, count_address, count + 1);
    StoreU32(base, node + N::kNext, LoadU32(base, floor + N::kNext));
    StoreU32(base, floor + N::kNext, node);
    AddTo(base, list + FreeList::kTaken, 1);
  }
  if (linked) {
    StoreU32(base, node + N::kBlock, block);
    StoreU32(base, node + N::kKey, block);
  }
  StoreU32(base, block + HeapBlockHeader::kOwnerSlot, list);
  StoreU32(base, block + HeapBlockHeader::kHandler, node);
  ctx.r3.u64 = linked ? 1 : 0;
}

KIT_GUEST_DEFINE(FreeList::FindLowestFit) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t units = ctx.r4.u32;
  const uint32_t limit = ctx.r5.u32;
  uint32_t found = 0;
  WalkInOrder(base, list, [&, units = units, limit = limit](uint32_t node) {
    if (LoadU32(base, node + N::kKey) >= limit) return true;
    const uint32_t block = LoadU32(base, node + N::kBlock);
    if (Fits(base, block, units)) {
      found = block;
      return true;
    }
    return false;
  });
  ctx.r3.u64 = found;
}

KIT_GUEST_DEFINE(FreeList::FindHighestFit) {
  const auto [list, units, limit] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  uint32_t found = 0;
  for (uint32_t i = LoadU32(base, list + FreeList::kIndexCount); i-- > 0;) {
    const uint32_t entry = Entry(base, list, i);
    for (uint32_t node = entry; node != 0; node = LoadU32(base, node + N::kNext)) {
      const uint32_t block = LoadU32(base, node + N::kBlock);
      if (Fits(base, block, units)) found = block;
    }
    if (found != 0 || LoadU32(base, entry + N::kKey) <= limit) break;
  }
  ctx.r3.u64 = found;
}

KIT_GUEST_DEFINE(FreeList::PrepareSpare) {
  const uint32_t list = ctx.r3.u32;
  if (LoadU32(base, list + FreeList::kSpare) != 0 ||
      (LoadU32(base, list + FreeList::kTaken) == 0 && LoadU32(base, list + FreeList::kEmptied) == 0)) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t live = LoadU32(base, list + FreeList::kIndexCount) + LoadU32(base, list + FreeList::kTaken) -
                        LoadU32(base, list + FreeList::kEmptied);
  StoreU32(base, list + FreeList::kSpareCapacity, live + 10);
  const uint64_t entries = uint64_t{live} + 11;
  const uint32_t bytes = entries > 0x15555555 ? 0xFFFFFFFFu : static_cast<uint32_t>(entries * N::kSize);
  const uint32_t spare = kit::CallU32(ctx, base, Heap::Alloc_address, bytes, 0u);
  StoreU32(base, list + FreeList::kSpare, spare);
  // Without an array the rebuild of this list waits for a later pass; reporting success here
  // would make the caller start over for ever.
  ctx.r3.u64 = spare != 0 ? 1 : 0;
}

KIT_GUEST_DEFINE(FreeList::Rebuild) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t spare = LoadU32(base, list + FreeList::kSpare);
  if (spare == 0) return;
  // The spare array was sized when it was allocated; blocks freed since may need more room.
  uint32_t live = 0;
  WalkInOrder(base, list, [&](uint32_t node) {
    if (node == Entry(base, list, 0) || LoadU32(base, node + N::kBlock) != 0) ++live;
    return false;
  });
  if (live > LoadU32(base, list + FreeList::kSpareCapacity) + 1) {
    StoreU32(base, list + FreeList::kSpare, 0);
    kit::Call(ctx, base, Heap::Free_address, spare);
    return;
  }
  uint32_t copied = 0;
  const uint32_t head = Entry(base, list, 0);
  WalkInOrder(base, list, [&](uint32_t node) {
    const uint32_t block = LoadU32(base, node + N::kBlock);
    if (node != head && block == 0) return false;
    const uint32_t entry = spare + N::kSize * copied++;
    StoreU32(base, entry + N::kBlock, block);
    StoreU32(base, entry + N::kNext, 0);
    StoreU32(base, entry + N::kKey, LoadU32(base, node + N::kKey));
    if (block != 0) {
      StoreU32(base, block + HeapBlockHeader::kOwnerSlot, list);
      StoreU32(base, block + HeapBlockHeader::kHandler, entry);
    }
    return false;
  });
  StoreU32(base, list + FreeList::kIndexCount, copied);
  StoreU32(base, list + FreeList::kTaken, 0);
  StoreU32(base, list + FreeList::kEmptied, 0);
  StoreU32(base, list + FreeList::kSpare, LoadU32(base, list + FreeList::kIndex));
  StoreU32(base, list + FreeList::kIndex, spare);
}

}  // namespace veskara::guest
