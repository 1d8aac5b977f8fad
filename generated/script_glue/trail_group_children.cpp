// A trail group's dependants: its segments, the scene objects built from its source's child
// records, and the look-up of an object among its members.

#include "async_requests/trail_segment.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "lists/owned_arrays.h"
#include "managers/resource.h"
#include "mesh_data/mesh_data.h"
#include "resource_manager/ref_vector.h"
#include "scene/scene.h"
#include "scene_objects/scene_object.h"
#include "schema_readers/packed_record.h"
#include "script_glue/trail_group.h"
#include "sequences/sequence.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using T = TrailGroup;

namespace {

// A reference slot on the guest stack holding the object with a reference of its own; the
// reference is dropped when the scope ends.
class HeldSlot {
 public:
  HeldSlot(kit::PPCContext& ctx, uint8_t* base, uint32_t object) : ctx_(ctx), base_(base), frame_(ctx, base, 8) {
    StoreU32(base, slot(), object);
    if (object != 0) AddRef(base, object);
  }
  ~HeldSlot() { ReleaseSlot(ctx_, base_, slot()); }
  HeldSlot(const HeldSlot&) = delete;
  HeldSlot& operator=(const HeldSlot&) = delete;
  uint32_t slot() const { return frame_.Local(0); }

 private:
  kit::PPCContext& ctx_;
  uint8_t* base_;
  kit::GuestFrame frame_;
};

}  // namespace

KIT_GUEST_DEFINE(TrailGroup::AddSegment) {
  const auto [group, first, second] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t segment = kit::CallU32(ctx, base, Heap::Alloc_address, TrailSegment::kSize, 0u);
  if (segment == 0) {  // no memory: no segment joins
    ctx.r3.u64 = 0;
    return;
  }
  kit::Call(ctx, base, TrailSegment::Construct_address, segment);
  kit::Call(ctx, base, TrailSegment::Init_address, segment, first, group + T::kWorldTransform, second);
  const uint32_t array = group + T::kSegments;
  const uint32_t count = LoadU32(base, array + PtrArray::kCount);
  if (EnsurePtrArrayRoom(ctx, base, array, count + 1)) {
    StoreU32(base, LoadU32(base, array + PtrArray::kData) + 4 * count, segment);
    StoreU32(base, array + PtrArray::kCount, count + 1);
  }
  {
    HeldSlot owner(ctx, base, group);
    kit::Call(ctx, base, TrailSegment::SetOwner_address, segment, owner.slot());
  }
  AddRef(base, segment);
  ctx.r3.u64 = kit::Call(ctx, base, TrailSegment::Update_address, segment);
}

KIT_GUEST_DEFINE(TrailGroup::ClearSegments) {
  const uint32_t array = ctx.r3.u32 + T::kSegments;
  for (uint32_t i = 0; i < LoadU32(base, array + PtrArray::kCount); ++i) {
    const uint32_t segment = LoadU32(base, LoadU32(base, array + PtrArray::kData) + 4 * i);
    kit::Call(ctx, base, TrailSegment::Detach_address, segment, 1u);
    ReleaseRef(ctx, base, segment);
  }
  const uint32_t data = LoadU32(base, array + PtrArray::kData);
  if (data != 0) kit::Call(ctx, base, Heap::Free_address, data);
  StoreU32(base, array + PtrArray::kData, 0);
  StoreU32(base, array + PtrArray::kCapacity, 0);
  StoreU32(base, array + PtrArray::kCount, 0);
}

KIT_GUEST_DEFINE(TrailGroup::IndexOfMember) {
  const uint32_t group = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  const uint32_t members = group + T::kMembers;
  const uint32_t count = LoadU32(base, members + RefPtrVector::kCount);
  const uint32_t data = LoadU32(base, members + RefPtrVector::kData);
  for (uint32_t i = 0; i < count; ++i) {
    if (object != 0) AddRef(base, object);
    const bool equal = LoadU32(base, data + 4 * i) == object;
    if (object != 0) ReleaseRef(ctx, base, object);
    if (equal) {
      ctx.r3.u64 = i;
      return;
    }
  }
  ctx.r3.u64 = T::kNoEntry;
}

