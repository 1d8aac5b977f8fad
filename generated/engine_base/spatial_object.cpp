// The positioned object's life (construction, pooling, deactivation, destruction), its placement
// operations and its transform link.
#include "engine_base/spatial_object.h"

#include <array>
#include <cmath>

#include "engine_base/transform_block.h"
#include "engine_base/transform_link.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "engine_services/engine_services.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "physics/physics_body.h"
#include "save_games/physics_body_set.h"
#include "scene_objects/scene_object.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using S = SpatialObject;
using L = TransformLink;
using Row = std::array<float, 4>;
using Mat = std::array<Row, 4>;

Mat LoadMatrix(const uint8_t* base, uint32_t at) {
  Mat m{};
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 4; ++c) m[r][c] = kit::LoadF32(base, at + 16 * r + 4 * c);
  }
  return m;
}
void StoreMatrix(uint8_t* base, uint32_t at, const Mat& m) {
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 4; ++c) kit::StoreF32(base, at + 16 * r + 4 * c, m[r][c]);
  }
}
void StoreIdentity(uint8_t* base, uint32_t at) {
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 4; ++c) kit::StoreF32(base, at + 16 * r + 4 * c, r == c ? 1.0f : 0.0f);
  }
}

void ClearFlags(uint8_t* base, uint32_t object, uint32_t bits) {
  kit::StoreU32(base, object + S::kFlags, kit::LoadU32(base, object + S::kFlags) & ~bits);
}

void InitBlock(uint8_t* base, uint32_t block) {
  const float one = S::kOne.Get(base);
  for (uint32_t i = 0; i < 4; ++i) kit::StoreF32(base, block + S::kBlockFactors + 4 * i, one);
  kit::StoreU16(base, block + S::kBlockFlags, 0);
  kit::StoreU16(base, block + S::kBlockNumber, 0xFFFF);
  kit::StoreU32(base, block + S::kBlockCount, 1);
  kit::StoreU8(base, block + S::kBlockSwitch1, 0);
  kit::StoreU8(base, block + S::kBlockSwitch2, 0);
}

void ConstructSpatial(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, S::Construct_address, object);
}

