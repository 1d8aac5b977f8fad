// Arrays of owned elements: destroying a binding table at exit and growing a wide array.

#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "lists/owned_arrays.h"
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

KIT_GUEST_DEFINE(Array::ReserveWide) {
  const uint32_t array = ctx.r3.u32;
  const uint32_t wanted = ctx.r4.u32;
  const uint32_t step = LoadU32(base, array + PtrArray::kGrowthStep);
  uint64_t capacity = uint64_t{LoadU32(base, array + PtrArray::kCapacity)} + step;
  if (wanted != 0 && wanted > capacity) {
    // A zero step could never reach the wanted capacity: take it directly.
    capacity = step != 0 ? capacity + (wanted - capacity + step - 1) / step * step : wanted;
  }
  ResizeArrayStorage(ctx, base, array, capacity, Array::kWideElementSize);  // no room: unchanged
}

}  // namespace veskara::guest
