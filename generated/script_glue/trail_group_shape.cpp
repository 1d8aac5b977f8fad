// The geometric side of a trail group: its shape record, inverse placement, world bounds, the
// nearest point on its segments, the point-inside test and its render record.

#include <cmath>
#include <cstring>

#include "async_requests/trail_segment.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "game_renderer/view_math.h"
#include "lists/owned_arrays.h"
#include "matrix_routines/mat44.h"
#include "matrix_transforms/shape.h"
#include "mesh_data/mesh_data.h"
#include "scene/scene.h"
#include "scene_objects/scene_draw.h"
#include "script_glue/trail_group.h"
#include "script_glue/trail_group_geometry.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadF32;
using kit::LoadU32;
using kit::StoreU32;
using T = TrailGroup;

namespace {

constexpr kit::GuestGlobal<uint32_t> kDrawContext{SceneDraw::kDrawContextAddress};
constexpr kit::GuestGlobal<uint32_t> kCurrentRenderRecord{SceneDraw::kRegionListAddress};

// The render record of a slot in the draw context's table, or 0 when the slot has none.
uint32_t RenderRecordOf(const uint8_t* base, uint32_t context, uint32_t slot) {
  const uint32_t indices = LoadU32(base, context + T::kContextRecordIndices);
  const uint32_t index = LoadU32(base, indices + 4 * slot);
  if (index == T::kNoEntry) return 0;
  return LoadU32(base, context + T::kContextRecords) + T::kRenderRecordSize * index;
}

// Makes the group the scene's current one and, when the manager asks, its record the current one.
void MakeCurrentWithSource(uint8_t* base, uint32_t group) {
  StoreU32(base, Scene::kAddress + Scene::kCurrentTrailGroup, group);
  if (kit::LoadU8(base, TrailGroupManager::kAddress + TrailGroupManager::kRenderFlag) == 0) return;
  const uint32_t record = RenderRecordOf(base, kDrawContext.Get(base), LoadU32(base, group + T::kSlot));
  if (record != 0) kCurrentRenderRecord.Set(base, record);
}

kit::Arg128 Vector128(const uint8_t* base, uint32_t address) {
  return kit::Arg128{kit::LoadU64(base, address), kit::LoadU64(base, address + 8)};
}

// The point taken into the group's local space through its inverse placement.
void LocalPoint(uint8_t* base, uint32_t group, uint32_t point, uint32_t out) {
  const float p[3] = {LoadF32(base, point), LoadF32(base, point + 4), LoadF32(base, point + 8)};
  float v[4];
  trail_geometry::TransformPoint(base, group + T::kInverse, p, v);
  for (uint32_t j = 0; j < 4; ++j) kit::StoreF32(base, out + 4 * j, v[j]);
}

}  // namespace

namespace trail_geometry {

void TransformPoint(const uint8_t* base, uint32_t matrix, const float p[3], float out[4]) {
  for (uint32_t j = 0; j < 4; ++j) {
    float v = LoadF32(base, matrix + 48 + 4 * j);
    for (uint32_t i = 0; i < 3; ++i) v = FlushDenormal(FlushDenormal(p[i]) * LoadF32(base, matrix + 16 * i + 4 * j) + v);
    out[j] = v;
  }
}

float FlushDenormal(float x) { return std::fpclassify(x) == FP_SUBNORMAL ? std::copysign(0.0f, x) : x; }

}  // namespace trail_geometry

KIT_GUEST_DEFINE(TrailGroup::MakeCurrent) {
  const uint32_t group = ctx.r3.u32;
  if (LoadU32(base, group + T::kSource) != 0) MakeCurrentWithSource(base, group);
}

KIT_GUEST_DEFINE(TrailGroup::RefreshShapeRecord) {
  const uint32_t group = ctx.r3.u32;
  const uint32_t source = LoadU32(base, group + T::kSource);
  if (source != 0) {
    MakeCurrentWithSource(base, group);
    const uint32_t channel = LoadU32(base, source + T::kSourceData);
    if (channel != 0) {
      kit::GuestFrame frame(ctx, base, DataChannel::kResolvedSize);
      const uint32_t resolved = frame.Local(0);
      StoreU32(base, resolved + DataChannel::kResolvedBuffer, 0);
      StoreU32(base, resolved + DataChannel::kResolvedOffset, 0);
      kit::Call(ctx, base, DataChannel::Resolve_address, resolved, channel);
      const uint32_t buffer = LoadU32(base, resolved + DataChannel::kResolvedBuffer);
      const uint32_t data = buffer != 0 ? LoadU32(base, buffer + T::kBufferData) : 0;
      const uint32_t address = data != 0 ? data + LoadU32(base, resolved + DataChannel::kResolvedOffset) : 0;
      ReleaseSlot(ctx, base, resolved + DataChannel::kResolvedBuffer);
      if (address != 0) {
        kit::Call(ctx, base, TrailShapeRecord::Copy_address, group + T::kShapeRecord, address);
        kit::Call(ctx, base, TrailShapeRecord::Transform_address, group + T::kShapeRecord, group + T::kInverse);
      }
    }
  }
  const uint32_t flags = LoadU32(base, group + T::kFlags);
  StoreU32(base, group + T::kFlags, flags & ~T::kFlagsShapeStale);
  kit::Call(ctx, base, EngineObject::SyncHandleFlags_address, group);
}