// Calls `target` with a slot on the guest stack that holds 0.
void WithEmptySlot(kit::PPCContext& ctx, uint8_t* base, uint32_t function, uint32_t first) {
  kit::GuestFrame frame(ctx, base, 8);
  kit::StoreU32(base, frame.Local(0), 0);
  kit::Call(ctx, base, function, first, frame.Local(0));
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(SpatialObject) {
  const uint32_t o = ctx.r3.u32;
  kit::Call(ctx, base, SceneObject::Construct_address, o);
  StoreIdentity(base, o + S::kMatrix);
  StoreIdentity(base, o + S::kWorldTransform);
  for (uint32_t i = 0; i < S::kWalkVectorsSize; i += 4) kit::StoreU32(base, o + S::kWalkVectors + i, 0);
  InitBlock(base, o + S::kBlockA);
  InitBlock(base, o + S::kBlockB);
  kit::StoreU32(base, o + S::kBodySet, 0);
  kit::StoreU32(base, o + S::kBounds, 0);
  ClearFlags(base, o, S::kFlagsConstructorCleared);
  kit::StoreU8(base, o + S::kAreaFlags, 0);
  kit::StoreU16(base, o + S::kArea, S::kNoArea);
  kit::StoreU32(base, o + S::kWalkWord, 0);
  kit::StoreU32(base, o + S::kRecord, 0);
  for (uint32_t i = 0; i < 3; ++i) kit::StoreU32(base, o + S::kWalkCounters + 4 * i, 1);
  kit::StoreU32(base, o + S::kOwned, 0);
  kit::StoreU32(base, o + S::kLink, L::kVtableAddress);
  kit::StoreU32(base, o + S::kLink + L::kTarget, 0);
  kit::StoreU32(base, o + S::kLink + L::kOwner, 0);
  kit::StoreU32(base, o, S::kVtableAddress);
  kit::StoreU32(base, o + S::kLink, S::kLinkVtableAddress);
  kit::StoreU32(base, o + SceneObject::kRenderRecord, o + S::kState);
  kit::StoreU32(base, o + SceneObject::kWord24, o + S::kLink);
  kit::Call(ctx, base, L::Init_address, o + S::kLink, o);
  ctx.r3.u64 = o;
}

KIT_GUEST_DEFINE(SpatialObject::New) {
  const uint32_t o = kit::CallU32(ctx, base, Heap::Alloc_address, S::kSize, 0u);
  if (o != 0) ConstructSpatial(ctx, base, o);
  ctx.r3.u64 = o;
}

KIT_GUEST_DEFINE(SpatialObject::PoolNewOrFree) {
  static constexpr PooledClass kPooled{S::kPoolGuard, S::kPool, S::kPoolElementsPerChunk,
                                       ChunkPool512::Alloc_address, ChunkPool512::Free_address};
  PooledClassFunction(ctx, base, kPooled, &ConstructSpatial);
}

KIT_GUEST_DEFINE(SpatialObject::Deactivate) {
  const uint32_t o = ctx.r3.u32;
  if ((kit::LoadU16(base, o + S::kBlockB + S::kBlockFlags) & S::kAreaTracking) &&
      (kit::LoadU8(base, o + S::kAreaFlags) & S::kInArea)) {
    kit::Call(ctx, base, TransformBlock::LeaveArea_address, o + S::kState, o);
  }
  ReleaseSlot(ctx, base, o + S::kRecord);
  kit::Call(ctx, base, L::Deactivate_address, o + S::kLink);
  const uint32_t set = kit::LoadU32(base, o + S::kBodySet);
  if (set != 0) {
    kit::Call(ctx, base, PhysicsBodySet::RemoveFromWorld_address, set);
    ReleaseSlot(ctx, base, o + S::kBodySet);
  }
  kit::Call(ctx, base, SceneObject::Deactivate_address, o);
}

KIT_GUEST_DEFINE_DESTRUCTOR(SpatialObject) {
  const uint32_t o = ctx.r3.u32;
  kit::StoreU32(base, o, S::kVtableAddress);
  kit::StoreU32(base, o + S::kLink, S::kLinkVtableAddress);
  ReleaseSlot(ctx, base, o + S::kOwned);
  kit::Call(ctx, base, L::Destruct_address, o + S::kLink);
  kit::Call(ctx, base, TransformBlock::Destruct_address, o + S::kState);
  kit::Call(ctx, base, SceneObject::Destruct_address, o);
}

// The state's references, last attached first released.
KIT_GUEST_DEFINE_DESTRUCTOR(TransformBlock) {
  const uint32_t state = ctx.r3.u32;
  ReleaseSlot(ctx, base, state + TransformBlock::kRecord);
  ReleaseSlot(ctx, base, state + TransformBlock::kBounds);
  ReleaseSlot(ctx, base, state + TransformBlock::kBodySet);
}

KIT_GUEST_DEFINE(SpatialObject::ReleaseRecord) { ReleaseSlot(ctx, base, ctx.r3.u32 + S::kRecord); }

namespace {

uint32_t NewRecord(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t record = kit::CallU32(ctx, base, Heap::Alloc_address, SpatialRecord::kSize, 0u);
  if (record == 0) return 0;
  kit::StoreU32(base, record + RefCounted::kRefCount, 0);
  kit::StoreU32(base, record, SpatialRecord::kVtableAddress);
  kit::StoreU32(base, record + SpatialRecord::kEntries, 0);
  kit::StoreU32(base, record + SpatialRecord::kBlocks, 0);
  kit::StoreU32(base, record + SpatialRecord::kBlock, 0);
  return record;
}

}  // namespace

KIT_GUEST_DEFINE(SpatialRecord::Create) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t record = NewRecord(ctx, base);
  kit::StoreU32(base, slot, record);
  if (record != 0) AddRef(base, record);
  ctx.r3.u64 = slot;
}

KIT_GUEST_DEFINE(SpatialRecord::New) { ctx.r3.u64 = NewRecord(ctx, base); }

KIT_GUEST_DEFINE(SpatialRecord::DeletingDestructor) { RunDeletingDestructor(ctx, base, SpatialRecord::Destruct_address); }

// --- Placement --------------------------------------------------------------------------------

KIT_GUEST_DEFINE(SpatialObject::SetTransform) {
  const uint32_t o = ctx.r3.u32, source = ctx.r4.u32;
  for (uint32_t i = 0; i < 64; i += 8) kit::StoreU64(base, o + S::kWorldTransform + i, kit::LoadU64(base, source + i));
  ClearFlags(base, o, S::kFlagsTransformChanged);
}

KIT_GUEST_DEFINE(SpatialObject::CommitTransform) {
  const uint32_t o = ctx.r3.u32;
  kit::Call(ctx, base, SceneObject::NotifyChildrenScript_address, o);
  kit::Call(ctx, base, L::Push_address, o + S::kLink);
  ClearFlags(base, o, S::kFlagsCommitted);
}

KIT_GUEST_DEFINE(SpatialObject::CommitTransformNoLink) {
  const uint32_t o = ctx.r3.u32;
  kit::Call(ctx, base, SceneObject::NotifyChildrenScript_address, o);
  ClearFlags(base, o, S::kFlagsCommitted);
}

