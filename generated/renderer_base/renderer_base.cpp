// The renderer base's construction and teardown, its identity operations and the operations
// other code calls between frames: buffer indices, view states and lookups.
#include "renderer_base/renderer_base.h"

#include <cstring>

#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "engine_sync/critical_section.h"
#include "heap/heap.h"
#include "kit/ppc/support.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "scene/render_view.h"
#include "renderer_base/renderer_settings.h"
#include "renderer_base/semaphore_job.h"
#include "resource_manager/ref_vector.h"
#include "strings/string.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using R = RendererBase;
using V = RenderView;


void InitVector(uint8_t* base, uint32_t vector, uint32_t vtable, uint32_t step) {
  kit::StoreU32(base, vector, vtable);
  kit::StoreU32(base, vector + KeyedRefVector::kCapacity, 0);
  kit::StoreU32(base, vector + KeyedRefVector::kGrowthStep, step);
  kit::StoreU32(base, vector + KeyedRefVector::kCount, 0);
  kit::StoreU32(base, vector + KeyedRefVector::kData, 0);
}

// Makes a fence job from 16 bytes of the heap and puts it in its slot; a heap without room
// leaves the slot empty.
void MakeFence(kit::PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t constructor, bool signalled) {
  const uint32_t job = kit::CallU32(ctx, base, Heap::Alloc_address, SemaphoreJob::kSize, 0u);
  if (job == 0) return;
  kit::Call(ctx, base, constructor, job);
  kit::GuestFrame frame(ctx, base, 16);
  kit::StoreU32(base, frame.Local(0), job);
  kit::Call(ctx, base, RefPtr::CopyAssign_address, slot, frame.Local(0));
  if (signalled) kit::CallVirtual(ctx, base, job, SemaphoreJob::kSlotSignal);
}

bool SameName(const uint8_t* base, uint32_t a, uint32_t b) {
  if (a == 0 || b == 0) return a == b;
  for (uint32_t i = 0;; ++i) {
    const uint8_t x = kit::LoadU8(base, a + i);
    if (x != kit::LoadU8(base, b + i)) return false;
    if (x == 0) return true;
  }
}

void WriteRef(uint8_t* base, uint32_t slot, uint32_t object) {
  if (object != 0) AddRef(base, object);
  kit::StoreU32(base, slot, object);
}

bool Shown(const uint8_t* base, uint32_t view) {
  return kit::LoadU8(base, view + V::kHidden) == 0 && kit::LoadU32(base, view + V::kNoOverlapTest) == 0;
}

bool Overlap(const uint8_t* base, uint32_t v, uint32_t w) {
  auto f = [&](uint32_t view, uint32_t field) { return kit::LoadF32(base, view + field); };
  return f(v, V::kX) + f(v, V::kWidth) > f(w, V::kX) && f(v, V::kY) + f(v, V::kHeight) > f(w, V::kY) &&
         f(w, V::kX) + f(w, V::kWidth) > f(v, V::kX) && f(w, V::kY) + f(w, V::kHeight) > f(v, V::kY);
}

