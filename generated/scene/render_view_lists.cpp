// Filing a frame's draw work into a render view: draw records routed by their flags into the
// main, far-to-near, special and extra lists; entries appended by value or from the view's
// pool; the far-to-near merge of records and drawable objects; the near-to-far ordering of the
// main list. Also the containers' resizes, the paged pools and the view depth of an object.
#include "scene/render_view_lists.h"

#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "renderer_base/shader_param_block.h"
#include "resource_manager/ref_vector.h"
#include "scene/depth_sort.h"
#include "scene/draw_record.h"
#include "scene/paged_pool.h"
#include "scene/projection_view.h"
#include "scene/render_view.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::LoadU32;
using kit::StoreU32;
using R = RenderView;
using V = DrawRecordVector;

constexpr uint32_t kKeep = V::kKeepStep;

uint32_t ListIndex(const uint8_t* base) { return R::kFrameListIndex.Get(base); }
uint32_t List(const uint8_t* base, uint32_t view, uint32_t offset) {
  return view + offset + R::kListStride * ListIndex(base);
}
uint32_t Pool(const uint8_t* base, uint32_t view, uint32_t offset) {
  return view + offset + R::kPoolStride * ListIndex(base);
}

void ConstructEntry(uint8_t* base, uint32_t entry) {
  StoreU32(base, entry, DrawEntry::kVtableAddress);
  StoreU32(base, entry + DrawEntry::kWord, 0);
  StoreU32(base, entry + DrawEntry::kObject, 0);
}
void DestroyRecord(uint8_t* base, uint32_t record) { StoreU32(base, record, DrawRecord::kBaseVtableAddress); }
void KeepPointer(uint8_t*, uint32_t) {}

// Grows a vector by one element; its address, or 0 when the heap had no room.
uint32_t AppendElement(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t resize, uint32_t size) {
  const uint32_t count = LoadU32(base, vector + V::kCount);
  kit::Call(ctx, base, resize, vector, count + 1, kKeep);
  if (LoadU32(base, vector + V::kCount) != count + 1) return 0;
  return LoadU32(base, vector + V::kData) + size * count;
}

void CopyEntry(uint8_t* base, uint32_t to, uint32_t from) {
  StoreU32(base, to + DrawEntry::kWord, LoadU32(base, from + DrawEntry::kWord));
  StoreU32(base, to + DrawEntry::kObject, LoadU32(base, from + DrawEntry::kObject));
}

// Appends {+4, +8} of a record to an entry vector.
void AppendEntry(kit::PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t record) {
  const uint32_t entry = AppendElement(ctx, base, list, DrawEntryVector::Resize_address, DrawEntry::kSize);
  if (entry != 0) CopyEntry(base, entry, record);
}

bool ExcludedFromLights(const uint8_t* base, uint32_t record) {
  const uint32_t object = LoadU32(base, record + DrawEntry::kObject);
  return (LoadU32(base, object + DrawnObject::kDrawFlags) & DrawnObject::kExcludedFromLights) != 0;
}

void AppendPointer(kit::PPCContext& ctx, uint8_t* base, uint32_t list, uint32_t pointer) {
  const uint32_t element = AppendElement(ctx, base, list, PtrVector::Resize_address, 4);
  if (element != 0) StoreU32(base, element, pointer);
}

// A pooled entry with {+4, +8} of a record, appended to a pointer list.
void AppendPooled(kit::PPCContext& ctx, uint8_t* base, uint32_t view, uint32_t list, uint32_t record) {
  const uint32_t entry = kit::CallU32(ctx, base, DrawEntryPool::Alloc_address, Pool(base, view, R::kEntryPool));
  if (entry == 0) return;
  CopyEntry(base, entry, record);
  AppendPointer(ctx, base, list, entry);
}

float Depth(const uint8_t* base, uint32_t record) {
  return kit::LoadF32(base, LoadU32(base, record + DrawRecord::kObject) + DrawRecord::kObjectDepth);
}

// Computes the depth of every record of [first, first + n) and sorts them near to far.
void OrderNearToFar(kit::PPCContext& ctx, uint8_t* base, uint32_t view, uint32_t first, uint32_t n) {
  const uint32_t matrix = LoadU32(base, view + R::kVectorSource) + ProjectionView::kView;
  for (uint32_t i = 0; i < n; ++i) {
    kit::Call(ctx, base, ComputeViewSortKey_address, LoadU32(base, first + DrawRecord::kSize * i + DrawRecord::kObject),
              matrix);
  }
  kit::GuestFrame frame(ctx, base, 16);  // the ordering's empty predicate record
  kit::Call(ctx, base, SortDrawRecordsNearToFar::Sort_address, first, first + DrawRecord::kSize * n, n,
            frame.Local(0));
}

}  // namespace

