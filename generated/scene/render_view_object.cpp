// The render view's class: identity, creators and pool, its keyed parameters, its binding, the
// camera slot, the view jobs and the pass-state record's reset.
#include <cstring>

#include "engine_objects/class_accessors.h"
#include "engine_objects/managed_creators.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "camera_view/keyed_object.h"
#include "heap/heap.h"
#include "managers/handle_table.h"
#include "renderer_base/renderer_base.h"
#include "renderer_base/renderer_settings.h"
#include "resource_manager/ref_vector.h"
#include "scene/render_view.h"
#include "scene/render_view_lists.h"
#include "scene_objects/scene_object.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::LoadU32;
using kit::StoreU32;
using R = RenderView;
using P = ParamRecordVector;

void Copy(uint8_t* base, uint32_t to, uint32_t from, uint32_t size) {
  std::memmove(kit::HostAddress(base, to), kit::HostAddress(base, from), size);
}

void ConstructView(kit::PPCContext& ctx, uint8_t* base, uint32_t view) {
  kit::Call(ctx, base, R::Construct_address, view);
}

void Nothing(kit::PPCContext&, uint8_t*) {}

}  // namespace

KIT_GUEST_BIND(R::GetType_address, &ReturnConstant<R::kTypeAddress>, "RenderView::GetType");
KIT_GUEST_BIND(R::GetAllocTag_address, &ReturnConstant<R::kAllocTagAddress>, "RenderView::GetAllocTag");
KIT_GUEST_BIND(R::ReadStaticWordA_address, &ReturnWordAt<R::kStaticWordAddress>, "RenderView::ReadStaticWordA");
KIT_GUEST_BIND(R::ReadStaticWordB_address, &ReturnWordAt<R::kAllocTagAddress>, "RenderView::ReadStaticWordB");
KIT_GUEST_BIND(R::kEmptyOperationAddress, &Nothing, "RenderView::EmptyOperation");

KIT_GUEST_DEFINE(RenderView::Create) { CreateOnHeap(ctx, base, R::kSize, &ConstructView); }

KIT_GUEST_DEFINE(RenderView::PoolCreateOrDestroy) {
  static constexpr PooledClass kPool{R::kPoolGuard, R::kPool, 8, ChunkPool4000::Alloc_address,
                                     ChunkPool4000::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructView);
}

KIT_GUEST_DEFINE(RenderView::DeletingDestructor) { RunDeletingDestructor(ctx, base, R::Destruct_address); }

KIT_GUEST_DEFINE(RenderView::ReleaseHeldReferences) {
  kit::Call(ctx, base, RefPtrVector::Clear_address, ctx.r3.u32 + R::kHeldRefs, 1u);
}

KIT_GUEST_DEFINE(RenderView::AssignHeldReference) {
  kit::Call(ctx, base, RefPtr::CopyAssign_address, ctx.r3.u32 + R::kCamera, ctx.r4.u32);
}

KIT_GUEST_DEFINE(RenderView::UpdateCamera) {
  const uint32_t camera = LoadU32(base, ctx.r3.u32 + R::kCamera);
  ctx.r3.u64 = camera != 0 ? kit::Call(ctx, base, SceneObject::UpdateRecursive_address, camera, 1u) : 0;
}

KIT_GUEST_DEFINE(RenderView::RegisterBinding) {
  kit::Call(ctx, base, BindingRecordAdders::AddSixWordRecord_address, HandleTable::kCurrentBindingTable.Get(base),
            R::kBindingNameAddress, 1u, R::kBindingTypeAddress, R::kBindingGetterAddress, R::SetFlags_address, 0u);
}

KIT_GUEST_DEFINE(ParamRecordVector::AppendCopies) {
  const auto [vector, record, n] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t count = LoadU32(base, vector + P::kCount);
  if (LoadU32(base, vector + P::kCapacity) < count + n) kit::Call(ctx, base, P::Grow_address, vector, count + n);
  // Without room nothing is appended; the caller's index still names where it would be.
  if (LoadU32(base, vector + P::kCapacity) >= count + n) {
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t to = LoadU32(base, vector + P::kData) + P::kRecordSize * (count + i);
      kit::StoreU8(base, to + P::kKey, kit::LoadU8(base, record + P::kKey));
      kit::StoreU8(base, to + P::kFlag, kit::LoadU8(base, record + P::kFlag));
      Copy(base, to + P::kValue, record + P::kValue, 16);
    }
    StoreU32(base, vector + P::kCount, count + n);
  }
  ctx.r3.u64 = count;
}

KIT_GUEST_DEFINE(RenderView::SetKeyedParameter) {
  const auto [view, key, value] = kit::Args<uint32_t, uint8_t, uint32_t>(ctx, base);
  const uint32_t table = view + R::kKeyedParameters;
  for (uint32_t i = 0; i < LoadU32(base, table + P::kCount); ++i) {
    const uint32_t record = LoadU32(base, table + P::kData) + P::kRecordSize * i;
    if (kit::LoadU8(base, record + P::kKey) == key) {
      Copy(base, record + P::kValue, value, 16);
      kit::StoreU8(base, record + P::kFlag, 0);
      return;
    }
  }
  kit::GuestFrame frame(ctx, base, P::kRecordSize);
  const uint32_t fresh = frame.Local(0);
  kit::StoreU8(base, fresh + P::kKey, key);
  kit::StoreU8(base, fresh + P::kFlag, 0);
  Copy(base, fresh + P::kValue, value, 16);
  kit::Call(ctx, base, P::AppendCopies_address, table, fresh, 1u);
}

KIT_GUEST_DEFINE(PassState::Reset) {
  const uint32_t state = ctx.r3.u32;
  kit::StoreF32(base, state + PassState::kFloat12, 0.0f);
  kit::StoreF32(base, state + PassState::kFloat16, 0.0f);
  ReleaseSlot(ctx, base, state + PassState::kHeld);
  kit::StoreF32(base, state + PassState::kFloat24, 0.0f);
  kit::StoreF32(base, state + PassState::kFloat28, PassState::kZero.Get(base));
  StoreU32(base, state + PassState::kWord0, 5);
  StoreU32(base, state + PassState::kWord4, 17);
  StoreU32(base, state + PassState::kWord8, 0xFFFFFFFF);
}

KIT_GUEST_DEFINE(RefPtrPair::Construct) {
  for (const uint32_t word : {0u, 4u, 8u}) StoreU32(base, ctx.r3.u32 + word, 0);
  ctx.r3.u64 = ctx.r3.u32;
}

KIT_GUEST_DEFINE(RenderViewJob::Run) {
  const uint32_t job = ctx.r3.u32;
  kit::Call(ctx, base, RendererBase::UpdateViewStates_address, RendererBase::kAddress);
  const uint32_t view = LoadU32(base, job + RenderViewJob::kView);
  if (kit::LoadU8(base, view + R::kHidden) != 0) {
    kit::CallVirtual(ctx, base, view, R::kSlotRender);
  } else {
    kit::Call(ctx, base, R::RenderPass_address, view);
  }
  kit::Call(ctx, base, ReleaseHeldObject_address, job);
}

KIT_GUEST_DEFINE_DESTRUCTOR(RenderViewJob) {
  const uint32_t job = ctx.r3.u32;
  ReleaseSlot(ctx, base, job + RenderViewJob::kView);
  StoreU32(base, job, RefCounted::kVtableAddress);
  ctx.r3.u64 = job;
}

KIT_GUEST_DEFINE(RenderViewJob::DeletingDestructor) {
  RunDeletingDestructor(ctx, base, RenderViewJob::Destruct_address);
}

}  // namespace veskara::guest
