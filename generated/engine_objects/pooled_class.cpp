#include "engine_objects/pooled_class.h"

#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "veskara_pch.h"

namespace veskara::guest {

void PooledClassFunction(kit::PPCContext& ctx, uint8_t* base, const PooledClass& pooled,
                         void (*construct)(kit::PPCContext& ctx, uint8_t* base, uint32_t object)) {
  const uint32_t argument = ctx.r3.u32;
  const uint32_t guard = pooled.guard.Get(base);
  if (!(guard & 1)) {
    const uint32_t pool = kit::CallU32(ctx, base, Heap::Alloc_address, RegisteredChunkPool::kSize, 0u);
    // Marked created only with a pool, so that a failed creation is tried again and no later
    // call takes guest address 8 for a pool.
    if (pool != 0) {
      kit::Call(ctx, base, ChunkPool::Init_address, pool, pooled.elements_per_chunk);
      pooled.pool.Set(base, pool);
      pooled.guard.Set(base, guard | 1);
    }
  }
  const uint32_t pool = pooled.pool.Get(base);
  if (argument != 0) {
    kit::CallVirtual(ctx, base, argument, EngineObject::kSlotDestroy, 0u);
    // Without a pool there is nowhere to return the element to.
    if (pool != 0) kit::Call(ctx, base, pooled.free_address, pool + RegisteredChunkPool::kPool, argument);
    ctx.r3.u64 = pooled.release_returns_object ? argument : 0;
    return;
  }
  uint32_t object = 0;
  if (pool != 0) {
    object = kit::CallU32(ctx, base, pooled.alloc_address, pool + RegisteredChunkPool::kPool);
    if (object != 0) construct(ctx, base, object);
  }
  ctx.r3.u64 = object;
}

}  // namespace veskara::guest
