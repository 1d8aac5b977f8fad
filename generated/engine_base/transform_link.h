#pragma once
// The transform link of a positioned object (second base at +108): a counted reference to a
// linked physics body that each committed transform pushes its pose into.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct TransformLink {
  static constexpr uint32_t kTarget = 4;     // counted body reference
  static constexpr uint32_t kOwner = 8;      // the positioned object
  static constexpr uint32_t kSavedFlag = 12; // u8: the body's flag 0x40 when switched off
  static constexpr uint32_t kVtableAddress = 0x82010518;
  static constexpr uint32_t kServicesAddress = 0x82642A5C;  // the engine services record
  // Slots of the link (the embedding class provides 1 and 2).
  static constexpr uint32_t kSlotMayActivate = 1;
  static constexpr uint32_t kSlotAskOwnerFlag = 2;
  static constexpr uint32_t kSlotQuery3 = 3;
  // The linked body's fields and slots.
  static constexpr uint32_t kBodyVectorA = 96;
  static constexpr uint32_t kBodyVectorB = 112;
  static constexpr uint32_t kBodyFlags = 208;
  static constexpr uint32_t kBodyOff = 0x40;
  static constexpr uint32_t kBodyServices = 224;
  static constexpr uint32_t kBodyPosition = 256;
  static constexpr uint32_t kBodyOrientation = 336;
  static constexpr uint32_t kBodyOffset = 448;
  static constexpr uint32_t kBodyPosition2 = 480;
  static constexpr uint32_t kBodyOrientation2 = 496;
  static constexpr uint32_t kBodyPushedByte = 698;
  static constexpr uint32_t kBodySlotActivate = 16;
  static constexpr uint32_t kBodySlotSetOwner = 17;
  static constexpr uint32_t kServicesSlotBusy = 14;

  KIT_GUEST_METHOD(Init, 0x8234AE60);                // (link, owner)
  KIT_GUEST_METHOD(Push, 0x8234AEB8);                // (link)
  KIT_GUEST_METHOD(SetTarget, 0x8234B268);           // (link, slot holding the body or 0)
  KIT_GUEST_METHOD(Deactivate, 0x8234B380);          // (link)
  KIT_GUEST_DESTRUCTOR(0x8234B2E8);                  // (link)
  KIT_GUEST_METHOD(DeletingDestructor, 0x82346420);  // (link, flags) -> link
  KIT_GUEST_METHOD(HasTarget, 0x8234B1F8);           // (link) -> 1 or 0
  KIT_GUEST_METHOD(GetTargetVectors, 0x8234B210);    // (link, 32-byte out) -> 1 or 0
  KIT_GUEST_METHOD(TestTarget, 0x8234B170);          // (link) -> 1 or 0
  KIT_GUEST_METHOD(SyncTargetActivity, 0x8234B088);  // (link, force byte)
};

}  // namespace veskara::guest
