// The draw walks over the scene for the single active view and for several views at once.

#include <algorithm>
#include <vector>

#include "engine_base/transform_block.h"
#include "engine_objects/engine_object.h"
#include "game_renderer/view_math.h"
#include "heap/heap.h"
#include "scene_draw/handle_table_iterator.h"
#include "scene/render_view.h"
#include "scene_objects/scene_draw.h"
#include "scene_objects/scene_object.h"
#include "script_glue/plane_set_list.h"
#include "script_glue/script_binding.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadF32;
using kit::LoadU32;
using kit::StoreU32;
using D = SceneDraw;
using T = TransformBlock;

namespace {

constexpr uint32_t kEntrySpatial = 0x2;  // the entry's object keeps its block at +128
constexpr uint32_t kSpatialBlock = 128;
constexpr uint32_t kRenderSelected = 0x400;
constexpr uint16_t kRenderOther = 0x2000;
constexpr uint16_t kRenderTakesPart = 0x20;

bool HasBits(uint32_t word, uint32_t bits) { return (word & bits) == bits; }
uint32_t SpanBytes(const uint8_t* base, uint32_t entry) { return (LoadU32(base, entry) * 2) & ~0xFu; }

bool Eligible(const uint8_t* base, uint32_t block) {
  const uint16_t flags = kit::LoadU16(base, block + T::kRenderFlags);
  return kit::LoadU8(base, D::kPassSelectAddress) != 0 ? (flags & kRenderSelected) != 0 : (flags & kRenderOther) == 0;
}

// The depth of a sphere's centre in the active camera's view.
float ViewDepth(const uint8_t* base, uint32_t sphere) {
  const uint32_t camera = LoadU32(base, LoadU32(base, D::kDrawContextAddress) + D::kContextCamera);
  const uint32_t rows = camera + D::kCameraRows;
  float depth = LoadF32(base, rows + 48 + 8);
  for (uint32_t k = 0; k < 3; ++k) depth = depth + LoadF32(base, sphere + 4 * k) * LoadF32(base, rows + 16 * k + 8);
  return depth;
}

// Eligibility, withheld for an object that projects smaller than the threshold.
bool WorthDrawing(const uint8_t* base, uint32_t block) {
  if (!Eligible(base, block)) return false;
  if (kit::LoadU8(base, D::kRejectSmallAddress) == 0 || !(LoadU32(base, block + T::kFlags) & T::kOwnBoxValid)) return true;
  const float depth = ViewDepth(base, block + T::kOwnSphere);
  if (!(depth > LoadF32(base, D::kNearDepthAddress))) return true;
  const float size = (LoadF32(base, block + T::kOwnSphere + 12) * LoadF32(base, D::kProjectionAddress)) / depth;
  return !(LoadF32(base, D::kSmallThresholdAddress) > size);
}

uint32_t RecordCount(kit::PPCContext& ctx, uint8_t* base) {
  return kit::CallU32(ctx, base, RenderView::GetDrawRecordCount_address, LoadU32(base, D::kDrawContextAddress));
}

// The group record of a subtree that added draw records: its first record gets the subtree's
// sphere and the count after the subtree.
void WriteGroup(kit::PPCContext& ctx, uint8_t* base, uint32_t block, uint32_t first) {
  const uint32_t after = RecordCount(ctx, base);
  if (block == 0 || !(LoadU32(base, block + T::kFlags) & T::kAcceptsBoxes) || !(first < after)) return;
  const uint32_t record = kit::CallU32(ctx, base, RenderView::GetDrawRecord_address, LoadU32(base, D::kDrawContextAddress), first);
  std::memmove(kit::HostAddress(base, record + D::kGroupSphere), kit::HostAddress(base, block + T::kSubtreeSphere), 16);
  StoreU32(base, record + D::kGroupEnd, after);
}

int32_t ClassifyInRegions(kit::PPCContext& ctx, uint8_t* base, uint32_t block) {
  return static_cast<int32_t>(kit::CallU32(ctx, base, PlaneSetList::TestSphere_address,
                                           LoadU32(base, D::kRegionListAddress), block + T::kSubtreeSphere));
}

}  // namespace

