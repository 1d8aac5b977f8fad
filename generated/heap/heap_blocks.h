#pragma once
// Host helpers shared by the heap's translated routines: reading and writing block headers,
// walking neighbours, size classes and the calls every part of the heap makes.

#include <cstdint>

#include "engine_sync/critical_section.h"
#include "heap/heap.h"
#include "heap/heap_arena.h"
#include "kit/ppc/guest.h"
#include "xlib/crt/crt.h"

namespace veskara::guest::heap_detail {

using H = HeapBlockHeader;

inline uint32_t SizeWord(const uint8_t* base, uint32_t h) { return kit::LoadU32(base, h + H::kSize); }
inline uint32_t BlockSize(const uint8_t* base, uint32_t h) { return SizeWord(base, h) & H::kSizeMask; }
inline uint32_t BlockFlags(const uint8_t* base, uint32_t h) { return SizeWord(base, h) & H::kFlagMask; }
inline bool IsFree(const uint8_t* base, uint32_t h) { return (SizeWord(base, h) & H::kFlagFree) != 0; }
inline void SetSizeWord(uint8_t* base, uint32_t h, uint32_t v) { kit::StoreU32(base, h + H::kSize, v); }
// Replaces the size and keeps the flag nibble.
inline void SetBlockSize(uint8_t* base, uint32_t h, uint32_t size) {
  SetSizeWord(base, h, size | BlockFlags(base, h));
}
inline uint32_t PreviousWord(const uint8_t* base, uint32_t h) {
  return kit::LoadU32(base, h + H::kPreviousSize);
}
inline uint32_t AllocNibble(const uint8_t* base, uint32_t h) { return PreviousWord(base, h) & H::kFlagMask; }
// Replaces the previous block's size and keeps the allocation nibble.
inline void SetPreviousSize(uint8_t* base, uint32_t h, uint32_t size) {
  kit::StoreU32(base, h + H::kPreviousSize, size | AllocNibble(base, h));
}
inline void SetAllocNibble(uint8_t* base, uint32_t h, uint32_t nibble) {
  kit::StoreU32(base, h + H::kPreviousSize, (PreviousWord(base, h) & H::kSizeMask) | (nibble & H::kFlagMask));
}
inline uint32_t NextBlock(const uint8_t* base, uint32_t h) { return h + H::kHeaderSize + BlockSize(base, h); }
inline uint32_t PreviousBlock(const uint8_t* base, uint32_t h) {
  return h - H::kHeaderSize - (PreviousWord(base, h) & H::kSizeMask);
}

// Gives the block after h the size of h in its previous-size word.
inline void LinkNext(uint8_t* base, uint32_t h) { SetPreviousSize(base, NextBlock(base, h), BlockSize(base, h)); }

// The move handler of an allocated block (kept in its record while it has one).
inline uint32_t MoveHandler(const uint8_t* base, uint32_t h) {
  const uint32_t word = kit::LoadU32(base, h + H::kHandler);
  if (BlockFlags(base, h) & H::kFlagRecord) return kit::LoadU32(base, word + HeapRecord::kHandler);
  return word;
}

// Calls a move handler when there is one; returns the low byte of its result.
inline uint8_t CallMoveHandler(kit::PPCContext& ctx, uint8_t* base, uint32_t handler,
                               uint32_t pointer, uint32_t reason) {
  if (handler == 0) return 0;
  return static_cast<uint8_t>(kit::Call(ctx, base, handler, pointer, reason));
}

// The free list of a free block of this payload size.
inline uint32_t SizeClass(uint32_t size) {
  if (size > 2048) return 0;
  if (size > 512) return 1;
  if (size > 128) return 2;
  if (size > 32) return 3;
  return 4;
}

// Takes a free block out of its list: its node is emptied in place.
inline void RemoveFromList(uint8_t* base, uint32_t h) {
  const uint32_t list = kit::LoadU32(base, h + H::kOwnerSlot);
  const uint32_t node = kit::LoadU32(base, h + H::kHandler);
  kit::StoreU32(base, node + FreeListNode::kBlock, 0);
  kit::StoreU32(base, h + H::kHandler, 0);
  kit::StoreU32(base, list + FreeList::kEmptied, kit::LoadU32(base, list + FreeList::kEmptied) + 1);
}

// Makes h absorb the free block after it, which is taken out of its list.
inline void AbsorbNext(uint8_t* base, uint32_t h) {
  const uint32_t next = NextBlock(base, h);
  RemoveFromList(base, next);
  SetBlockSize(base, h, BlockSize(base, h) + H::kHeaderSize + BlockSize(base, next));
  LinkNext(base, h);
}

inline uint32_t AlignmentOfClass(const uint8_t* base, uint32_t alloc_flags) {
  return kit::LoadU16(base, Heap::kAlignTableAddress + 2 * (alloc_flags & HeapAllocFlags::kAlignClassMask));
}

inline uint32_t CurrentArena(const uint8_t* base) { return Heap::kCurrentArena.Get(base); }

// The arena's index rebuild when too many pool nodes are out, kept from nesting by the guard.
inline void MaintainIfNeeded(kit::PPCContext& ctx, uint8_t* base, uint32_t arena) {
  if (kit::LoadU32(base, arena + HeapArena::kPoolCount) <= HeapArena::kReindexThreshold) return;
  if (Heap::kMaintenanceGuard.Get(base) != 0) return;
  Heap::kMaintenanceGuard.Set(base, 1);
  kit::Call(ctx, base, HeapArena::Reindex_address, arena);
  Heap::kMaintenanceGuard.Set(base, 0);
}

// Moves bytes between the used and free counters (positive: more used) and keeps the peak.
inline void CountUsed(uint8_t* base, uint32_t arena, int64_t delta) {
  const uint32_t used = kit::LoadU32(base, arena + HeapArena::kUsedBytes) + static_cast<uint32_t>(delta);
  kit::StoreU32(base, arena + HeapArena::kUsedBytes, used);
  kit::StoreU32(base, arena + HeapArena::kFreeBytes,
                kit::LoadU32(base, arena + HeapArena::kFreeBytes) - static_cast<uint32_t>(delta));
  if (used > kit::LoadU32(base, arena + HeapArena::kPeakBytes)) {
    kit::StoreU32(base, arena + HeapArena::kPeakBytes, used);
  }
}

// Holds the heap lock for a scope.
class HeapLock : public CriticalSectionScope {
 public:
  HeapLock(kit::PPCContext& ctx, uint8_t* base)
      : CriticalSectionScope(ctx, base, Heap::kRecordAddress + Heap::kLock) {}
};

// The locked form of an arena operation: the same call under the heap lock. The arguments are
// taken before the lock is, as entering it uses the argument registers.
template <typename... Args>
inline void CallUnderHeapLock(kit::PPCContext& ctx, uint8_t* base, uint32_t routine, Args... args) {
  HeapLock lock(ctx, base);
  kit::Call(ctx, base, routine, args...);
}

}  // namespace veskara::guest::heap_detail
