#include "engine_base/keyed_objects.h"

#include "camera_view/keyed_object.h"
#include "engine_objects/class_accessors.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "managers/manager.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using K = KeyedObjectManager;
using O = KeyedManagedObject;

void ConstructKeyed(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, ManagedObject::Construct_address, object);
  kit::StoreU32(base, object, O::kVtableAddress);
}

}  // namespace

KIT_GUEST_DEFINE(KeyedObjectManager::Acquire) {
  const uint32_t out = ctx.r3.u32, source = ctx.r4.u32;
  uint32_t first = ctx.r5.u32, second = ctx.r7.u32;
  const uint32_t key = kit::LoadU32(base, source + K::kSourceKey);
  if (key == 0) return;
  const uint32_t callback = kit::LoadU32(base, K::kInstanceAddress + K::kCallback);
  kit::Call(ctx, base, callback != 0 ? callback : KeyedObject::Prepare_address, key);
  kit::GuestFrame frame(ctx, base, 8);
  const uint32_t slot = frame.Local(0);
  kit::StoreU32(base, slot, 0);
  kit::Call(ctx, base, KeyedObject::AcquireByKey_address, slot, key);
  const uint32_t object = kit::LoadU32(base, slot);
  if (object == 0) return;
  if (first == 0xFFFFFFFF) first = kit::LoadU32(base, object + K::kObjectWord16);
  if (second == 0) second = kit::LoadU32(base, object + K::kObjectWord12);
  kit::CallVirtual(ctx, base, object, K::kObjectSlotApply, first, second, 0u);
  // The reference moves into the out slot.
  const uint32_t old = kit::LoadU32(base, out);
  kit::StoreU32(base, out, object);
  if (old != 0) ReleaseRef(ctx, base, old);
}

KIT_GUEST_DEFINE(KeyedObjectManager::SetCallback) { kit::StoreU32(base, ctx.r3.u32 + K::kCallback, ctx.r4.u32); }

KIT_GUEST_DEFINE(KeyedObjectManager::DeletingDestructor) {
  const uint32_t manager = ctx.r3.u32, flags = ctx.r4.u32;
  kit::StoreU32(base, manager, K::kVtableAddress);
  kit::Call(ctx, base, Manager::Destruct_address, manager);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, manager);
  ctx.r3.u64 = manager;
}

KIT_GUEST_DEFINE(KeyedManagedObject::Create) {
  const uint32_t object = kit::CallU32(ctx, base, Heap::Alloc_address, O::kSize, 0u);
  if (object != 0) ConstructKeyed(ctx, base, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(KeyedManagedObject::PoolCreateOrDestroy) {
  static constexpr PooledClass kPooled{O::kPoolGuard, O::kPool, O::kElementsPerChunk, ChunkPool48::Alloc_address,
                                       ChunkPool48::Free_address};
  PooledClassFunction(ctx, base, kPooled, &ConstructKeyed);
}

KIT_GUEST_DEFINE(KeyedManagedObject::DeletingDestructor) {
  const uint32_t object = ctx.r3.u32, flags = ctx.r4.u32;
  kit::StoreU32(base, object, O::kVtableAddress);
  kit::Call(ctx, base, ManagedObject::Destruct_address, object);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_BIND(0x8234B620, &ReturnConstant<0x82010C78>, "KeyedObjectManager::GetType");
KIT_GUEST_BIND(0x8234B630, &ReturnConstant<0x82559DEC>, "KeyedObjectManager::GetClassInfo");
KIT_GUEST_BIND(0x8234B640, &ReturnWordAt<0x82643424>, "KeyedObjectManager::GetClassWord");
KIT_GUEST_BIND(0x8234B688, &ReturnWordAt<0x82559DEC>, "KeyedObjectManager::GetClassInfoWord");
KIT_GUEST_BIND(0x8234B658, &ReturnConstant<0x82010C88>, "KeyedManagedObject::GetType");
KIT_GUEST_BIND(0x8234B668, &ReturnConstant<0x82559E14>, "KeyedManagedObject::GetClassInfo");
KIT_GUEST_BIND(0x8234B678, &ReturnWordAt<0x82643428>, "KeyedManagedObject::GetClassWord");
KIT_GUEST_BIND(0x8234B698, &ReturnWordAt<0x82559E14>, "KeyedManagedObject::GetClassInfoWord");

}  // namespace veskara::guest
