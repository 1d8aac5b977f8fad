// The positioned object's drawing set-up, its area membership, physics body set and region, and
// the accessors of its parameter blocks.
#include <array>
#include <cmath>

#include "async_requests/area_map.h"
#include "engine_base/spatial_object.h"
#include "engine_base/transform_block.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "render_passes/region_finder.h"
#include "save_games/physics_body_set.h"
#include "schema_readers/packed_record.h"
#include "script_glue/area_handler.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using S = SpatialObject;
using T = TransformBlock;
using Vec = std::array<float, 4>;

// The drawing state's shared block: the camera's view block and the object matrix.
struct DrawState {
  static constexpr kit::GuestGlobal<uint32_t> kCamera{0x8263F908};
  static constexpr uint32_t kViewBlockAddress = 0x8263F9C0;
  static constexpr uint32_t kObjectMatrixAddress = 0x8263FB00;
  static constexpr uint32_t kCameraPosition = 0x160;
  static constexpr uint32_t kCameraViewBlock = 0x170;
  static constexpr uint32_t kViewBlockSize = 320;
  static constexpr kit::ImageConstant<float> kZero{0x82000734};
  static constexpr kit::ImageConstant<float> kOne{0x82001ED0};
  static constexpr kit::ImageConstant<float> kUpThreshold{0x82059F78};
  // The scene's override point for region queries.
  static constexpr kit::GuestGlobal<uint32_t> kSceneFlags{0x8263FBD4};
  static constexpr uint32_t kSceneOverridePoint = 0x8263FC00;
  static constexpr uint32_t kSceneOverrideOn = 0x02;
  static constexpr kit::ImageConstant<float> kHalf{0x8200134C};
};

Vec LoadVec(const uint8_t* base, uint32_t at) {
  return {kit::LoadF32(base, at), kit::LoadF32(base, at + 4), kit::LoadF32(base, at + 8), kit::LoadF32(base, at + 12)};
}
void StoreVec(uint8_t* base, uint32_t at, const Vec& v) {
  for (uint32_t i = 0; i < 4; ++i) kit::StoreF32(base, at + 4 * i, v[i]);
}
void Copy(uint8_t* base, uint32_t to, uint32_t from, uint32_t size) {
  for (uint32_t i = 0; i < size; i += 8) kit::StoreU64(base, to + i, kit::LoadU64(base, from + i));
}
float Dot3(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f};
}
Vec Normalise(const Vec& x) {
  const float s = Dot3(x, x);
  if (s == 0.0f) return {0, 0, 0, 0};
  float r = 1.0f / std::sqrt(s);
  r = r - (r * r * s * 0.5f - 0.5f) * r;
  return {x[0] * r, x[1] * r, x[2] * r, x[3] * r};
}

// Lets the visual draw with the object as its owner, when it has something to draw.
void DrawVisual(kit::PPCContext& ctx, uint8_t* base, uint32_t o, uint32_t slot, bool need_data) {
  const uint32_t visual = kit::LoadU32(base, o + S::kVisual);
  if (visual == 0 || (need_data && kit::LoadU32(base, visual + S::kVisualData) == 0)) return;
  kit::StoreU32(base, visual + S::kVisualOwner, o);
  kit::CallVirtual(ctx, base, visual, slot);
  kit::StoreU32(base, visual + S::kVisualOwner, 0);
}

uint16_t FlagsB(const uint8_t* base, uint32_t o) { return kit::LoadU16(base, o + S::kBlockB + S::kBlockFlags); }

void ClearApplied(uint8_t* base, uint32_t o) {
  kit::StoreU32(base, o + S::kFlags, kit::LoadU32(base, o + S::kFlags) & ~S::kFlagsPropertiesApplied);
}

}  // namespace

