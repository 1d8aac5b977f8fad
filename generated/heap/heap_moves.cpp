// Movable blocks: moves that defragment an arena, each asking the block's move handler first
// and telling it before and after, and rewriting the block's owner slot.

#include "engine_base/random.h"
#include "heap/heap_blocks.h"
#include "lists/owned_arrays.h"
#include "veskara_pch.h"

namespace veskara::guest {

using namespace heap_detail;
using kit::LoadU32;
using kit::StoreU32;

namespace {

constexpr uint32_t kShuffleGeneratorAddress = 0x82559D88;
constexpr uint32_t kPtrArrayGrowAddress = 0x820A7DE8;   // (array, needed count)

void SetLimit(uint8_t* base, uint32_t arena, uint32_t limit) { StoreU32(base, arena + HeapArena::kSearchLimit, limit); }

// The move into a block found elsewhere: handler told before and after, payload copied, header
// and owner slot carried over, the old block released.
uint32_t MoveInto(kit::PPCContext& ctx, uint8_t* base, uint32_t arena, uint32_t block, uint32_t target,
                  uint32_t copy_routine) {
  const uint32_t pointer = block + Heap::kUnit;
  CallMoveHandler(ctx, base, MoveHandler(base, block), pointer, HeapMoveReason::kMoving);
  kit::Call(ctx, base, copy_routine, target + Heap::kUnit, pointer, BlockSize(base, block));
  kit::Call(ctx, base, HeapArena::MoveHeader_address, target, block);
  StoreU32(base, block + H::kOwnerSlot, 0);
  StoreU32(base, block + H::kHandler, 0);
  CallMoveHandler(ctx, base, MoveHandler(base, target), target + Heap::kUnit, HeapMoveReason::kMoved);
  kit::Call(ctx, base, HeapArena::FreeBlock_address, arena, block);
  return target;
}

// A mode-2 move: a new block found by one fit only on the far side of the block (the search
// limit holds the block meanwhile), without reclaiming records. Returns the new header or 0.
uint32_t MoveToNewBlock(kit::PPCContext& ctx, uint8_t* base, uint32_t arena, uint32_t block, uint32_t fit) {
  SetLimit(base, arena, block);
  const uint32_t flags = (AllocNibble(base, block) & HeapAllocFlags::kAlignClassMask) | fit | HeapAllocFlags::kNoReclaim;
  const uint32_t target =
      kit::CallU32(ctx, base, HeapArena::FindBlock_address, arena, BlockSize(base, block), flags);
  SetLimit(base, arena, 0);
  return target != 0 ? MoveInto(ctx, base, arena, block, target, Crt::Memcpy_address) : 0;
}

}  // namespace

KIT_GUEST_DEFINE(HeapArena::MoveHeader) {
  const uint32_t target = ctx.r3.u32;
  const uint32_t source = ctx.r4.u32;
  SetAllocNibble(base, target, AllocNibble(base, source));
  const uint32_t flags = BlockFlags(base, source);
  SetSizeWord(base, target, BlockSize(base, target) | flags);
  StoreU32(base, target + H::kHandler, LoadU32(base, source + H::kHandler));
  const uint32_t slot = LoadU32(base, source + H::kOwnerSlot);
  StoreU32(base, target + H::kOwnerSlot, slot);
  if (flags & H::kFlagRecord) {
    StoreU32(base, LoadU32(base, source + H::kHandler) + HeapRecord::kBlock, target);
    SetSizeWord(base, source, SizeWord(base, source) & ~H::kFlagRecord);
  }
  if (slot != 0) StoreU32(base, slot, target + Heap::kUnit);
}

KIT_GUEST_DEFINE(HeapArena::AllocMovable) {
  const auto [arena, size, slot, flags] = kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  HeapLock lock(ctx, base);
  const uint32_t block = kit::CallU32(ctx, base, HeapArena::FindBlock_address, arena, size, flags);
  if (block == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreU32(base, block + H::kOwnerSlot, slot);
  StoreU32(base, block + H::kHandler, 0);
  SetSizeWord(base, block, BlockSize(base, block) | H::kFlagMovable);
  if (slot != 0) StoreU32(base, slot, block + Heap::kUnit);
  ctx.r3.u64 = block + Heap::kUnit;
}

KIT_GUEST_DEFINE(HeapArena::SlidePosition) {
  const uint32_t block = ctx.r4.u32;
  const uint32_t alignment = ctx.r5.u32;
  const uint32_t size = ctx.r6.u32;
  const uint32_t next = NextBlock(base, block);
  uint32_t top = next + Heap::kUnit + BlockSize(base, next) - size;
  if (alignment != 0) top -= top % alignment;
  if (top == block + Heap::kUnit) {
    ctx.r3.u64 = block;
    return;
  }
  if (top - (block + Heap::kUnit) <= 15) top += alignment;
  ctx.r3.u64 = top - Heap::kUnit;
}

KIT_GUEST_DEFINE(HeapArena::MoveBlockUp) {
  const auto [arena, block, mode] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t size = BlockSize(base, block);
  const uint32_t pointer = block + Heap::kUnit;
  if (mode == 2) {
    if (const uint32_t moved = MoveToNewBlock(ctx, base, arena, block, HeapAllocFlags::kTopDown)) {
      ctx.r3.u64 = moved;
      return;
    }
  }
  if (!IsFree(base, NextBlock(base, block))) {
    ctx.r3.u64 = 0;
    return;
  }
  MaintainIfNeeded(ctx, base, arena);
  const uint32_t alignment = AlignmentOfClass(base, AllocNibble(base, block));
  const uint32_t target = kit::CallU32(ctx, base, HeapArena::SlidePosition_address, arena, block, alignment, size);
  const uint32_t next = NextBlock(base, block);
  const uint32_t region_end = NextBlock(base, next);
  // The low part left behind needs a header of its own, and the slid block room for its payload.
  if (target == block || target < block + Heap::kUnit || uint64_t{target} + 2 * Heap::kUnit > region_end ||
      uint64_t{target} + Heap::kUnit + size > region_end) {
    ctx.r3.u64 = 0;
    return;
  }
  AbsorbNext(base, block);
  CallMoveHandler(ctx, base, MoveHandler(base, block), pointer, HeapMoveReason::kMoving);
  kit::Call(ctx, base, Crt::Memmove_address, target + Heap::kUnit, pointer, size);
  kit::Call(ctx, base, HeapArena::SplitBlock_address, block, target - block - Heap::kUnit, 0u);
  kit::Call(ctx, base, HeapArena::MoveHeader_address, target, block);
  CallMoveHandler(ctx, base, MoveHandler(base, target), target + Heap::kUnit, HeapMoveReason::kMoved);
  // The vacated low part goes back to the free lists.
  StoreU32(base, block + H::kOwnerSlot, 0);
  StoreU32(base, block + H::kHandler, 0);
  SetSizeWord(base, block, BlockSize(base, block));
  const uint32_t vacated = kit::CallU32(ctx, base, HeapArena::MergePrevious_address, arena, block);
  SetSizeWord(base, vacated, BlockSize(base, vacated) | H::kFlagFree);
  kit::Call(ctx, base, FreeList::Insert_address, HeapArena::FreeListAt(arena, SizeClass(BlockSize(base, vacated))),
            vacated);
  const uint32_t tail = kit::CallU32(ctx, base, HeapArena::SplitBlock_address, target, size, 0u);
  if (tail != target) kit::Call(ctx, base, HeapArena::MergeNextAndInsert_address, arena, tail);
  CountUsed(base, arena, int64_t{BlockSize(base, target)} - size);
  ctx.r3.u64 = target;
}

KIT_GUEST_DEFINE(HeapArena::MoveBlockDown) {
  const auto [arena, block, mode] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t size = BlockSize(base, block);
  const uint32_t pointer = block + Heap::kUnit;
  if (mode == 2) {
    if (const uint32_t moved = MoveToNewBlock(ctx, base, arena, block, HeapAllocFlags::kLowest)) {
      ctx.r3.u64 = moved;
      return;
    }
  }
  const uint32_t alignment = AlignmentOfClass(base, AllocNibble(base, block));
  if (block == LoadU32(base, arena + HeapArena::kFirstBlock)) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t previous = PreviousBlock(base, block);
  if (!IsFree(base, previous) || BlockSize(base, previous) < alignment) {
    ctx.r3.u64 = 0;
    return;
  }
  MaintainIfNeeded(ctx, base, arena);
  // The header words are kept on the stack: the payload may slide over the old header.
  kit::GuestFrame frame(ctx, base, H::kHeaderSize);
  const uint32_t saved = frame.Local(0);
  for (uint32_t offset = 0; offset < H::kHeaderSize; offset += 4) {
    StoreU32(base, saved + offset, LoadU32(base, block + offset));
  }
  CallMoveHandler(ctx, base, MoveHandler(base, block), pointer, HeapMoveReason::kMoving);
  SetBlockSize(base, previous, BlockSize(base, previous) + Heap::kUnit + size);
  if (IsFree(base, NextBlock(base, previous))) {
    AbsorbNext(base, previous);
  } else {
    LinkNext(base, previous);
  }
  uint32_t target = previous;
  if (alignment != 0) {
    target = kit::CallU32(ctx, base, HeapArena::AlignBlockStart_address, arena, previous, alignment);
  } else {
    RemoveFromList(base, previous);
  }
  kit::Call(ctx, base, Crt::Memmove_address, target + Heap::kUnit, pointer, size);
  const uint32_t tail = kit::CallU32(ctx, base, HeapArena::SplitBlock_address, target, size, 0u);
  if (tail != target) {
    kit::Call(ctx, base, FreeList::Insert_address, HeapArena::FreeListAt(arena, SizeClass(BlockSize(base, tail))), tail);
  }
  kit::Call(ctx, base, HeapArena::MoveHeader_address, target, saved);
  CallMoveHandler(ctx, base, MoveHandler(base, target), target + Heap::kUnit, HeapMoveReason::kMoved);
  CountUsed(base, arena, int64_t{BlockSize(base, target)} - size);
  ctx.r3.u64 = target;
}

KIT_GUEST_DEFINE(HeapArena::RelocateBlock) {
  const uint32_t arena = ctx.r3.u32;
  const uint32_t pointer = ctx.r4.u32;
  const bool force = ctx.r5.u8 != 0;
  const uint32_t mode = ctx.r6.u32;
  HeapLock lock(ctx, base);
  const uint32_t block = pointer - Heap::kUnit;
  ctx.r3.u64 = pointer;
  if (!force && (BlockFlags(base, block) & H::kFlagMovable) == 0) return;
  if (CallMoveHandler(ctx, base, MoveHandler(base, block), pointer, HeapMoveReason::kQuery) != 0) {
    ctx.r3.u64 = pointer;
    return;
  }
  const uint32_t move = (AllocNibble(base, block) & HeapAllocFlags::kTopDown) ? HeapArena::MoveBlockUp_address
                                                                            : HeapArena::MoveBlockDown_address;
  const uint32_t moved = kit::CallU32(ctx, base, move, arena, block, mode);
  ctx.r3.u64 = moved != 0 ? moved + Heap::kUnit : pointer;
}

KIT_GUEST_DEFINE(HeapArena::Compact) {
  const uint32_t arena = ctx.r3.u32;
  const uint32_t mode = ctx.r4.u32;
  const uint32_t first = LoadU32(base, arena + HeapArena::kFirstBlock);
  const uint32_t end = LoadU32(base, arena + HeapArena::kEnd);
  bool moved_any = false;
  auto wants_move = [&](uint32_t block, bool top_down) {
    if ((BlockFlags(base, block) & (H::kFlagMovable | H::kFlagFree)) != H::kFlagMovable) return false;
    if (((AllocNibble(base, block) & HeapAllocFlags::kTopDown) != 0) != top_down) return false;
    return CallMoveHandler(ctx, base, MoveHandler(base, block), block + Heap::kUnit, HeapMoveReason::kQuery) == 0;
  };
  // Forward: bottom-up blocks move down. The walk goes on from the block that followed the
  // candidate; a free follower may be merged by the move, so the one after it is taken then.
  for (uint32_t block = NextBlock(base, first); block < end;) {
    uint32_t follower = NextBlock(base, block);
    if (follower < end && IsFree(base, follower)) follower = NextBlock(base, follower);
    if (wants_move(block, false) &&
        kit::Call(ctx, base, HeapArena::MoveBlockDown_address, arena, block, mode) != 0) {
      moved_any = true;
    }
    block = follower;
  }
  // Backward: top-down blocks move up, down to the second block.
  const uint32_t last = PreviousBlock(base, end);
  for (uint32_t block = last; block > first;) {
    uint32_t before = PreviousBlock(base, block);
    if (before > first && IsFree(base, before)) before = PreviousBlock(base, before);
    if (wants_move(block, true) && kit::Call(ctx, base, HeapArena::MoveBlockUp_address, arena, block, mode) != 0) {
      moved_any = true;
    }
    block = before;
  }
  ctx.r3.u64 = moved_any ? 1 : 0;
}

KIT_GUEST_DEFINE(HeapArena::CompactThorough) {
  const uint32_t arena = ctx.r3.u32;
  const uint32_t first = LoadU32(base, arena + HeapArena::kFirstBlock);
  const uint32_t end = LoadU32(base, arena + HeapArena::kEnd);
  uint32_t movable = 0;
  for (uint32_t block = NextBlock(base, first); block < end; block = NextBlock(base, block)) {
    if ((BlockFlags(base, block) & (H::kFlagMovable | H::kFlagFree)) == H::kFlagMovable) ++movable;
  }
  if (movable == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kit::GuestFrame frame(ctx, base, PtrArray::kSize);
  const uint32_t array = frame.Local(0);
  StoreU32(base, array + PtrArray::kCapacity, 0);
  StoreU32(base, array + PtrArray::kGrowthStep, 4);
  StoreU32(base, array + PtrArray::kCount, 0);
  StoreU32(base, array + PtrArray::kData, 0);
  kit::Call(ctx, base, kPtrArrayGrowAddress, array, movable);
  const uint32_t data = LoadU32(base, array + PtrArray::kData);
  const uint32_t capacity = data != 0 ? LoadU32(base, array + PtrArray::kCapacity) : 0;
  uint32_t count = 0;
  for (uint32_t block = NextBlock(base, first); block < end && count < capacity; block = NextBlock(base, block)) {
    if ((BlockFlags(base, block) & (H::kFlagMovable | H::kFlagFree)) != H::kFlagMovable) continue;
    if (CallMoveHandler(ctx, base, MoveHandler(base, block), block + Heap::kUnit, HeapMoveReason::kQuery) != 0) continue;
    StoreU32(base, data + 4 * count++, block);
  }
  StoreU32(base, array + PtrArray::kCount, count);
  bool moved_any = false;
  for (uint32_t i = count; i-- > 0;) {
    const uint32_t block = LoadU32(base, data + 4 * i);
    const uint32_t number = kit::CallU32(ctx, base, Random::Next_address, kShuffleGeneratorAddress);
    for (uint32_t attempt = 0; attempt < 2; ++attempt) {
      const uint32_t fit = ((attempt + number) % 2 == 0) ? HeapAllocFlags::kLowest : HeapAllocFlags::kTopDown;
      const uint32_t flags = (AllocNibble(base, block) & HeapAllocFlags::kAlignClassMask) | HeapAllocFlags::kNoReclaim | fit;
      const uint32_t target =
          kit::CallU32(ctx, base, HeapArena::FindBlock_address, arena, BlockSize(base, block), flags);
      if (target == 0) continue;
      MoveInto(ctx, base, arena, block, target, Crt::Memmove_address);
      moved_any = true;
      break;
    }
  }
  kit::Call(ctx, base, Heap::Free_address, data);
  ctx.r3.u64 = moved_any ? 1 : 0;
}

}  // namespace veskara::guest