KIT_GUEST_DEFINE(SceneDraw::DrawObject) {
  const uint32_t o = ctx.r3.u32;
  const uint32_t mask = ctx.r4.u32;
  if (!HasBits(LoadU32(base, o + SceneObject::kFlags), mask)) return;
  const uint32_t b = LoadU32(base, o + SceneObject::kRenderRecord);
  int32_t r = 0;
  if (b != 0 && kit::LoadU8(base, D::kInsideAddress) == 0 &&
      HasBits(LoadU32(base, b + T::kFlags), T::kOwnBoxValid | T::kAcceptsBoxes)) {
    r = ClassifyInRegions(ctx, base, b);
    if (r == 0) return;
  }
  const uint32_t first = RecordCount(ctx, base);
  const uint32_t regions = LoadU32(base, D::kRegionListAddress);
  if (r == -1) kit::StoreU8(base, D::kInsideAddress, 1);
  if (LoadU32(base, o + SceneObject::kFlags) & SceneObject::kFlagVisible) {
    if (b == 0 || WorthDrawing(base, b)) kit::CallVirtual(ctx, base, o, D::kSlotDraw);
  }
  const uint32_t child = LoadU32(base, o + SceneObject::kFirstChild);
  if ((LoadU32(base, o + SceneObject::kState) & SceneObject::kStateLightDescend) && child != 0) {
    kit::Call(ctx, base, D::DrawChildren_address, child, mask);
  }
  if (LoadU32(base, o + SceneObject::kFlags) & 0x400) {
    const bool withheld = b != 0 && kit::LoadU8(base, D::kPassSelectAddress) != 0 &&
                          !(kit::LoadU16(base, b + T::kRenderFlags) & kRenderSelected);
    if (!withheld) kit::CallVirtual(ctx, base, o, D::kSlotLateDraw);
  }
  if (r == -1) kit::StoreU8(base, D::kInsideAddress, 0);
  WriteGroup(ctx, base, b, first);
  StoreU32(base, D::kRegionListAddress, regions);
}

KIT_GUEST_DEFINE(SceneDraw::DrawChildren) {
  const uint32_t f = ctx.r3.u32;
  const uint32_t mask = ctx.r4.u32;
  if (kit::LoadU8(base, D::kOrderByDepthAddress) == 0) {
    for (uint32_t x = f; x != 0; x = LoadU32(base, x + SceneObject::kNextSibling)) {
      kit::Call(ctx, base, D::DrawObject_address, x, mask);
    }
    return;
  }
  StoreU32(base, f + D::kBufferCount, 0);
  for (uint32_t x = f; x != 0; x = LoadU32(base, x + SceneObject::kNextSibling)) {
    const uint32_t count = LoadU32(base, f + D::kBufferCount);
    uint32_t capacity = LoadU32(base, f + D::kBufferCapacity);
    if (count + 1 > capacity) {
      const uint32_t step = LoadU32(base, f + D::kBufferStep);
      if (step == 0) break;  // a buffer that cannot grow orders the children gathered so far
      while (count + 1 > capacity) capacity += step;
      const uint32_t buffer = kit::CallU32(ctx, base, Heap::Realloc_address, LoadU32(base, f + D::kBuffer), capacity * 4);
      if (buffer == 0) break;
      StoreU32(base, f + D::kBuffer, buffer);
      StoreU32(base, f + D::kBufferCapacity, capacity);
    }
    StoreU32(base, LoadU32(base, f + D::kBuffer) + 4 * count, x);
    StoreU32(base, f + D::kBufferCount, count + 1);
    const uint32_t b = LoadU32(base, x + SceneObject::kRenderRecord);
    if (b != 0 && (LoadU32(base, b + T::kFlags) & T::kOwnBoxValid)) {
      kit::StoreF32(base, x + D::kDepth, ViewDepth(base, b + T::kOwnSphere));
    }
  }
  const uint32_t buffer = LoadU32(base, f + D::kBuffer);
  std::vector<uint32_t> order(LoadU32(base, f + D::kBufferCount));
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = LoadU32(base, buffer + 4 * i);
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return LoadF32(base, a + D::kDepth) < LoadF32(base, b + D::kDepth); });
  for (uint32_t i = 0; i < order.size(); ++i) StoreU32(base, buffer + 4 * i, order[i]);
  for (uint32_t i = 0; i < LoadU32(base, f + D::kBufferCount); ++i) {
    kit::Call(ctx, base, D::DrawObject_address, LoadU32(base, LoadU32(base, f + D::kBuffer) + 4 * i), mask);
  }
}

namespace {

// The entry range of an object's subtree in the handle table.
std::pair<uint32_t, uint32_t> SubtreeRange(kit::PPCContext& ctx, uint8_t* base, uint32_t root) {
  kit::GuestFrame frame(ctx, base, 8);
  kit::Call(ctx, base, HandleTableSubtreeRange_address, frame.Local(0), root);
  return {LoadU32(base, frame.Local(0)), LoadU32(base, frame.Local(4))};
}

}  // namespace

