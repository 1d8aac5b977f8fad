// The render view's construction: every list, pool and slot with its initial value, the
// embedded parameter objects, a projection view, the two view jobs, and the start job queued on
// the main job queue.
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "heap/heap.h"
#include "managers/handle_table.h"
#include "renderer_base/renderer_base.h"
#include "scene/projection_view.h"
#include "scene/render_view.h"
#include "scene/render_view_lists.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::StoreU32;
using R = RenderView;

// A vector {vtable, capacity, step, count, data}, empty.
void StoreVector(uint8_t* base, uint32_t at, uint32_t vtable, uint32_t step) {
  StoreU32(base, at, vtable);
  StoreU32(base, at + 4, 0);
  StoreU32(base, at + 8, step);
  StoreU32(base, at + 12, 0);
  StoreU32(base, at + 16, 0);
}
// An array {capacity, step, count, data}, empty.
void StoreArray(uint8_t* base, uint32_t at, uint32_t step) {
  StoreU32(base, at, 0);
  StoreU32(base, at + 4, step);
  StoreU32(base, at + 8, 0);
  StoreU32(base, at + 12, 0);
}
// A paged pool of 32 per page, empty.
void StorePool(uint8_t* base, uint32_t at) {
  StoreU32(base, at, R::kPerPage);
  StoreArray(base, at + 4, 4);
  StoreU32(base, at + 20, 0);
}

// A 12-byte view job of the given class, or 0 without memory.
uint32_t NewViewJob(kit::PPCContext& ctx, uint8_t* base, uint32_t vtable) {
  const uint32_t job = kit::CallU32(ctx, base, Heap::Alloc_address, RenderViewJob::kSize, 0u);
  if (job == 0) return 0;
  kit::Call(ctx, base, Job::Construct_address, job);
  StoreU32(base, job + RenderViewJob::kView, 0);
  StoreU32(base, job, vtable);
  return job;
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(RenderView) {
  const uint32_t view = ctx.r3.u32;
  kit::Call(ctx, base, EngineObject::Construct_address, view);
  StoreU32(base, view, R::kVtableAddress);
  for (const uint32_t params : {R::kParams256, R::kParams1376, R::kParams2336}) {
    kit::Call(ctx, base, ViewParams::Construct_address, view + params);
  }

  for (const uint32_t list : {R::kMainList, R::kFarToNearList, R::kExtraList}) {
    StoreVector(base, view + list, DrawRecordVector::kVtableAddress, 0);
  }
  for (const uint32_t list : {R::kSpecialEntries, R::kMainLightEntries, R::kLightEntries, R::kEntries, R::kEntries3396,
                              R::kEntries3416, R::kEntries3436}) {
    StoreVector(base, view + list, DrawEntryVector::kVtableAddress, 0);
  }
  StoreArray(base, view + R::kIndexList3300, 4);
  StoreArray(base, view + R::kIndexList3316, 4);
  for (const uint32_t list : {R::kPooledEntries, R::kMergedList, R::kDrawables}) {
    StoreVector(base, view + list, PtrVector::kVtableAddress, 4);
  }
  StorePool(base, view + R::kEntryPool);
  StorePool(base, view + R::kBlockPool);
  StoreArray(base, view + R::kKeyedParameters, 16);
  StoreU32(base, view + R::kCamera, 0);
  StoreU32(base, view + R::kVectorSource, 0);
  StoreVector(base, view + R::kHeldRefs, RendererBase::kRefPtrVectorVtableAddress, 4);

  for (const uint32_t word : {3616u, 3620u, 3628u, 3632u, 3656u, 3668u, 3672u}) StoreU32(base, view + word, 0);
  StoreU32(base, view + R::kPassMaskA, R::kPassMaskAInitial);
  StoreU32(base, view + R::kPassMaskB, R::kPassMaskBInitial);
  StoreVector(base, view + R::kZoneSlots, PtrVector::kVtableAddress, 4);
  StoreVector(base, view + R::kZoneLists, PtrVector::kVtableAddress, 0);
  kit::Call(ctx, base, RefPtrPair::Construct_address, view + R::kViewLights);
  kit::Call(ctx, base, DrawSubmission::Construct_address, view + R::kDrawSubmission, R::kDrawSubmissionCapacity);
  StoreU32(base, view + R::kNext, 0);
  StoreU32(base, view + R::kPrevious, 0);
  StoreU32(base, view + R::kFlags, R::kFlagsInitial);
  StoreU32(base, view + R::kLayer, 2);

  const float zero = R::kZero.Get(base);
  kit::StoreF32(base, view + R::kX, zero);
  kit::StoreF32(base, view + R::kY, zero);
  StoreU32(base, view + R::kWidth, R::kDefaultWidth.Get(base));
  StoreU32(base, view + R::kHeight, R::kDefaultHeight.Get(base));
  StoreU32(base, view + R::kCoverWord, 0x80000000);
  kit::StoreF32(base, view + R::kVector2304, R::kVectorX.Get(base));
  kit::StoreF32(base, view + R::kVector2304 + 4, R::kVectorY.Get(base));
  kit::StoreF32(base, view + R::kVector2304 + 8, R::kVectorZ.Get(base));
  kit::StoreF32(base, view + R::kFloat2320, zero);
  kit::StoreF32(base, view + R::kFloat2324, R::kFloat2324Default.Get(base));
  kit::StoreU8(base, view + R::kByte2328, 0);
  kit::StoreF32(base, view + R::kFloat2332, R::kOne.Get(base));

  StoreU32(base, view + R::kFlags3624, 0);
  kit::StoreU8(base, view + R::kHidden, 0);
  kit::StoreU8(base, view + R::kByte3636, 0);
  StoreU32(base, view + R::kWord3580, 0);

  const uint32_t projection = kit::CallU32(ctx, base, Heap::Alloc_address, ProjectionView::kSize, 0u);
  if (projection != 0) kit::Call(ctx, base, ProjectionView::Construct_address, projection);
  kit::Call(ctx, base, RefPtr::Assign_address, view + R::kVectorSource, projection);
  kit::Call(ctx, base, RefPtr::Assign_address, view + R::kFirstJob, NewViewJob(ctx, base, R::kFirstJobVtable));
  kit::Call(ctx, base, RefPtr::Assign_address, view + R::kSecondJob, NewViewJob(ctx, base, R::kSecondJobVtable));

  // The start job sets the view's targets up on the queue's worker; it names the view uncounted.
  const uint32_t start = kit::CallU32(ctx, base, Heap::Alloc_address, R::kStartJobSize, 0u);
  if (start != 0) {
    kit::Call(ctx, base, Job::Construct_address, start);
    StoreU32(base, start, R::kStartJobVtable);
    kit::StoreU8(base, start + R::kStartJobCreate, 1);
    StoreU32(base, start + R::kStartJobView, view);
    PushJobOnMainQueue(ctx, base, start);
  }

  kit::StoreF32(base, view + R::kFrameTime, zero);
  kit::StoreU8(base, view + R::kByte3752, 0);
  StoreU32(base, view + R::kWord3984, 0);
  ctx.r3.u64 = view;
}

}  // namespace veskara::guest
