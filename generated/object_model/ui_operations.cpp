#include "object_model/ui_operations.h"

#include "engine_objects/class_accessors.h"
#include "engine_objects/engine_object.h"
#include "object_model/state_machine.h"
#include "scene_objects/scene_object.h"
#include "strings/string.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;

namespace {

bool DerivesFrom(kit::PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t wanted) {
  for (uint32_t type = kit::CallVirtualU32(ctx, base, object, 0); type != 0; type = LoadU32(base, type)) {
    if (type == wanted) return true;
  }
  return false;
}

uint32_t Visit(kit::PPCContext& ctx, uint8_t* base, uint32_t parent, uint32_t visitor, uint32_t argument,
               bool descend) {
  for (uint32_t child = LoadU32(base, parent + SceneObject::kFirstChild); child != 0;
       child = LoadU32(base, child + SceneObject::kNextSibling)) {
    if (DerivesFrom(ctx, base, child, SceneObjectVisits::kVisitedTypeAddress) &&
        static_cast<int32_t>(kit::CallU32(ctx, base, visitor, child, argument)) < 0) {
      return child;
    }
    if (descend) {
      if (const uint32_t found = Visit(ctx, base, child, visitor, argument, true); found != 0) return found;
    }
  }
  return 0;
}

// Calls the object's own virtual slot with the registers as they are.
template <uint32_t kSlot, uint32_t kShift>
void ForwardToSlot(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = ctx.r3.u32 - kShift;
  kit::Call(ctx, base, kit::VirtualFunction(base, ctx.r3.u32, kSlot));
}

template <uint32_t kOffset>
void StoreByte(kit::PPCContext& ctx, uint8_t* base) { kit::StoreU8(base, ctx.r3.u32 + kOffset, ctx.r4.u8); }
template <uint32_t kOffset>
void LoadByte(kit::PPCContext& ctx, uint8_t* base) { ctx.r3.u64 = kit::LoadU8(base, ctx.r3.u32 + kOffset); }

}  // namespace

KIT_GUEST_DEFINE(SceneObjectVisits::VisitChildren) {
  const auto [context, parent, visitor, argument, descend] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint8_t>(ctx, base);
  (void)context;
  ctx.r3.u64 = Visit(ctx, base, parent, visitor, argument, descend == 1);
}

KIT_GUEST_DEFINE(StateHandler::HandlePhase) {
  using H = StateHandler;
  const uint32_t handler = ctx.r3.u32;
  const uint32_t phase = ctx.r4.u32;
  StoreU32(base, handler + H::kPhase, phase);
  switch (phase) {
    case 1: ctx.r3.u64 = kit::CallVirtual(ctx, base, handler, H::kSlotEnter, 1u); break;
    case 2: ctx.r3.u64 = kit::CallVirtual(ctx, base, handler, H::kSlotUpdate, 2u); break;
    case 3: ctx.r3.u64 = kit::CallVirtual(ctx, base, handler, H::kSlotExit, 0u); break;
    default: ctx.r3.u64 = 0; break;
  }
}

KIT_GUEST_DEFINE(StateMachineRunner::RunUntilSettled) {
  const uint32_t machine = ctx.r3.u32;
  do {
    kit::Call(ctx, base, StateMachine::SwitchState_address, machine);
    kit::Call(ctx, base, StateMachine::RunState_address, machine);
  } while (LoadU32(base, machine + StateMachine::kPendingId) != 0xFFFFFFFF);
}

KIT_GUEST_DEFINE(StringText::CStr) {
  const uint32_t text = LoadU32(base, ctx.r3.u32);
  ctx.r3.u64 = text != 0 ? text : String::kEmptyTextAddress;
}

using O = UiVirtualOperations;
KIT_GUEST_BIND(O::VirtualByteAt8_address, &LoadByte<8>, "UiVirtualOperations::VirtualByteAt8");
KIT_GUEST_BIND(O::VirtualWordAt36_address, &ReturnWordAtOffset<36>, "UiVirtualOperations::VirtualWordAt36");
KIT_GUEST_BIND(O::SetByte136_address, &StoreByte<136>, "UiVirtualOperations::SetByte136");
KIT_GUEST_BIND(O::GetByte136_address, &LoadByte<136>, "UiVirtualOperations::GetByte136");
KIT_GUEST_BIND(O::SetByte137_address, &StoreByte<137>, "UiVirtualOperations::SetByte137");
KIT_GUEST_BIND(O::GetByte137_address, &LoadByte<137>, "UiVirtualOperations::GetByte137");
KIT_GUEST_DEFINE(UiVirtualOperations::SetHalf138) { kit::StoreU16(base, ctx.r3.u32 + 138, ctx.r4.u16); }
KIT_GUEST_DEFINE(UiVirtualOperations::GetHalf138) { ctx.r3.u64 = kit::LoadU16(base, ctx.r3.u32 + 138); }
KIT_GUEST_DEFINE(UiVirtualOperations::SetByteWord140) { StoreU32(base, ctx.r3.u32 + 140, ctx.r4.u8); }
KIT_GUEST_DEFINE(UiVirtualOperations::GetByteWord140) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + 140) & 0xFF; }
KIT_GUEST_DEFINE(UiVirtualOperations::SetWord168) { StoreU32(base, ctx.r3.u32 + 168, ctx.r4.u32); }
KIT_GUEST_BIND(O::GetWord164_address, &ReturnWordAtOffset<164>, "UiVirtualOperations::GetWord164");
KIT_GUEST_DEFINE(UiVirtualOperations::CopyWordAt132) { StoreU32(base, ctx.r3.u32, LoadU32(base, ctx.r4.u32 + 132)); }
KIT_GUEST_DEFINE(UiVirtualOperations::GetConstantFloat) { ctx.f1.f64 = kit::LoadF32(base, 0x8202EA68); }
KIT_GUEST_BIND(O::ForwardSlot6_address, (&ForwardToSlot<6, 0>), "UiVirtualOperations::ForwardSlot6");
KIT_GUEST_BIND(O::ForwardSlot33_address, (&ForwardToSlot<33, 0>), "UiVirtualOperations::ForwardSlot33");
KIT_GUEST_BIND(O::ForwardSlot6FromLink_address, (&ForwardToSlot<6, 120>), "UiVirtualOperations::ForwardSlot6FromLink");
KIT_GUEST_BIND(ReturnTrue_address, &ReturnConstant<1>, "ReturnTrue");
KIT_GUEST_BIND(O::ReturnTrueFromLink_address, (&ContinueFromSecondaryBase<120, ReturnTrue_address>),
               "UiVirtualOperations::ReturnTrueFromLink");
KIT_GUEST_DEFINE(UiVirtualOperations::SyncHandleFlagsEntry) {
  kit::Call(ctx, base, EngineObject::SyncHandleFlags_address, ctx.r3.u32);
}

KIT_GUEST_DEFINE(UiVirtualOperations::SumWithAttachment) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t value = ctx.r4.u32;
  const uint32_t count = ctx.r6.u32;
  const uint32_t holder = LoadU32(base, object + O::kHolder);
  const uint32_t attachment = holder != 0 ? LoadU32(base, holder + O::kHolderAttachment) : 0;
  const uint32_t d = attachment != 0 ? kit::CallU32(ctx, base, QueryAttachmentAmount_address, attachment, value, count) : 0;
  const uint32_t e = kit::CallVirtualU32(ctx, base, object, O::kSlotAmount, value, count + d);
  StoreU32(base, object + O::kSum, d + e);
  ctx.r3.u64 = d + e;
}

}  // namespace veskara::guest