KIT_GUEST_DEFINE(TrailGroup::BuildChildren) {
  const uint32_t group = ctx.r3.u32;
  const uint32_t source = LoadU32(base, group + T::kSource);
  const uint32_t resource = LoadU32(base, source + T::kSourceResource);
  const uint32_t table = resource != 0 ? LoadU32(base, resource + T::kResourceIdTable) : 0;
  if (table != 0) {
    const uint32_t entry = kit::CallU32(ctx, base, IdTable::Find_address, table, LoadU32(base, source + T::kSourceId));
    if (entry != 0) StoreU32(base, group + T::kSourceValue, LoadU32(base, entry + T::kIdEntryValue));
  }
  const uint32_t data = LoadU32(base, source + T::kSourceData);
  if (data == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t n = kit::LoadS32(base, data + T::kDataRecordCount);
  const uint32_t records = LoadU32(base, data + T::kDataRecords);

  // The children built so far by record index; a record not (yet) built maps to 0.
  kit::GuestFrame frame(ctx, base, PtrArray::kSize);
  const uint32_t map = frame.Local(0);
  StoreU32(base, map + PtrArray::kCapacity, 0);
  StoreU32(base, map + PtrArray::kGrowthStep, T::kChildMapGrowthStep);
  StoreU32(base, map + PtrArray::kCount, 0);
  StoreU32(base, map + PtrArray::kData, 0);
  if (n > 0) kit::Call(ctx, base, PtrArray::Resize_address, map, static_cast<uint32_t>(n), 0xFFFFFFFFu);
  const uint32_t mapped = LoadU32(base, map + PtrArray::kCount);
  const uint32_t map_data = LoadU32(base, map + PtrArray::kData);
  for (uint32_t i = 0; i < mapped; ++i) StoreU32(base, map_data + 4 * i, 0);
  auto built = [&](int32_t index) -> uint32_t {
    return index >= 0 && static_cast<uint32_t>(index) < mapped ? LoadU32(base, map_data + 4 * index) : 0;
  };

  bool mark = false;
  const uint32_t schema = LoadU32(base, data + T::kDataSchema);
  if (schema != 0) {
    const uint32_t field = kit::CallU32(ctx, base, PackedRecord::FindField_address, schema, T::kMarkField);
    mark = field != 0 && LoadU32(base, field + T::kMarkFieldValue) != 0;
  }

  for (int32_t i = 0; i < n; ++i) {
    const uint32_t record = records + T::kChildRecordSize * static_cast<uint32_t>(i);
    uint32_t child = 0;
    {
      HeldSlot made(ctx, base, 0);
      kit::Call(ctx, base, ActionRecord::Run_address, made.slot(), record);
      child = LoadU32(base, made.slot());
      if (child != 0) AddRef(base, child);  // the local reference
    }
    if (child != 0) {
      if (mark) {
        StoreU32(base, child + SceneObject::kState, LoadU32(base, child + SceneObject::kState) | T::kChildStateMarked);
        kit::Call(ctx, base, EngineObject::SyncHandleState_address, child);
      }
      const uint32_t parent = built(kit::LoadS16(base, record + T::kChildRecordParent));
      HeldSlot held(ctx, base, child);
      if (parent != 0) {
        kit::Call(ctx, base, SceneObject::AppendChildRef_address, parent, held.slot());
      } else if (LoadU32(base, group + T::kParent) == 0) {
        kit::Call(ctx, base, SceneObject::AppendChildRef_address, group, held.slot());
      } else {
        HeldSlot owner(ctx, base, group);
        kit::Call(ctx, base, Scene::QueueLink_address, Scene::kAddress, owner.slot(), held.slot());
      }
    }
    if (static_cast<uint32_t>(i) < mapped) StoreU32(base, map_data + 4 * i, child);
    if (child != 0) ReleaseRef(ctx, base, child);
  }

  kit::Call(ctx, base, BuildAttachments_address, group);
  kit::CallVirtual(ctx, base, data, T::kDataSlotBounds, group + T::kBoxMin);
  kit::StoreU8(base, group + T::kBuilt, 1);
  if (map_data != 0) kit::Call(ctx, base, Heap::Free_address, map_data);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(TrailGroup::RefreshChildren) {
  const uint32_t group = ctx.r3.u32;
  const bool built = kit::LoadU8(base, group + T::kBuilt) != 0;
  const bool has_data = LoadU32(base, LoadU32(base, group + T::kSource) + T::kSourceData) != 0;
  if (built && !has_data) {
    for (uint32_t child = LoadU32(base, group + T::kFirstChild); child != 0;
         child = LoadU32(base, child + SceneObject::kNextSibling)) {
      HeldSlot held(ctx, base, child);
      kit::Call(ctx, base, Scene::QueueDeactivate_address, Scene::kAddress, held.slot());
    }
    kit::StoreU8(base, group + T::kBuilt, 0);
  } else if (!built && has_data) {
    kit::Call(ctx, base, T::BuildChildren_address, group);
  }
}

}  // namespace veskara::guest
