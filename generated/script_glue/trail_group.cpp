// The trail group: construction and destruction, registration in the manager's entry table,
// activation and deactivation, its three object lists, creators and the draw submission of its
// members in list order or by view depth.

#include "engine_base/spatial_object.h"
#include "engine_base/transform_block.h"
#include "engine_objects/class_accessors.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_creators.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "lists/owned_arrays.h"
#include "managers/manager.h"
#include "resource_manager/ref_vector.h"
#include "scene_objects/scene_draw.h"
#include "scene_objects/scene_object.h"
#include "script_glue/trail_group.h"
#include "script_glue/trail_group_entries.h"
#include "script_glue/trail_group_geometry.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using T = TrailGroup;
using G = TrailGroupManager;

namespace {

constexpr kit::GuestGlobal<uint8_t> kDepthSort{SceneDraw::kOrderByDepthAddress};
constexpr kit::GuestGlobal<uint32_t> kDrawContext{SceneDraw::kDrawContextAddress};

void StoreVtables(uint8_t* base, uint32_t group) {
  StoreU32(base, group, T::kVtableAddress);
  StoreU32(base, group + T::kSecondBase, T::kSecondVtableAddress);
}

void EmptyList(uint8_t* base, uint32_t list) {
  StoreU32(base, list, T::kListVtableAddress);
  StoreU32(base, list + RefPtrVector::kCapacity, 0);
  StoreU32(base, list + RefPtrVector::kGrowthStep, T::kListGrowthStep);
  StoreU32(base, list + RefPtrVector::kCount, 0);
  StoreU32(base, list + RefPtrVector::kData, 0);
}

void SetState(kit::PPCContext& ctx, uint8_t* base, uint32_t group, uint32_t bits) {
  StoreU32(base, group + T::kState, LoadU32(base, group + T::kState) | bits);
  kit::Call(ctx, base, EngineObject::SyncHandleState_address, group);
}

// Registers the group under its source's key and keeps the entry index.
uint32_t RegisterWithSource(kit::PPCContext& ctx, uint8_t* base, uint32_t group) {
  const uint32_t key = LoadU32(base, LoadU32(base, group + T::kSource) + T::kSourceId);
  const uint32_t index = kit::CallU32(ctx, base, G::RegisterGroup_address, G::kAddress, group, key);
  StoreU32(base, group + T::kSlot, index);
  return index;
}

void ClearTwoLists(kit::PPCContext& ctx, uint8_t* base, uint32_t group) {
  kit::Call(ctx, base, RefPtrVector::Clear_address, group + T::kList0, 1u);
  kit::StoreU8(base, group + T::kList0Filled, 0);
  kit::Call(ctx, base, RefPtrVector::Clear_address, group + T::kList1, 1u);
  kit::StoreU8(base, group + T::kList1Filled, 0);
}

// Appends the object (or a null slot) to a reference list; the new slot holds its own reference.
void AppendReference(kit::PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t object) {
  kit::GuestFrame frame(ctx, base, 8);
  const uint32_t held = frame.Local(0);
  StoreU32(base, held, object);
  if (object != 0) AddRef(base, object);
  const uint32_t count = LoadU32(base, list + RefPtrVector::kCount);
  kit::Call(ctx, base, RefPtrVector::Resize_address, list, count + 1, 0xFFFFFFFFu);
  if (LoadU32(base, list + RefPtrVector::kCount) == count + 1) {  // a list that could not grow takes nothing
    kit::Call(ctx, base, RefPtr::CopyAssign_address, LoadU32(base, list + RefPtrVector::kData) + 4 * count, held);
  }
  ReleaseSlot(ctx, base, held);
}

template <typename Visit>
void ForEachMember(const uint8_t* base, uint32_t group, Visit visit) {
  const uint32_t members = group + T::kMembers;
  for (uint32_t i = 0; i < LoadU32(base, members + RefPtrVector::kCount); ++i) {
    const uint32_t member = LoadU32(base, LoadU32(base, members + RefPtrVector::kData) + 4 * i);
    if (member != 0) visit(member);  // a null slot has nothing to release or draw
  }
}

// The member's view depth: the third component of its position in the scene's view rows.
float ViewDepth(uint8_t* base, uint32_t member) {
  const uint32_t position = member + T::kMemberPosition;
  const float p[3] = {kit::LoadF32(base, position), kit::LoadF32(base, position + 4), kit::LoadF32(base, position + 8)};
  float v[4];
  trail_geometry::TransformPoint(base, T::kViewMatrixAddress, p, v);
  return v[2];
}


}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(TrailGroup) {
  const uint32_t group = ctx.r3.u32;
  kit::Call(ctx, base, SpatialObject::Construct_address, group);
  StoreVtables(base, group);
  for (uint32_t list : {T::kList0, T::kList1, T::kMembers}) EmptyList(base, group + list);
  StoreU32(base, group + T::kSegments + PtrArray::kCapacity, 0);
  StoreU32(base, group + T::kSegments + PtrArray::kGrowthStep, T::kListGrowthStep);
  StoreU32(base, group + T::kSegments + PtrArray::kCount, 0);
  StoreU32(base, group + T::kSegments + PtrArray::kData, 0);
  StoreU32(base, group + T::kShapeBuffer, 0);
  StoreU32(base, group + T::kShapeOffset, 0);
  SetState(ctx, base, group, T::kStateShown);
  for (uint32_t b = 0; b < 32; b += 4) StoreU32(base, group + T::kBoxMin + b, 0);
  for (uint32_t i = 0; i < 4; ++i) {
    for (uint32_t j = 0; j < 4; ++j) kit::StoreF32(base, group + T::kInverse + 16 * i + 4 * j, i == j ? 1.0f : 0.0f);
  }
  kit::StoreU8(base, group + T::kBuilt, 0);
  StoreU32(base, group + T::kSourceValue, T::kNoEntry);
  StoreU32(base, group + T::kSlot, T::kNoEntry);
  const uint32_t serial = LoadU32(base, G::kAddress + G::kSerialCounter);
  StoreU32(base, G::kAddress + G::kSerialCounter, serial + 1);
  StoreU32(base, group + T::kSerial, serial);
  kit::StoreU8(base, group + SpatialObject::kAreaFlags,
               kit::LoadU8(base, group + SpatialObject::kAreaFlags) | SpatialObject::kAreaTrackingOff);
  SetState(ctx, base, group, T::kStateInactive);
  ctx.r3.u64 = group;
}

