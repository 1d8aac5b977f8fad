#pragma once
// The phase-driven state machine that the interface manager embeds, and the shared, counted
// list of its states. A state's handler receives the phase code in its virtual slot 4.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct StateMachine {
  static constexpr uint32_t kFlags = 4;
  static constexpr uint32_t kPendingId = 8;  // -1 = none
  static constexpr uint32_t kCurrent = 12;   // state node, 0 = none
  static constexpr uint32_t kPrevious = 16;
  static constexpr uint32_t kList = 20;      // RefPtr to the StateList
  static constexpr uint32_t kSize = 24;

  static constexpr uint32_t kEntered = 0x01;
  static constexpr uint32_t kUpdated = 0x02;
  static constexpr uint32_t kExited = 0x04;
  static constexpr uint32_t kEntering = 0x08;
  static constexpr uint32_t kUpdating = 0x10;
  static constexpr uint32_t kExiting = 0x20;
  static constexpr uint32_t kOwnsList = 0x80;

  static constexpr uint32_t kPhaseEnter = 1;
  static constexpr uint32_t kPhaseUpdate = 2;
  static constexpr uint32_t kPhaseExit = 3;
  static constexpr uint32_t kHandlerSlotPhase = 4;

  static constexpr uint32_t kVtableAddress = 0x82032610;
  static constexpr uint32_t kTypeDescriptorAddress = 0x820317E4;

  KIT_GUEST_CONSTRUCTOR(0x820909F8);  // (machine)
  KIT_GUEST_DESTRUCTOR(0x82090C38);   // (machine, flags) -> machine: the deleting form
  KIT_GUEST_METHOD(TakeStateList, 0x820901A0);  // (machine, RefPtr slot): the slot ends empty
  KIT_GUEST_METHOD(SwitchState, 0x82090840);    // (machine)
  KIT_GUEST_METHOD(ExitState, 0x820908D0);      // (machine)
  KIT_GUEST_METHOD(RunState, 0x82090940);       // (machine)
  KIT_GUEST_METHOD(GetType, 0x82090CA8);
};

struct StateMachineBase {
  static constexpr uint32_t kVtableAddress = 0x82032620;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8202E670;

  KIT_GUEST_DESTRUCTOR(0x82090098);         // (machine)
  KIT_GUEST_METHOD(Destroy, 0x82090150);    // (machine, flags) -> machine: the deleting form
  KIT_GUEST_METHOD(GetType, 0x82090088);
};

// A counted list of state nodes.
struct StateList {
  static constexpr uint32_t kFirst = 8;
  static constexpr uint32_t kWord12 = 12;
  static constexpr uint32_t kInitialWord12 = 4;
  static constexpr uint32_t kSize = 16;
  static constexpr uint32_t kVtableAddress = 0x82032628;

  KIT_GUEST_DESTRUCTOR(0x82090AD0);         // (list, flags) -> list: the deleting form
  KIT_GUEST_METHOD(Remove, 0x82090B58);     // (list, node in the list)
};

struct StateNode {
  static constexpr uint32_t kNext = 0;
  static constexpr uint32_t kId = 4;
  static constexpr uint32_t kHandler = 8;
  static constexpr uint32_t kFlags = 12;
  static constexpr uint32_t kOwned = 0x1;  // the list owns the node and its handler
  static constexpr uint32_t kHandlerSlotDestroy = 0;
};

}  // namespace veskara::guest
