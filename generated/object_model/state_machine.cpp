// The state machine: switching by id, the enter, update and exit phases of the current state's
// handler, and the counted list that holds the states.

#include "object_model/state_machine.h"

#include "engine_objects/class_accessors.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using M = StateMachine;

namespace {

uint32_t Flags(const uint8_t* base, uint32_t machine) { return LoadU32(base, machine + M::kFlags); }
void SetFlags(uint8_t* base, uint32_t machine, uint32_t flags) { StoreU32(base, machine + M::kFlags, flags); }

// Runs one phase of the current state's handler with `running` raised while it runs, then
// `done` set. A node without a handler has nothing to call; its phase still counts as run.
void RunPhase(kit::PPCContext& ctx, uint8_t* base, uint32_t machine, uint32_t phase, uint32_t running,
              uint32_t done) {
  const uint32_t node = LoadU32(base, machine + M::kCurrent);
  SetFlags(base, machine, Flags(base, machine) | running);
  const uint32_t handler = LoadU32(base, node + StateNode::kHandler);
  if (handler != 0) kit::CallVirtual(ctx, base, handler, M::kHandlerSlotPhase, phase);
  SetFlags(base, machine, (Flags(base, machine) & ~running) | done);
}

// Hands the machine an empty slot, which releases its list.
void DropStateList(kit::PPCContext& ctx, uint8_t* base, uint32_t machine) {
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t slot = frame.Local(0);
  StoreU32(base, slot, 0);
  kit::Call(ctx, base, M::TakeStateList_address, machine, slot);
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(StateMachine) {
  const uint32_t machine = ctx.r3.u32;
  StoreU32(base, machine, M::kVtableAddress);
  SetFlags(base, machine, 0);
  StoreU32(base, machine + M::kPendingId, 0xFFFFFFFF);
  StoreU32(base, machine + M::kCurrent, 0);
  StoreU32(base, machine + M::kPrevious, 0);
  StoreU32(base, machine + M::kList, 0);
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t slot = frame.Local(0);
  const uint32_t list = kit::CallU32(ctx, base, Heap::Alloc_address, StateList::kSize, 0u);
  if (list != 0) {
    StoreU32(base, list, StateList::kVtableAddress);
    StoreU32(base, list + RefCounted::kRefCount, 0);
    StoreU32(base, list + StateList::kFirst, 0);
    StoreU32(base, list + StateList::kWord12, StateList::kInitialWord12);
    AddRef(base, list);
  }
  StoreU32(base, slot, list);
  kit::Call(ctx, base, M::TakeStateList_address, machine, slot);
  ctx.r3.u64 = machine;
}

KIT_GUEST_DEFINE(StateMachine::TakeStateList) {
  const uint32_t machine = ctx.r3.u32;
  const uint32_t slot = ctx.r4.u32;
  ReleaseSlot(ctx, base, machine + M::kList);
  const uint32_t list = LoadU32(base, slot);
  StoreU32(base, machine + M::kList, list);
  if (list != 0) AddRef(base, list);
  ReleaseSlot(ctx, base, slot);
}

KIT_GUEST_DEFINE(StateMachine::SwitchState) {
  const uint32_t machine = ctx.r3.u32;
  const uint32_t pending = LoadU32(base, machine + M::kPendingId);
  if (pending == 0xFFFFFFFF) return;
  kit::Call(ctx, base, M::ExitState_address, machine);
  StoreU32(base, machine + M::kPrevious, LoadU32(base, machine + M::kCurrent));
  const uint32_t list = LoadU32(base, machine + M::kList);
  uint32_t node = list != 0 ? LoadU32(base, list + StateList::kFirst) : 0;  // no list: no states
  while (node != 0 && LoadU32(base, node + StateNode::kId) != pending) node = LoadU32(base, node + StateNode::kNext);
  StoreU32(base, machine + M::kCurrent, node);
  if (node != 0) SetFlags(base, machine, Flags(base, machine) & ~(M::kEntered | M::kUpdated | M::kExited));
  StoreU32(base, machine + M::kPendingId, 0xFFFFFFFF);
}

KIT_GUEST_DEFINE(StateMachine::ExitState) {
  const uint32_t machine = ctx.r3.u32;
  if (LoadU32(base, machine + M::kCurrent) == 0) return;
  RunPhase(ctx, base, machine, M::kPhaseExit, M::kExiting, M::kExited);
}

KIT_GUEST_DEFINE(StateMachine::RunState) {
  const uint32_t machine = ctx.r3.u32;
  if (LoadU32(base, machine + M::kCurrent) == 0 || (Flags(base, machine) & M::kExited) != 0) return;
  if ((Flags(base, machine) & M::kEntered) == 0) {
    RunPhase(ctx, base, machine, M::kPhaseEnter, M::kEntering, M::kEntered);
  } else {
    RunPhase(ctx, base, machine, M::kPhaseUpdate, M::kUpdating, M::kUpdated);
  }
}

KIT_GUEST_DEFINE_DESTRUCTOR(StateMachineBase) {
  const uint32_t machine = ctx.r3.u32;
  StoreU32(base, machine, StateMachineBase::kVtableAddress);
  if (Flags(base, machine) & M::kOwnsList) {
    DropStateList(ctx, base, machine);
    SetFlags(base, machine, Flags(base, machine) & ~M::kOwnsList);
  }
  ReleaseSlot(ctx, base, machine + M::kList);
  ctx.r3.u64 = machine;
}

KIT_GUEST_DEFINE(StateMachineBase::Destroy) { RunDeletingDestructor(ctx, base, StateMachineBase::Destruct_address); }

KIT_GUEST_DEFINE_DESTRUCTOR(StateMachine) {
  const uint32_t machine = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, machine, M::kVtableAddress);
  DropStateList(ctx, base, machine);
  kit::Call(ctx, base, StateMachineBase::Destruct_address, machine);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, machine);
  ctx.r3.u64 = machine;
}

