// A render view's work on the main job queue's worker: its two frame jobs queued from the game
// thread, the update body, the render pass that draws the views it depends on first, its two
// render targets made and released on the worker, and whether it has work this frame.
#include "app_loop/application.h"
#include "camera_view/keyed_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "managers/handle_table.h"
#include "render_states/render_state_cache.h"
#include "renderer_base/renderer_base.h"
#include "scene/render_view.h"
#include "scene/render_view_lists.h"
#include "scene_draw_submission/draw_list_walker.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::LoadU32;
using kit::StoreU32;
using R = RenderView;

// A guest-stack slot holding an object with a reference of its own for the routine's length.
class HeldSlot {
 public:
  HeldSlot(kit::PPCContext& ctx, uint8_t* base, uint32_t object) : ctx_(ctx), base_(base), frame_(ctx, base, 16) {
    StoreU32(base, frame_.Local(0), object);
    if (object != 0) AddRef(base, object);
  }
  ~HeldSlot() { ReleaseSlot(ctx_, base_, frame_.Local(0)); }
  uint32_t address() const { return frame_.Local(0); }

 private:
  kit::PPCContext& ctx_;
  uint8_t* base_;
  kit::GuestFrame frame_;
};

void SetCurrentView(kit::PPCContext& ctx, uint8_t* base, uint32_t view) {
  HeldSlot slot(ctx, base, view);
  kit::Call(ctx, base, RendererBase::SetCurrentView_address, RendererBase::kAddress, slot.address());
}

void QueueJob(kit::PPCContext& ctx, uint8_t* base, uint32_t view, uint32_t job_field) {
  const uint32_t job = LoadU32(base, view + job_field);
  {
    HeldSlot slot(ctx, base, view);
    kit::Call(ctx, base, RefPtr::CopyAssign_address, job + RenderViewJob::kView, slot.address());
  }
  PushJobOnMainQueue(ctx, base, job);
}

}  // namespace

KIT_GUEST_DEFINE(RenderView::QueueFirstFrameJob) { QueueJob(ctx, base, ctx.r3.u32, R::kFirstJob); }
KIT_GUEST_DEFINE(RenderView::QueueSecondFrameJob) { QueueJob(ctx, base, ctx.r3.u32, R::kSecondJob); }

KIT_GUEST_DEFINE(RenderViewJob::RunUpdate) {
  const uint32_t job = ctx.r3.u32;
  const uint32_t view = LoadU32(base, job + RenderViewJob::kView);
  SetCurrentView(ctx, base, view);
  kit::CallVirtual(ctx, base, view, R::kSlotUpdateBody);
  kit::Call(ctx, base, ViewDependencyRegistry::Update_address, ViewDependencyRegistry::kAddress);
  SetCurrentView(ctx, base, 0);
  kit::Call(ctx, base, ReleaseHeldObject_address, job);
}

KIT_GUEST_DEFINE(RenderView::RenderPass) {
  const uint32_t view = ctx.r3.u32;
  kit::Call(ctx, base, FrameMemory::Prepare_address, FrameMemory::kAddress, R::kFrameMemoryCount);
  {
    HeldSlot slot(ctx, base, view);
    kit::Call(ctx, base, ViewDependencyRegistry::RenderDependencies_address, ViewDependencyRegistry::kAddress,
              slot.address());
  }
  kit::CallVirtual(ctx, base, view, R::kSlotBeforeDraw);
  SetCurrentView(ctx, base, view);
  {
    HeldSlot slot(ctx, base, view);
    kit::Call(ctx, base, DrawListWalker::DrawView_address, DrawListWalker::kRecordAddress, slot.address());
  }
  kit::CallVirtual(ctx, base, view, R::kSlotAfterDraw);
  SetCurrentView(ctx, base, 0);
  // The keyed parameters last one pass.
  const uint32_t table = view + R::kKeyedParameters;
  if (const uint32_t data = LoadU32(base, table + ParamRecordVector::kData)) kit::Call(ctx, base, Heap::Free_address, data);
  StoreU32(base, table + ParamRecordVector::kData, 0);
  StoreU32(base, table + ParamRecordVector::kCapacity, 0);
  StoreU32(base, table + ParamRecordVector::kCount, 0);
  kit::Call(ctx, base, PassState::Reset_address, PassState::kAddress);
}

KIT_GUEST_DEFINE(RenderView::CreateTargets) {
  const uint32_t view = ctx.r3.u32;
  for (const uint32_t slot : {R::kTargetA, R::kTargetB}) {
    const uint32_t target = kit::CallU32(ctx, base, Heap::Alloc_address, RenderTarget::kSize, 0u);
    if (target != 0) kit::Call(ctx, base, RenderTarget::Construct_address, target, 9u, 1u, 1u, 0u, 1u, 4u, 1u, 1u);
    kit::Call(ctx, base, RefPtr::Assign_address, view + slot, target);
  }
  for (const uint32_t slot : {R::kTargetA, R::kTargetB}) {
    // A target the heap could not make is not cleared.
    if (const uint32_t target = LoadU32(base, view + slot)) {
      kit::Call(ctx, base, RenderTarget::Clear_address, target, R::kTargetClearColour);
    }
  }
}

KIT_GUEST_DEFINE(RenderView::ReleaseTargets) {
  const uint32_t view = ctx.r3.u32;
  ReleaseSlot(ctx, base, view + R::kTargetA);
  ReleaseSlot(ctx, base, view + R::kTargetB);
  kit::Call(ctx, base, RenderStateCache::UnbindAll_address, RenderStateCache::kInstancePointer.Get(base));
  kit::Call(ctx, base, DrawListWalker::Reset_address, view + R::kDrawSubmission);
  ReleaseSlot(ctx, base, view + R::kHeld3616);
  ReleaseSlot(ctx, base, view + R::kHeld3620);
}

KIT_GUEST_DEFINE(RenderView::RunResourceJob) {
  const uint32_t job = ctx.r3.u32;
  const uint32_t view = LoadU32(base, job + R::kStartJobView);
  kit::Call(ctx, base, kit::LoadU8(base, job + R::kStartJobCreate) != 0 ? R::CreateTargets_address : R::ReleaseTargets_address,
            view);
}

KIT_GUEST_DEFINE(RenderView::HasPendingWork) {
  const uint32_t view = ctx.r3.u32;
  const uint32_t slot = RendererBase::kBufferIndexD.Get(base);
  uint32_t pending = 0;
  for (const uint32_t list : {R::kMainList, R::kFarToNearList, R::kSpecialEntries, R::kExtraList}) {
    pending |= LoadU32(base, view + list + 12 + R::kListStride * slot);
  }
  pending |= LoadU32(base, view + R::kIndexList3300 + 8 + 16 * slot);
  for (const uint32_t list : {R::kMainLightEntries, R::kLightEntries, R::kMergedList, R::kDrawables}) {
    pending |= LoadU32(base, view + list + 12 + R::kListStride * slot);
  }
  ctx.r3.u64 = pending != 0 ? 1 : 0;
}

}  // namespace veskara::guest
