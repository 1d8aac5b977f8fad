// The object model's copy of a counted reference from one slot into another.
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(RefPtr::CopyAssign) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t object = kit::LoadU32(base, ctx.r4.u32);
  // The new reference is taken first, so copying a slot onto itself keeps the object alive.
  if (object != 0) AddRef(base, object);
  const uint32_t old = kit::LoadU32(base, slot);
  kit::StoreU32(base, slot, object);
  if (old != 0) ReleaseRef(ctx, base, old);
  ctx.r3.u64 = slot;
}

}  // namespace veskara::guest