void AdvanceIndex(uint8_t* base, const kit::GuestGlobal<uint32_t>& index, uint32_t cycle) {
  const uint32_t next = index.Get(base) + 1;
  index.Set(base, next >= cycle ? 0 : next);
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(RendererBase) {
  const uint32_t renderer = ctx.r3.u32;
  kit::Call(ctx, base, Manager::Construct_address, renderer, 0u);
  kit::StoreU32(base, renderer, R::kVtableAddress);
  kit::StoreU32(base, renderer + R::kHeld128, 0);
  kit::Call(ctx, base, JobQueue::Construct_address, renderer + R::kJobQueue);
  for (uint32_t slot : {R::kFenceA, R::kFenceB, R::kFenceC, R::kFenceD, R::kString, R::kHeld748, R::kCurrentView}) {
    kit::StoreU32(base, renderer + slot, 0);
  }
  InitializeCriticalSection(ctx, base, renderer + R::kViewLock);
  InitVector(base, renderer + R::kChanges, KeyedRefVector::kVtableAddress, 0);
  InitVector(base, renderer + R::kTargets, KeyedRefVector::kVtableAddress, 0);
  for (uint32_t vector : {R::kReleasedTargets, R::kHeldRefs, R::kHeldRefsSecond}) {
    InitVector(base, renderer + vector, R::kRefPtrVectorVtableAddress, R::kTargetGrowthStep);
  }
  InitializeCriticalSection(ctx, base, renderer + R::kTargetLock);
  kit::StoreU32(base, renderer + Manager::kOrdering, static_cast<uint32_t>(R::kOrdering));
  kit::Call(ctx, base, EngineObject::SetName_address, renderer, EngineObject::kNoHash, R::kNameAddress, 0u);
  kit::StoreU32(base, renderer + Manager::kFlags, kit::LoadU32(base, renderer + Manager::kFlags) & ~0x8u);
  for (uint32_t b = 0; b < 4; ++b) kit::StoreU8(base, renderer + R::kBytes724 + b, 0);
  kit::StoreU32(base, renderer + R::kWidth, 320);
  kit::StoreU32(base, renderer + R::kHeight, 240);
  kit::StoreU8(base, renderer + R::kSetting736, 0);
  kit::StoreF32(base, renderer + R::kFloat740, R::kDefaultFloat.Get(base));
  kit::StoreF32(base, renderer + R::kFloat744, R::kDefaultFloat.Get(base));
  kit::StoreU32(base, renderer + R::kFirstView, 0);
  kit::StoreU32(base, renderer + R::kLastView, 0);
  kit::StoreU32(base, renderer + R::kFirstDrawView, 0);
  kit::StoreU8(base, renderer + R::kListChanged, 0);
  kit::StoreU8(base, renderer + R::kViewsChanged, 0);
  kit::StoreU8(base, renderer + R::kRegroupPending, 0);
  kit::StoreU32(base, renderer + R::kChangeCallback, 0);
  kit::StoreU32(base, renderer + R::kReleasedFrames, 0);
  SetDefaultSettings(ctx, base, renderer);
  MakeFence(ctx, base, renderer + R::kFenceA, FrameFenceJobA::Construct_address, true);
  MakeFence(ctx, base, renderer + R::kFenceB, SemaphoreJob::Construct_address, true);
  MakeFence(ctx, base, renderer + R::kFenceC, SemaphoreJob::Construct_address, false);
  MakeFence(ctx, base, renderer + R::kFenceD, FrameFenceJobD::Construct_address, false);
  ctx.r3.u64 = renderer;
}

KIT_GUEST_DEFINE_DESTRUCTOR(RendererBase) {
  const uint32_t renderer = ctx.r3.u32;
  kit::StoreU32(base, renderer, R::kVtableAddress);
  for (uint32_t vector : {R::kHeldRefsSecond, R::kHeldRefs, R::kReleasedTargets}) {
    kit::Call(ctx, base, RefPtrVector::Destruct_address, renderer + vector);
  }
  kit::Call(ctx, base, KeyedRefVector::Destruct_address, renderer + R::kTargets);
  kit::Call(ctx, base, KeyedRefVector::Destruct_address, renderer + R::kChanges);
  ReleaseSlot(ctx, base, renderer + R::kCurrentView);
  ReleaseSlot(ctx, base, renderer + R::kHeld748);
  kit::Call(ctx, base, String::Release_address, renderer + R::kString);
  for (uint32_t slot : {R::kFenceD, R::kFenceC, R::kFenceB, R::kFenceA}) ReleaseSlot(ctx, base, renderer + slot);
  kit::Call(ctx, base, JobQueue::Destruct_address, renderer + R::kJobQueue);
  ReleaseSlot(ctx, base, renderer + R::kHeld128);
  kit::Call(ctx, base, Manager::Destruct_address, renderer);
  ctx.r3.u64 = renderer;
}

KIT_GUEST_DEFINE(RendererBase::Delete) { RunDeletingDestructor(ctx, base, RendererBase::Destruct_address); }

KIT_GUEST_DEFINE(RendererBase::GetType) { ctx.r3.u64 = R::kTypeDescriptorAddress; }
KIT_GUEST_DEFINE(RendererBase::GetClassRecord) { ctx.r3.u64 = R::kClassRecordAddress; }
KIT_GUEST_DEFINE(RendererBase::GetClassWord) { ctx.r3.u64 = R::kClassWord.Get(base); }
KIT_GUEST_DEFINE(RendererBase::GetClassRecordHead) { ctx.r3.u64 = kit::LoadU32(base, R::kClassRecordAddress); }
KIT_GUEST_DEFINE(RendererBase::Nothing) {}

KIT_GUEST_DEFINE(RendererBase::ReleaseRenderTargets) {
  const uint32_t renderer = ctx.r3.u32;
  if (kit::LoadU32(base, renderer + R::kReleasedTargets + RefPtrVector::kCount) != 0) {
    kit::Call(ctx, base, RefPtrVector::Clear_address, renderer + R::kReleasedTargets, 1u);
  }
  kit::Call(ctx, base, KeyedRefVector::Clear_address, renderer + R::kTargets, 1u);
}

KIT_GUEST_DEFINE(RendererBase::AdvanceBufferIndices) {
  AdvanceIndex(base, R::kBufferIndexA, 2);
  AdvanceIndex(base, R::kBufferIndexB, 2);
  AdvanceIndex(base, R::kBufferIndexC, 1);
  AdvanceIndex(base, R::kBufferIndexD, 1);
}

KIT_GUEST_DEFINE(RendererBase::UpdateViewStates) {
  const uint32_t renderer = ctx.r3.u32;
  // The changed flag read is the static instance's, as the game reads it.
  if (kit::LoadU8(base, R::kAddress + R::kViewsChanged) == 0) return;
  for (uint32_t view = kit::LoadU32(base, renderer + R::kFirstDrawView); view != 0;) {
    const uint32_t next = kit::LoadU32(base, view + V::kPrevious);
    const bool content = kit::CallU32(ctx, base, RenderView::HasPendingWork_address, view) != 0;
    const uint32_t first = kit::LoadU32(base, renderer + R::kFirstDrawView);
    const uint32_t flags = first ? kit::LoadU32(base, first + V::kFlags) : 0;
    if ((content && (flags & V::kFlagOpaque)) || (flags & V::kFlagAlwaysShown)) {
      kit::StoreU8(base, view + V::kHidden, 0);
    } else {
      kit::StoreU8(base, view + V::kHidden, 1);
      if (view == first) kit::StoreU32(base, renderer + R::kFirstDrawView, next);
    }
    view = next;
  }
  for (uint32_t view = kit::LoadU32(base, renderer + R::kFirstView); view != 0; view = kit::LoadU32(base, view + V::kNext)) {
    if (!Shown(base, view)) continue;
    bool covered = false;
    for (uint32_t other = kit::LoadU32(base, renderer + R::kFirstView); other != view && other != 0;
         other = kit::LoadU32(base, other + V::kNext)) {
      if (Shown(base, other) && Overlap(base, view, other) && (kit::LoadU32(base, other + V::kCoverWord) >> 24) != 0xFF) {
        covered = true;
      }
    }
    const uint32_t flags = kit::LoadU32(base, view + V::kFlags);
    kit::StoreU32(base, view + V::kFlags, covered ? flags | V::kFlagCovered : flags & ~V::kFlagCovered);
  }
  kit::StoreU8(base, renderer + R::kViewsChanged, 0);
}

KIT_GUEST_DEFINE(RendererBase::FindByKey) {
  const auto [out, renderer, key] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  CriticalSectionScope lock(ctx, base, renderer + R::kTargetLock);
  const uint32_t vector = renderer + R::kTargets;
  const uint32_t count = kit::LoadU32(base, vector + KeyedRefVector::kCount);
  const uint32_t data = kit::LoadU32(base, vector + KeyedRefVector::kData);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t element = data + i * KeyedRefVector::kElementSize;
    if (kit::LoadU32(base, element + KeyedRefVector::kElementKey) == key) {
      WriteRef(base, out, kit::LoadU32(base, element + KeyedRefVector::kElementRef));
      return;
    }
  }
  kit::StoreU32(base, out, 0);
}

