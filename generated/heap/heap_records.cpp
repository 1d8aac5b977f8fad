// Expiry records: 16-byte records in three tables per arena that make their blocks reclaimable,
// aged once per frame and released early when memory runs short.

#include "heap/heap_blocks.h"
#include "kit/fatal.h"
#include "veskara_pch.h"

namespace veskara::guest {

using namespace heap_detail;
using kit::LoadU16;
using kit::LoadU32;
using kit::StoreU16;
using kit::StoreU32;
using R = HeapRecord;
using T = RecordTable;

namespace {


uint32_t ChunkCount(const uint8_t* base, uint32_t table) { return LoadU16(base, table + T::kCount); }
uint32_t EntryAt(const uint8_t* base, uint32_t table, uint32_t e) {
  return LoadU32(base, table + T::kChunks) + T::kEntrySize * e;
}
uint32_t RecordsIn(const uint8_t* base, uint32_t entry) { return LoadU32(base, entry + T::kEntryRecords); }
uint32_t RecordAt(const uint8_t* base, uint32_t entry, uint32_t r) {
  return LoadU32(base, entry + T::kEntryChunk) + R::kSize * r;
}

// Gives a block its move handler back from its record and takes the record flag off.
void DetachFromRecord(uint8_t* base, uint32_t block, uint32_t record) {
  StoreU32(base, block + H::kHandler, LoadU32(base, record + R::kHandler));
  SetSizeWord(base, block, SizeWord(base, block) & ~H::kFlagRecord);
}

void EmptyRecord(uint8_t* base, uint32_t record) {
  StoreU32(base, record + R::kBlock, 0);
  StoreU16(base, record + R::kCountdown, 0);
  StoreU16(base, record + R::kFollowUp, 0);
}

// Visits the records of a table from the last chunk to the first and in each from the last
// record to the first. A visit may remove records (the table's last record then moves into the
// removed one's place, and it was visited already); positions are checked again every step.
template <typename Visit>
void VisitBackwards(const uint8_t* base, uint32_t table, Visit visit) {
  int64_t e = static_cast<int64_t>(ChunkCount(base, table)) - 1;
  int64_t r = e >= 0 ? static_cast<int64_t>(RecordsIn(base, EntryAt(base, table, static_cast<uint32_t>(e)))) - 1 : -1;
  while (e >= 0) {
    const int64_t chunks = ChunkCount(base, table);
    if (e >= chunks) {
      e = chunks - 1;
      if (e < 0) break;
      r = static_cast<int64_t>(RecordsIn(base, EntryAt(base, table, static_cast<uint32_t>(e)))) - 1;
    }
    const uint32_t entry = EntryAt(base, table, static_cast<uint32_t>(e));
    const int64_t records = RecordsIn(base, entry);
    if (r >= records) r = records - 1;
    if (r < 0) {
      if (--e >= 0) r = static_cast<int64_t>(RecordsIn(base, EntryAt(base, table, static_cast<uint32_t>(e)))) - 1;
      continue;
    }
    visit(RecordAt(base, entry, static_cast<uint32_t>(r)));
    --r;
  }
}

}  // namespace

KIT_GUEST_DEFINE(RecordTable::NewRecord) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t count = ChunkCount(base, table);
  if (count >= 2) {
    const uint32_t last = EntryAt(base, table, count - 1);
    const uint32_t used = RecordsIn(base, last);
    if (used < T::kRecordsPerChunk) {
      StoreU32(base, last + T::kEntryRecords, used + 1);
      const uint32_t record = RecordAt(base, last, used);
      for (uint32_t offset = 0; offset < R::kSize; offset += 4) StoreU32(base, record + offset, 0);
      ctx.r3.u64 = record;
      return;
    }
  }
  // The chunk comes first: finding room may purge records of tables 0 and 1, this one among
  // them, so the table is read again afterwards.
  const uint32_t arena = CurrentArena(base);
  const uint32_t chunk = kit::CallU32(ctx, base, HeapArena::FindBlock_address, arena,
                                                         T::kChunkBytes, 0u);
  if (chunk == 0) kit::Fatal("Heap: no room left for a chunk of expiry records");
  StoreU32(base, chunk + H::kOwnerSlot, 0);
  StoreU32(base, chunk + H::kHandler, 0);
  SetSizeWord(base, chunk, BlockSize(base, chunk));
  uint32_t chunk_count = ChunkCount(base, table);
  uint32_t capacity = LoadU16(base, table + T::kCapacity);
  if (chunk_count + 1 > capacity) {
    // A larger chunk array, taken without reclaiming records: a purge now could release this
    // very table's array while it is being copied.
    while (chunk_count + 1 > capacity) capacity += T::kGrowth;
    const uint32_t grown = kit::CallU32(ctx, base, HeapArena::FindBlock_address, arena,
                                                           T::kEntrySize * capacity, HeapAllocFlags::kNoReclaim);
    if (grown == 0) kit::Fatal("Heap: no room left for the chunk array of an expiry-record table");
    StoreU32(base, grown + H::kOwnerSlot, 0);
    StoreU32(base, grown + H::kHandler, 0);
    SetSizeWord(base, grown, BlockSize(base, grown));
    chunk_count = ChunkCount(base, table);  // a rebuild inside that search may have purged it
    const uint32_t old = LoadU32(base, table + T::kChunks);
    if (old != 0) {
      kit::Call(ctx, base, Crt::Memcpy_address, grown + Heap::kUnit, old, T::kEntrySize * chunk_count);
      kit::Call(ctx, base, HeapArena::FreeBlock_address, arena, old - Heap::kUnit);
    }
    StoreU32(base, table + T::kChunks, grown + Heap::kUnit);
    StoreU16(base, table + T::kCapacity, static_cast<uint16_t>(capacity));
  }
  const uint32_t entry = EntryAt(base, table, chunk_count);
  StoreU32(base, entry + T::kEntryRecords, 1);
  StoreU32(base, entry + T::kEntryChunk, chunk + Heap::kUnit);
  StoreU16(base, table + T::kCount, static_cast<uint16_t>(chunk_count + 1));
  const uint32_t record = chunk + Heap::kUnit;
  for (uint32_t offset = 0; offset < R::kSize; offset += 4) StoreU32(base, record + offset, 0);
  ctx.r3.u64 = record;
}

