// The scene record's life: construction with its empty queues and stores, initialisation (the
// root and the three object factories), shutdown and destruction.
#include <cstring>

#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "engine_sync/critical_section.h"
#include "engine_base/spatial_object.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "kit/fatal.h"
#include "lists/owned_arrays.h"
#include "managers/manager.h"
#include "render_passes/owned_pair_table.h"
#include "scene/scene.h"
#include "scene/scene_classes.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::LoadU32;
using kit::StoreU32;

void StoreQueue(uint8_t* base, uint32_t queue, uint32_t vtable) {
  StoreU32(base, queue, vtable);
  for (uint32_t word = 4; word < 20; word += 4) StoreU32(base, queue + word, 0);
}

void StorePtrArray(uint8_t* base, uint32_t array, uint32_t step) {
  StoreU32(base, array + PtrArray::kCapacity, 0);
  StoreU32(base, array + PtrArray::kGrowthStep, step);
  StoreU32(base, array + PtrArray::kCount, 0);
  StoreU32(base, array + PtrArray::kData, 0);
}

void StoreFourZeros(uint8_t* base, uint32_t address) {
  const float zero = Scene::kZero.Get(base);
  for (uint32_t i = 0; i < 4; ++i) kit::StoreF32(base, address + 4 * i, zero);
}