KIT_GUEST_DEFINE(DrawRecordVector::Resize) {
  refvector::ResizeRecords(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, DrawRecord::kSize, &ConstructEntry,
                           &DestroyRecord);
}
KIT_GUEST_DEFINE(DrawEntryVector::Resize) {
  refvector::ResizeRecords(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, DrawEntry::kSize, &ConstructEntry,
                           &DestroyRecord);
}
KIT_GUEST_DEFINE(PtrVector::Resize) {
  refvector::ResizeRecords(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, 4, &KeepPointer, &KeepPointer);
}

KIT_GUEST_DEFINE(DrawRecordVector::SetAt) {
  const auto [vector, index, source] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  if (index >= LoadU32(base, vector + V::kCount)) kit::Call(ctx, base, V::Resize_address, vector, index + 1, kKeep);
  // A vector the heap could not grow keeps its records; the record is not filed.
  if (index >= LoadU32(base, vector + V::kCount)) return;
  DrawRecord::CopyValue(base, LoadU32(base, vector + V::kData) + DrawRecord::kSize * index, source);
}

KIT_GUEST_DEFINE_DESTRUCTOR(DrawRecordVector) {
  const uint32_t vector = ctx.r3.u32;
  StoreU32(base, vector, V::kVtableAddress);
  const uint32_t data = LoadU32(base, vector + V::kData);
  for (uint32_t i = 0; data != 0 && i < LoadU32(base, vector + V::kCount); ++i) {
    DestroyRecord(base, data + DrawRecord::kSize * i);
  }
  kit::Call(ctx, base, Heap::Free_address, data);
  StoreU32(base, vector + V::kData, 0);
  ctx.r3.u64 = vector;
}

KIT_GUEST_DEFINE(DrawRecordVector::DeletingDestructor) { RunDeletingDestructor(ctx, base, V::Destruct_address); }

KIT_GUEST_DEFINE(DrawEntryPool::Alloc) {
  const uint32_t entry = PagedPoolTake(ctx, base, ctx.r3.u32, DrawEntry::kSize);
  if (entry != 0) ConstructEntry(base, entry);
  ctx.r3.u64 = entry;
}

KIT_GUEST_DEFINE(BlockPool::Alloc) {
  const uint32_t block = PagedPoolTake(ctx, base, ctx.r3.u32, BlockPool::kBlockSize);
  if (block != 0) kit::Call(ctx, base, ShaderParamBlock::Construct_address, block);
  ctx.r3.u64 = block;
}

KIT_GUEST_DEFINE(LightPassPool::Clear) {
  PagedPoolClear(ctx, base, ctx.r3.u32, BlockPool::kBlockSize, ShaderParamBlock::Destruct_address);
}

KIT_GUEST_DEFINE(RenderView::AllocLightPass) {
  ctx.r3.u64 = kit::CallU32(ctx, base, BlockPool::Alloc_address, Pool(base, ctx.r3.u32, R::kBlockPool));
}

KIT_GUEST_DEFINE(ComputeViewSortKey) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t matrix = ctx.r4.u32;
  const float bias = kit::LoadF32(base, object + DrawnObject::kBias);
  float key;
  if (LoadU32(base, object + DrawnObject::kDrawFlags) & DrawnObject::kFixedDepth) {
    key = DrawnObject::kFixedDepthValue.Get(base) + bias;
  } else {
    const float k = DrawnObject::kCentreScale.Get(base);
    float z = kit::LoadF32(base, matrix + 48 + 8);  // row 3, the translation
    for (uint32_t axis = 0; axis < 3; ++axis) {
      const float c = (kit::LoadF32(base, object + DrawnObject::kBoxMin + 4 * axis) +
                       kit::LoadF32(base, object + DrawnObject::kBoxMax + 4 * axis)) *
                      k;
      z += c * kit::LoadF32(base, matrix + 16 * axis + 8);
    }
    key = z + bias;
  }
  kit::StoreF32(base, object + DrawnObject::kDepth, key);
  ctx.r3.u64 = kit::LoadU32(base, object + DrawnObject::kDepth);
}