KIT_GUEST_DEFINE(SceneDraw::DrawFlat) {
  const uint32_t root = ctx.r3.u32;
  const uint32_t mask = ctx.r4.u32;
  auto [p, end] = SubtreeRange(ctx, base, root);
  if (p >= end) return;
  struct Record {
    uint32_t regions;
    bool inside;
    uint32_t first;
    uint32_t block;
    uint32_t end;
  };
  std::vector<Record> stack{{LoadU32(base, D::kRegionListAddress), false, 0, 0, 0xFFFFFFFF}};
  const auto leave = [&] {
    const Record top = stack.back();
    WriteGroup(ctx, base, top.block, top.first);
    StoreU32(base, D::kRegionListAddress, top.regions);
    stack.pop_back();
  };
  while (p < end) {
    while (p >= stack.back().end) leave();
    const uint32_t span = SpanBytes(base, p);
    stack.push_back({LoadU32(base, D::kRegionListAddress), stack.back().inside, RecordCount(ctx, base), 0, p + span});
    Record& record = stack.back();
    const uint32_t flags = LoadU32(base, p + 4);
    if (!HasBits(flags, mask)) {
      p += span;
      continue;
    }
    const uint32_t x = LoadU32(base, p + 12);
    const bool spatial = (LoadU32(base, p) & kEntrySpatial) != 0;
    bool draw = true;
    uint32_t b = 0;
    if (spatial && !record.inside) {
      b = x + kSpatialBlock;
      if (HasBits(LoadU32(base, b + T::kFlags), T::kOwnBoxValid | T::kAcceptsBoxes)) {
        const int32_t r = ClassifyInRegions(ctx, base, b);
        if (r == 0) {
          p += span;
          continue;
        }
        if (r == -1) record.inside = true;
      }
      draw = WorthDrawing(base, b);
    }
    if (draw && (flags & SceneObject::kFlagVisible)) {
      record.block = b != 0 ? b : spatial ? x + kSpatialBlock : LoadU32(base, x + SceneObject::kRenderRecord);
      kit::CallVirtual(ctx, base, x, D::kSlotDraw);
    }
    p += (LoadU32(base, p + 8) & SceneObject::kStateLightDescend) ? EngineObject::kHandleEntrySize : span;
  }
  while (stack.size() > 1) leave();
}

KIT_GUEST_DEFINE(SceneDraw::DrawViewsFlat) {
  const uint32_t root = ctx.r3.u32;
  const uint32_t mask = ctx.r4.u32;
  uint32_t pending = ctx.r5.u32;
  auto [p, end] = SubtreeRange(ctx, base, root);
  if (p >= end) return;
  struct Record {
    uint32_t pending;
    uint32_t inside;
    uint32_t end;
  };
  std::vector<Record> stack{{pending, LoadU32(base, D::kViewsInsideAddress), 0xFFFFFFFF}};
  const auto leave = [&] {
    pending = stack.back().pending;
    StoreU32(base, D::kViewsInsideAddress, stack.back().inside);
    stack.pop_back();
  };
  while (p < end) {
    while (p >= stack.back().end) leave();
    const uint32_t span = SpanBytes(base, p);
    stack.push_back({pending, LoadU32(base, D::kViewsInsideAddress), p + span});
    const uint32_t flags = LoadU32(base, p + 4);
    if (!HasBits(flags, mask)) {
      p += span;
      continue;
    }
    const uint32_t x = LoadU32(base, p + 12);
    uint32_t newly_inside = 0;
    bool eligible = false;
    if (LoadU32(base, p) & kEntrySpatial) {
      const uint32_t b = x + kSpatialBlock;
      eligible = (kit::LoadU16(base, b + T::kRenderFlags) & kRenderTakesPart) && Eligible(base, b);
      if ((LoadU32(base, b + T::kFlags) & T::kOwnBoxValid) && LoadU32(base, D::kViewCountAddress) != 0) {
        for (uint32_t i = 0; i < LoadU32(base, D::kViewCountAddress) && i < 32; ++i) {
          const uint32_t bit = 1u << i;
          if (!(pending & bit) || (LoadU32(base, D::kViewsInsideAddress) & bit)) continue;
          const int32_t r = static_cast<int32_t>(kit::CallU32(
              ctx, base, ViewFrustum::TestBounds_address, b + T::kSubtreeSphere,
              LoadU32(base, D::kViewRecordsAddress) + D::kViewRecordSize * i));
          if (r == -1) newly_inside |= bit;
          if (r == 0) pending &= ~bit;
        }
      }
    }
    if (pending == 0) {
      p += span;
      continue;
    }
    StoreU32(base, D::kViewsInsideAddress, LoadU32(base, D::kViewsInsideAddress) | newly_inside);
    if (eligible && (flags & SceneObject::kFlagVisible)) {
      StoreU32(base, D::kViewsReachedAddress, pending);
      kit::CallVirtual(ctx, base, x, D::kSlotViewsDraw);
    }
    p += (LoadU32(base, p + 8) & SceneObject::kStateLightDescend) ? EngineObject::kHandleEntrySize : span;
  }
  while (stack.size() > 1) leave();
}

}  // namespace veskara::guest