KIT_GUEST_DEFINE(SpatialObject::PrepareDraw) {
  const uint32_t o = ctx.r3.u32;
  const uint32_t camera = DrawState::kCamera.Get(base);
  Copy(base, DrawState::kViewBlockAddress, camera + DrawState::kCameraViewBlock, DrawState::kViewBlockSize);
  if (FlagsB(base, o) & (S::kFaceCamera | S::kFaceCameraUpright)) {
    kit::Call(ctx, base, S::BuildCameraFacingMatrix_address, o);
  } else {
    Copy(base, DrawState::kObjectMatrixAddress, o + S::kMatrix, 64);
  }
  DrawVisual(ctx, base, o, S::kVisualSlotDraw, true);
}

KIT_GUEST_DEFINE(SpatialObject::PrepareLinkedDraw) {
  const uint32_t o = ctx.r3.u32;
  Copy(base, DrawState::kObjectMatrixAddress, o + S::kMatrix, 64);
  const uint16_t flags = FlagsB(base, o);
  if ((flags & S::kLinkedDrawOn) && !(flags & S::kLinkedDrawOff)) DrawVisual(ctx, base, o, S::kVisualSlotLinkedDraw, false);
}

KIT_GUEST_DEFINE(SpatialObject::BuildCameraFacingMatrix) {
  const uint32_t o = ctx.r3.u32;
  const Vec p = LoadVec(base, o + S::kWorldPosition);
  const Vec c = LoadVec(base, DrawState::kCamera.Get(base) + DrawState::kCameraPosition);
  Vec d = {c[0] - p[0], c[1] - p[1], c[2] - p[2], c[3] - p[3]};
  const float zero = DrawState::kZero.Get(base), one = DrawState::kOne.Get(base);
  if (FlagsB(base, o) & S::kFaceCameraUpright) d[1] = zero;
  const Vec f = Normalise(d);
  Vec up = {zero, one, zero, 0};
  if (DrawState::kUpThreshold.Get(base) < std::fabs(Dot3(up, f))) up = {zero, zero, one, 0};
  const Vec r = Normalise(Cross(up, f));
  const Vec u = Normalise(Cross(f, r));
  StoreVec(base, DrawState::kObjectMatrixAddress, r);
  StoreVec(base, DrawState::kObjectMatrixAddress + 16, u);
  StoreVec(base, DrawState::kObjectMatrixAddress + 32, f);
  StoreVec(base, DrawState::kObjectMatrixAddress + 48, {p[0], p[1], p[2], 1.0f});
}

// --- Areas, body set and region ---------------------------------------------------------------

KIT_GUEST_DEFINE(TransformBlock::LeaveArea) {
  const uint32_t state = ctx.r3.u32, o = ctx.r4.u32;
  const uint32_t area = kit::LoadU16(base, state + T::kArea);
  const uint32_t entry = AreaHandler::kAreaTable.Get(base) + AreaHandler::kEntrySize * area;
  const uint32_t handler = kit::LoadU32(base, entry + AreaHandler::kEntryHandler);
  if (handler != 0) kit::Call(ctx, base, AreaHandler::OnLeave_address, handler, o);
  kit::StoreU16(base, state + T::kArea, S::kNoArea);
  kit::StoreU8(base, state + T::kPlacementFlags, kit::LoadU8(base, state + T::kPlacementFlags) & ~S::kInArea);
}

KIT_GUEST_DEFINE(TransformBlock::ClearAreaLink) {
  const uint32_t state = ctx.r3.u32;
  kit::StoreU16(base, state + T::kArea, S::kNoArea);
  kit::StoreU8(base, state + T::kPlacementFlags, kit::LoadU8(base, state + T::kPlacementFlags) & ~S::kInArea);
}