KIT_GUEST_DEFINE(RenderView::AddDrawRecord) {
  const uint32_t view = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  if (DrawListSettings::kDebugGate.Get(base) != 0) {
    const uint32_t c = DrawListSettings::kDebugCounter.Get(base);
    DrawListSettings::kDebugCounter.Set(base, c + 1);
    if (c != DrawListSettings::kDebugAccepted.Get(base)) return;
  }
  const uint8_t flags = kit::LoadU8(base, record + DrawRecord::kRouting);
  if (flags & R::kRouteSpecial) {
    kit::Call(ctx, base, R::AppendFlaggedEntry_address, view, record);
    return;
  }
  const auto file = [&](uint32_t offset) {
    const uint32_t list = List(base, view, offset);
    kit::Call(ctx, base, V::SetAt_address, list, LoadU32(base, list + V::kCount), record);
  };
  if (flags & R::kRouteFarToNear) {
    file(R::kFarToNearList);
    return;
  }
  file(R::kMainList);
  if (kit::LoadU8(base, record + DrawRecord::kExtraBits) & R::kExtraGroupMask) file(R::kExtraList);
}

KIT_GUEST_DEFINE(RenderView::AddEntry) {
  const uint32_t view = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  if (ExcludedFromLights(base, record)) return;
  AppendEntry(ctx, base, List(base, view, R::kEntries), record);
}
KIT_GUEST_DEFINE(RenderView::AppendLightEntry) {
  if (ExcludedFromLights(base, ctx.r4.u32)) return;
  AppendEntry(ctx, base, List(base, ctx.r3.u32, R::kLightEntries), ctx.r4.u32);
}
KIT_GUEST_DEFINE(RenderView::AppendMainLightEntry) {
  if (ExcludedFromLights(base, ctx.r4.u32)) return;
  AppendEntry(ctx, base, List(base, ctx.r3.u32, R::kMainLightEntries), ctx.r4.u32);
}
KIT_GUEST_DEFINE(RenderView::AppendFlaggedEntry) {
  if (DrawListSettings::kRenderMode.Get(base) != 0) return;
  AppendEntry(ctx, base, List(base, ctx.r3.u32, R::kSpecialEntries), ctx.r4.u32);
}
KIT_GUEST_DEFINE(RenderView::AddPooledEntry) {
  AppendPooled(ctx, base, ctx.r3.u32, List(base, ctx.r3.u32, R::kPooledEntries), ctx.r4.u32);
}
KIT_GUEST_DEFINE(RenderView::AppendPooledEntry) {
  AppendPooled(ctx, base, ctx.r3.u32, List(base, ctx.r3.u32, R::kMergedList), ctx.r4.u32);
}

KIT_GUEST_DEFINE(RenderView::MergeFarToNear) {
  const uint32_t view = ctx.r3.u32;
  const uint32_t records = List(base, view, R::kFarToNearList);
  const uint32_t objects = List(base, view, R::kDrawables);
  const uint32_t merged = List(base, view, R::kMergedList);
  const uint32_t object_count = LoadU32(base, objects + V::kCount);
  uint32_t next = 0;
  const auto object_at = [&](uint32_t i) { return LoadU32(base, LoadU32(base, objects + V::kData) + 4 * i); };
  for (uint32_t i = 0; i < LoadU32(base, records + V::kCount); ++i) {
    const uint32_t record = LoadU32(base, records + V::kData) + DrawRecord::kSize * i;
    const double depth = Depth(base, record);
    while (next < object_count) {
      const uint32_t object = object_at(next);
      const double value = kit::CallVirtualF(ctx, base, object, SortDrawablesFarToNear::kSlotDepth);
      if (!(value > depth)) break;
      AppendPointer(ctx, base, merged, object);
      ++next;
    }
    AppendPooled(ctx, base, view, merged, record);
  }
  for (; next < object_count; ++next) AppendPointer(ctx, base, merged, object_at(next));
  StoreU32(base, objects + V::kCount, 0);
}

KIT_GUEST_DEFINE(RenderView::OrderMainList) {
  const uint32_t view = ctx.r3.u32;
  const uint32_t list = List(base, view, R::kMainList);
  const uint32_t data = LoadU32(base, list + V::kData);
  const uint32_t count = LoadU32(base, list + V::kCount);
  if (DrawListSettings::kOrderMainList.Get(base) != 0) {
    OrderNearToFar(ctx, base, view, data, count);
  } else if (DrawListSettings::kGroupedOrder.Get(base) != 0) {
    // Each record naming the end of its group (+48, the index of the first record after it)
    // starts a run that is ordered on its own; records of no group keep their places.
    for (uint32_t i = 0; i < count;) {
      const uint32_t end = LoadU32(base, data + DrawRecord::kSize * i + DrawRecord::kGroup);
      if (end == 0xFFFFFFFF || end <= i) {
        ++i;
        continue;
      }
      const uint32_t stop = end < count ? end : count;
      OrderNearToFar(ctx, base, view, data + DrawRecord::kSize * i, stop - i);
      i = stop;
    }
  }
}

}  // namespace veskara::guest