KIT_GUEST_DEFINE(SpatialObject::RotateLocal) {
  const auto [o, x, y, z] = kit::Args<uint32_t, float, float, float>(ctx, base);
  Mat r{};
  {
    kit::GuestFrame frame(ctx, base, 64);
    const uint64_t xy = (uint64_t{std::bit_cast<uint32_t>(x)} << 32) | std::bit_cast<uint32_t>(y);
    const uint64_t z0 = uint64_t{std::bit_cast<uint32_t>(z)} << 32;
    kit::Call(ctx, base, MatrixFromEulerZXY_address, frame.Local(0), xy, z0);
    r = LoadMatrix(base, frame.Local(0));
  }
  const Mat t = LoadMatrix(base, o + S::kWorldTransform);
  Mat result{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      result[i][j] = r[i][0] * t[0][j] + r[i][1] * t[1][j] + r[i][2] * t[2][j] + r[i][3] * t[3][j];
    }
  }
  StoreMatrix(base, o + S::kWorldTransform, result);
  ClearFlags(base, o, S::kFlagsTransformChanged);
}

KIT_GUEST_DEFINE(SpatialObject::TranslateLocal) {
  const auto [o, x, y, z] = kit::Args<uint32_t, float, float, float>(ctx, base);
  Mat t = LoadMatrix(base, o + S::kWorldTransform);
  for (int j = 0; j < 4; ++j) t[3][j] = (x * t[0][j] + y * t[1][j]) + (z * t[2][j] + t[3][j]);
  StoreMatrix(base, o + S::kWorldTransform, t);
  ClearFlags(base, o, S::kFlagsTransformChanged);
}

KIT_GUEST_DEFINE(SpatialObject::ScaleLocal) {
  const auto [o, x, y, z] = kit::Args<uint32_t, float, float, float>(ctx, base);
  Mat t = LoadMatrix(base, o + S::kWorldTransform);
  const float factors[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) t[i][j] *= factors[i];
  }
  StoreMatrix(base, o + S::kWorldTransform, t);
  ClearFlags(base, o, S::kFlagsTransformChanged);
}

KIT_GUEST_DEFINE(SpatialObject::GetTransform) { ctx.r3.u64 = ctx.r3.u32 + S::kWorldTransform; }
KIT_GUEST_DEFINE(SpatialObject::HasLinkedBody) { ctx.r3.u64 = kit::LoadU32(base, ctx.r3.u32 + S::kLinkTarget) != 0; }
KIT_GUEST_DEFINE(SpatialObject::QueryLinkSlot3) {
  ctx.r3.u64 = kit::CallVirtualBool(ctx, base, ctx.r3.u32 + S::kLink, L::kSlotQuery3) ? 1 : 0;
}

// --- The transform link -----------------------------------------------------------------------

KIT_GUEST_DEFINE(TransformLink::Init) {
  const uint32_t link = ctx.r3.u32, owner = ctx.r4.u32;
  kit::StoreU32(base, link + L::kOwner, owner);
  if (kit::CallVirtualBool(ctx, base, link, L::kSlotAskOwnerFlag)) {
    kit::StoreU32(base, owner + S::kFlags, kit::LoadU32(base, owner + S::kFlags) | S::kFlagsLinkAsked);
  }
}

KIT_GUEST_DEFINE(TransformLink::Push) {
  const uint32_t link = ctx.r3.u32;
  const uint32_t body = kit::LoadU32(base, link + L::kTarget);
  if (body == 0) return;
  kit::Call(ctx, base, EngineServices::Register_address, L::kServicesAddress, body);
  const uint32_t owner = kit::LoadU32(base, link + L::kOwner);
  const float offset[3] = {kit::LoadF32(base, body + L::kBodyOffset), kit::LoadF32(base, body + L::kBodyOffset + 4),
                           kit::LoadF32(base, body + L::kBodyOffset + 8)};
  float q[4];
  {
    kit::GuestFrame frame(ctx, base, 16);
    kit::Call(ctx, base, QuatFromMatrix_address, frame.Local(0), owner + S::kWorldTransform);
    for (uint32_t i = 0; i < 4; ++i) q[i] = kit::LoadF32(base, frame.Local(0) + 4 * i);
  }
  // The offset turned by the owner's orientation (q v q*), then moved to its position.
  const float u[3] = {q[0], q[1], q[2]};
  const float w = q[3];
  const float c1[3] = {u[1] * offset[2] - u[2] * offset[1], u[2] * offset[0] - u[0] * offset[2],
                       u[0] * offset[1] - u[1] * offset[0]};
  const float c2[3] = {u[1] * c1[2] - u[2] * c1[1], u[2] * c1[0] - u[0] * c1[2], u[0] * c1[1] - u[1] * c1[0]};
  float point[4];
  for (int i = 0; i < 3; ++i) {
    point[i] = kit::LoadF32(base, owner + S::kPosition + 4 * i) + (offset[i] + 2.0f * (w * c1[i] + c2[i]));
  }
  point[3] = kit::LoadF32(base, owner + S::kPosition + 12);
  for (uint32_t i = 0; i < 4; ++i) {
    kit::StoreF32(base, body + L::kBodyPosition + 4 * i, point[i]);
    kit::StoreF32(base, body + L::kBodyPosition2 + 4 * i, point[i]);
  }
  kit::StoreU8(base, body + L::kBodyPushedByte, 0);
  for (uint32_t i = 0; i < 4; ++i) {
    kit::StoreF32(base, body + L::kBodyOrientation + 4 * i, q[i]);
    kit::StoreF32(base, body + L::kBodyOrientation2 + 4 * i, q[i]);
  }
}

