// Arrays of owned elements: destroying a binding table at exit and growing a wide array.

#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "lists/owned_arrays.h"
#include "managers/handle_table.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;

KIT_GUEST_DEFINE(PtrArray::DeleteAll) {
  const uint32_t table = ctx.r3.u32;
  // The count is read again for every element: a destructor may change the table.
  for (uint32_t i = 0; i < LoadU32(base, table + PtrArray::kCount); ++i) {
    const uint32_t record = LoadU32(base, LoadU32(base, table + PtrArray::kData) + 4 * i);
    kit::CallVirtual(ctx, base, record, 0, 0u);
    kit::Call(ctx, base, ChunkPool72::Free_address, ChunkPool72::kBindingPool.Get(base), record);
  }
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, table + PtrArray::kData));
}

bool ResizeArrayStorage(kit::PPCContext& ctx, uint8_t* base, uint32_t array, uint64_t capacity,
                        uint32_t element_size) {
  const uint64_t bytes = capacity * element_size;
  if (bytes > 0xFFFFFFF0u) return false;
  const uint32_t data = kit::CallU32(ctx, base, Heap::Realloc_address, LoadU32(base, array + PtrArray::kData),
                                     static_cast<uint32_t>(bytes));
  if (data == 0 && bytes != 0) return false;
  StoreU32(base, array + PtrArray::kData, data);
  StoreU32(base, array + PtrArray::kCapacity, static_cast<uint32_t>(capacity));
  return true;
}

bool GrowArrayByStep(kit::PPCContext& ctx, uint8_t* base, uint32_t array, uint32_t wanted,
                     uint32_t element_size) {
  const uint32_t step = LoadU32(base, array + PtrArray::kGrowthStep);
  const uint64_t old_capacity = LoadU32(base, array + PtrArray::kCapacity);
  uint64_t capacity = old_capacity + step;
  if (wanted > capacity) {
    capacity = step != 0 ? capacity + (wanted - capacity + step - 1) / step * step : wanted;
  }
  return ResizeArrayStorage(ctx, base, array, capacity, element_size);
}

bool EnsurePtrArrayRoom(kit::PPCContext& ctx, uint8_t* base, uint32_t array, uint32_t needed) {
  if (LoadU32(base, array + PtrArray::kCapacity) >= needed) return true;
  kit::Call(ctx, base, PtrArrayOps::Grow_address, array, needed);
  return LoadU32(base, array + PtrArray::kCapacity) >= needed;
}

// A failed growth leaves each array as it was (ResizeArrayStorage).
KIT_GUEST_DEFINE(Array::ReserveWide) {
  GrowArrayByStep(ctx, base, ctx.r3.u32, ctx.r4.u32, Array::kWideElementSize);
}
KIT_GUEST_DEFINE(Array::Reserve20) {
  GrowArrayByStep(ctx, base, ctx.r3.u32, ctx.r4.u32, Array::kReserve20ElementSize);
}
KIT_GUEST_DEFINE(Vec4Array::Grow) {
  GrowArrayByStep(ctx, base, ctx.r3.u32, ctx.r4.u32, Vec4Array::kElementSize);
}

}  // namespace veskara::guest