KIT_GUEST_DEFINE(RecordTable::Remove) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  const uint32_t count = ChunkCount(base, table);
  const uint32_t last_entry = EntryAt(base, table, count - 1);
  const uint32_t used = RecordsIn(base, last_entry);
  const uint32_t last = RecordAt(base, last_entry, used - 1);
  if (record != last) {
    for (uint32_t offset = 0; offset < R::kSize; offset += 4) StoreU32(base, record + offset, LoadU32(base, last + offset));
    const uint32_t block = LoadU32(base, record + R::kBlock);
    if (block != 0) StoreU32(base, block + H::kHandler, record);
  }
  StoreU32(base, last_entry + T::kEntryRecords, used - 1);
  if (used - 1 == 0) {
    kit::Call(ctx, base, HeapArena::FreeBlock_address, CurrentArena(base),
              LoadU32(base, last_entry + T::kEntryChunk) - Heap::kUnit);
    StoreU16(base, table + T::kCount, static_cast<uint16_t>(count - 1));
  }
}

KIT_GUEST_DEFINE(HeapArena::AttachRecord) {
  const auto [arena, block, table_index] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint16_t countdown = static_cast<uint16_t>(ctx.r6.u32);
  const uint16_t follow_up = static_cast<uint16_t>(ctx.r7.u32);
  uint32_t record = 0;
  if (BlockFlags(base, block) & H::kFlagRecord) {
    record = LoadU32(base, block + H::kHandler);
    if (kit::LoadU8(base, record + R::kTable) != table_index) {
      DetachFromRecord(base, block, record);
      EmptyRecord(base, record);  // stays in its table until its next ageing pass
      record = 0;
    }
  }
  if (record == 0) {
    record = kit::CallU32(ctx, base, RecordTable::NewRecord_address, HeapArena::RecordTableAt(arena, table_index));
    kit::StoreU8(base, record + R::kTable, static_cast<uint8_t>(table_index));
    StoreU32(base, record + R::kHandler, LoadU32(base, block + H::kHandler));
    StoreU32(base, block + H::kHandler, record);
    SetSizeWord(base, block, SizeWord(base, block) | H::kFlagRecord);
  }
  StoreU32(base, record + R::kBlock, block);
  StoreU16(base, record + R::kCountdown, countdown);
  StoreU16(base, record + R::kFollowUp, follow_up);
}

KIT_GUEST_DEFINE(HeapArena::AgeRecords) {
  const uint32_t arena = ctx.r3.u32;
  for (const uint32_t table_index : {1u, 2u}) {
    const uint32_t table = HeapArena::RecordTableAt(arena, table_index);
    VisitBackwards(base, table, [&](uint32_t record) {
      const uint16_t countdown = LoadU16(base, record + R::kCountdown);
      if (countdown > 1) {
        StoreU16(base, record + R::kCountdown, countdown - 1);
        return;
      }
      const uint32_t block = LoadU32(base, record + R::kBlock);
      const uint16_t follow_up = LoadU16(base, record + R::kFollowUp);
      if (block == 0) {
        kit::Call(ctx, base, RecordTable::Remove_address, table, record);
      } else if (table_index == 2 && follow_up == R::kFollowUpKeep) {
        StoreU16(base, record + R::kCountdown, 0);
        kit::Call(ctx, base, HeapArena::AttachRecord_address, arena, block, 0u, 0u, 0u);
      } else if (table_index == 2 && follow_up != 0) {
        kit::Call(ctx, base, HeapArena::AttachRecord_address, arena, block, 1u, uint32_t{follow_up}, 0u);
      } else {
        DetachFromRecord(base, block, record);
        kit::Call(ctx, base, RecordTable::Remove_address, table, record);
        kit::Call(ctx, base, HeapArena::FreeBlock_address, arena, block);
      }
    });
  }
}

