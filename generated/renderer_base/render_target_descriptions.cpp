// Render-target descriptions, built into targets on the job queue, and the callback holders.
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "renderer_base/renderer_base.h"
#include "veskara_pch.h"

namespace veskara::guest {

using T = RenderTargetSpec;

KIT_GUEST_DEFINE(RenderTargetSpec::CreateTarget) {
  const uint32_t spec = ctx.r3.u32;
  const uint32_t target = kit::CallU32(ctx, base, Heap::Alloc_address, T::kTargetSize, 0u);
  if (target != 0) {
    kit::Call(ctx, base, RenderTarget::Construct_address, target, kit::LoadU32(base, spec + T::kWord20) & 0xFFu,
              kit::LoadU32(base, spec + T::kWord8), kit::LoadU32(base, spec + T::kWord12), 0u, 1u, 4u, 1u,
              kit::LoadU32(base, spec + T::kWord16));
  }
  kit::Call(ctx, base, RefPtr::Assign_address, spec + T::kTarget, target);
}

KIT_GUEST_DEFINE_DESTRUCTOR(RenderTargetSpec) {
  const uint32_t spec = ctx.r3.u32;
  ReleaseSlot(ctx, base, spec + T::kTarget);
  kit::StoreU32(base, spec, RefCounted::kVtableAddress);
  ctx.r3.u64 = spec;
}

KIT_GUEST_DEFINE(RenderTargetSpec::Delete) { RunDeletingDestructor(ctx, base, RenderTargetSpec::Destruct_address); }

KIT_GUEST_DEFINE(CallbackHolder::Invoke1) {
  const uint32_t holder = ctx.r3.u32;
  const uint32_t a = ctx.r4.u32, b = ctx.r5.u32;
  if (const uint32_t plain = kit::LoadU32(base, holder + CallbackHolder::kPlainTarget)) {
    kit::Call(ctx, base, plain, a, b);
  } else if (const uint32_t target = kit::LoadU32(base, holder + CallbackHolder::kContextTarget)) {
    kit::Call(ctx, base, target, a, kit::LoadU32(base, holder + CallbackHolder::kContext), b);
  }
}

KIT_GUEST_DEFINE(CallbackHolder::Invoke2) {
  const uint32_t holder = ctx.r3.u32;
  const uint32_t a = ctx.r4.u32, b = ctx.r5.u32, c = ctx.r6.u32;
  if (const uint32_t plain = kit::LoadU32(base, holder + CallbackHolder::kPlainTarget)) {
    kit::Call(ctx, base, plain, a, b, c);
  } else if (const uint32_t target = kit::LoadU32(base, holder + CallbackHolder::kContextTarget)) {
    kit::Call(ctx, base, target, a, kit::LoadU32(base, holder + CallbackHolder::kContext), b, c);
  }
}

KIT_GUEST_DEFINE(CallbackHolder::EmptyA) {}
KIT_GUEST_DEFINE(CallbackHolder::EmptyB) {}

}  // namespace veskara::guest
