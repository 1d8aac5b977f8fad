#include "scene/culling_geometry.h"

#include <cmath>
#include <cstring>

#include "resource_manager/ref_vector.h"
#include "script_glue/plane_set_list.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::LoadU32;
using kit::StoreU32;

void Copy(uint8_t* base, uint32_t to, uint32_t from, uint32_t size) {
  std::memmove(kit::HostAddress(base, to), kit::HostAddress(base, from), size);
}

void ConstructList(kit::PPCContext& ctx, uint8_t* base, uint32_t list) {
  kit::Call(ctx, base, PlaneSetList::Construct_address, list);
}

}  // namespace

KIT_GUEST_DEFINE(PlaneSet::InitFromVolume) {
  const uint32_t set = ctx.r3.u32;
  const uint32_t volume = ctx.r4.u32;
  // A volume of more planes than a set holds gives its first eight.
  const uint32_t count = std::min(LoadU32(base, volume + ViewVolumeRecord::kPlaneCount), PlaneSet::kPlaneCount);
  Copy(base, set + PlaneSet::kPlanes, volume + ViewVolumeRecord::kPlanes, PlaneSet::kPlaneSize * count);
  Copy(base, set + PlaneSet::kVector, volume + ViewVolumeRecord::kVector, 16);
  kit::StoreU8(base, set + PlaneSet::kFlag, 0);
  StoreU32(base, set + PlaneSet::kPlanesInUse, count);
}

KIT_GUEST_DEFINE(PlaneSet::Assign) {
  const uint32_t to = ctx.r3.u32;
  const uint32_t from = ctx.r4.u32;
  Copy(base, to + PlaneSet::kPlanes, from + PlaneSet::kPlanes, PlaneSet::kPlaneSize * PlaneSet::kPlaneCount + 16);
  kit::StoreU8(base, to + PlaneSet::kFlag, kit::LoadU8(base, from + PlaneSet::kFlag));
  StoreU32(base, to + PlaneSet::kPlanesInUse, LoadU32(base, from + PlaneSet::kPlanesInUse));
}

KIT_GUEST_DEFINE(PlaneSetList::Assign) {
  const uint32_t to = ctx.r3.u32;
  const uint32_t from = ctx.r4.u32;
  StoreU32(base, to + PlaneSetList::kKey, LoadU32(base, from + PlaneSetList::kKey));
  StoreU32(base, to + PlaneSetList::kCount, LoadU32(base, from + PlaneSetList::kCount));
  for (uint32_t i = 0; i < PlaneSetList::kCapacity; ++i) {
    const uint32_t offset = PlaneSetList::kRecords + PlaneSetList::kRecordSize * i;
    kit::Call(ctx, base, PlaneSet::Assign_address, to + offset, from + offset);
  }
}

KIT_GUEST_DEFINE(PlaneSetListVector::Resize) {
  refvector::ResizeRecords(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, PlaneSetListVector::kRecordSize,
                           &ConstructList);
}

KIT_GUEST_DEFINE(ZoneSet::GetOrCreate) {
  const uint32_t set = ctx.r3.u32;
  const uint32_t key = ctx.r4.u32;
  const uint32_t entry = LoadU32(base, set + ZoneSet::kSlotTable) + 4 * key;
  const uint32_t lists = set + ZoneSet::kLists;
  uint32_t slot = LoadU32(base, entry);
  if (slot == ZoneSet::kNoSlot) {
    const uint32_t count = LoadU32(base, lists + PlaneSetListVector::kCount);
    kit::GuestFrame frame(ctx, base, PlaneSetListVector::kRecordSize);
    const uint32_t fresh = frame.Local(0);
    kit::Call(ctx, base, PlaneSetList::Construct_address, fresh);
    StoreU32(base, fresh + PlaneSetList::kKey, key);
    StoreU32(base, fresh + PlaneSetList::kCount, 0);
    kit::Call(ctx, base, PlaneSetListVector::Resize_address, lists, count + 1, 0xFFFFFFFFu);
    // Without room the key keeps no slot and there is no list to give.
    if (LoadU32(base, lists + PlaneSetListVector::kCount) != count + 1) {
      ctx.r3.u64 = 0;
      return;
    }
    slot = count;
    StoreU32(base, entry, slot);
    const uint32_t last = LoadU32(base, lists + PlaneSetListVector::kData) + PlaneSetListVector::kRecordSize * slot;
    kit::Call(ctx, base, PlaneSetList::Assign_address, last, fresh);
  }
  ctx.r3.u64 = LoadU32(base, lists + PlaneSetListVector::kData) + PlaneSetListVector::kRecordSize * slot;
}

KIT_GUEST_DEFINE(SphereRelation) {
  const uint32_t a = ctx.r3.u32;
  const uint32_t b = ctx.r4.u32;
  float d2 = 0.0f;
  for (uint32_t i = 0; i < 3; ++i) {
    const float d = kit::LoadF32(base, b + 4 * i) - kit::LoadF32(base, a + 4 * i);
    d2 += d * d;
  }
  const float d = d2 == 0.0f ? 0.0f : std::sqrt(d2);
  const float ra = kit::LoadF32(base, a + 12);
  const float rb = kit::LoadF32(base, b + 12);
  if (d > ra + rb) {
    ctx.r3.u64 = 0;
  } else if (std::fabs(ra - rb) > d) {
    ctx.r3.u64 = ~uint64_t{0};  // -1
  } else {
    ctx.r3.u64 = 1;
  }
}

}  // namespace veskara::guest
