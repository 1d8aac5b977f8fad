// The script glue's destructors of a vector of counted references.
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "resource_manager/ref_vector.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE_DESTRUCTOR(RefPtrVector) {
  using V = RefPtrVector;
  const uint32_t vector = ctx.r3.u32;
  kit::StoreU32(base, vector, V::kBaseVtableAddress);
  const uint32_t data = kit::LoadU32(base, vector + V::kData);
  if (data != 0) {
    const uint32_t count = kit::LoadU32(base, vector + V::kCount);
    for (uint32_t i = 0; i < count; ++i) ReleaseSlot(ctx, base, data + V::kElementSize * i);
    kit::Call(ctx, base, Heap::Free_address, data);
    kit::StoreU32(base, vector + V::kData, 0);
  }
  ctx.r3.u64 = vector;
}

KIT_GUEST_DEFINE(RefPtrVector::DeletingDestructor) { RunDeletingDestructor(ctx, base, RefPtrVector::Destruct_address); }

}  // namespace veskara::guest
