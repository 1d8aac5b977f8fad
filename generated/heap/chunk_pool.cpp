// Taking elements from and returning them to the chunked pools. Every element size shares one
// routine; each guest address binds its size.

#include "heap/chunk_pool.h"
#include "units/unit_object.h"
#include "heap/heap.h"
#include "kit/logging.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU16;
using kit::LoadU32;
using kit::StoreU16;
using kit::StoreU32;
using P = ChunkPool;

namespace {

uint32_t EntryAt(const uint8_t* base, uint32_t pool, uint32_t i) {
  return LoadU32(base, pool + P::kChunkTable) + P::kEntrySize * i;
}

void ChunkPoolAlloc(kit::PPCContext& ctx, uint8_t* base, uint32_t element_size) {
  const uint32_t pool = ctx.r3.u32;
  const uint32_t per_chunk = LoadU32(base, pool + P::kElementsPerChunk);
  const uint32_t count = LoadU32(base, pool + P::kChunkCount);
  for (uint32_t i = count; i-- > 0;) {
    const uint32_t entry = EntryAt(base, pool, i);
    const uint32_t free_count = LoadU32(base, entry + P::kEntryFree);
    if (free_count == 0) continue;
    const uint32_t chunk = LoadU32(base, entry + P::kEntryChunk);
    StoreU32(base, entry + P::kEntryFree, free_count - 1);
    const uint32_t index = LoadU16(base, chunk + element_size * per_chunk + 2 * (free_count - 1));
    ctx.r3.u64 = chunk + element_size * index;
    return;
  }
  uint32_t capacity = LoadU32(base, pool + P::kCapacity);
  if (count >= capacity) {
    const uint32_t step = LoadU32(base, pool + P::kGrowthStep);
    while (count >= capacity) capacity += step;
    const uint32_t table =
        kit::CallU32(ctx, base, Heap::Realloc_address, LoadU32(base, pool + P::kChunkTable), P::kEntrySize * capacity);
    if (table == 0) {
      ctx.r3.u64 = 0;  // the pool stays as it was
      return;
    }
    StoreU32(base, pool + P::kChunkTable, table);
    StoreU32(base, pool + P::kCapacity, capacity);
  }
  const uint32_t chunk = kit::CallU32(ctx, base, Heap::Alloc_address, (element_size + 2) * per_chunk, 0u);
  if (chunk == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t stack = chunk + element_size * per_chunk;
  for (uint32_t j = 0; j + 1 < per_chunk; ++j) StoreU16(base, stack + 2 * j, static_cast<uint16_t>(per_chunk - 1 - j));
  const uint32_t entry = EntryAt(base, pool, count);
  StoreU32(base, entry + P::kEntryFree, per_chunk - 1);
  StoreU32(base, entry + P::kEntryChunk, chunk);
  StoreU32(base, pool + P::kChunkCount, count + 1);
  ctx.r3.u64 = chunk;
}

void ChunkPoolFree(kit::PPCContext& ctx, uint8_t* base, uint32_t element_size) {
  const uint32_t pool = ctx.r3.u32;
  const uint32_t element = ctx.r4.u32;
  const uint32_t per_chunk = LoadU32(base, pool + P::kElementsPerChunk);
  const uint32_t count = LoadU32(base, pool + P::kChunkCount);
  const uint64_t span = uint64_t{element_size} * per_chunk;
  for (uint32_t i = count; i-- > 0;) {
    const uint32_t entry = EntryAt(base, pool, i);
    const uint32_t chunk = LoadU32(base, entry + P::kEntryChunk);
    if (element < chunk || element >= chunk + span) continue;
    const uint32_t index = (element - chunk) / element_size;
    const uint32_t free_count = LoadU32(base, entry + P::kEntryFree);
    StoreU16(base, static_cast<uint32_t>(chunk + span + 2 * free_count), static_cast<uint16_t>(index));
    StoreU32(base, entry + P::kEntryFree, free_count + 1);
    if (free_count + 1 == per_chunk && count >= 2) {
      kit::Call(ctx, base, Heap::Free_address, chunk);
      for (uint32_t j = i; j + 1 < count; ++j) {
        const uint32_t to = EntryAt(base, pool, j);
        StoreU32(base, to + P::kEntryFree, LoadU32(base, to + P::kEntrySize + P::kEntryFree));
        StoreU32(base, to + P::kEntryChunk, LoadU32(base, to + P::kEntrySize + P::kEntryChunk));
      }
      StoreU32(base, pool + P::kChunkCount, count - 1);
    }
    return;
  }
  if (auto* log = kit::GetLoggerRaw("core")) {
    log->error("Chunk pool {:08X}: element {:08X} lies in none of its chunks; nothing was released", pool, element);
  }
}

}  // namespace

KIT_GUEST_DEFINE(ChunkPool32::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool32::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool32::Free) { ChunkPoolFree(ctx, base, ChunkPool32::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool48::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool48::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool48::Free) { ChunkPoolFree(ctx, base, ChunkPool48::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool52::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool52::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool52::Free) { ChunkPoolFree(ctx, base, ChunkPool52::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool512::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool512::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool512::Free) { ChunkPoolFree(ctx, base, ChunkPool512::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool144::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool144::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool144::Free) { ChunkPoolFree(ctx, base, ChunkPool144::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool784::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool784::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool784::Free) { ChunkPoolFree(ctx, base, ChunkPool784::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool528::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool528::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool528::Free) { ChunkPoolFree(ctx, base, ChunkPool528::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool72::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool72::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool608::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool608::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool608::Free) { ChunkPoolFree(ctx, base, ChunkPool608::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool64::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool64::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool64::Free) { ChunkPoolFree(ctx, base, ChunkPool64::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool80::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool80::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool80::Free) { ChunkPoolFree(ctx, base, ChunkPool80::kElementSize); }
KIT_GUEST_DEFINE(UnitObjectPool::Alloc) { ChunkPoolAlloc(ctx, base, UnitObjectPool::kElementSize); }
KIT_GUEST_DEFINE(UnitObjectPool::Free) { ChunkPoolFree(ctx, base, UnitObjectPool::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool188::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool188::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool188::Free) { ChunkPoolFree(ctx, base, ChunkPool188::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool624::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool624::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool624::Free) { ChunkPoolFree(ctx, base, ChunkPool624::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool388::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool388::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool388::Free) { ChunkPoolFree(ctx, base, ChunkPool388::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool928::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool928::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool928::Free) { ChunkPoolFree(ctx, base, ChunkPool928::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool672::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool672::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool672::Free) { ChunkPoolFree(ctx, base, ChunkPool672::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool108::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool108::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool108::Free) { ChunkPoolFree(ctx, base, ChunkPool108::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool116::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool116::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool116::Free) { ChunkPoolFree(ctx, base, ChunkPool116::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool224::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool224::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool224::Free) { ChunkPoolFree(ctx, base, ChunkPool224::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool4000::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool4000::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool4000::Free) { ChunkPoolFree(ctx, base, ChunkPool4000::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool544::Alloc) { ChunkPoolAlloc(ctx, base, ChunkPool544::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool544::Free) { ChunkPoolFree(ctx, base, ChunkPool544::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool72::AllocElement) { ChunkPoolAlloc(ctx, base, ChunkPool72::kElementSize); }
KIT_GUEST_DEFINE(ChunkPool72::Free) { ChunkPoolFree(ctx, base, ChunkPool72::kElementSize); }

}  // namespace veskara::guest