KIT_GUEST_DEFINE(TrailShapeRecord::Transform) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t m = ctx.r4.u32;
  for (uint32_t matrix : {record + TrailShapeRecord::kFirstMatrix, record + TrailShapeRecord::kSecondMatrix}) {
    float product[16];
    for (uint32_t i = 0; i < 4; ++i) {
      for (uint32_t j = 0; j < 4; ++j) {
        float sum = 0.0f;
        for (uint32_t k = 0; k < 4; ++k) sum += LoadF32(base, m + 16 * i + 4 * k) * LoadF32(base, matrix + 16 * k + 4 * j);
        product[4 * i + j] = sum;
      }
    }
    for (uint32_t e = 0; e < 16; ++e) kit::StoreF32(base, matrix + 4 * e, product[e]);
  }
}

KIT_GUEST_DEFINE(TrailShapeRecord::Copy) {
  std::memmove(kit::HostAddress(base, ctx.r3.u32), kit::HostAddress(base, ctx.r4.u32), TrailShapeRecord::kSize);
}

KIT_GUEST_DEFINE(TrailGroup::UpdateSegments) {
  const uint32_t group = ctx.r3.u32;
  for (uint32_t i = 0; i < LoadU32(base, group + T::kSegments + PtrArray::kCount); ++i) {
    const uint32_t segment = LoadU32(base, LoadU32(base, group + T::kSegments + PtrArray::kData) + 4 * i);
    kit::Call(ctx, base, TrailSegment::Update_address, segment);
    kit::Call(ctx, base, TrailSegment::UpdateFromOwner_address, segment, group + T::kPlacement);
  }
  kit::GuestFrame frame(ctx, base, 64);
  const uint32_t placement = group + T::kPlacement;
  kit::Call(ctx, base, Mat44::Invert_address, group + T::kInverse, frame.Local(0), Vector128(base, placement),
            Vector128(base, placement + 16), Vector128(base, placement + 32), Vector128(base, placement + 48));
}

KIT_GUEST_DEFINE(TrailGroup::GetWorldBounds) {
  const uint32_t group = ctx.r3.u32;
  const uint32_t box = ctx.r4.u32;
  std::memmove(kit::HostAddress(base, box), kit::HostAddress(base, group + T::kBoxMin), 32);
  kit::Call(ctx, base, Aabb::Transform_address, box, group + T::kWorldTransform);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(TrailGroup::FindNearestPoint) {
  const auto [group, point, best] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  kit::GuestFrame frame(ctx, base, 32);
  const uint32_t query = frame.Local(0);
  const uint32_t candidate = frame.Local(16);
  std::memmove(kit::HostAddress(base, query), kit::HostAddress(base, point), 16);
  uint32_t found = 0;
  for (uint32_t i = 0; i < LoadU32(base, group + T::kSegments + PtrArray::kCount); ++i) {
    const uint32_t segment = LoadU32(base, LoadU32(base, group + T::kSegments + PtrArray::kData) + 4 * i);
    const float distance =
        static_cast<float>(kit::CallF(ctx, base, TrailSegment::NearestPoint_address, segment, query, candidate));
    if (LoadF32(base, best) > distance) {  // a NaN on either side improves nothing
      kit::StoreF32(base, best, distance);
      std::memmove(kit::HostAddress(base, point), kit::HostAddress(base, candidate), 16);
      found = 1;
    }
  }
  ctx.r3.u64 = found;
}

KIT_GUEST_DEFINE(TrailGroup::GetRenderRecord) {
  ctx.r3.u64 = RenderRecordOf(base, ctx.r4.u32, LoadU32(base, ctx.r3.u32 + T::kSlot));
}

KIT_GUEST_DEFINE(TrailGroup::ContainsPoint) {
  const auto [group, point, precise] = kit::Args<uint32_t, uint32_t, bool>(ctx, base);
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t local = frame.Local(0);
  LocalPoint(base, group, point, local);
  const bool inside = kit::CallBool(ctx, base, Aabb::ContainsPoint_address, group + T::kBoxMin, Vector128(base, local),
                                    T::kBoxMargin.Get(base));
  if (!inside || !precise) {
    ctx.r3.u64 = inside ? 1 : 0;
    return;
  }
  const uint32_t buffer = LoadU32(base, group + T::kShapeBuffer);
  const uint32_t data = buffer != 0 ? LoadU32(base, buffer + T::kBufferData) : 0;
  const uint32_t shape = data != 0 ? data + LoadU32(base, group + T::kShapeOffset) : 0;
  if (shape == 0) {
    ctx.r3.u64 = 1;  // no precise shape: the box answers
    return;
  }
  LocalPoint(base, group, point, local);
  ctx.r3.u64 = kit::CallBool(ctx, base, Shape::ContainsPoint_address, shape, local) ? 1 : 0;
}

KIT_GUEST_DEFINE(TrailGroup::SetShapeData) {
  const auto [group, holder, data] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  kit::Call(ctx, base, RefPtr::Assign_address, group + T::kShapeBuffer, LoadU32(base, holder + T::kHolderBuffer));
  StoreU32(base, group + T::kShapeOffset, data - holder);
}

}  // namespace veskara::guest
