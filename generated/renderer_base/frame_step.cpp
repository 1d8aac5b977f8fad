// The renderer base's frame: pacing against the fence jobs, the view list and its queued
// changes, keyed render targets made on the job queue and the deferred release of references.
#include <array>
#include <vector>

#include "app_loop/application.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "engine_sync/critical_section.h"
#include "heap/heap.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "renderer_base/renderer_base.h"
#include "renderer_base/semaphore_job.h"
#include "resource_manager/ref_vector.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using R = RendererBase;
using V = RenderView;
using K = KeyedRefVector;


void PushFence(kit::PPCContext& ctx, uint8_t* base, uint32_t renderer, uint32_t fence) {
  kit::Call(ctx, base, JobQueue::Push_address, renderer + R::kJobQueue, renderer + fence);
}
void WaitFence(kit::PPCContext& ctx, uint8_t* base, uint32_t renderer, uint32_t fence) {
  kit::Call(ctx, base, JobQueue::Wait_address, renderer + R::kJobQueue, renderer + fence);
}

void RunQueries(kit::PPCContext& ctx, uint8_t* base) {
  kit::Call(ctx, base, QueryManager::RunPending_address, R::kQueryManagerAddress, R::kQueryCategory);
}

// Calls a virtual slot of every view whose flags have the bit.
void ForEachView(kit::PPCContext& ctx, uint8_t* base, uint32_t renderer, uint32_t flag, uint32_t slot) {
  for (uint32_t view = kit::LoadU32(base, renderer + R::kFirstView); view != 0; view = kit::LoadU32(base, view + V::kNext)) {
    if (kit::LoadU32(base, view + V::kFlags) & flag) kit::CallVirtual(ctx, base, view, slot);
  }
}

bool InList(const uint8_t* base, uint32_t renderer, uint32_t view) {
  for (uint32_t at = kit::LoadU32(base, renderer + R::kFirstView); at != 0; at = kit::LoadU32(base, at + V::kNext)) {
    if (at == view) return true;
  }
  return false;
}

void LinkLast(uint8_t* base, uint32_t renderer, uint32_t view) {
  const uint32_t last = kit::LoadU32(base, renderer + R::kLastView);
  kit::StoreU32(base, view + V::kPrevious, last);
  kit::StoreU32(base, view + V::kNext, 0);
  kit::StoreU32(base, last ? last + V::kNext : renderer + R::kFirstView, view);
  kit::StoreU32(base, renderer + R::kLastView, view);
}

void LinkFirst(uint8_t* base, uint32_t renderer, uint32_t view) {
  const uint32_t first = kit::LoadU32(base, renderer + R::kFirstView);
  kit::StoreU32(base, view + V::kNext, first);
  kit::StoreU32(base, view + V::kPrevious, 0);
  kit::StoreU32(base, first ? first + V::kPrevious : renderer + R::kLastView, view);
  kit::StoreU32(base, renderer + R::kFirstView, view);
}

void Unlink(uint8_t* base, uint32_t renderer, uint32_t view) {
  const uint32_t next = kit::LoadU32(base, view + V::kNext);
  const uint32_t previous = kit::LoadU32(base, view + V::kPrevious);
  kit::StoreU32(base, previous ? previous + V::kNext : renderer + R::kFirstView, next);
  kit::StoreU32(base, next ? next + V::kPrevious : renderer + R::kLastView, previous);
  kit::StoreU32(base, view + V::kNext, 0);
  kit::StoreU32(base, view + V::kPrevious, 0);
}

void Notify(kit::PPCContext& ctx, uint8_t* base, uint32_t renderer, uint32_t code, uint32_t view) {
  const uint32_t callback = kit::LoadU32(base, renderer + R::kChangeCallback);
  if (callback != 0) kit::Call(ctx, base, callback, code, view);
}

// Removal flushes the job queue once per apply while the application runs, so that no queued
// job still uses the view.
struct FlushOnce {
  bool done = false;
  void operator()(kit::PPCContext& ctx, uint8_t* base, uint32_t renderer) {
    if (done) return;
    const uint32_t application = Application::kInstancePointer.Get(base);
    if (application != 0 && kit::LoadU32(base, application + Application::kStopWord) != 0) return;
    kit::Call(ctx, base, JobQueue::Flush_address, renderer + R::kJobQueue);
    done = true;
  }
};