KIT_GUEST_DEFINE_DESTRUCTOR(TrailGroup) {
  const uint32_t group = ctx.r3.u32;
  StoreVtables(base, group);
  kit::Call(ctx, base, RefPtrVector::Destruct_address, group + T::kMembers);
  kit::Call(ctx, base, RefPtr::Reset_address, group + T::kShapeBuffer);
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, group + T::kSegments + PtrArray::kData));
  kit::Call(ctx, base, RefPtrVector::Destruct_address, group + T::kList1);
  kit::Call(ctx, base, RefPtrVector::Destruct_address, group + T::kList0);
  kit::Call(ctx, base, SpatialObject::Destruct_address, group);
  ctx.r3.u64 = group;
}

KIT_GUEST_DEFINE(TrailGroup::Destroy) { RunDeletingDestructor(ctx, base, T::Destruct_address); }
KIT_GUEST_BIND(T::DestroyFromSecondBase_address, (&ContinueFromSecondaryBase<T::kSecondBase, T::Destroy_address>),
               "TrailGroup::DestroyFromSecondBase");

KIT_GUEST_DEFINE(TrailGroup::Register) { ctx.r3.u64 = RegisterWithSource(ctx, base, ctx.r3.u32); }

KIT_GUEST_DEFINE(TrailGroup::Activate) {
  const uint32_t group = ctx.r3.u32;
  RegisterWithSource(ctx, base, group);
  kit::Call(ctx, base, T::BuildChildren_address, group);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(TrailGroup::Deactivate) {
  const uint32_t group = ctx.r3.u32;
  kit::Call(ctx, base, Manager::RemoveMember_address, G::kAddress, group);
  kit::Call(ctx, base, T::ReleaseMembers_address, group);
  trail_entries::ClearGroup(base, LoadU32(base, group + T::kSlot));
  kit::Call(ctx, base, T::ClearSegments_address, group);
  ClearTwoLists(ctx, base, group);
  kit::Call(ctx, base, SpatialObject::Deactivate_address, group);
}

KIT_GUEST_DEFINE(TrailGroup::ClearLists) { ClearTwoLists(ctx, base, ctx.r3.u32); }

KIT_GUEST_DEFINE(TrailGroup::AppendToList) {
  const auto [group, list, object] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  AppendReference(ctx, base, group + T::kList0 + T::kListStride * list, object);
}

KIT_GUEST_DEFINE(TrailGroup::AddMember) { AppendReference(ctx, base, ctx.r3.u32 + T::kMembers, ctx.r4.u32); }

KIT_GUEST_DEFINE(TrailGroup::RemoveMember) {
  const uint32_t group = ctx.r3.u32;
  const uint32_t index = kit::CallU32(ctx, base, T::IndexOfMember_address, group, ctx.r4.u32);
  if (index == T::kNoEntry) return;  // not a member: nothing to remove
  kit::Call(ctx, base, RefPtrVector::RemoveRange_address, group + T::kMembers, index, 1u);
}

KIT_GUEST_DEFINE(TrailGroup::ReleaseMembers) {
  const uint32_t group = ctx.r3.u32;
  ForEachMember(base, group, [&](uint32_t member) {
    const uint32_t block = LoadU32(base, member + SceneObject::kRenderRecord);
    if (block != 0) kit::Call(ctx, base, TransformBlock::ClearAreaLink_address, block);
  });
  kit::Call(ctx, base, RefPtrVector::Clear_address, group + T::kMembers, 1u);
}

KIT_GUEST_DEFINE(TrailGroup::SubmitMembers) {
  const uint32_t group = ctx.r3.u32;
  const bool by_depth = kDepthSort.Get(base) != 0;
  if (kit::LoadU8(base, G::kAddress + G::kScriptFlag) != 0) return;
  const uint32_t mask = LoadU32(base, kDrawContext.Get(base) + T::kContextDrawMask) & ~T::kDrawMaskCleared;
  if (!by_depth) {
    ForEachMember(base, group, [&](uint32_t member) { kit::Call(ctx, base, SceneDraw::DrawObject_address, member, mask); });
    return;
  }
  const uint32_t order = group + T::kDrawOrder;
  kit::Call(ctx, base, PtrArray::Clear_address, order, 0u);
  ForEachMember(base, group, [&](uint32_t member) {
    const uint32_t count = LoadU32(base, order + PtrArray::kCount);
    if (EnsurePtrArrayRoom(ctx, base, order, count + 1)) {
      StoreU32(base, LoadU32(base, order + PtrArray::kData) + 4 * count, member);
      StoreU32(base, order + PtrArray::kCount, count + 1);
    }
    if (LoadU32(base, member + SceneObject::kRenderRecord) != 0) {
      kit::StoreF32(base, member + SceneObject::kSortKey, ViewDepth(base, member));
    }
  });
  const uint32_t count = LoadU32(base, order + PtrArray::kCount);
  const uint32_t data = LoadU32(base, order + PtrArray::kData);
  kit::Call(ctx, base, SortObjectsByDepth_address, data, data + 4 * count, count, 0u);
  for (uint32_t i = 0; i < count; ++i) {
    kit::Call(ctx, base, SceneDraw::DrawObject_address, LoadU32(base, data + 4 * i), mask);
  }
}

KIT_GUEST_DEFINE(TrailGroup::New) { CreateOnHeap(ctx, base, T::kSize, &ConstructThroughTable<T::Construct_address>); }

KIT_GUEST_DEFINE(TrailGroup::PoolCreate) {
  static constexpr PooledClass kPool{T::kPoolGuard, T::kPool, 8, ChunkPool928::Alloc_address, ChunkPool928::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructThroughTable<T::Construct_address>);
}

}  // namespace veskara::guest
