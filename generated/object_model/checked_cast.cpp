#include "object_model/checked_cast.h"

#include "veskara_pch.h"

namespace veskara::guest {

void CheckedCast(kit::PPCContext& ctx, uint8_t* base, uint32_t target) {
  const uint32_t object = ctx.r3.u32;
  if (object == 0) return;  // r3 is already 0: no virtual call
  uint32_t descriptor = kit::CallVirtualU32(ctx, base, object, TypeDescriptor::kSlotGetType);
  // The exact class matches on the first comparison, before any parent is read.
  while (descriptor != target) {
    descriptor = kit::LoadU32(base, descriptor + TypeDescriptor::kParent);
    if (descriptor == 0) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(CastToFamilyEntity) { CheckedCast(ctx, base, FamilyEntity::kTypeDescriptorAddress); }
KIT_GUEST_DEFINE(CastToScriptAwareObject) {
  CheckedCast(ctx, base, ScriptAwareObject::kTypeDescriptorAddress);
}
KIT_GUEST_DEFINE(CastToComponent) { CheckedCast(ctx, base, Component::kTypeDescriptorAddress); }
KIT_GUEST_DEFINE(CastToActor) { CheckedCast(ctx, base, Actor::kTypeDescriptorAddress); }

}  // namespace veskara::guest
