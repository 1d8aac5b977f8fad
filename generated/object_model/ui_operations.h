#pragma once
// The child visitor, the state handlers' phase dispatch, running a state machine until it
// settles, the string's text accessor and the small virtual operations beside them.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct SceneObjectVisits {
  static constexpr uint32_t kVisitedTypeAddress = 0x8200FA0C;
  // (context, parent, visitor, argument, descend byte) -> the child a visitor stopped at, or 0
  KIT_GUEST_METHOD(VisitChildren, 0x8208F1B8);
};

struct StateHandler {
  static constexpr uint32_t kPhase = 8;
  static constexpr uint32_t kSlotEnter = 1;
  static constexpr uint32_t kSlotUpdate = 2;
  static constexpr uint32_t kSlotExit = 3;
  KIT_GUEST_METHOD(HandlePhase, 0x8208EBC8);  // (handler, phase 1..3) -> the operation's result
};

struct StateMachineRunner {
  KIT_GUEST_METHOD(RunUntilSettled, 0x8208F710);  // (machine)
};

struct StringText {
  KIT_GUEST_METHOD(CStr, 0x8208EF70);  // (string slot) -> its text, or the image's empty text
};

// Operations the image's virtual tables reach.
struct UiVirtualOperations {
  KIT_GUEST_METHOD(VirtualByteAt8, 0x8208EC58);
  KIT_GUEST_METHOD(VirtualWordAt36, 0x8208EF68);
  KIT_GUEST_METHOD(SetByte136, 0x8208F198);
  KIT_GUEST_METHOD(GetByte136, 0x8208F1A0);
  KIT_GUEST_METHOD(SetByte137, 0x8208F178);
  KIT_GUEST_METHOD(GetByte137, 0x8208F180);
  KIT_GUEST_METHOD(SetHalf138, 0x8208F188);
  KIT_GUEST_METHOD(GetHalf138, 0x8208F190);
  KIT_GUEST_METHOD(SetByteWord140, 0x8208F168);
  KIT_GUEST_METHOD(GetByteWord140, 0x8208F760);
  KIT_GUEST_METHOD(SetWord168, 0x8208F160);
  KIT_GUEST_METHOD(GetWord164, 0x8208F758);
  KIT_GUEST_METHOD(CopyWordAt132, 0x8208F1A8);  // (destination, object): *destination = object +132
  KIT_GUEST_METHOD(GetConstantFloat, 0x8208ECD8);
  KIT_GUEST_METHOD(ForwardSlot6, 0x8208EC28);
  KIT_GUEST_METHOD(ForwardSlot33, 0x8208EC60);
  KIT_GUEST_METHOD(ForwardSlot6FromLink, 0x8208EC40);
  KIT_GUEST_METHOD(ReturnTrueFromLink, 0x8208EC38);
  KIT_GUEST_METHOD(SyncHandleFlagsEntry, 0x8208ECE8);
  KIT_GUEST_METHOD(SumWithAttachment, 0x8208EC70);  // (object, value, -, count) -> sum, also at +184
  // SumWithAttachment's fields: the holder at +128 whose word +84 is the attachment, the slot
  // it adds to and where the sum is kept.
  static constexpr uint32_t kHolder = 128;
  static constexpr uint32_t kHolderAttachment = 84;
  static constexpr uint32_t kSlotAmount = 34;
  static constexpr uint32_t kSum = 184;
};

KIT_GUEST_FUNCTION(ReturnTrue, 0x82134390);  // () -> 1

KIT_GUEST_FUNCTION(QueryAttachmentAmount, 0x82295D08);  // (object, mode, value) -> amount

}  // namespace veskara::guest
