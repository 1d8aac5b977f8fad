// The parent transform queries. Each holds a counted reference on the objects it reads for the
// time of the access. An object without a parent has no parent transform: the queries answer
// as for an untransformed parent (bit clear, identity rotation and matrix) and the setter does
// nothing, with a report the first time.

#include "units/parent_transform.h"

#include <atomic>

#include "engine_base/spatial_object.h"
#include "engine_objects/ref_counting.h"
#include "kit/logging.h"
#include "scene_objects/scene_object.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;

namespace {

uint32_t Parent(const uint8_t* base, uint32_t object) { return LoadU32(base, object + SceneObject::kParent); }

// The parent, with a reference taken; 0 (reported once) when there is none.
uint32_t TakeParent(uint8_t* base, uint32_t object) {
  const uint32_t parent = Parent(base, object);
  if (parent == 0) {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
      KIT_LOG_CORE(spdlog::level::warn, "[scene] A parent transform was asked of object {:08X}, which has no parent",
                   object);
    }
    return 0;
  }
  AddRef(base, parent);
  return parent;
}

void WriteIdentity(uint8_t* base, uint32_t matrix) {
  for (uint32_t e = 0; e < 16; ++e) kit::StoreF32(base, matrix + 4 * e, e % 5 == 0 ? 1.0f : 0.0f);
}

void Rotation(kit::PPCContext& ctx, uint8_t* base, uint32_t matrix_offset) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  const uint32_t parent = TakeParent(base, object);
  if (parent == 0) {
    for (uint32_t c = 0; c < 4; ++c) kit::StoreF32(base, slot + 4 * c, c == 3 ? 1.0f : 0.0f);
    return;
  }
  kit::Call(ctx, base, QuatFromMatrix_address, slot, parent + matrix_offset);
  ReleaseRef(ctx, base, parent);
}

}  // namespace

KIT_GUEST_DEFINE(ParentHasStateBit8) {
  const uint32_t parent = TakeParent(base, ctx.r3.u32);
  uint32_t bit = 0;
  if (parent != 0) {
    bit = (LoadU32(base, parent + SceneObject::kState) & SceneObject::kStateRelative) != 0;
    ReleaseRef(ctx, base, parent);
  }
  ctx.r3.u64 = bit;
}

KIT_GUEST_DEFINE(GetParentWorldRotation) { Rotation(ctx, base, SpatialObject::kWorldTransform); }
KIT_GUEST_DEFINE(GetParentMatrixRotation) { Rotation(ctx, base, SpatialObject::kMatrix); }

KIT_GUEST_DEFINE(GetParentLinkMatrix) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  const uint32_t parent = TakeParent(base, object);
  const bool relative = parent != 0 && kit::CallU32(ctx, base, ParentHasStateBit8_address, object) != 0;
  const uint32_t grandparent = relative ? Parent(base, parent) : 0;
  if (grandparent == 0) {
    WriteIdentity(base, slot);
  } else {
    AddRef(base, grandparent);
    std::memmove(kit::HostAddress(base, slot), kit::HostAddress(base, grandparent + SpatialObject::kMatrix), 64);
    ReleaseRef(ctx, base, grandparent);
  }
  if (parent != 0) ReleaseRef(ctx, base, parent);
  ctx.r3.u64 = slot;
}

KIT_GUEST_DEFINE(SetParentWorldTransform) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t matrix = ctx.r4.u32;
  const uint32_t parent = TakeParent(base, object);
  if (parent == 0) return;
  kit::Call(ctx, base, SpatialObject::SetTransform_address, parent, matrix);
  ReleaseRef(ctx, base, parent);
}

}  // namespace veskara::guest