void Regroup(uint8_t* base, uint32_t renderer) {
  std::array<std::vector<uint32_t>, V::kLayers> layers;
  for (uint32_t view = kit::LoadU32(base, renderer + R::kFirstView); view != 0; view = kit::LoadU32(base, view + V::kNext)) {
    const uint32_t layer = kit::LoadU32(base, view + V::kLayer);
    // A layer number out of range goes with the last layer rather than out of the list.
    layers[layer < V::kLayers ? layer : V::kLayers - 1].push_back(view);
  }
  kit::StoreU32(base, renderer + R::kFirstView, 0);
  kit::StoreU32(base, renderer + R::kLastView, 0);
  for (const auto& layer : layers) {
    for (uint32_t view : layer) LinkLast(base, renderer, view);
  }
}

void AppendRef(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t element_size, uint32_t ref_offset,
               uint32_t resize, uint32_t source_slot, uint32_t key, bool keyed) {
  const uint32_t count = kit::LoadU32(base, vector + K::kCount);
  kit::Call(ctx, base, resize, vector, count + 1, K::kKeepStep);
  if (kit::LoadU32(base, vector + K::kCount) != count + 1) return;  // no room: nothing is appended
  const uint32_t element = kit::LoadU32(base, vector + K::kData) + count * element_size;
  if (keyed) kit::StoreU32(base, element + K::kElementKey, key);
  kit::Call(ctx, base, RefPtr::CopyAssign_address, element + ref_offset, source_slot);
}

void QueueChange(kit::PPCContext& ctx, uint8_t* base, uint32_t renderer, uint32_t operation, uint32_t slot) {
  CriticalSectionScope lock(ctx, base, renderer + R::kViewLock);
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t none = frame.Local(0);
  kit::StoreU32(base, none, 0);
  AppendRef(ctx, base, renderer + R::kChanges, K::kElementSize, K::kElementRef, K::Resize_address,
            slot ? slot : none, operation, true);
}

}  // namespace

KIT_GUEST_DEFINE(RendererBase::FrameStep) {
  const uint32_t renderer = ctx.r3.u32;
  if (kit::LoadU8(base, renderer + R::kCountFrames) != 0) {
    const uint32_t frame = R::kFrameCounter.Get(base) + 1;
    R::kFrameCounter.Set(base, frame);
    kit::StoreU8(base, renderer + R::kEvery120thFrame, frame % 120 == 0 ? 1 : 0);
  }
  if (kit::LoadU8(base, renderer + R::kPaceFrames) != 0) {
    const uint32_t fence_a = kit::LoadU32(base, renderer + R::kFenceA);
    const bool a_done = fence_a != 0 && kit::CallVirtualBool(ctx, base, fence_a, SemaphoreJob::kSlotIsDone);
    if (kit::LoadU8(base, renderer + R::kSkipWhileBusy) != 0 || !a_done) {
      RunQueries(ctx, base);
      return;
    }
  }
  WaitFence(ctx, base, renderer, R::kFenceB);
  kit::Call(ctx, base, R::AdvanceBufferIndices_address);
  R::kPreviousFrameByte.Set(base, R::kFrameByte.Get(base));
  R::kFrameByte.Set(base, 0);
  kit::Call(ctx, base, HandleTable::SubmitPending_address, HandleTable::kAddress, 0u);
  kit::Call(ctx, base, R::ApplyViewChanges_address, renderer);
  PushFence(ctx, base, renderer, R::kFenceD);
  for (uint32_t view = kit::LoadU32(base, renderer + R::kFirstView); view != 0; view = kit::LoadU32(base, view + V::kNext)) {
    const uint32_t flags = kit::LoadU32(base, view + V::kFlags);
    if (flags & V::kFlagFirstUpdate) kit::CallVirtual(ctx, base, view, V::kSlotFirstUpdate);
    if (flags & V::kFlagOpaque) kit::CallVirtual(ctx, base, view, V::kSlotUpdate);
  }
  PushFence(ctx, base, renderer, R::kFenceC);
  ForEachView(ctx, base, renderer, V::kFlagOpaque, V::kSlotLateUpdate);
  PushFence(ctx, base, renderer, R::kFenceB);
  WaitFence(ctx, base, renderer, R::kFenceA);
  PushFence(ctx, base, renderer, R::kFenceA);
  if (kit::LoadU8(base, renderer + R::kJobQueue + JobQueue::kHasWorker) == 0) {
    kit::Call(ctx, base, JobQueue::Flush_address, renderer + R::kJobQueue);
  }
  WaitFence(ctx, base, renderer, R::kFenceD);
  RunQueries(ctx, base);
  WaitFence(ctx, base, renderer, R::kFenceC);
}

