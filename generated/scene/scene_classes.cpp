// The scene module's classes: identity accessors, creators, pool creators, deleting destructors
// and the time-factor virtual.
#include "scene/scene_classes.h"

#include "engine_base/spatial_object.h"
#include "engine_objects/class_accessors.h"
#include "engine_objects/managed_creators.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "engine_services/engine_services.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "scene_objects/scene_object.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::StoreU32;
using C = SceneClasses;

constexpr uint32_t Type(uint32_t k) { return C::kFirstTypeAddress + C::kTypeStride * k; }
constexpr uint32_t Info(uint32_t k) { return C::kFirstClassInfoAddress + C::kClassInfoStride * k; }
constexpr uint32_t Static(uint32_t k) { return C::kFirstStaticWordAddress + C::kStaticWordStride * k; }

template <uint32_t kVtable>
void ConstructPositioned(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, SpatialObject::Construct_address, object);
  StoreU32(base, object, kVtable);
  StoreU32(base, object + SpatialObject::kLink, SpatialObject::kLinkVtableAddress);
}

template <uint32_t kVtable>
void ConstructSceneObject(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, SceneObject::Construct_address, object);
  StoreU32(base, object, kVtable);
}

void ConstructSnapshot(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, SceneObject::Construct_address, object);
  StoreU32(base, object + ObjectSnapshot::kImage, 0);
  StoreU32(base, object, ObjectSnapshot::kVtableAddress);
}

constexpr uint32_t kPerChunk = 8;

constexpr PooledClass Pool(kit::GuestGlobal<uint32_t> guard, kit::GuestGlobal<uint32_t> pool, uint32_t alloc,
                           uint32_t free) {
  return PooledClass{guard, pool, kPerChunk, alloc, free};
}

void ResetTimeFactor(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t object = ctx.r3.u32;
  const float local = kit::LoadF32(base, EngineServices::kAddress + EngineServices::kFrameTime);
  kit::StoreF32(base, object + SceneObject::kLocalRate, local);
  const uint32_t parent = kit::LoadU32(base, object + SceneObject::kParent);
  const float factor = parent != 0 ? local * kit::LoadF32(base, parent + SceneObject::kEffectiveRate) : local;
  kit::StoreF32(base, object + SceneObject::kEffectiveRate, factor);
}

}  // namespace

// Identity accessors of the eight classes: {GetType, GetClassInfo, GetClassStatic,
// GetClassInfoWord} of the scene (set 0), SceneNode (1) and the classes 2 to 6 and the snapshot.
#define SCENE_CLASS_ACCESSORS(k, name, type_fn, info_fn, static_fn, word_fn)                      \
  KIT_GUEST_BIND(type_fn, &ReturnConstant<Type(k)>, name "::GetType");                           \
  KIT_GUEST_BIND(info_fn, &ReturnConstant<Info(k)>, name "::GetClassInfo");                      \
  KIT_GUEST_BIND(static_fn, &ReturnWordAt<Static(k)>, name "::GetClassStatic");                  \
  KIT_GUEST_BIND(word_fn, &ReturnWordAt<Info(k)>, name "::GetClassInfoWord")
SCENE_CLASS_ACCESSORS(0, "Scene", 0x8232C1D0, 0x8232C1E0, 0x8232C1F0, 0x8232C200);
SCENE_CLASS_ACCESSORS(1, "SceneNode", 0x82329968, 0x82329978, 0x82329988, 0x823299A0);
SCENE_CLASS_ACCESSORS(2, "SceneClass2", 0x82329728, 0x82329738, 0x82329748, 0x823297E8);
SCENE_CLASS_ACCESSORS(3, "SceneClass3", 0x82329AE8, 0x82329AF8, 0x82329B08, 0x82329B18);
SCENE_CLASS_ACCESSORS(4, "SceneClass4", 0x82329758, 0x82329768, 0x82329778, 0x823297F8);
SCENE_CLASS_ACCESSORS(5, "SceneClass5", 0x82329BE0, 0x82329BF0, 0x82329C00, 0x82329C10);
SCENE_CLASS_ACCESSORS(6, "SceneClass6", 0x82329788, 0x82329798, 0x823297A8, 0x82329808);
SCENE_CLASS_ACCESSORS(7, "ObjectSnapshot", 0x823297B8, 0x823297C8, 0x823297D8, 0x82329818);
#undef SCENE_CLASS_ACCESSORS

KIT_GUEST_BIND(kSceneObjectResetTimeFactorAddress, &ResetTimeFactor, "SceneObject::ResetTimeFactor");