KIT_GUEST_DEFINE(HeapArena::ReleaseRecordTable) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t arena = ctx.r4.u32;
  for (uint32_t e = ChunkCount(base, table); e-- > 0;) {
    const uint32_t entry = EntryAt(base, table, e);
    for (uint32_t r = RecordsIn(base, entry); r-- > 0;) {
      const uint32_t record = RecordAt(base, entry, r);
      const uint32_t block = LoadU32(base, record + R::kBlock);
      if (block == 0) continue;
      DetachFromRecord(base, block, record);
      kit::Call(ctx, base, HeapArena::FreeBlock_address, arena, block);
    }
    kit::Call(ctx, base, HeapArena::FreeBlock_address, CurrentArena(base),
              LoadU32(base, entry + T::kEntryChunk) - Heap::kUnit);
  }
  const uint32_t chunks = LoadU32(base, table + T::kChunks);
  if (chunks != 0) kit::Call(ctx, base, HeapArena::FreeBlock_address, CurrentArena(base), chunks - Heap::kUnit);
  StoreU32(base, table + T::kChunks, 0);
  StoreU16(base, table + T::kCapacity, 0);
  StoreU16(base, table + T::kCount, 0);
}

KIT_GUEST_DEFINE(HeapArena::PurgeRecords) {
  const uint32_t arena = ctx.r3.u32;
  const bool include_table_2 = ctx.r4.u8 != 0;
  for (uint32_t t = 0; t < (include_table_2 ? 3u : 2u); ++t) {
    kit::Call(ctx, base, HeapArena::ReleaseRecordTable_address, HeapArena::RecordTableAt(arena, t), arena);
  }
}

KIT_GUEST_DEFINE(HeapArena::PurgeAndRetry) {
  const uint32_t arena = ctx.r3.u32;
  const uint32_t size = ctx.r4.u32;
  for (const uint32_t t : {0u, 1u}) {
    const uint32_t table = HeapArena::RecordTableAt(arena, t);
    const uint32_t count = ChunkCount(base, table);
    if (count < 2) continue;
    // The last chunk is left alone: it is the one new records go to.
    for (uint32_t e = count - 1; e-- > 0;) {
      const uint32_t entry = EntryAt(base, table, e);
      for (uint32_t r = RecordsIn(base, entry); r-- > 0;) {
        const uint32_t record = RecordAt(base, entry, r);
        const uint32_t block = LoadU32(base, record + R::kBlock);
        if (block == 0 || BlockSize(base, block) < size) continue;
        DetachFromRecord(base, block, record);
        kit::Call(ctx, base, RecordTable::Remove_address, table, record);
        kit::Call(ctx, base, HeapArena::FreeBlock_address, arena, block);
        kit::Call(ctx, base, HeapArena::SearchLowest_address, arena, size);
        return;
      }
    }
  }
  kit::Call(ctx, base, HeapArena::ReleaseRecordTable_address, HeapArena::RecordTableAt(arena, 0), arena);
  kit::Call(ctx, base, HeapArena::SearchLowest_address, arena, size);
}

KIT_GUEST_DEFINE(HeapArena::DestroyRecordTables) {
  const uint32_t arena = ctx.r3.u32;
  kit::Call(ctx, base, HeapArena::PurgeRecords_address, arena, 1u);
  for (const uint32_t t : {2u, 1u, 0u}) {
    kit::Call(ctx, base, Heap::Free_address, LoadU32(base, HeapArena::RecordTableAt(arena, t) + T::kChunks));
  }
}

KIT_GUEST_DEFINE(HeapArena::AllocWithRecord) {
  const auto [arena, size, countdown, follow_up, slot, flags] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t block = kit::CallU32(ctx, base, HeapArena::FindBlock_address, arena, size, flags);
  if (block == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreU32(base, block + H::kOwnerSlot, slot);
  StoreU32(base, block + H::kHandler, 0);
  SetSizeWord(base, block, BlockSize(base, block));
  if (slot != 0) StoreU32(base, slot, block + Heap::kUnit);
  kit::Call(ctx, base, HeapArena::AttachRecord_address, arena, block, 2u, countdown, follow_up);
  ctx.r3.u64 = block + Heap::kUnit;
}

}  // namespace veskara::guest