KIT_GUEST_DEFINE(TransformLink::SetTarget) {
  const uint32_t link = ctx.r3.u32, slot = ctx.r4.u32;
  const uint32_t old = kit::LoadU32(base, link + L::kTarget);
  if (old != 0) {
    kit::Call(ctx, base, EngineServices::RemoveListedObject_address, L::kServicesAddress, old);
    kit::CallVirtual(ctx, base, old, L::kBodySlotSetOwner, 0u);
  }
  kit::Call(ctx, base, RefPtr::CopyAssign_address, link + L::kTarget, slot);
  const uint32_t body = kit::LoadU32(base, slot);
  if (body != 0) kit::CallVirtual(ctx, base, body, L::kBodySlotSetOwner, kit::LoadU32(base, link + L::kOwner));
}

KIT_GUEST_DEFINE(TransformLink::Deactivate) {
  const uint32_t link = ctx.r3.u32;
  const uint32_t body = kit::LoadU32(base, link + L::kTarget);
  if (body != 0) kit::Call(ctx, base, PhysicsBody::LeaveGroup_address, body);
  WithEmptySlot(ctx, base, L::SetTarget_address, link);
}

KIT_GUEST_DEFINE_DESTRUCTOR(TransformLink) {
  const uint32_t link = ctx.r3.u32;
  kit::StoreU32(base, link, L::kVtableAddress);
  WithEmptySlot(ctx, base, L::SetTarget_address, link);
  ReleaseSlot(ctx, base, link + L::kTarget);
}

KIT_GUEST_DEFINE(TransformLink::DeletingDestructor) { RunDeletingDestructor(ctx, base, L::Destruct_address); }

KIT_GUEST_DEFINE(TransformLink::HasTarget) { ctx.r3.u64 = kit::LoadU32(base, ctx.r3.u32 + L::kTarget) != 0; }

KIT_GUEST_DEFINE(TransformLink::GetTargetVectors) {
  const uint32_t link = ctx.r3.u32, out = ctx.r4.u32;
  const uint32_t body = kit::LoadU32(base, link + L::kTarget);
  if (body == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  for (uint32_t i = 0; i < 16; i += 8) {
    kit::StoreU64(base, out + i, kit::LoadU64(base, body + L::kBodyVectorA + i));
    kit::StoreU64(base, out + 16 + i, kit::LoadU64(base, body + L::kBodyVectorB + i));
  }
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(TransformLink::TestTarget) {
  const uint32_t body = kit::LoadU32(base, ctx.r3.u32 + L::kTarget);
  if (body == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  const bool busy = kit::CallVirtualBool(ctx, base, body + L::kBodyServices, L::kServicesSlotBusy);
  ctx.r3.u64 = !busy && (kit::LoadU32(base, body + L::kBodyFlags) & L::kBodyOff) ? 1 : 0;
}

KIT_GUEST_DEFINE(TransformLink::SyncTargetActivity) {
  const uint32_t link = ctx.r3.u32;
  const bool force = ctx.r4.u8 != 0;
  const uint32_t body = kit::LoadU32(base, link + L::kTarget);
  if (body == 0) return;
  auto flags = [&] { return kit::LoadU32(base, body + L::kBodyFlags); };
  if (force && !kit::CallVirtualBool(ctx, base, link, L::kSlotMayActivate)) {
    kit::StoreU8(base, link + L::kSavedFlag, (flags() & L::kBodyOff) ? 1 : 0);
    kit::CallVirtual(ctx, base, body, L::kBodySlotActivate, 0u);
    kit::StoreU32(base, body + L::kBodyFlags, flags() & ~L::kBodyOff);
    return;
  }
  if (!kit::CallVirtualBool(ctx, base, link, L::kSlotMayActivate)) return;
  kit::CallVirtual(ctx, base, body, L::kBodySlotActivate, 1u);
  const bool saved = kit::LoadU8(base, link + L::kSavedFlag) != 0;
  kit::StoreU32(base, body + L::kBodyFlags, saved ? flags() | L::kBodyOff : flags() & ~L::kBodyOff);
}

}  // namespace veskara::guest
