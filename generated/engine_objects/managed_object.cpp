#include "engine_objects/managed_object.h"
#include "engine_objects/pooled_class.h"

#include "engine_objects/engine_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "managers/handle_table.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

void FreeHandle(kit::PPCContext& ctx, uint8_t* base, uint32_t handle) {
  kit::Call(ctx, base, HandleTable::Free_address, HandleTable::kAddress, handle);
}

// The stores of the constructor, shared by the class functions that build in place.
void ConstructInPlace(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, ManagedObject::Construct_address, object);
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(ManagedObject) {
  const uint32_t object = ctx.r3.u32;
  kit::StoreU32(base, object + EngineObject::kVtable, ManagedObject::kVtableAddress);
  kit::StoreU32(base, object + EngineObject::kRefCount, 0);
  kit::StoreU32(base, object + EngineObject::kFlags, EngineObject::kInitialFlags);
  kit::StoreU32(base, object + EngineObject::kName, EngineObject::kDefaultNameAddress);
  kit::StoreU32(base, object + EngineObject::kHash, EngineObject::kNoHash);
  for (uint32_t offset = ManagedObject::kEntryNext; offset < ManagedObject::kSize; offset += 4) {
    kit::StoreU32(base, object + offset, 0);
  }
}

KIT_GUEST_DEFINE_DESTRUCTOR(ManagedObject) {
  const uint32_t object = ctx.r3.u32;
  kit::StoreU32(base, object + EngineObject::kVtable, ManagedObject::kVtableAddress);
  const uint32_t handle = kit::LoadU32(base, object + ManagedObject::kHandle);
  if (handle != 0) {
    kit::StoreU32(base, handle + ManagedObject::kHandleOwner, 0);
    FreeHandle(ctx, base, handle);
  }
  ReleaseSlot(ctx, base, object + ManagedObject::kSecondRef);
  ReleaseSlot(ctx, base, object + ManagedObject::kAttachment);
  kit::Call(ctx, base, EngineObject::Destruct_address, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(ManagedObject::SetHandle) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t handle = ctx.r4.u32;
  const uint32_t old = kit::LoadU32(base, object + ManagedObject::kHandle);
  if (old != 0) FreeHandle(ctx, base, old);
  kit::StoreU32(base, object + ManagedObject::kHandle, handle);
  if (handle != 0) {
    AddRef(base, handle);
    kit::StoreU32(base, handle + ManagedObject::kHandleOwner, object);
  }
}

KIT_GUEST_DEFINE(ManagedObject::SetHandleUncounted) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t handle = ctx.r4.u32;
  kit::StoreU32(base, object + ManagedObject::kHandle, handle);
  kit::StoreU32(base, handle + ManagedObject::kHandleOwner, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(ManagedObject::SetSource) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t source = ctx.r4.u32;
  const uint32_t old = kit::LoadU32(base, object + ManagedObject::kSource);
  AddRef(base, source);
  kit::StoreU32(base, object + ManagedObject::kSource, source);
  if (old != 0) ReleaseRef(ctx, base, old);
  kit::CallVirtual(ctx, base, object, ManagedObject::kSlotSourceChanged);
}

KIT_GUEST_DEFINE(ManagedObject::SetAttachment) {
  kit::Call(ctx, base, RefPtr::Assign_address, ctx.r3.u32 + ManagedObject::kAttachment, ctx.r4.u32);
}

KIT_GUEST_DEFINE(ManagedObject::ReleaseUse) {
  const uint32_t object = ctx.r3.u32;
  const int32_t uses =
      static_cast<int32_t>(kit::AtomicFetchAdd32(base, object + ManagedObject::kUseCount, -1)) - 1;
  if (uses >= 1) return;
  const uint32_t handle = kit::LoadU32(base, object + ManagedObject::kHandle);
  if (handle == 0) return;
  const uint32_t info = kit::CallVirtualU32(ctx, base, handle, ManagedObject::kHandleSlotClassInfo);
  if (info != 0 && kit::LoadU32(base, info + ManagedObject::kClassIdOffset) == ManagedObject::kDrawObjectClassId) {
    kit::Call(ctx, base, DrawObjectList::Remove_address, ManagedObject::kDrawObjectListOwner.Get(base),
              kit::LoadU32(base, handle + ManagedObject::kHandleOwner));
  }
  kit::StoreU32(base, object + ManagedObject::kHandle, 0);
  kit::StoreU32(base, handle + ManagedObject::kHandleOwner, 0);
  FreeHandle(ctx, base, handle);
}

KIT_GUEST_DEFINE(ManagedObject::NotifySource) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t source = kit::LoadU32(base, object + ManagedObject::kSource);
  if (source == 0) return;
  kit::StoreU32(base, source + ManagedObject::kSource, object);
  kit::CallVirtual(ctx, base, source, ManagedObject::kSourceSlotAsked);
  kit::StoreU32(base, source + ManagedObject::kSource, 0);
}

KIT_GUEST_DEFINE(ManagedObject::GetType) { ctx.r3.u64 = ManagedObject::kTypeDescriptorAddress; }
KIT_GUEST_DEFINE(ManagedObject::GetClassInfo) { ctx.r3.u64 = ManagedObject::kClassInfoAddress; }
KIT_GUEST_DEFINE(ManagedObject::GetStaticPointer) {
  ctx.r3.u64 = ManagedObject::kStaticPointer.Get(base);
}

KIT_GUEST_DEFINE(ManagedObject::CreateOnHeap) {
  const uint32_t object = kit::CallU32(ctx, base, Heap::Alloc_address, ManagedObject::kSize, 0u);
  if (object != 0) ConstructInPlace(ctx, base, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(ManagedObject::PoolCreateOrDestroy) {
  static constexpr PooledClass kPool{ManagedObject::kPoolGuard, ManagedObject::kPool,
                                     ManagedObject::kPoolElementsPerChunk, ChunkPool48::Alloc_address,
                                     ChunkPool48::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructInPlace);
}

KIT_GUEST_DEFINE(RefPtr::Assign) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  const uint32_t old = kit::LoadU32(base, slot);
  // Assigning the object the slot already holds changes nothing, so its only reference never
  // dies on the way.
  if (object != 0 && object == old) return;
  // The old object is released while the slot still names it, then the slot takes the new one.
  if (old != 0) ReleaseRef(ctx, base, old);
  kit::StoreU32(base, slot, object);
  if (object != 0) AddRef(base, object);
}

// The menu widgets' copy of the same routine.
KIT_GUEST_BIND(0x822D8EE8, &RefPtr::Assign, "RefPtr::Assign (widgets)");

}  // namespace veskara::guest
