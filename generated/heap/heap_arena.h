#pragma once
// An arena of the game's heap: one contiguous region carved into blocks with 16-byte headers,
// five address-ordered free lists with a shared node pool, three tables of expiry records, and
// the moves of movable blocks. Everything here expects the caller to hold the heap lock, except
// the entries marked "locked", which take it themselves.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// A node of a free list (12 bytes).
struct FreeListNode {
  static constexpr uint32_t kBlock = 0;  // header of the free block, 0 = empty node
  static constexpr uint32_t kNext = 4;   // next node in address order, 0 at the end of a chain
  static constexpr uint32_t kKey = 8;    // the block's header address (kept when emptied)
  static constexpr uint32_t kSize = 12;
};

// One of the five free lists of an arena (40 bytes).
struct FreeList {
  static constexpr uint32_t kHead = 0;         // head node, entry 0 of the index, never a block
  static constexpr uint32_t kIndex = 12;       // contiguous array of nodes sorted by key
  static constexpr uint32_t kSpare = 16;       // the next index array during a rebuild, else 0
  static constexpr uint32_t kPool = 20;        // the arena's node pool
  static constexpr uint32_t kIndexCount = 24;  // entries in the index array
  static constexpr uint32_t kTaken = 28;       // pool nodes taken since the last rebuild
  static constexpr uint32_t kEmptied = 32;     // empty nodes since the last rebuild
  static constexpr uint32_t kSpareCapacity = 36;
  static constexpr uint32_t kSize = 40;

  KIT_GUEST_METHOD(FindFloor, 0x8233B490);       // (list, key) -> node
  KIT_GUEST_METHOD(Insert, 0x8233B538);          // (list, free header) -> 1 linked, 0 present
  KIT_GUEST_METHOD(FindLowestFit, 0x8233B630);   // (list, units of 16, limit) -> header or 0
  KIT_GUEST_METHOD(FindHighestFit, 0x8233B6A8);  // (list, units of 16, limit) -> header or 0
  KIT_GUEST_METHOD(PrepareSpare, 0x8233BB70);    // (list) -> 1 when it allocated a spare array
  KIT_GUEST_METHOD(Rebuild, 0x8233BC28);         // (list)
};

// An expiry record (16 bytes) that makes its block reclaimable.
struct HeapRecord {
  static constexpr uint32_t kCountdown = 0;  // u16, passes left
  static constexpr uint32_t kFollowUp = 2;   // u16, what a table-2 record does at expiry
  static constexpr uint32_t kTable = 4;      // u8, the table holding the record
  static constexpr uint32_t kBlock = 8;      // header of the block, 0 = empty record
  static constexpr uint32_t kHandler = 12;   // the block's move handler while the record is on
  static constexpr uint32_t kSize = 16;

  static constexpr uint16_t kFollowUpKeep = 0xFFFF;  // move to table 0
};

// A table of expiry records (8 bytes): chunks of 128 records in 2,048-byte heap blocks.
struct RecordTable {
  static constexpr uint32_t kChunks = 0;     // array of {u32 records in use, u32 chunk}
  static constexpr uint32_t kCapacity = 4;   // u16, entries of the chunk array
  static constexpr uint32_t kCount = 6;      // u16, chunks in use
  static constexpr uint32_t kSize = 8;
  static constexpr uint32_t kEntrySize = 8;
  static constexpr uint32_t kEntryRecords = 0;
  static constexpr uint32_t kEntryChunk = 4;
  static constexpr uint32_t kChunkBytes = 2048;
  static constexpr uint32_t kRecordsPerChunk = 128;
  static constexpr uint32_t kGrowth = 32;

  KIT_GUEST_METHOD(Remove, 0x8233C768);     // (table, record)
  KIT_GUEST_METHOD(NewRecord, 0x8233DB18);  // (table) -> record
};

struct HeapArena {
  static constexpr uint32_t kRegionStart = 0;
  static constexpr uint32_t kFirstBlock = 4;
  static constexpr uint32_t kEnd = 8;           // first end marker; the arena holds +4..+8
  static constexpr uint32_t kSearchLimit = 12;  // set while a block is being moved
  static constexpr uint32_t kIndex = 16;
  static constexpr uint32_t kRegionSize = 20;
  static constexpr uint32_t kName = 24;
  static constexpr uint32_t kDisplayName = 28;  // char[16]
  static constexpr uint32_t kDisplayNameSize = 16;
  static constexpr uint32_t kRecordTables = 44;  // three RecordTables, table t at +44 + 8t
  static constexpr uint32_t kFreeBytes = 68;
  static constexpr uint32_t kUsedBytes = 72;
  static constexpr uint32_t kPeakBytes = 84;
  static constexpr uint32_t kFreeLists = 88;  // five FreeLists, list i at +88 + 40i
  static constexpr uint32_t kListCount = 5;
  static constexpr uint32_t kNodePool = 288;
  static constexpr uint32_t kPoolNodes = 256;
  static constexpr uint32_t kPoolCount = 3360;  // pool nodes handed out since the last rebuild
  static constexpr uint32_t kSize = 3368;

  static constexpr uint32_t kEndMarkers = 5;
  static constexpr uint32_t kRegionOverhead = 113;  // the region bytes no block can use
  static constexpr uint32_t kFillByte = 0x5F;
  static constexpr uint32_t kReindexThreshold = 243;  // rebuild when more nodes are out
  static constexpr uint32_t kMinSplit = 32;           // smallest remainder worth a block

  static constexpr uint32_t kDisplayNameFormatAddress = 0x8200FD40;  // image text

