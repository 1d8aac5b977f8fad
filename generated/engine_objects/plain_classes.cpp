#include "engine_objects/plain_classes.h"

#include "engine_objects/class_accessors.h"
#include "engine_objects/managed_creators.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "scene_objects/scene_object.h"
#include "script_manager/script_manager.h"
#include "veskara_pch.h"

namespace veskara::guest {

namespace {

template <uint32_t kVtable>
void ConstructScene(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, SceneObject::Construct_address, object);
  kit::StoreU32(base, object, kVtable);
}

constexpr PooledClass PoolOf48(uint32_t guard, uint32_t pool, bool returns_object) {
  return PooledClass{{guard}, {pool}, ManagedObject::kPoolElementsPerChunk, ChunkPool48::Alloc_address,
                     ChunkPool48::Free_address, returns_object};
}

}  // namespace

KIT_GUEST_DEFINE(DataManagedObject::Create) {
  CreateOnHeap(ctx, base, ManagedObject::kSize, &ConstructManaged<DataManagedObject::kVtableAddress>);
}

KIT_GUEST_DEFINE_DESTRUCTOR(DataManagedObject) {
  kit::StoreU32(base, ctx.r3.u32, DataManagedObject::kVtableAddress);
  RunDeletingDestructor(ctx, base, ManagedObject::Destruct_address);
}

KIT_GUEST_DEFINE(DataManagedObject::HasLinkedValue) {
  const uint32_t record = kit::LoadU32(base, ctx.r3.u32 + DataManagedObject::kLinkedRecord);
  ctx.r3.u64 = kit::LoadU32(base, record + DataManagedObject::kLinkedValue) != 0;
}

using D = DataManagedObject;
KIT_GUEST_BIND(D::GetType_address, &ReturnConstant<D::kTypeDescriptorAddress>, "DataManagedObject::GetType");
KIT_GUEST_BIND(D::GetClassInfo_address, &ReturnConstant<D::kClassInfoAddress>, "DataManagedObject::GetClassInfo");
KIT_GUEST_BIND(D::GetClassWord_address, &ReturnWordAt<D::kClassWordAddress>, "DataManagedObject::GetClassWord");
KIT_GUEST_BIND(D::GetClassInfoWord_address, &ReturnWordAt<D::kClassInfoAddress>, "DataManagedObject::GetClassInfoWord");

KIT_GUEST_DEFINE(PooledManagedObject::Create) {
  static constexpr PooledClass kPool =
      PoolOf48(PooledManagedObject::kGuardAddress, PooledManagedObject::kPoolAddress, true);
  PooledClassFunction(ctx, base, kPool, &ConstructManaged<DataManagedObject::kVtableAddress>);
}

KIT_GUEST_DEFINE(ScriptPooledObject::Create) {
  static constexpr PooledClass kPool =
      PoolOf48(ScriptPooledObject::kGuardAddress, ScriptPooledObject::kPoolAddress, true);
  PooledClassFunction(ctx, base, kPool, &ConstructManaged<ScriptManagedObject::kVtableAddress>);
}

KIT_GUEST_DEFINE(PlainSceneObject::Create) {
  CreateOnHeap(ctx, base, SceneObject::kSize, &ConstructScene<PlainSceneObject::kVtableAddress>);
}

KIT_GUEST_DEFINE(PlainSceneObject::PoolCreateOrDestroy) {
  static constexpr PooledClass kPool{{PlainSceneObject::kGuardAddress}, {PlainSceneObject::kPoolAddress},
                                     SceneObject::kPoolElementsPerChunk, ChunkPool108::Alloc_address,
                                     ChunkPool108::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructScene<PlainSceneObject::kVtableAddress>);
}

KIT_GUEST_DEFINE(ScriptManager::ReadStringTableFromStart) {
  ctx.r3.u64 = kit::Call(ctx, base, ScriptManager::ReadStringTable_address, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, 0u);
}

}  // namespace veskara::guest
