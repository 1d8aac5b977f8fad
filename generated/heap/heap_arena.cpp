// The arena core: set-up, the searches, taking blocks out of the free lists and splitting them,
// release with merging, resizing and the batch rebuild of the free-list indexes.

#include "heap/heap_blocks.h"
#include "kit/fatal.h"
#include "veskara_pch.h"

namespace veskara::guest {

using namespace heap_detail;
using kit::LoadU32;
using kit::StoreU32;

namespace {


uint32_t RoundUp16(uint32_t v) { return (v + 15) & ~15u; }

// The display name: the image's format text printed with the arena index and its name, bounded
// to the 16-byte field.
void FormatDisplayName(kit::PPCContext& ctx, uint8_t* base, uint32_t arena, uint32_t index, uint32_t name) {
  kit::CallVariadic(ctx, base, Crt::Snprintf_address, arena + HeapArena::kDisplayName, HeapArena::kDisplayNameSize,
                    HeapArena::kDisplayNameFormatAddress, index, name);
}

uint32_t InsertFree(kit::PPCContext& ctx, uint8_t* base, uint32_t arena, uint32_t h) {
  const uint32_t list = HeapArena::FreeListAt(arena, SizeClass(BlockSize(base, h)));
  return kit::CallU32(ctx, base, FreeList::Insert_address, list, h);
}

}  // namespace

KIT_GUEST_DEFINE(HeapArena::Init) {
  const auto [arena, start, size, index, name] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  if (index >= Heap::kArenaSlots || size < HeapArena::kRegionOverhead + 2 * Heap::kUnit) {
    kit::Fatal("Heap: an arena needs an index below 4 and a region of at least 145 bytes");
  }
  kit::Call(ctx, base, Crt::Memset_address, start, HeapArena::kFillByte, size);
  const uint32_t first = RoundUp16(start);
  StoreU32(base, arena + HeapArena::kRegionStart, start);
  StoreU32(base, arena + HeapArena::kFirstBlock, first);
  StoreU32(base, arena + HeapArena::kIndex, index);
  StoreU32(base, arena + HeapArena::kRegionSize, size);
  StoreU32(base, arena + HeapArena::kName, name);
  FormatDisplayName(ctx, base, arena, index, name);
  const uint32_t usable = (size - HeapArena::kRegionOverhead) & ~15u;
  StoreU32(base, Heap::kArenaTableAddress + 4 * index, arena);
  StoreU32(base, arena + HeapArena::kSearchLimit, 0);

  kit::StoreU32(base, first + H::kOwnerSlot, 0);
  kit::StoreU32(base, first + H::kHandler, 0);
  SetSizeWord(base, first, usable | H::kFlagFree);
  kit::StoreU32(base, first + H::kPreviousSize, 0);
  const uint32_t end = first + Heap::kUnit + usable;
  StoreU32(base, arena + HeapArena::kEnd, end);

  for (uint32_t i = 0; i < HeapArena::kListCount; ++i) {
    const uint32_t list = HeapArena::FreeListAt(arena, i);
    for (uint32_t offset = 0; offset < FreeList::kSize; offset += 4) StoreU32(base, list + offset, 0);
    StoreU32(base, list + FreeList::kIndex, list + FreeList::kHead);
    StoreU32(base, list + FreeList::kPool, arena + HeapArena::kNodePool);
    StoreU32(base, list + FreeList::kIndexCount, 1);
  }
  for (uint32_t i = 0; i < HeapArena::kEndMarkers; ++i) {
    const uint32_t marker = end + Heap::kUnit * i;
    StoreU32(base, marker + H::kOwnerSlot, 0);
    StoreU32(base, marker + H::kHandler, 0);
    SetSizeWord(base, marker, H::kFlagEndMarker);
    StoreU32(base, marker + H::kPreviousSize, 0);
  }
  StoreU32(base, end + H::kPreviousSize, usable);

  for (uint32_t offset = HeapArena::kRecordTables; offset < HeapArena::kFreeLists; offset += 4) {
    StoreU32(base, arena + offset, 0);  // record tables and counters
  }
  StoreU32(base, arena + HeapArena::kFreeBytes, usable - Heap::kUnit);
  StoreU32(base, arena + HeapArena::kPoolCount, 0);
  if (CurrentArena(base) == 0) Heap::kCurrentArena.Set(base, arena);
  kit::Call(ctx, base, FreeList::Insert_address, HeapArena::FreeListAt(arena, 0), first);
  kit::Call(ctx, base, HeapArena::Reindex_address, arena);
}

KIT_GUEST_DEFINE(HeapArena::SearchFirstFit) {
  const uint32_t arena = ctx.r3.u32;
  const uint32_t size = ctx.r4.u32;
  const uint32_t units = size / Heap::kUnit;
  uint32_t found = 0;
  for (int32_t i = static_cast<int32_t>(SizeClass(size)); i >= 0 && found == 0; --i) {
    const uint32_t list = HeapArena::FreeListAt(arena, static_cast<uint32_t>(i));
    const uint32_t index = LoadU32(base, list + FreeList::kIndex);
    const uint32_t count = LoadU32(base, list + FreeList::kIndexCount);
    for (uint32_t e = 0; e < count && found == 0; ++e) {
      for (uint32_t node = index + FreeListNode::kSize * e; node != 0;
           node = LoadU32(base, node + FreeListNode::kNext)) {
        const uint32_t block = LoadU32(base, node + FreeListNode::kBlock);
        if (block != 0 && BlockSize(base, block) / Heap::kUnit >= units) {
          found = block;
          break;
        }
      }
    }
  }
  ctx.r3.u64 = found;
}

// Runs a list search over the request's class and every larger one; a result the arena accepts
// becomes the new limit for the lists after it. Returns the last accepted result.
template <typename Accept>
uint32_t SearchLists(kit::PPCContext& ctx, uint8_t* base, uint32_t arena, uint32_t size, uint32_t routine,
                     uint32_t limit, Accept accept) {
  uint32_t found = 0;
  for (int32_t i = static_cast<int32_t>(SizeClass(size)); i >= 0; --i) {
    const uint32_t result =
        kit::CallU32(ctx, base, routine, HeapArena::FreeListAt(arena, static_cast<uint32_t>(i)), size / Heap::kUnit, limit);
    if (accept(result, limit)) limit = found = result;
  }
  return found;
}

KIT_GUEST_DEFINE(HeapArena::SearchLowest) {
  const uint32_t arena = ctx.r3.u32;
  const uint32_t size = ctx.r4.u32;
  uint32_t limit = LoadU32(base, arena + HeapArena::kSearchLimit);
  if (limit == 0) limit = LoadU32(base, arena + HeapArena::kEnd);
  ctx.r3.u64 = SearchLists(ctx, base, arena, size, FreeList::FindLowestFit_address, limit,
                           [](uint32_t result, uint32_t) { return result != 0; });
}

KIT_GUEST_DEFINE(HeapArena::SearchHighest) {
  const uint32_t arena = ctx.r3.u32;
  const uint32_t size = ctx.r4.u32;
  uint32_t limit = LoadU32(base, arena + HeapArena::kSearchLimit);
  if (limit == 0) limit = LoadU32(base, arena + HeapArena::kFirstBlock);
  ctx.r3.u64 = SearchLists(ctx, base, arena, size, FreeList::FindHighestFit_address, limit,
                           [](uint32_t result, uint32_t current) { return result > current; });
}

KIT_GUEST_DEFINE(HeapArena::SearchFallback) {
  const auto [arena, size, flags] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  uint32_t found = 0;
  if ((flags & HeapAllocFlags::kNoReclaim) == 0) {
    found = kit::CallU32(ctx, base, HeapArena::SearchLowest_address, arena, size);
    if (found == 0) {
      found = kit::CallU32(ctx, base, HeapArena::PurgeAndRetry_address, arena, size);
    }
    if (found == 0) Heap::kDefragmentRequest.Set(base, 1);
  }
  ctx.r3.u64 = found;
}

KIT_GUEST_DEFINE(HeapArena::SplitBlock) {
  const uint32_t block = ctx.r3.u32;
  const uint32_t keep = ctx.r4.u32;
  const bool upper = ctx.r5.u8 != 0;
  const uint32_t size = BlockSize(base, block);
  if (size < keep || size - keep < HeapArena::kMinSplit) {
    ctx.r3.u64 = block;
    return;
  }
  const uint32_t rest = size - keep - Heap::kUnit;
  const uint32_t first_size = upper ? rest : keep;
  const uint32_t second_size = upper ? keep : rest;
  SetBlockSize(base, block, first_size);
  const uint32_t second = block + Heap::kUnit + first_size;
  SetSizeWord(base, second, second_size | H::kFlagFree);
  StoreU32(base, second + H::kPreviousSize, first_size | AllocNibble(base, block));
  LinkNext(base, second);
  ctx.r3.u64 = second;
}

KIT_GUEST_DEFINE(HeapArena::AlignBlockStart) {
  const uint32_t block = ctx.r4.u32;
  const uint32_t alignment = ctx.r5.u32;
  const uint32_t user = block + Heap::kUnit;
  const uint32_t size = BlockSize(base, block);
  uint32_t result = block;
  if (alignment != 0 && user % alignment != 0) {
    uint32_t gap = (user / alignment + 1) * alignment - user;
    if (gap <= 15) gap += alignment;
    if (size >= gap && size - gap >= Heap::kUnit) {
      // The block stays listed as a smaller free fragment in front of the aligned block.
      SetBlockSize(base, block, gap - Heap::kUnit);
      result = block + gap;
      SetSizeWord(base, result, (size - gap) | H::kFlagFree);
      StoreU32(base, result + H::kPreviousSize, (gap - Heap::kUnit) | AllocNibble(base, block));
      LinkNext(base, result);
    }
  }
  if (result == block) RemoveFromList(base, block);  // what is returned is no longer listed
  ctx.r3.u64 = result;
}

KIT_GUEST_DEFINE(HeapArena::AlignBlockEnd) {
  const uint32_t block = ctx.r4.u32;
  const uint32_t alignment = ctx.r5.u32;
  const uint32_t wanted = ctx.r6.u32;
  const uint32_t user = block + Heap::kUnit;
  const uint32_t size = BlockSize(base, block);
  uint32_t result = block;
  uint32_t top = user + size - wanted;
  if (alignment != 0) top -= top % alignment;
  if (top != user) {
    uint32_t offset = top - user;
    if (offset < Heap::kUnit) offset += alignment;
    if (size + Heap::kUnit >= offset && size + Heap::kUnit - offset >= HeapArena::kMinSplit && size >= offset) {
      SetBlockSize(base, block, offset - Heap::kUnit);
      result = block + offset;
      SetSizeWord(base, result, (size - offset) | H::kFlagFree);
      StoreU32(base, result + H::kPreviousSize, (offset - Heap::kUnit) | AllocNibble(base, block));
      LinkNext(base, result);
    }
  }
  if (result == block) RemoveFromList(base, block);
  ctx.r3.u64 = result;
}

KIT_GUEST_DEFINE(HeapArena::FindBlock) {
  const auto [arena, size, flags] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  MaintainIfNeeded(ctx, base, arena);
  uint32_t pad = 0;
  uint32_t wanted = size;
  if (flags & HeapAllocFlags::kAlignClassMask) {
    pad = AlignmentOfClass(base, flags);
    if (size < Heap::kUnit) wanted = Heap::kUnit;
  }
  const uint32_t rounded = RoundUp16(wanted);
  if (rounded < wanted || uint64_t{rounded} + 2 * uint64_t{pad} > 0xFFFFFFF0u) {
    ctx.r3.u64 = 0;  // no arena holds that much
    return;
  }
  const uint32_t searched = rounded + 2 * pad;
  uint32_t search = HeapArena::SearchFirstFit_address;
  if (flags & HeapAllocFlags::kLowest) {
    search = HeapArena::SearchLowest_address;
  } else if (flags & HeapAllocFlags::kTopDown) {
    search = HeapArena::SearchHighest_address;
  }
  uint32_t found = kit::CallU32(ctx, base, search, arena, searched);
  if (found == 0) {
    found = kit::CallU32(ctx, base, HeapArena::SearchFallback_address, arena, searched, flags);
  }
  if (found == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  uint32_t taken = 0;
  uint32_t remainder = 0;
  if (pad != 0) {
    if (flags & HeapAllocFlags::kTopDown) {
      taken = kit::CallU32(ctx, base, HeapArena::AlignBlockEnd_address, arena, found, pad, rounded);
    } else {
      taken = kit::CallU32(ctx, base, HeapArena::AlignBlockStart_address, arena, found, pad);
    }
    const uint32_t taken_size = BlockSize(base, taken);
    if (taken_size >= rounded + HeapArena::kMinSplit) {
      SetBlockSize(base, taken, rounded);
      remainder = taken + Heap::kUnit + rounded;
      SetSizeWord(base, remainder, taken_size - rounded - Heap::kUnit);
      StoreU32(base, remainder + H::kPreviousSize, rounded | AllocNibble(base, taken));
      LinkNext(base, remainder);
    }
  } else {
    RemoveFromList(base, found);
    const bool top_down = (flags & HeapAllocFlags::kTopDown) != 0;
    const uint32_t second = kit::CallU32(ctx, base, HeapArena::SplitBlock_address, found, rounded, top_down ? 1u : 0u);
    if (second == found) {
      taken = found;
    } else if (top_down) {
      taken = second;
      remainder = found;
    } else {
      taken = found;
      remainder = second;
    }
  }
  if (remainder != 0) {
    SetSizeWord(base, remainder, BlockSize(base, remainder) | H::kFlagFree);
    InsertFree(ctx, base, arena, remainder);
  }
  SetAllocNibble(base, taken, flags & HeapAllocFlags::kStoredMask);
  const uint32_t taken_size = BlockSize(base, taken);
  SetSizeWord(base, taken, taken_size);
  CountUsed(base, arena, int64_t{taken_size} + Heap::kUnit);
  ctx.r3.u64 = taken;
}

KIT_GUEST_DEFINE(HeapArena::Alloc) {
  const uint32_t block = kit::CallU32(ctx, base, HeapArena::FindBlock_address, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
  if (block == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreU32(base, block + H::kOwnerSlot, 0);
  StoreU32(base, block + H::kHandler, 0);
  SetSizeWord(base, block, BlockSize(base, block));
  ctx.r3.u64 = block + Heap::kUnit;
}

KIT_GUEST_DEFINE(HeapArena::AllocLocked) {
  CallUnderHeapLock(ctx, base, HeapArena::Alloc_address, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}

KIT_GUEST_DEFINE(HeapArena::MergePrevious) {
  const uint32_t arena = ctx.r3.u32;
  uint32_t block = ctx.r4.u32;
  if (block != LoadU32(base, arena + HeapArena::kFirstBlock)) {
    const uint32_t previous = PreviousBlock(base, block);
    if (IsFree(base, previous)) {
      RemoveFromList(base, previous);
      SetBlockSize(base, previous, BlockSize(base, previous) + Heap::kUnit + BlockSize(base, block));
      LinkNext(base, previous);
      block = previous;
    }
  }
  ctx.r3.u64 = block;
}

KIT_GUEST_DEFINE(HeapArena::MergeNextAndInsert) {
  const uint32_t arena = ctx.r3.u32;
  const uint32_t block = ctx.r4.u32;
  if (IsFree(base, NextBlock(base, block))) AbsorbNext(base, block);
  SetSizeWord(base, block, BlockSize(base, block) | H::kFlagFree);
  InsertFree(ctx, base, arena, block);
  ctx.r3.u64 = block;
}

KIT_GUEST_DEFINE(HeapArena::FreeBlock) {
  const uint32_t arena = ctx.r3.u32;
  uint32_t block = ctx.r4.u32;
  CountUsed(base, arena, -(int64_t{BlockSize(base, block)} + Heap::kUnit));
  if ((BlockFlags(base, block) & H::kFlagEndMarker) == 0) {
    if (BlockFlags(base, block) & H::kFlagRecord) {
      const uint32_t record = LoadU32(base, block + H::kHandler);
      SetSizeWord(base, block, SizeWord(base, block) & ~(H::kFlagRecord | H::kFlagEndMarker));
      StoreU32(base, block + H::kHandler, LoadU32(base, record + HeapRecord::kHandler));
      StoreU32(base, record + HeapRecord::kBlock, 0);
      kit::StoreU16(base, record + HeapRecord::kCountdown, 0);
      kit::StoreU16(base, record + HeapRecord::kFollowUp, 0);
    }
    const uint32_t slot = LoadU32(base, block + H::kOwnerSlot);
    if (slot != 0) StoreU32(base, slot, 0);
    block = kit::CallU32(ctx, base, HeapArena::MergePrevious_address, arena, block);
    kit::Call(ctx, base, HeapArena::MergeNextAndInsert_address, arena, block);
  }
  MaintainIfNeeded(ctx, base, arena);
  ctx.r3.u64 = block;
}

KIT_GUEST_DEFINE(HeapArena::FreeLocked) {
  CallUnderHeapLock(ctx, base, HeapArena::FreeBlock_address, ctx.r3.u32, ctx.r4.u32 - Heap::kUnit);
}

KIT_GUEST_DEFINE(HeapArena::Realloc) {
  const auto [arena, pointer, size] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  if (pointer == 0) {
    kit::Call(ctx, base, HeapArena::Alloc_address, arena, size, 0u);
    return;
  }
  const uint32_t block = pointer - Heap::kUnit;
  const uint32_t old_size = BlockSize(base, block);
  const uint32_t wanted = RoundUp16(size);
  if (wanted == old_size) {
    ctx.r3.u64 = pointer;
    return;
  }
  MaintainIfNeeded(ctx, base, arena);
  const uint32_t next = NextBlock(base, block);
  const bool grow_in_place = wanted > old_size && IsFree(base, next) &&
                             uint64_t{old_size} + Heap::kUnit + BlockSize(base, next) > wanted;
  if (wanted < old_size || grow_in_place) {
    if (grow_in_place) AbsorbNext(base, block);
    const uint32_t second = kit::CallU32(ctx, base, HeapArena::SplitBlock_address, block, wanted, 0u);
    if (second != block) kit::Call(ctx, base, HeapArena::MergeNextAndInsert_address, arena, second);
    CountUsed(base, arena, int64_t{BlockSize(base, block)} - old_size);
    ctx.r3.u64 = pointer;
    return;
  }
  const uint32_t moved = kit::CallU32(ctx, base, HeapArena::FindBlock_address, arena, size, AllocNibble(base, block));
  if (moved == 0) {
    ctx.r3.u64 = 0;  // the old block stays as it was
    return;
  }
  const uint32_t handler = MoveHandler(base, block);
  CallMoveHandler(ctx, base, handler, pointer, HeapMoveReason::kMoving);
  kit::Call(ctx, base, Crt::Memcpy_address, moved + Heap::kUnit, pointer, old_size);
  kit::Call(ctx, base, HeapArena::MoveHeader_address, moved, block);
  StoreU32(base, block + H::kOwnerSlot, 0);
  StoreU32(base, block + H::kHandler, 0);
  CallMoveHandler(ctx, base, MoveHandler(base, moved), moved + Heap::kUnit, HeapMoveReason::kMoved);
  kit::Call(ctx, base, HeapArena::FreeBlock_address, arena, block);
  ctx.r3.u64 = moved + Heap::kUnit;
}

KIT_GUEST_DEFINE(HeapArena::ReallocLocked) {
  CallUnderHeapLock(ctx, base, HeapArena::Realloc_address, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}

KIT_GUEST_DEFINE(HeapArena::Reindex) {
  const uint32_t arena = ctx.r3.u32;
  for (uint32_t i = 0; i < HeapArena::kListCount;) {
    const bool allocated = kit::Call(ctx, base, FreeList::PrepareSpare_address, HeapArena::FreeListAt(arena, i)) != 0;
    i = allocated ? 0 : i + 1;  // that allocation may itself have changed the lists
  }
  for (uint32_t i = 0; i < HeapArena::kListCount; ++i) {
    const uint32_t list = HeapArena::FreeListAt(arena, i);
    if (LoadU32(base, list + FreeList::kSpare) != 0) kit::Call(ctx, base, FreeList::Rebuild_address, list);
  }
  // Pool nodes still hang in the chains of a list that could not be rebuilt this time: the pool
  // may only start again when none does.
  bool pool_unused = true;
  for (uint32_t i = 0; i < HeapArena::kListCount; ++i) {
    if (LoadU32(base, HeapArena::FreeListAt(arena, i) + FreeList::kTaken) != 0) pool_unused = false;
  }
  if (pool_unused) StoreU32(base, arena + HeapArena::kPoolCount, 0);
  for (uint32_t i = 0; i < HeapArena::kListCount; ++i) {
    const uint32_t list = HeapArena::FreeListAt(arena, i);
    const uint32_t old = LoadU32(base, list + FreeList::kSpare);
    StoreU32(base, list + FreeList::kSpare, 0);
    if (old != 0 && old != list + FreeList::kHead) kit::Call(ctx, base, Heap::Free_address, old);
  }
}

KIT_GUEST_DEFINE(HeapArena::FindBlockContaining) {
  const uint32_t arena = ctx.r3.u32;
  const uint32_t address = ctx.r4.u32;
  const bool include_free = ctx.r5.u8 != 0;
  const uint32_t end = LoadU32(base, arena + HeapArena::kEnd);
  uint32_t found = 0;
  for (uint32_t block = LoadU32(base, arena + HeapArena::kFirstBlock); block < end; block = NextBlock(base, block)) {
    if (!include_free && IsFree(base, block)) continue;
    if (block + Heap::kUnit <= address && address < NextBlock(base, block)) {
      found = block;
      break;
    }
  }
  ctx.r3.u64 = found;
}

KIT_GUEST_DEFINE(HeapArena::SplitAt) {
  const uint32_t arena = ctx.r3.u32;
  uint32_t pointer = ctx.r4.u32;
  const uint32_t address = ctx.r5.u32;
  uint32_t block = pointer - Heap::kUnit;
  if (address < pointer || address >= block + (SizeWord(base, block) | H::kFlagMask)) {
    block = kit::CallU32(ctx, base, HeapArena::FindBlockContaining_address, arena, address, 0u);
    if (block == 0) {
      ctx.r3.u64 = 0;
      return;
    }
    pointer = block + Heap::kUnit;
  }
  const int64_t first = int64_t{address} - pointer - Heap::kUnit;
  if (first <= 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t size = BlockSize(base, block);
  const int64_t rest = int64_t{size} - first;
  if (rest < HeapArena::kMinSplit) {
    ctx.r3.u64 = pointer;  // nothing cut: the block keeps its header
    return;
  }
  const uint32_t nibble = AllocNibble(base, block);
  SetSizeWord(base, block, static_cast<uint32_t>(first) | BlockFlags(base, block));
  const uint32_t tail = address - Heap::kUnit;
  StoreU32(base, tail + H::kOwnerSlot, 0);
  StoreU32(base, tail + H::kHandler, 0);
  SetSizeWord(base, tail, static_cast<uint32_t>(rest) - Heap::kUnit);
  uint32_t align_class = nibble & HeapAllocFlags::kAlignClassMask;
  if (align_class == 6 && (address - pointer) % 4096 != 0) align_class = 0;
  StoreU32(base, tail + H::kPreviousSize, static_cast<uint32_t>(first) | (nibble & HeapAllocFlags::kTopDown) | align_class);
  LinkNext(base, tail);
  ctx.r3.u64 = address;
}

}  // namespace veskara::guest