  // The memory under an arena, by its kind (= its index): 1 and 2 physical, any other virtual.
  static constexpr uint32_t kPhysicalLargePagesKind = 1;
  static constexpr uint32_t kPhysicalWriteCombinedKind = 2;
  // Image data: the creation report's format text, the report's kind texts (virtual, then the
  // two physical kinds), and the two kind words that release mark physical.
  static constexpr uint32_t kCreateReportFormatAddress = 0x82019F04;
  static constexpr uint32_t kKindTextAddresses[3] = {0x82019F14, 0x82019F1D, 0x82019F26};
  static constexpr uint32_t kPhysicalKindAddresses[2] = {0x8255E518, 0x8255E51C};

  static constexpr uint32_t FreeListAt(uint32_t arena, uint32_t i) { return arena + kFreeLists + FreeList::kSize * i; }
  static constexpr uint32_t RecordTableAt(uint32_t arena, uint32_t t) { return arena + kRecordTables + RecordTable::kSize * t; }

  KIT_GUEST_METHOD(MoveHeader, 0x8233B420);           // (new header, old header)
  KIT_GUEST_METHOD(SlidePosition, 0x8233B740);        // (arena, header, alignment, size) -> header
  KIT_GUEST_METHOD(SearchLowest, 0x8233B7B0);         // (arena, size) -> header or 0
  KIT_GUEST_METHOD(SearchHighest, 0x8233B880);        // (arena, size) -> header or 0
  KIT_GUEST_METHOD(SearchFirstFit, 0x8233B938);       // (arena, size) -> header or 0
  KIT_GUEST_METHOD(FindBlockContaining, 0x8233BA18);  // (arena, address, include free) -> header
  KIT_GUEST_METHOD(SplitBlock, 0x8233BAF0);           // (header, keep, upper) -> second part
  KIT_GUEST_METHOD(AlignBlockStart, 0x8233BD60);      // (arena, free header, alignment) -> header
  KIT_GUEST_METHOD(AlignBlockEnd, 0x8233BE28);        // (arena, free header, alignment, size)
  KIT_GUEST_METHOD(MergeNextAndInsert, 0x8233BEF8);   // (arena, header)
  KIT_GUEST_METHOD(SplitAt, 0x8233C008);              // (arena, pointer, address) -> pointer or 0
  KIT_GUEST_METHOD(Reindex, 0x8233C160);              // (arena)
  KIT_GUEST_METHOD(Init, 0x8233C2A0);                 // (arena, start, size, index, name)
  KIT_GUEST_METHOD(MergePrevious, 0x8233C590);        // (arena, header) -> merged header
  KIT_GUEST_METHOD(FreeBlock, 0x8233C638);            // (arena, header) -> resulting free header
  KIT_GUEST_METHOD(FreeLocked, 0x8233C728);           // locked: (arena, pointer)
  KIT_GUEST_METHOD(ReleaseRecordTable, 0x8233C830);   // (record table, arena)
  KIT_GUEST_METHOD(PurgeRecords, 0x8233C908);         // (arena, include table 2)
  KIT_GUEST_METHOD(PurgeAndRetry, 0x8233C970);        // (arena, size) -> header or 0
  KIT_GUEST_METHOD(DestroyRecordTables, 0x8233CA78);  // (arena)
  KIT_GUEST_METHOD(SearchFallback, 0x8233CAD0);       // (arena, size, flags) -> header or 0
  KIT_GUEST_METHOD(FindBlock, 0x8233CB50);            // (arena, size, flags) -> header or 0
  KIT_GUEST_METHOD(Alloc, 0x8233CDF0);                // (arena, size, flags) -> pointer or 0
  KIT_GUEST_METHOD(AllocLocked, 0x8233CE40);          // locked: (arena, size, flags)
  KIT_GUEST_METHOD(AllocMovable, 0x8233CEB8);         // locked: (arena, size, slot, flags)
  KIT_GUEST_METHOD(Realloc, 0x8233CF38);              // (arena, pointer or 0, size)
  KIT_GUEST_METHOD(ReallocLocked, 0x8233D1D8);        // locked: (arena, pointer or 0, size)
  KIT_GUEST_METHOD(MoveBlockDown, 0x8233D228);        // (arena, header, mode) -> header or 0
  KIT_GUEST_METHOD(MoveBlockUp, 0x8233D5E8);          // (arena, header, mode) -> header or 0
  KIT_GUEST_METHOD(Compact, 0x8233D898);              // (arena, mode) -> 1 when anything moved
  KIT_GUEST_METHOD(RelocateBlock, 0x8233DA28);        // locked: (arena, pointer, force, mode)
  KIT_GUEST_METHOD(AttachRecord, 0x8233DC28);         // (arena, header, table, countdown, follow-up)
  KIT_GUEST_METHOD(AgeRecords, 0x8233DCD0);           // (arena)
  KIT_GUEST_METHOD(AllocWithRecord, 0x8233DE10);      // (arena, size, countdown, follow-up, slot, flags)
  KIT_GUEST_METHOD(CompactThorough, 0x8233DE88);      // (arena) -> 1 when anything moved
  KIT_GUEST_METHOD(Create, 0x82413EE8);               // (arena, kind, size, name): region, then Init
  KIT_GUEST_METHOD(Destroy, 0x82413FD0);              // (arena): out of the tables, region released
};

// Reasons a move handler is called with: (user pointer, reason).
struct HeapMoveReason {
  static constexpr uint32_t kQuery = 1;      // a nonzero low byte keeps the block in place
  static constexpr uint32_t kMoving = 2;     // the block at this pointer is about to move
  static constexpr uint32_t kMoved = 3;      // the block now lives at this pointer
};

}  // namespace veskara::guest