KIT_GUEST_DEFINE(TransformBlock::UpdateArea) {
  const uint32_t state = ctx.r3.u32, o = ctx.r4.u32;
  if (kit::LoadU8(base, state + T::kPlacementFlags) & S::kAreaTrackingOff) return;
  kit::GuestFrame frame(ctx, base, 32);
  const uint32_t position = frame.Local(0), a = frame.Local(16), b = frame.Local(20);
  Copy(base, position, o + S::kWorldPosition, 16);
  kit::StoreU32(base, a, 0);
  kit::StoreU32(base, b, 0);
  kit::Call(ctx, base, AreaMap::Find_address, AreaMap::kInstanceAddress, position, a, b);
  const uint32_t record = kit::LoadU32(base, a);
  const bool inside = kit::LoadU8(base, state + T::kPlacementFlags) & S::kInArea;
  if (record == 0) {
    if (inside) kit::Call(ctx, base, T::LeaveArea_address, state, o);
  } else {
    const uint16_t n = static_cast<uint16_t>(kit::LoadU32(base, record + AreaMap::kAreaNumber));
    if (n != kit::LoadU16(base, state + T::kArea)) {
      if (inside) kit::Call(ctx, base, T::LeaveArea_address, state, o);
      kit::StoreU16(base, state + T::kArea, n);
      kit::StoreU8(base, state + T::kPlacementFlags, kit::LoadU8(base, state + T::kPlacementFlags) | S::kInArea);
      const uint32_t entry = AreaHandler::kAreaTable.Get(base) + AreaHandler::kEntrySize * n;
      const uint32_t handler = kit::LoadU32(base, entry + AreaHandler::kEntryHandler);
      if (handler != 0) kit::Call(ctx, base, AreaHandler::OnEnter_address, handler, o);
    }
  }
  ReleaseSlot(ctx, base, b);
}

