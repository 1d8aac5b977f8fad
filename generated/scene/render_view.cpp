#include "scene/render_view.h"

#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "resource_manager/ref_vector.h"
#include "scene/draw_record.h"
#include "veskara_pch.h"

namespace veskara::guest {

namespace {

uint32_t CurrentMainList(const uint8_t* base, uint32_t view) {
  return view + RenderView::kMainList + RenderView::kListStride * RenderView::kFrameListIndex.Get(base);
}

}  // namespace

KIT_GUEST_DEFINE(RenderView::SetFlags) { kit::StoreU32(base, ctx.r3.u32 + RenderView::kFlags, ctx.r4.u32); }

KIT_GUEST_DEFINE(RenderView::GetDrawRecordCount) {
  ctx.r3.u64 = kit::LoadU32(base, CurrentMainList(base, ctx.r3.u32) + RefPtrVector::kCount);
}

KIT_GUEST_DEFINE(RenderView::GetDrawRecord) {
  const uint32_t list = CurrentMainList(base, ctx.r3.u32);
  ctx.r3.u64 = kit::LoadU32(base, list + RefPtrVector::kData) + DrawRecord::kSize * ctx.r4.u32;
}

KIT_GUEST_DEFINE(RenderView::AppendHeldReference) {
  const uint32_t view = ctx.r3.u32;
  const uint32_t source = ctx.r4.u32;
  const uint32_t list = view + RenderView::kHeldRefs;
  const uint32_t count = kit::LoadU32(base, list + RefPtrVector::kCount);
  kit::Call(ctx, base, RefPtrVector::Resize_address, list, count + 1, 0xFFFFFFFFu);
  // Without room for the new element the list stays as it was.
  if (kit::LoadU32(base, list + RefPtrVector::kCount) != count + 1) return;
  const uint32_t element = kit::LoadU32(base, list + RefPtrVector::kData) + RefPtrVector::kElementSize * count;
  kit::Call(ctx, base, RefPtr::CopyAssign_address, element, source);
}

KIT_GUEST_DEFINE(RenderView::GetHeldReference) {
  const auto [out, view, index] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t list = view + RenderView::kHeldRefs;
  // An index past the list yields an empty slot rather than a word beyond the elements.
  uint32_t object = 0;
  if (index < kit::LoadU32(base, list + RefPtrVector::kCount)) {
    object = kit::LoadU32(base, kit::LoadU32(base, list + RefPtrVector::kData) + RefPtrVector::kElementSize * index);
  }
  kit::StoreU32(base, out, object);
  if (object != 0) AddRef(base, object);
  ctx.r3.u64 = out;
}

}  // namespace veskara::guest