KIT_GUEST_DEFINE(RendererBase::FindViewByName) {
  const auto [out, renderer, name] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  for (uint32_t view = kit::LoadU32(base, renderer + R::kFirstView); view != 0; view = kit::LoadU32(base, view + V::kNext)) {
    if (SameName(base, kit::LoadU32(base, view + V::kName), name)) {
      WriteRef(base, out, view);
      return;
    }
  }
  const uint32_t changes = renderer + R::kChanges;
  const uint32_t data = kit::LoadU32(base, changes + KeyedRefVector::kData);
  for (uint32_t i = 0; i < kit::LoadU32(base, changes + KeyedRefVector::kCount); ++i) {
    const uint32_t element = data + i * KeyedRefVector::kElementSize;
    const uint32_t object = kit::LoadU32(base, element + KeyedRefVector::kElementRef);
    if (kit::LoadU32(base, element + KeyedRefVector::kElementKey) != R::kOpAdd || object == 0) continue;
    if (SameName(base, kit::LoadU32(base, object + V::kName), name)) {
      WriteRef(base, out, object);
      return;
    }
  }
  kit::StoreU32(base, out, 0);
}

KIT_GUEST_DEFINE(RendererBase::SetCurrentView) {
  const uint32_t renderer = ctx.r3.u32;
  const uint32_t slot = ctx.r4.u32;
  kit::Call(ctx, base, RefPtr::CopyAssign_address, renderer + R::kCurrentView, slot);
  const uint32_t view = kit::LoadU32(base, renderer + R::kCurrentView);
  const uint32_t vector = renderer + R::kCurrentVector;
  const uint32_t source = view ? kit::LoadU32(base, view + V::kVectorSource) : 0;
  if (source != 0) {
    std::memmove(kit::HostAddress(base, vector), kit::HostAddress(base, source + V::kSourceVector), 16);
  } else if (view == 0) {
    const float value = R::kNoViewComponent.Get(base);
    for (uint32_t i = 0; i < 3; ++i) kit::StoreF32(base, vector + 4 * i, value);
  }
}

KIT_GUEST_DEFINE(ReleaseRenderStateRecord) { ReleaseSlot(ctx, base, ctx.r3.u32 + RenderStateRecord::kReference); }

}  // namespace veskara::guest
