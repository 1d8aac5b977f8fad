#pragma once
// The storage base class of the save storage (a manager): one replaceable held object, a counted
// reference, a name and a lock. Its listeners join the profile manager's list
// (engine_base/profile_manager.h). The engine base calls the class SaveStorage; that name is
// the derived save storage's here.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct StorageBase {
  static constexpr uint32_t kReference = 128;  // counted
  static constexpr uint32_t kState = 132;
  static constexpr uint32_t kCached = 136;
  static constexpr uint32_t kSupplier = 140;
  static constexpr uint32_t kHeld = 144;       // owned
  static constexpr uint32_t kName = 156;       // String
  static constexpr uint32_t kFlagByte = 160;   // u8 (its word cleared at construction)
  static constexpr uint32_t kWord164 = 164;
  static constexpr uint32_t kLock = 168;       // critical section
  static constexpr uint32_t kReady = 196;      // u8
  static constexpr uint32_t kConstructorClearedFlags = 0x80;
  static constexpr uint32_t kSlotDestroy = 1;  // of the held object: with 1, destroy and free
  static constexpr uint32_t kVtableAddress = 0x82010D88;
  static constexpr kit::GuestGlobal<uint32_t> kNamePointer{0x82559E3C};
  KIT_GUEST_CONSTRUCTOR(0x8234BB50);                 // (object) -> object
  KIT_GUEST_DESTRUCTOR(0x8234BBF0);                  // (object)
  KIT_GUEST_METHOD(DeletingDestructor, 0x8234BC90);  // (object, flags) -> object
  KIT_GUEST_METHOD(GetHeldObject, 0x8234BAD8);       // (object) -> held object
  KIT_GUEST_METHOD(SetFlagByte, 0x8234BCE0);         // (object) -> 1
  KIT_GUEST_METHOD(NewRecord, 0x8234BAE0);           // () -> a 32-byte record or 0
  static constexpr uint32_t kRecordVtableAddress = 0x82034A50;
};

// A manager holding eight counted references (a global instance destroyed at exit).
struct EightReferenceManager {
  static constexpr uint32_t kReferences = 128;
  static constexpr uint32_t kReferenceCount = 8;
  static constexpr uint32_t kVtableAddress = 0x82010E18;
  KIT_GUEST_DESTRUCTOR(0x8234BCF8);                  // (manager)
  KIT_GUEST_METHOD(DeletingDestructor, 0x8234BFE0);  // (manager, flags) -> manager
};

// A class with one owned heap block over the linked engine object of the ray-query code.
struct LinkedBlockObject {
  static constexpr uint32_t kBlock = 112;
  static constexpr uint32_t kVtableAddress = 0x82010EA8;
  KIT_GUEST_DESTRUCTOR(0x8234C030);                  // (object)
  KIT_GUEST_METHOD(DeletingDestructor, 0x8234C090);  // (object, flags) -> object
};
struct LinkedEngineObject {
  KIT_GUEST_DESTRUCTOR(0x82398500);  // (object)
};

}  // namespace veskara::guest