KIT_GUEST_DEFINE(SceneGroup::Create) {
  CreateOnHeap(ctx, base, SpatialObject::kSize, &ConstructPositioned<SceneGroup::kVtableAddress>);
}
KIT_GUEST_DEFINE(SceneSpatialNode::Create) {
  CreateOnHeap(ctx, base, SpatialObject::kSize, &ConstructPositioned<SceneSpatialNode::kVtableAddress>);
}
KIT_GUEST_DEFINE(SceneNode::Create) {
  CreateOnHeap(ctx, base, SceneObject::kSize, &ConstructSceneObject<SceneNode::kVtableAddress>);
}
KIT_GUEST_DEFINE_CONSTRUCTOR(SceneNode) {
  const uint32_t object = ctx.r3.u32;
  ConstructSceneObject<SceneNode::kVtableAddress>(ctx, base, object);
  ctx.r3.u64 = object;
}
KIT_GUEST_DEFINE(ObjectSnapshot::New) { CreateOnHeap(ctx, base, ObjectSnapshot::kSize, &ConstructSnapshot); }
KIT_GUEST_DEFINE(ObjectFactory::New) {
  CreateOnHeap(ctx, base, ManagedObject::kSize, &ConstructManaged<ObjectFactory::kVtableAddress>);
}
KIT_GUEST_DEFINE(ObjectFactory::CreateA) {
  CreateOnHeap(ctx, base, ManagedObject::kSize, &ConstructManaged<ObjectFactory::kVtableAddressA>);
}
KIT_GUEST_DEFINE(ObjectFactory::CreateB) {
  CreateOnHeap(ctx, base, ManagedObject::kSize, &ConstructManaged<ObjectFactory::kVtableAddressB>);
}

KIT_GUEST_DEFINE(SceneGroup::PoolCreateOrDestroy) {
  static constexpr PooledClass kPool =
      Pool(SceneGroup::kPoolGuard, SceneGroup::kPool, ChunkPool512::Alloc_address, ChunkPool512::Free_address);
  PooledClassFunction(ctx, base, kPool, &ConstructPositioned<SceneGroup::kVtableAddress>);
}
KIT_GUEST_DEFINE(SceneSpatialNode::PoolCreateOrDestroy) {
  static constexpr PooledClass kPool = Pool(SceneSpatialNode::kPoolGuard, SceneSpatialNode::kPool,
                                            ChunkPool512::Alloc_address, ChunkPool512::Free_address);
  PooledClassFunction(ctx, base, kPool, &ConstructPositioned<SceneSpatialNode::kVtableAddress>);
}
KIT_GUEST_DEFINE(SceneNode::PoolCreateOrDestroy) {
  static constexpr PooledClass kPool =
      Pool(SceneNode::kPoolGuard, SceneNode::kPool, ChunkPool108::Alloc_address, ChunkPool108::Free_address);
  PooledClassFunction(ctx, base, kPool, &ConstructSceneObject<SceneNode::kVtableAddress>);
}
KIT_GUEST_DEFINE(ObjectSnapshot::PoolCreateOrDestroy) {
  static constexpr PooledClass kPool = Pool(ObjectSnapshot::kPoolGuard, ObjectSnapshot::kPool,
                                            ChunkPool116::Alloc_address, ChunkPool116::Free_address);
  PooledClassFunction(ctx, base, kPool, &ConstructSnapshot);
}
KIT_GUEST_DEFINE(ObjectFactory::PoolCreateOrDestroy) {
  static constexpr PooledClass kPool =
      Pool(ObjectFactory::kPoolGuard, ObjectFactory::kPool, ChunkPool48::Alloc_address, ChunkPool48::Free_address);
  PooledClassFunction(ctx, base, kPool, &ConstructManaged<ObjectFactory::kVtableAddress>);
}
KIT_GUEST_DEFINE(ObjectFactory::PoolCreateOrDestroyA) {
  static constexpr PooledClass kPool = Pool(ObjectFactory::kPoolGuardA, ObjectFactory::kPoolA,
                                            ChunkPool48::Alloc_address, ChunkPool48::Free_address);
  PooledClassFunction(ctx, base, kPool, &ConstructManaged<ObjectFactory::kVtableAddressA>);
}
KIT_GUEST_DEFINE(ObjectFactory::PoolCreateOrDestroyB) {
  static constexpr PooledClass kPool = Pool(ObjectFactory::kPoolGuardB, ObjectFactory::kPoolB,
                                            ChunkPool48::Alloc_address, ChunkPool48::Free_address);
  PooledClassFunction(ctx, base, kPool, &ConstructManaged<ObjectFactory::kVtableAddressB>);
}

KIT_GUEST_DEFINE(SceneGroup::DeletingDestructor) { RunDeletingDestructor(ctx, base, SpatialObject::Destruct_address); }
KIT_GUEST_BIND(SceneGroup::DeletingDestructorThunk_address,
               (&ContinueFromSecondaryBase<SpatialObject::kLink, SceneGroup::DeletingDestructor_address>),
               "SceneGroup::DeletingDestructorThunk");
KIT_GUEST_DEFINE(SceneNode::DeletingDestructor) { RunDeletingDestructor(ctx, base, SceneObject::Destruct_address); }

KIT_GUEST_DEFINE(ObjectSnapshot::DeletingDestructor) {
  const uint32_t snapshot = ctx.r3.u32;
  const uint32_t flag = ctx.r4.u32;
  StoreU32(base, snapshot, ObjectSnapshot::kVtableAddress);
  if (const uint32_t image = kit::LoadU32(base, snapshot + ObjectSnapshot::kImage)) {
    kit::Call(ctx, base, Heap::Free_address, image);
  }
  ctx.r3.u64 = snapshot;
  ctx.r4.u64 = flag;
  RunDeletingDestructor(ctx, base, SceneObject::Destruct_address);
}

}  // namespace veskara::guest