KIT_GUEST_DEFINE(RendererBase::ApplyViewChanges) {
  const uint32_t renderer = ctx.r3.u32;
  const uint32_t changes = renderer + R::kChanges;
  if (kit::LoadU32(base, changes + K::kCount) != 0) {
    CriticalSectionScope lock(ctx, base, renderer + R::kViewLock);
    FlushOnce flush;
    for (uint32_t i = 0; i < kit::LoadU32(base, changes + K::kCount); ++i) {
      const uint32_t element = kit::LoadU32(base, changes + K::kData) + i * K::kElementSize;
      const uint32_t operation = kit::LoadU32(base, element + K::kElementKey);
      const uint32_t view = kit::LoadU32(base, element + K::kElementRef);
      switch (operation) {
        case R::kOpAdd:
          // A view already in the list is not linked twice.
          if (view == 0 || InList(base, renderer, view)) break;
          LinkLast(base, renderer, view);
          AddRef(base, view);
          Notify(ctx, base, renderer, R::kCodeAdded, view);
          break;
        case R::kOpRemove:
          // Removing a view that is not in the list changes nothing.
          if (view == 0 || !InList(base, renderer, view)) break;
          flush(ctx, base, renderer);
          Unlink(base, renderer, view);
          Notify(ctx, base, renderer, R::kCodeRemoved, view);
          ReleaseRef(ctx, base, view);
          break;
        case R::kOpRemoveAll:
          flush(ctx, base, renderer);
          while (const uint32_t first = kit::LoadU32(base, renderer + R::kFirstView)) {
            Unlink(base, renderer, first);
            Notify(ctx, base, renderer, R::kCodeRemoved, first);
            ReleaseRef(ctx, base, first);
          }
          break;
        case R::kOpToBack:
          if (view == 0 || !InList(base, renderer, view) || kit::LoadU32(base, renderer + R::kLastView) == view) break;
          Unlink(base, renderer, view);
          LinkLast(base, renderer, view);
          Notify(ctx, base, renderer, R::kCodeMoved, view);
          break;
        case R::kOpToFront:
          if (view == 0 || !InList(base, renderer, view) || kit::LoadU32(base, renderer + R::kFirstView) == view) break;
          Unlink(base, renderer, view);
          LinkFirst(base, renderer, view);
          Notify(ctx, base, renderer, R::kCodeMoved, view);
          break;
        default:
          break;
      }
    }
    kit::Call(ctx, base, K::Reset_address, changes);
    kit::StoreU8(base, renderer + R::kRegroupPending, 1);
  }
  if (kit::LoadU8(base, renderer + R::kRegroupPending) != 0) {
    kit::StoreU8(base, renderer + R::kRegroupPending, 0);
    Regroup(base, renderer);
  }
  uint32_t draw = kit::LoadU32(base, renderer + R::kLastView);
  while (draw != 0 && !(kit::LoadU32(base, draw + V::kFlags) & V::kFlagOpaque) && kit::LoadU32(base, draw + V::kPrevious) != 0) {
    draw = kit::LoadU32(base, draw + V::kPrevious);
  }
  kit::StoreU32(base, renderer + R::kFirstDrawView, draw);
  kit::StoreU8(base, renderer + R::kListChanged, 1);
  kit::StoreU8(base, renderer + R::kViewsChanged, 1);
}

KIT_GUEST_DEFINE(RendererBase::QueueAddView) { QueueChange(ctx, base, ctx.r3.u32, R::kOpAdd, ctx.r4.u32); }
KIT_GUEST_DEFINE(RendererBase::QueueRemoveView) { QueueChange(ctx, base, ctx.r3.u32, R::kOpRemove, ctx.r4.u32); }
KIT_GUEST_DEFINE(RendererBase::QueueRemoveAllViews) { QueueChange(ctx, base, ctx.r3.u32, R::kOpRemoveAll, 0); }

KIT_GUEST_DEFINE(RendererBase::Shutdown) {
  const uint32_t renderer = ctx.r3.u32;
  kit::CallVirtual(ctx, base, renderer, R::kSlotShutdown);
  kit::Call(ctx, base, R::ApplyViewChanges_address, renderer);
  kit::Call(ctx, base, HandleTable::SubmitPending_address, HandleTable::kAddress, 1u);
  kit::Call(ctx, base, JobQueue::StopWorker_address, renderer + R::kJobQueue);
  kit::Call(ctx, base, Manager::ReleaseAll_address, renderer);
}