void CopyVectorConstant(uint8_t* base, uint32_t to) {
  std::memcpy(kit::HostAddress(base, to), kit::HostAddress(base, Scene::kVectorConstantAddress), 16);
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(Scene) {
  const uint32_t scene = ctx.r3.u32;
  kit::Call(ctx, base, Manager::Construct_address, scene, 0u);
  StoreU32(base, scene, Scene::kVtableAddress);
  InitializeCriticalSection(ctx, base, scene + Scene::kLock);
  StoreU32(base, scene + Scene::kRoot, 0);
  StoreQueue(base, scene + Scene::kLinkQueue, SceneLinkQueue::kVtableAddress);
  StoreQueue(base, scene + Scene::kMoveQueue, SceneLinkQueue::kVtableAddress);
  StoreQueue(base, scene + Scene::kDetachQueue, SceneRemovalQueue::kVtableAddress);
  kit::Call(ctx, base, SceneHandleTable::Construct_address, scene + Scene::kHandleTable);

  const uint32_t pool = scene + Scene::kItemPool;
  StoreU32(base, pool + ChunkPool::kCapacity, 0);
  StoreU32(base, pool + ChunkPool::kGrowthStep, Scene::kItemPoolGrowthStep);
  StoreU32(base, pool + ChunkPool::kChunkCount, 0);
  StoreU32(base, pool + ChunkPool::kChunkTable, 0);
  StoreU32(base, pool + ChunkPool::kElementsPerChunk, Scene::kItemPoolPerChunk);
  const uint32_t blocks = scene + Scene::kItemBlocks;
  StoreU32(base, blocks + SceneItemBlocks::kPerBlock, Scene::kItemsPerBlock);
  StorePtrArray(base, blocks + SceneItemBlocks::kBlocks, Scene::kRetiredGrowthStep);
  StoreU32(base, blocks + SceneItemBlocks::kTotal, 0);
  for (uint32_t parity = 0; parity < 2; ++parity) {
    StorePtrArray(base, scene + Scene::kRetiredItems + PtrArray::kSize * parity, Scene::kRetiredGrowthStep);
    StorePtrArray(base, scene + Scene::kRetiredObjects + PtrArray::kSize * parity, Scene::kRetiredGrowthStep);
  }

  StoreU32(base, scene + Manager::kOrdering, 0);
  kit::Call(ctx, base, EngineObject::SetName_address, scene, EngineObject::kNoHash, Scene::kNameAddress, 0u);
  StoreFourZeros(base, scene + Scene::kVector640);
  CopyVectorConstant(base, scene + Scene::kVector672);
  CopyVectorConstant(base, scene + Scene::kVector688);
  StoreFourZeros(base, scene + Scene::kVector704);
  kit::StoreU8(base, scene + Scene::kUpdateMode, 0);
  for (const uint32_t word : {Scene::kCurrentTrailGroup, Scene::kWord656, Scene::kWord660}) StoreU32(base, scene + word, 0);
  ctx.r3.u64 = scene;
}

KIT_GUEST_DEFINE_DESTRUCTOR(Scene) {
  const uint32_t scene = ctx.r3.u32;
  StoreU32(base, scene, Scene::kVtableAddress);
  for (uint32_t list : {Scene::kRetiredObjects + PtrArray::kSize, Scene::kRetiredObjects,
                        Scene::kRetiredItems + PtrArray::kSize, Scene::kRetiredItems}) {
    kit::Call(ctx, base, Heap::Free_address, LoadU32(base, scene + list + PtrArray::kData));
  }
  kit::Call(ctx, base, SceneItemBlocks::Destroy_address, scene + Scene::kItemBlocks);
  kit::Call(ctx, base, OwnedPairTable::Destroy_address, scene + Scene::kItemPool);
  kit::Call(ctx, base, SceneHandleTable::Destruct_address, scene + Scene::kHandleTable);
  kit::Call(ctx, base, SceneRemovalQueue::Destruct_address, scene + Scene::kDetachQueue);
  kit::Call(ctx, base, SceneLinkQueue::Destruct_address, scene + Scene::kMoveQueue);
  kit::Call(ctx, base, SceneLinkQueue::Destruct_address, scene + Scene::kLinkQueue);
  ReleaseSlot(ctx, base, scene + Scene::kRoot);
  kit::Call(ctx, base, Manager::Destruct_address, scene);
  ctx.r3.u64 = scene;
}

KIT_GUEST_DEFINE(Scene::DeletingDestructor) { RunDeletingDestructor(ctx, base, Scene::Destruct_address); }

KIT_GUEST_DEFINE(Scene::CreateRoot) {
  const uint32_t scene = ctx.r3.u32;
  const uint32_t root = kit::CallU32(ctx, base, Heap::Alloc_address, SpatialObject::kSize, 0u);
  // Nothing of the scene works without its root.
  if (root == 0) kit::Fatal("The scene's root could not be allocated");
  kit::Call(ctx, base, SpatialObject::Construct_address, root);
  StoreU32(base, root, SceneGroup::kVtableAddress);
  StoreU32(base, root + SpatialObject::kLink, SpatialObject::kLinkVtableAddress);
  kit::Call(ctx, base, RefPtr::Assign_address, scene + Scene::kRoot, root);
  kit::CallVirtual(ctx, base, root, EngineObject::kSlotSetName, EngineObject::kNoHash, Scene::kRootNameAddress, 0u);
  kit::Call(ctx, base, SceneHandleTable::Initialise_address, scene + Scene::kHandleTable);
}

KIT_GUEST_DEFINE(Scene::Initialise) {
  const uint32_t scene = ctx.r3.u32;
  kit::Call(ctx, base, Scene::CreateRoot_address, scene);
  for (uint32_t i = 0; i < Scene::kFactoryCount; ++i) {
    const uint32_t factory = kit::CallU32(ctx, base, Heap::Alloc_address, ManagedObject::kSize, 0u);
    if (factory == 0) kit::Fatal("The scene's object factories could not be allocated");
    kit::Call(ctx, base, ManagedObject::Construct_address, factory);
    StoreU32(base, factory, Scene::kFactoryVtables[i]);
    kit::CallVirtual(ctx, base, factory, EngineObject::kSlotSetName, Scene::kFactoryIds[i], Scene::kFactoryNames[i], 0u);
    kit::Call(ctx, base, Manager::Add_address, scene, factory);
  }
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(Scene::Shutdown) {
  const uint32_t scene = ctx.r3.u32;
  if (const uint32_t root = LoadU32(base, scene + Scene::kRoot)) {
    kit::CallVirtual(ctx, base, root, EngineObject::kSlotDeactivate);
  }
  ReleaseSlot(ctx, base, scene + Scene::kRoot);
  kit::Call(ctx, base, SceneLinkQueue::Clear_address, scene + Scene::kLinkQueue, 1u);
  kit::Call(ctx, base, SceneRemovalQueue::Clear_address, scene + Scene::kDetachQueue, 1u);
  kit::Call(ctx, base, SceneItemBlocks::Clear_address, scene + Scene::kItemBlocks);
  kit::Call(ctx, base, Scene::ClearRecordLists_address, scene);
}

}  // namespace veskara::guest
