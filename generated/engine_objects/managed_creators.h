#pragma once
// The make-on-the-heap shape shared by classes that add nothing to a managed object but their
// vtable: allocate, construct the managed object, store the class's vtable.

#include <cstdint>

#include "engine_objects/managed_object.h"
#include "heap/heap.h"
#include "kit/ppc/guest.h"

namespace veskara::guest {

template <uint32_t kVtable>
void ConstructManaged(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, ManagedObject::Construct_address, object);
  kit::StoreU32(base, object, kVtable);
}

// Runs a class's constructor through the guest function table.
template <uint32_t kConstructor>
void ConstructThroughTable(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, kConstructor, object);
}

// Heap::Alloc of the size (flags 0), then the constructor; r3 the object, or 0 when the
// allocation failed.
inline void CreateOnHeap(kit::PPCContext& ctx, uint8_t* base, uint32_t size,
                         void (*construct)(kit::PPCContext&, uint8_t*, uint32_t)) {
  const uint32_t object = kit::CallU32(ctx, base, Heap::Alloc_address, size, 0u);
  if (object != 0) construct(ctx, base, object);
  ctx.r3.u64 = object;
}

}  // namespace veskara::guest