KIT_GUEST_DEFINE(TransformBlock::UpdateBodySet) {
  const uint32_t state = ctx.r3.u32, o = ctx.r4.u32;
  uint32_t matrix = ctx.r5.u32;
  const uint32_t visual = kit::LoadU32(base, o + S::kVisual);
  const uint32_t data = visual ? kit::LoadU32(base, visual + S::kVisualData) : 0;
  if (data == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  static constexpr uint32_t kDataRecord = 24;
  static constexpr uint32_t kFieldWord = 4;
  const uint32_t record = kit::LoadU32(base, data + kDataRecord);
  const uint32_t field = record ? kit::CallU32(ctx, base, PackedRecord::FindField_address, record, 0u) : 0;
  if (field == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const float tolerance = T::kIdentityTolerance.Get(base);
  bool identity = true;
  for (uint32_t r = 0; r < 4 && identity; ++r) {
    for (uint32_t c = 0; c < 4; ++c) {
      if (!(std::fabs(kit::LoadF32(base, matrix + 16 * r + 4 * c) - (r == c ? 1.0f : 0.0f)) <= tolerance)) {
        identity = false;
        break;
      }
    }
  }
  if (identity) matrix = 0;
  const uint32_t slot = state + T::kBodySet;
  if (kit::LoadU32(base, slot) == 0) {
    const uint32_t set = kit::CallU32(ctx, base, Heap::Alloc_address, PhysicsBodySet::kSize, 0u);
    if (set == 0) {  // no body set: reported, and the flag stays as it was
      ctx.r3.u64 = 0;
      return;
    }
    kit::Call(ctx, base, PhysicsBodySet::Construct_address, set, o, visual, kit::LoadU32(base, field + kFieldWord), matrix);
    kit::Call(ctx, base, RefPtr::Assign_address, slot, set);
  } else {
    kit::Call(ctx, base, PhysicsBodySet::Update_address, kit::LoadU32(base, slot), matrix);
  }
  kit::StoreU32(base, o + S::kFlags, kit::LoadU32(base, o + S::kFlags) | S::kFlagsBodySetCurrent);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(SpatialObject::FindRegion) {
  const uint32_t o = ctx.r3.u32;
  const float h = DrawState::kHalf.Get(base);
  auto centre_of = [&](uint32_t a, uint32_t b) {
    const Vec x = LoadVec(base, a), y = LoadVec(base, b);
    return Vec{(x[0] + y[0]) * h, (x[1] + y[1]) * h, (x[2] + y[2]) * h, (x[3] + y[3]) * h};
  };
  Vec centre = centre_of(o + S::kCentreA, o + S::kCentreB);
  const uint32_t bounds = kit::LoadU32(base, o + S::kBounds);
  if (bounds != 0 && kit::LoadU8(base, bounds + T::kSourceHasBox) != 0) {
    centre = centre_of(bounds + T::kSourceMin, bounds + T::kSourceMax);
  }
  if (DrawState::kSceneFlags.Get(base) & DrawState::kSceneOverrideOn) centre = LoadVec(base, DrawState::kSceneOverridePoint);
  kit::GuestFrame frame(ctx, base, 32);
  const uint32_t point = frame.Local(0), a = frame.Local(16), b = frame.Local(20);
  StoreVec(base, point, centre);
  const uint32_t finder = RegionFinder::kInstance.Get(base);
  if (finder != 0) {
    kit::StoreU32(base, a, 0);
    kit::Call(ctx, base, RegionFinder::Find_address, a, finder, kit::Arg128{kit::LoadU64(base, point), kit::LoadU64(base, point + 8)});
    const uint32_t region = kit::LoadU32(base, a);
    ReleaseSlot(ctx, base, a);
    ctx.r3.u64 = region;
    return;
  }
  kit::StoreU32(base, a, 0);
  kit::StoreU32(base, b, 0);
  if (kit::CallU32(ctx, base, AreaMap::Find_address, AreaMap::kInstanceAddress, point, a, b) == 0) {
    ReleaseSlot(ctx, base, b);
    ReleaseSlot(ctx, base, a);
    ctx.r3.u64 = 0;
    return;
  }
  if (kit::LoadU32(base, a) == 0) kit::Call(ctx, base, RefPtr::CopyAssign_address, a, b);
  ReleaseSlot(ctx, base, b);
  const uint32_t region = kit::LoadU32(base, a);
  ReleaseSlot(ctx, base, a);
  ctx.r3.u64 = region;
}

// --- Parameter blocks -------------------------------------------------------------------------

KIT_GUEST_DEFINE(SpatialObject::SetFactorsA) {
  const uint32_t o = ctx.r3.u32;
  kit::StoreU64(base, o + S::kBlockA + S::kBlockFactors, ctx.r4.u64);
  kit::StoreU64(base, o + S::kBlockA + S::kBlockFactors + 8, ctx.r5.u64);
  ClearApplied(base, o);
}
KIT_GUEST_DEFINE(SpatialObject::SetFlagsA) {
  kit::StoreU16(base, ctx.r3.u32 + S::kBlockA + S::kBlockFlags, ctx.r4.u16);
  ClearApplied(base, ctx.r3.u32);
}
KIT_GUEST_DEFINE(SpatialObject::GetFlagsA) { ctx.r3.u64 = kit::LoadU16(base, ctx.r3.u32 + S::kBlockA + S::kBlockFlags); }
KIT_GUEST_DEFINE(SpatialObject::SetNumberA) {
  kit::StoreU16(base, ctx.r3.u32 + S::kBlockA + S::kBlockNumber, ctx.r4.u16);
  ClearApplied(base, ctx.r3.u32);
}
KIT_GUEST_DEFINE(SpatialObject::GetNumberA) { ctx.r3.u64 = kit::LoadU16(base, ctx.r3.u32 + S::kBlockA + S::kBlockNumber); }
KIT_GUEST_DEFINE(SpatialObject::SetCountA) {
  kit::StoreU32(base, ctx.r3.u32 + S::kBlockA + S::kBlockCount, ctx.r4.u32);
  ClearApplied(base, ctx.r3.u32);
}
KIT_GUEST_DEFINE(SpatialObject::GetCountA) { ctx.r3.u64 = kit::LoadU32(base, ctx.r3.u32 + S::kBlockA + S::kBlockCount); }
KIT_GUEST_DEFINE(SpatialObject::SetSwitchA2) {
  kit::StoreU8(base, ctx.r3.u32 + S::kBlockA + S::kBlockSwitch2, ctx.r4.u8);
  ClearApplied(base, ctx.r3.u32);
}
KIT_GUEST_DEFINE(SpatialObject::GetSwitchA2) { ctx.r3.u64 = kit::LoadU8(base, ctx.r3.u32 + S::kBlockA + S::kBlockSwitch2); }
KIT_GUEST_DEFINE(SpatialObject::GetFlagsB) { ctx.r3.u64 = kit::LoadU16(base, ctx.r3.u32 + S::kBlockB + S::kBlockFlags); }
KIT_GUEST_DEFINE(SpatialObject::GetCountB) { ctx.r3.u64 = kit::LoadU32(base, ctx.r3.u32 + S::kBlockB + S::kBlockCount); }
KIT_GUEST_DEFINE(SpatialObject::GetSwitchB2) { ctx.r3.u64 = kit::LoadU8(base, ctx.r3.u32 + S::kBlockB + S::kBlockSwitch2); }

KIT_GUEST_DEFINE(SpatialObject::ApplyFlagRequests) {
  const uint32_t o = ctx.r3.u32, r = ctx.r4.u32;
  uint16_t a1 = kit::LoadU16(base, o + S::kBlockA + S::kBlockFlags);
  uint16_t a2 = kit::LoadU16(base, o + S::kBlockA + S::kBlockNumber);
  struct Pair {
    uint32_t set, clear;
    uint16_t bit;
    bool clear_first;  // both given: the clear wins
  };
  static constexpr Pair kPairs[] = {{0x0001, 0x0002, 0x0020, false}, {0x0004, 0x0008, 0x0040, false},
                                    {0x0020, 0x0010, 0x0010, true},  {0x0040, 0x0080, 0x0080, false},
                                    {0x0100, 0x0200, 0x0400, false}, {0x1000, 0x2000, 0x2000, false},
                                    {0x0400, 0x0800, 0x0800, false}};
  for (const Pair& p : kPairs) {
    const bool set = r & p.set, clear = r & p.clear;
    if (set && !(clear && p.clear_first)) {
      a1 |= p.bit;
      a2 |= p.bit;
    } else if (clear) {
      a1 &= static_cast<uint16_t>(~p.bit);
      a2 &= static_cast<uint16_t>(~p.bit);
    }
  }
  static constexpr uint16_t kField = 0x0300;
  if ((r & 0x4000) && (r & 0x8000)) {
    a2 &= static_cast<uint16_t>(~kField);
  } else if (r & 0x4000) {
    a2 = static_cast<uint16_t>((a2 & ~kField) | 0x0100);
    a1 |= 0x0100;
  } else if (r & 0x8000) {
    a2 = static_cast<uint16_t>((a2 & ~kField) | 0x0200);
    a1 |= 0x0200;
  }
  kit::StoreU16(base, o + S::kBlockA + S::kBlockFlags, a1);
  kit::StoreU16(base, o + S::kBlockA + S::kBlockNumber, a2);
  ClearApplied(base, o);
}

KIT_GUEST_DEFINE(SpatialObject::GetFlagsText) {
  static constexpr uint32_t kDrawableDescriptor = 0x8200AE2C;
  static constexpr uint32_t kTexts[2][2] = {{0x82010458, 0x82010388}, {0x820102D8, 0x82010200}};
  const uint32_t o = ctx.r3.u32, index = ctx.r4.u32 & 1;
  uint32_t d = kit::CallVirtualU32(ctx, base, o, 0);
  while (d != kDrawableDescriptor && d != 0 && kit::LoadU32(base, d) != 0) d = kit::LoadU32(base, d);
  ctx.r3.u64 = kTexts[index][d == kDrawableDescriptor ? 0 : 1];
}
KIT_GUEST_DEFINE(SpatialObject::GetFlagsTextA) { kit::Call(ctx, base, S::GetFlagsText_address, ctx.r3.u32, 0u); }
KIT_GUEST_DEFINE(SpatialObject::GetFlagsTextB) { kit::Call(ctx, base, S::GetFlagsText_address, ctx.r3.u32, 1u); }

}  // namespace veskara::guest