KIT_GUEST_DEFINE(RendererBase::GetKeyedRenderTarget) {
  const auto [out, renderer, key] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t words[4] = {ctx.r6.u32, ctx.r7.u32, ctx.r8.u32, ctx.r9.u32};
  kit::Call(ctx, base, R::FindByKey_address, out, renderer, key);
  if (kit::LoadU32(base, out) != 0) return;
  const uint32_t job = kit::CallU32(ctx, base, Heap::Alloc_address, RenderTargetSpec::kSize, 0u);
  // Without memory for the job no target is made; the caller gets 0.
  if (job == 0) return;
  kit::Call(ctx, base, Job::Construct_address, job);
  kit::StoreU32(base, job, RenderTargetSpec::kVtableAddress);
  kit::StoreU32(base, job + RenderTargetSpec::kWord8, words[0]);
  kit::StoreU32(base, job + RenderTargetSpec::kWord12, words[1]);
  kit::StoreU32(base, job + RenderTargetSpec::kWord16, words[3]);
  kit::StoreU32(base, job + RenderTargetSpec::kWord20, words[2]);
  kit::StoreU32(base, job + RenderTargetSpec::kTarget, 0);
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t slot = frame.Local(0);
  kit::StoreU32(base, slot, job);
  AddRef(base, job);
  kit::Call(ctx, base, JobQueue::Push_address, renderer + R::kJobQueue, slot);
  kit::Call(ctx, base, JobQueue::Flush_address, renderer + R::kJobQueue);
  {
    CriticalSectionScope lock(ctx, base, renderer + R::kTargetLock);
    AppendRef(ctx, base, renderer + R::kTargets, K::kElementSize, K::kElementRef, K::Resize_address,
              job + RenderTargetSpec::kTarget, key, true);
    const uint32_t target = kit::LoadU32(base, job + RenderTargetSpec::kTarget);
    if (target != 0) AddRef(base, target);
    kit::StoreU32(base, out, target);
  }
  ReleaseSlot(ctx, base, slot);
}

KIT_GUEST_DEFINE(RendererBase::ReleaseKeyedRenderTarget) {
  const uint32_t renderer = ctx.r3.u32;
  const uint32_t key = ctx.r4.u32;
  CriticalSectionScope lock(ctx, base, renderer + R::kTargetLock);
  const uint32_t targets = renderer + R::kTargets;
  for (uint32_t i = 0; i < kit::LoadU32(base, targets + K::kCount); ++i) {
    const uint32_t element = kit::LoadU32(base, targets + K::kData) + i * K::kElementSize;
    if (kit::LoadU32(base, element + K::kElementKey) != key) continue;
    kit::StoreU32(base, renderer + R::kReleasedFrames, 0);
    AppendRef(ctx, base, renderer + R::kReleasedTargets, RefPtrVector::kElementSize, 0, RefPtrVector::Resize_address,
              element + K::kElementRef, 0, false);
    kit::Call(ctx, base, K::RemoveRange_address, targets, i, 1u);
    return;
  }
}

KIT_GUEST_DEFINE(RendererBase::AgeReleasedTargets) {
  const uint32_t renderer = ctx.r3.u32;
  if (kit::LoadU32(base, renderer + R::kReleasedTargets + RefPtrVector::kCount) == 0) return;
  const uint32_t frames = kit::LoadU32(base, renderer + R::kReleasedFrames) + 1;
  kit::StoreU32(base, renderer + R::kReleasedFrames, frames);
  if (frames > R::kReleaseAge) kit::Call(ctx, base, RefPtrVector::Clear_address, renderer + R::kReleasedTargets, 0u);
}

KIT_GUEST_DEFINE(RendererBase::HoldReference) {
  const uint32_t renderer = ctx.r3.u32;
  const uint32_t slot = ctx.r4.u32;
  CriticalSectionScope lock(ctx, base, renderer + R::kTargetLock);
  AppendRef(ctx, base, renderer + R::kHeldRefs, RefPtrVector::kElementSize, 0, RefPtrVector::Resize_address, slot, 0,
            false);
}

KIT_GUEST_DEFINE(RendererBase::ReleaseHeldReferences) {
  const uint32_t renderer = ctx.r3.u32;
  CriticalSectionScope lock(ctx, base, renderer + R::kTargetLock);
  kit::Call(ctx, base, RefPtrVector::Clear_address, renderer + R::kHeldRefsSecond, 0u);
  kit::Call(ctx, base, RefPtrVector::Clear_address, renderer + R::kHeldRefs, 0u);
}

}  // namespace veskara::guest
