// The heap's entry points: each takes the heap lock, picks the arena and hands the work to it.

#include "engine_objects/class_info.h"
#include "heap/heap_blocks.h"
#include "heap/heap_manager.h"
#include "kit/logging.h"
#include "veskara_pch.h"

namespace veskara::guest {

using namespace heap_detail;
using kit::LoadU32;
using kit::StoreU32;

namespace {


uint32_t ArenaOf(kit::PPCContext& ctx, uint8_t* base, uint32_t pointer) {
  return kit::CallU32(ctx, base, Heap::FindArena_address, pointer);
}

void ReportForeignPointer(uint32_t pointer) {
  if (auto* log = kit::GetLoggerRaw("core")) {
    log->error("Heap::Free of {:08X}, which lies in no arena of the heap; nothing was released", pointer);
  }
}

}  // namespace

KIT_GUEST_DEFINE(Heap::FindArena) {
  const uint32_t pointer = ctx.r3.u32;
  uint32_t found = 0;
  for (uint32_t i = 0; i < Heap::kArenaSlots && found == 0; ++i) {
    const uint32_t arena = LoadU32(base, Heap::kArenaTableAddress + 4 * i);
    if (arena != 0 && LoadU32(base, arena + HeapArena::kFirstBlock) <= pointer &&
        pointer <= LoadU32(base, arena + HeapArena::kEnd)) {
      found = arena;
    }
  }
  ctx.r3.u64 = found;
}

KIT_GUEST_DEFINE(Heap::Alloc) {
  const uint32_t size = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  HeapLock lock(ctx, base);
  kit::Call(ctx, base, HeapArena::Alloc_address, CurrentArena(base), size, flags);
}

KIT_GUEST_DEFINE(Heap::Realloc) {
  const uint32_t pointer = ctx.r3.u32;
  const uint32_t size = ctx.r4.u32;
  HeapLock lock(ctx, base);
  const uint32_t arena = pointer != 0 ? ArenaOf(ctx, base, pointer) : CurrentArena(base);
  if (arena == 0) {
    ctx.r3.u64 = 0;  // not a block of this heap: nothing to resize
    return;
  }
  kit::Call(ctx, base, HeapArena::Realloc_address, arena, pointer, size);
}

KIT_GUEST_DEFINE(Heap::SplitAt) {
  const uint32_t pointer = ctx.r3.u32;
  const uint32_t address = ctx.r4.u32;
  HeapLock lock(ctx, base);
  const uint32_t arena = ArenaOf(ctx, base, address);
  if (arena == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kit::Call(ctx, base, HeapArena::SplitAt_address, arena, pointer, address);
}

KIT_GUEST_DEFINE(Heap::AllocExpiring) {
  const auto [size, countdown, follow_up, slot, flags] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  HeapLock lock(ctx, base);
  kit::Call(ctx, base, HeapArena::AllocWithRecord_address, CurrentArena(base), size, countdown, follow_up, slot,
            flags);
}

KIT_GUEST_DEFINE(Heap::Free) {
  const uint32_t pointer = ctx.r3.u32;
  if (pointer == 0) return;
  HeapLock lock(ctx, base);
  const uint32_t arena = ArenaOf(ctx, base, pointer);
  if (arena == 0) {
    ReportForeignPointer(pointer);
    return;
  }
  kit::Call(ctx, base, HeapArena::FreeBlock_address, arena, pointer - Heap::kUnit);
}

KIT_GUEST_DEFINE(Heap::GetBlockSize) {
  const uint32_t pointer = ctx.r3.u32;
  HeapLock lock(ctx, base);
  ctx.r3.u64 = BlockSize(base, pointer - Heap::kUnit);
}

KIT_GUEST_DEFINE(Heap::SetBlockExpiry) {
  const auto [pointer, countdown, follow_up] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  HeapLock lock(ctx, base);
  const uint32_t arena = ArenaOf(ctx, base, pointer);
  if (arena != 0) {
    kit::Call(ctx, base, HeapArena::AttachRecord_address, arena, pointer - Heap::kUnit, 2u, countdown, follow_up);
  }
}

KIT_GUEST_DEFINE(Heap::SetBlockOwnerSlot) {
  const uint32_t pointer = ctx.r3.u32;
  const uint32_t slot = ctx.r4.u32;
  HeapLock lock(ctx, base);
  StoreU32(base, pointer - Heap::kUnit + H::kOwnerSlot, slot);
  if (slot != 0) StoreU32(base, slot, pointer);
}

KIT_GUEST_DEFINE(Heap::SetBlockFlag) {
  const uint32_t pointer = ctx.r3.u32;
  const bool movable = ctx.r4.u8 != 0;
  HeapLock lock(ctx, base);
  const uint32_t block = pointer - Heap::kUnit;
  const uint32_t word = SizeWord(base, block);
  SetSizeWord(base, block, movable ? word | H::kFlagMovable : word & ~H::kFlagMovable);
}

KIT_GUEST_DEFINE(Heap::SetBlockTag) {
  const uint32_t pointer = ctx.r3.u32;
  const uint32_t tag = ctx.r4.u32;
  HeapLock lock(ctx, base);
  const uint32_t block = pointer - Heap::kUnit;
  if (BlockFlags(base, block) & H::kFlagRecord) {
    StoreU32(base, LoadU32(base, block + H::kHandler) + HeapRecord::kHandler, tag);
  } else {
    StoreU32(base, block + H::kHandler, tag);
  }
}

KIT_GUEST_DEFINE(Heap::SwapAllocTag) {
  const uint32_t heap = ctx.r3.u32;
  const uint32_t tag = ctx.r4.u32;
  ctx.r3.u64 = LoadU32(base, heap + Heap::kAllocTag);
  StoreU32(base, heap + Heap::kAllocTag, tag);
}

// The heap reports the first word of the heap manager's class record as its own tag.
KIT_GUEST_DEFINE(Heap::GetOwnTagWord) { ctx.r3.u64 = LoadU32(base, HeapManager::kClassInfoAddress + ClassInfo::kManager); }

KIT_GUEST_DEFINE(Heap::SetBlockPlacement) {
  const uint32_t pointer = ctx.r3.u32;
  const uint32_t nibble = ctx.r4.u32;
  HeapLock lock(ctx, base);
  SetAllocNibble(base, pointer - Heap::kUnit, nibble);
}

KIT_GUEST_DEFINE(Heap::SetBlockAlignClass) {
  const uint32_t pointer = ctx.r3.u32;
  const uint32_t align_class = ctx.r4.u32 & HeapAllocFlags::kAlignClassMask;
  HeapLock lock(ctx, base);
  const uint32_t block = pointer - Heap::kUnit;
  SetAllocNibble(base, block, (AllocNibble(base, block) & HeapAllocFlags::kTopDown) | align_class);
}

}  // namespace veskara::guest
