// The render view's destruction: its render targets released on the job queue's worker (waiting
// for a queued release when another thread destroys it), then every member in reverse order.
#include "engine_objects/engine_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "managers/handle_table.h"
#include "scene/paged_pool.h"
#include "scene/render_view.h"
#include "scene/render_view_lists.h"
#include "scene_draw_submission/draw_list_walker.h"
#include "resource_manager/ref_vector.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::LoadU32;
using kit::StoreU32;
using R = RenderView;

// A pointer vector's storage goes; its elements are not the view's.
void FreePointerVector(kit::PPCContext& ctx, uint8_t* base, uint32_t vector) {
  StoreU32(base, vector, PtrVector::kVtableAddress);
  if (const uint32_t data = LoadU32(base, vector + DrawRecordVector::kData)) kit::Call(ctx, base, Heap::Free_address, data);
  StoreU32(base, vector + DrawRecordVector::kData, 0);
}

void ReleaseTargetsOnTheWorker(kit::PPCContext& ctx, uint8_t* base, uint32_t view) {
  if (kit::CallU32(ctx, base, JobQueue::IsWorkerThread_address, JobQueue::kMainQueueAddress) & 0xFF) {
    kit::Call(ctx, base, R::ReleaseTargets_address, view);
    return;
  }
  const uint32_t job = kit::CallU32(ctx, base, Heap::Alloc_address, R::kStartJobSize, 0u);
  // Without a job the targets are released here rather than never.
  if (job == 0) {
    kit::Call(ctx, base, R::ReleaseTargets_address, view);
    return;
  }
  kit::Call(ctx, base, Job::Construct_address, job);
  StoreU32(base, job, R::kStartJobVtable);
  kit::StoreU8(base, job + R::kStartJobCreate, 0);
  StoreU32(base, job + R::kStartJobView, view);
  PushJobOnMainQueue(ctx, base, job);
  kit::Call(ctx, base, JobQueue::Flush_address, JobQueue::kMainQueueAddress);
}

}  // namespace

KIT_GUEST_DEFINE_DESTRUCTOR(RenderView) {
  const uint32_t view = ctx.r3.u32;
  StoreU32(base, view, R::kVtableAddress);
  ReleaseSlot(ctx, base, view + R::kVectorSource);
  ReleaseTargetsOnTheWorker(ctx, base, view);
  kit::Call(ctx, base, DrawListWalker::Destruct_address, view + R::kDrawSubmission);
  kit::Call(ctx, base, RefPtrPair::Reset_address, view + R::kViewLights);
  FreePointerVector(ctx, base, view + R::kZoneLists);
  FreePointerVector(ctx, base, view + R::kZoneSlots);
  for (const uint32_t slot : {R::kSecondJob, R::kFirstJob, R::kHeld3656, R::kTargetB, R::kTargetA, R::kHeld3620,
                              R::kHeld3616}) {
    ReleaseSlot(ctx, base, view + slot);
  }
  kit::Call(ctx, base, RefPtrVector::Destruct_address, view + R::kHeldRefs);
  ReleaseSlot(ctx, base, view + R::kHeld3592);
  ReleaseSlot(ctx, base, view + R::kCamera);
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, view + R::kKeyedParameters + ParamRecordVector::kData));
  kit::Call(ctx, base, LightPassPool::Clear_address, view + R::kBlockPool);
  PagedPoolFreePages(ctx, base, view + R::kBlockPool);
  kit::Call(ctx, base, DrawEntryPool::Clear_address, view + R::kEntryPool);
  PagedPoolFreePages(ctx, base, view + R::kEntryPool);
  for (const uint32_t list : {R::kDrawables, R::kMergedList, R::kPooledEntries}) FreePointerVector(ctx, base, view + list);
  for (const uint32_t list : {R::kEntries3436, R::kEntries3416, R::kEntries3396, R::kEntries, R::kLightEntries,
                              R::kMainLightEntries}) {
    kit::Call(ctx, base, DrawEntryVector::Destruct_address, view + list);
  }
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, view + R::kIndexList3316 + 12));
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, view + R::kIndexList3300 + 12));
  kit::Call(ctx, base, DrawRecordVector::Destruct_address, view + R::kExtraList);
  kit::Call(ctx, base, DrawEntryVector::Destruct_address, view + R::kSpecialEntries);
  kit::Call(ctx, base, DrawRecordVector::Destruct_address, view + R::kFarToNearList);
  kit::Call(ctx, base, DrawRecordVector::Destruct_address, view + R::kMainList);
  kit::Call(ctx, base, RefListEntry::ReleaseRef_address, view + R::kRefListEntry);
  kit::Call(ctx, base, EngineObject::Destruct_address, view + R::kParams2336);
  ReleaseSlot(ctx, base, view + R::kParams1376 + R::kParamsHeld);
  kit::Call(ctx, base, EngineObject::Destruct_address, view + R::kParams1376);
  ReleaseSlot(ctx, base, view + R::kParams256 + R::kParamsHeld);
  kit::Call(ctx, base, EngineObject::Destruct_address, view + R::kParams256);
  kit::Call(ctx, base, EngineObject::Destruct_address, view);
  ctx.r3.u64 = view;
}

}  // namespace veskara::guest