KIT_GUEST_DEFINE(StateList::Remove) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t node = ctx.r4.u32;
  const uint32_t next = LoadU32(base, node + StateNode::kNext);
  uint32_t at = LoadU32(base, list + StateList::kFirst);
  if (at == node) {
    StoreU32(base, list + StateList::kFirst, next);
  } else {
    while (at != 0 && LoadU32(base, at + StateNode::kNext) != node) at = LoadU32(base, at + StateNode::kNext);
    if (at == 0) return;  // not in the list: nothing to unlink or destroy
    StoreU32(base, at + StateNode::kNext, next);
  }
  StoreU32(base, node + StateNode::kNext, 0);
  const uint32_t node_flags = LoadU32(base, node + StateNode::kFlags);
  if ((node_flags & StateNode::kOwned) == 0) return;
  const uint32_t handler = LoadU32(base, node + StateNode::kHandler);
  if (handler != 0) kit::CallVirtual(ctx, base, handler, StateNode::kHandlerSlotDestroy, 1u);
  StoreU32(base, node + StateNode::kHandler, 0);
  StoreU32(base, node + StateNode::kFlags, node_flags & ~StateNode::kOwned);
  kit::Call(ctx, base, Heap::Free_address, node);
}

KIT_GUEST_DEFINE_DESTRUCTOR(StateList) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  for (uint32_t node; (node = LoadU32(base, list + StateList::kFirst)) != 0;) {
    kit::Call(ctx, base, StateList::Remove_address, list, node);
  }
  StoreU32(base, list, RefCounted::kVtableAddress);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, list);
  ctx.r3.u64 = list;
}

KIT_GUEST_BIND(StateMachine::GetType_address, &ReturnConstant<StateMachine::kTypeDescriptorAddress>,
               "StateMachine::GetType");
KIT_GUEST_BIND(StateMachineBase::GetType_address, &ReturnConstant<StateMachineBase::kTypeDescriptorAddress>,
               "StateMachineBase::GetType");

}  // namespace veskara::guest
