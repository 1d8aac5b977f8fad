// The view's draw list of a frame: the far-to-near records and drawables refreshed and sorted,
// then merged into one sequence in which every record is followed by one entry for each light
// that reaches it.
#include "game_renderer/view_math.h"
#include "renderer_base/renderer_base.h"
#include "scene/depth_sort.h"
#include "scene/draw_record.h"
#include "scene/projection_view.h"
#include "scene/render_view.h"
#include "scene/render_view_lists.h"
#include "scene_effects/scene_lighting.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::LoadU32;
using kit::StoreU32;
using R = RenderView;
using V = DrawRecordVector;
using L = SceneLight;

uint32_t List(const uint8_t* base, uint32_t view, uint32_t offset) {
  return view + offset + R::kListStride * R::kFrameListIndex.Get(base);
}
uint32_t Pool(const uint8_t* base, uint32_t view, uint32_t offset) {
  return view + offset + R::kPoolStride * R::kFrameListIndex.Get(base);
}

void AppendPointer(kit::PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t pointer) {
  const uint32_t count = LoadU32(base, list + V::kCount);
  kit::Call(ctx, base, PtrVector::Resize_address, list, count + 1, V::kKeepStep);
  if (LoadU32(base, list + V::kCount) == count + 1) StoreU32(base, LoadU32(base, list + V::kData) + 4 * count, pointer);
}

// A pooled entry {word, object} of `view`, appended to the view's draw list.
void AppendEntry(kit::PPCContext& ctx, uint8_t* base, uint32_t view, uint32_t word, uint32_t object) {
  const uint32_t entry = kit::CallU32(ctx, base, DrawEntryPool::Alloc_address, Pool(base, view, R::kEntryPool));
  if (entry == 0) return;
  StoreU32(base, entry + DrawEntry::kWord, word);
  StoreU32(base, entry + DrawEntry::kObject, object);
  AppendPointer(ctx, base, List(base, view, R::kMergedList), entry);
}

bool Reaches(kit::PPCContext& ctx, uint8_t* base, uint32_t light, uint32_t record) {
  if ((LoadU32(base, record + DrawRecord::kLightMask) & LoadU32(base, light + L::kLightMask)) == 0) return false;
  const uint32_t groups = LoadU32(base, light + L::kGroupMask);
  if (groups != 0 && (groups & kit::LoadU16(base, record + DrawRecord::kExtraBits)) == 0) return false;
  if (kit::LoadU8(base, light + L::kHasBounds) == 0) return true;
  const uint32_t object = LoadU32(base, record + DrawRecord::kObject);
  return kit::CallU32(ctx, base, Aabb::Intersects_address, light + L::kBounds, object + DrawnObject::kBoxMin) != 0;
}

// The drawables of the list in order, with each one's depth asked anew as the cursor reaches it.
class DrawableCursor {
 public:
  DrawableCursor(uint8_t* base, uint32_t list) : base_(base), list_(list), count_(LoadU32(base, list + V::kCount)) {}
  uint32_t Current() const { return next_ < count_ ? LoadU32(base_, LoadU32(base_, list_ + V::kData) + 4 * next_) : 0; }
  void Advance() { ++next_; }

 private:
  uint8_t* base_;
  uint32_t list_;
  uint32_t count_;
  uint32_t next_ = 0;
};

}  // namespace

