// The plane-set list, and the small geometry and sorting steps that sit beside it.

#include "script_glue/plane_set_list.h"

#include <numeric>

#include "engine_base/rotations.h"
#include "game_renderer/view_math.h"
#include "managers/manager.h"
#include "object_model/containers.h"
#include "scene_objects/scene_object.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using L = PlaneSetList;

KIT_GUEST_DEFINE_CONSTRUCTOR(PlaneSetList) {
  const uint32_t list = ctx.r3.u32;
  for (uint32_t i = 0; i < L::kCapacity; ++i) {
    const uint32_t record = list + L::kRecords + L::kRecordSize * i;
    kit::Call(ctx, base, ConstructArrayElements_address, record + PlaneSet::kPlanes, PlaneSet::kPlaneSize,
              PlaneSet::kPlaneCount, EmptyCallback_address);
    StoreU32(base, record + PlaneSet::kPlanesInUse, 0);
  }
  StoreU32(base, list + L::kCount, 0);
  ctx.r3.u64 = list;
}

KIT_GUEST_DEFINE(PlaneSetList::Add) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t n = LoadU32(base, list + L::kCount);
  // A ninth plane set would be written past the list: it is refused.
  if (n >= L::kCapacity) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreU32(base, list + L::kCount, n + 1);
  ctx.r3.u64 = list + L::kRecords + L::kRecordSize * n;
  kit::Call(ctx, base, PlaneSet::Assign_address);  // every other argument as it came
}

namespace {
void TestEach(kit::PPCContext& ctx, uint8_t* base, uint32_t test) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t shape = ctx.r4.u32;
  for (uint32_t i = 0; i < LoadU32(base, list + L::kCount); ++i) {
    const uint32_t result = kit::CallU32(ctx, base, test, shape, list + L::kRecords + L::kRecordSize * i);
    if (result != 0) {
      ctx.r3.u64 = result;
      return;
    }
  }
  ctx.r3.u64 = 0;
}
}  // namespace

KIT_GUEST_DEFINE(PlaneSetList::TestSphere) { TestEach(ctx, base, Sphere::IntersectsPlaneSet_address); }
KIT_GUEST_DEFINE(PlaneSetList::TestBox) { TestEach(ctx, base, Aabb::IntersectsPlaneSet_address); }

KIT_GUEST_DEFINE(AxisAngleToMatrix) {
  const uint32_t input = ctx.r3.u32;
  const uint32_t out = ctx.r4.u32 & ~15u;
  kit::GuestFrame frame(ctx, base, 48);
  const uint32_t axis = (frame.Local(0) + 15) & ~15u;  // vector temporaries on a 16-byte boundary
  const uint32_t q = axis + 16;
  kit::StoreU64(base, axis, kit::LoadU64(base, input));
  kit::StoreU64(base, axis + 8, kit::LoadU64(base, input + 8));
  kit::Call(ctx, base, QuatFromAxisAngle_address, q, axis);
  const float x = kit::LoadF32(base, q), y = kit::LoadF32(base, q + 4), z = kit::LoadF32(base, q + 8),
              w = kit::LoadF32(base, q + 12);
  const float rows[16] = {1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * z * w, 2 * x * z - 2 * y * w, 0,
                          2 * x * y - 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * x * w, 0,
                          2 * x * z + 2 * y * w, 2 * y * z - 2 * x * w, 1 - 2 * x * x - 2 * y * y, 0,
                          0, 0, 0, 1};
  for (uint32_t i = 0; i < 16; ++i) kit::StoreF32(base, out + 4 * i, rows[i]);
}

KIT_GUEST_DEFINE(RotateWords) {
  const uint32_t first = ctx.r3.u32, middle = ctx.r4.u32, end = ctx.r5.u32;
  const uint32_t shift = (middle - first) / 4;
  const uint32_t count = (end - first) / 4;
  if (shift == 0 || shift >= count) return;
  const uint32_t cycles = std::gcd(count, shift);
  for (uint32_t start = cycles; start-- > 0;) {
    const uint32_t kept = LoadU32(base, first + 4 * start);
    uint32_t hole = start;
    for (;;) {
      const uint32_t next = hole + shift < count ? hole + shift : hole + shift - count;
      if (next == start) break;
      StoreU32(base, first + 4 * hole, LoadU32(base, first + 4 * next));
      hole = next;
    }
    StoreU32(base, first + 4 * hole, kept);
  }
}

KIT_GUEST_DEFINE(AdjustObjectHeap) {
  const auto [first, start, bottom, pointer, ordering] =
      kit::Args<uint32_t, int32_t, int32_t, uint32_t, uint32_t>(ctx, base);
  const auto key = [&, first = first](int32_t i) { return kit::LoadF32(base, LoadU32(base, first + 4 * i) + SceneObject::kSortKey); };
  int32_t hole = start;
  int32_t child = 2 * hole + 2;
  while (child < bottom) {
    if (key(child - 1) > key(child)) --child;
    StoreU32(base, first + 4 * hole, LoadU32(base, first + 4 * child));
    hole = child;
    child = 2 * hole + 2;
  }
  if (child == bottom) {
    StoreU32(base, first + 4 * hole, LoadU32(base, first + 4 * (bottom - 1)));
    hole = bottom - 1;
  }
  kit::Call(ctx, base, PushHeapByDepth_address, first, hole, start, pointer, ordering);
}

}  // namespace veskara::guest