KIT_GUEST_DEFINE(RenderView::SortLists) {
  const uint32_t view = ctx.r3.u32;
  const uint32_t matrix = LoadU32(base, view + R::kVectorSource) + ProjectionView::kView;
  const uint32_t records = List(base, view, R::kFarToNearList);
  const uint32_t record_data = LoadU32(base, records + V::kData);
  const uint32_t record_count = LoadU32(base, records + V::kCount);
  for (uint32_t i = 0; i < record_count; ++i) {
    kit::Call(ctx, base, ComputeViewSortKey_address,
              LoadU32(base, record_data + DrawRecord::kSize * i + DrawRecord::kObject), matrix);
  }
  kit::GuestFrame frame(ctx, base, 16);  // the orderings' empty predicate record
  kit::Call(ctx, base, SortDrawRecordsFarToNear::Sort_address, record_data, record_data + DrawRecord::kSize * record_count,
            record_count, frame.Local(0));
  const uint32_t drawables = List(base, view, R::kDrawables);
  const uint32_t data = LoadU32(base, drawables + V::kData);
  const uint32_t count = LoadU32(base, drawables + V::kCount);
  for (uint32_t i = 0; i < count; ++i) {
    kit::CallVirtual(ctx, base, LoadU32(base, data + 4 * i), SortDrawablesFarToNear::kSlotRefreshDepth, matrix);
  }
  kit::Call(ctx, base, SortDrawablesFarToNear::Sort_address, data, data + 4 * count, count, frame.Local(0));
}

KIT_GUEST_DEFINE(RenderView::BuildDrawList) {
  const uint32_t view = ctx.r3.u32;
  const uint32_t lighting = SceneLighting::kAddress;
  const uint32_t light_count = kit::CallU32(ctx, base, SceneLighting::LightCount_address, lighting);
  const uint32_t view_lights[2] = {LoadU32(base, view + R::kViewLights), LoadU32(base, view + R::kViewLights + 4)};
  const uint32_t current = LoadU32(base, RendererBase::kAddress + RendererBase::kCurrentView);
  const uint32_t records = List(base, view, R::kFarToNearList);
  const uint32_t drawables = List(base, view, R::kDrawables);
  const uint32_t merged = List(base, view, R::kMergedList);
  DrawableCursor cursor(base, drawables);
  for (uint32_t i = 0; i < LoadU32(base, records + V::kCount); ++i) {
    const uint32_t record = LoadU32(base, records + V::kData) + DrawRecord::kSize * i;
    const double depth = kit::LoadF32(base, LoadU32(base, record + DrawRecord::kObject) + DrawnObject::kDepth);
    for (uint32_t c = cursor.Current(); c != 0; c = cursor.Current()) {
      // Drawables go first only while they are strictly farther than the record.
      if (!(depth < kit::CallVirtualF(ctx, base, c, SortDrawablesFarToNear::kSlotDepth))) break;
      AppendPointer(ctx, base, merged, c);
      cursor.Advance();
    }
    const uint32_t object = LoadU32(base, record + DrawRecord::kObject);
    AppendEntry(ctx, base, view, LoadU32(base, record + DrawRecord::kWord4), object);
    if (!(LoadU32(base, record + DrawRecord::kRouting) & DrawRecord::kFlagUnlit)) {
      for (uint32_t l = 0; l < light_count; ++l) {
        const uint32_t light = LoadU32(base, kit::CallU32(ctx, base, SceneLighting::LightSlot_address, lighting, l));
        const uint32_t word = (LoadU32(base, record + DrawRecord::kWord4) & 1) | LoadU32(base, light + L::kPassRecord);
        StoreU32(base, record + DrawRecord::kWord4, word);
        if (Reaches(ctx, base, light, record)) AppendEntry(ctx, base, view, word, object);
      }
    }
    if (kit::LoadU16(base, record + DrawRecord::kExtraBits) & DrawRecord::kGroupViewLights) {
      for (const uint32_t light : view_lights) {
        if (light == 0 || current == 0) continue;
        if ((LoadU32(base, light + L::kLightMask) & LoadU32(base, record + DrawRecord::kLightMask)) == 0) continue;
        const uint32_t word = (LoadU32(base, record + DrawRecord::kWord4) & 1) | LoadU32(base, light + L::kPassRecord);
        AppendEntry(ctx, base, current, word, object);
      }
    }
  }
  for (uint32_t c = cursor.Current(); c != 0; c = cursor.Current()) {
    AppendPointer(ctx, base, merged, c);
    cursor.Advance();
  }
  StoreU32(base, drawables + V::kCount, 0);
}

}  // namespace veskara::guest
