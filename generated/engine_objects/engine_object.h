#pragma once
// The root of the engine's own classes: a counted object with a flags word, a name and a 32-bit
// name hash that doubles as its id. Derived records keep these five words at the same offsets.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct EngineObject {
  static constexpr uint32_t kVtable = 0;
  static constexpr uint32_t kRefCount = 4;
  static constexpr uint32_t kFlags = 8;
  static constexpr uint32_t kName = 12;
  static constexpr uint32_t kHash = 16;
  static constexpr uint32_t kSize = 20;
  // Scene objects keep a handle index here and a state word at +36.
  static constexpr uint32_t kHandle = 32;
  static constexpr uint32_t kState = 36;

  static constexpr uint32_t kInitialFlags = 0xF000DB89;
  static constexpr uint32_t kNoHash = 0xFFFFFFFF;
  static constexpr uint32_t kFlagRegistered = 0x10;
  static constexpr uint32_t kFlagFromClass = 0x20;
  static constexpr uint32_t kFlagOwnsName = 0x40;
  // The bits that SetFlags takes from its argument; the others are kept.
  static constexpr uint32_t kSettableFlags = 0xE0001B81;

  // Virtual slots.
  static constexpr uint32_t kSlotDestroy = 1;
  static constexpr uint32_t kSlotReleaseDestroy = 2;
  static constexpr uint32_t kSlotManager = 3;
  static constexpr uint32_t kSlotClassInfo = 4;
  static constexpr uint32_t kSlotMadeClassInfo = 5;
  static constexpr uint32_t kSlotDeactivate = 7;
  static constexpr uint32_t kSlotSetName = 9;
  static constexpr uint32_t kSlotFlagsChanged = 10;

  static constexpr uint32_t kVtableAddress = 0x8200FA80;
  static constexpr uint32_t kDefaultNameAddress = 0x8203BD3C;
  // The scene's flattened handle table: the base of its 16-byte entries is this global.
  static constexpr kit::GuestGlobal<uint32_t> kHandleTableBase{0x8263FBAC};
  static constexpr uint32_t kHandleIndexMask = 0x0FFFFFFF;
  static constexpr uint32_t kHandleEntrySize = 16;
  static constexpr uint32_t kHandleEntryFlags = 4;
  static constexpr uint32_t kHandleEntryState = 8;

  KIT_GUEST_METHOD(SetFlags, 0x82336000);                // (object, flags) -> slot 10's result
  KIT_GUEST_METHOD(ReleaseToManager, 0x82336058);        // (object)
  KIT_GUEST_METHOD(UnregisterFromManager, 0x823360F8);   // (object)
  KIT_GUEST_CONSTRUCTOR(0x82336158);               // (object)
  KIT_GUEST_DESTRUCTOR(0x82336190);                // (object)
  KIT_GUEST_METHOD(SetName, 0x823361F0);                 // (object, hash, text, copy byte)
  KIT_GUEST_METHOD(Rename, 0x823362C8);                  // (object, hash, text, copy byte)
  KIT_GUEST_METHOD(SyncHandleFlags, 0x823364C0);         // (object)
  KIT_GUEST_METHOD(SyncHandleState, 0x823364F0);         // (object)
  KIT_GUEST_METHOD(CopyConstruct, 0x82336D20);           // (object, source) -> object
  KIT_GUEST_METHOD(ReleaseDestroy, 0x82336D88);          // (object, count) -> count
  KIT_GUEST_METHOD(OnLastRelease, 0x82336E10);           // (object, count) -> count
  KIT_GUEST_METHOD(RegisterClassBindings, 0x8233A6D0);   // (): static initialiser
};

// Event subscription of engine objects with the global event dispatcher.
KIT_GUEST_FUNCTION(SubscribeEvent, 0x82336028);    // (object, event id) -> dispatcher's result
KIT_GUEST_FUNCTION(UnsubscribeEvent, 0x82336040);  // (object, event id or -1 for all)
// A camera and view operation entered under two more addresses.
KIT_GUEST_FUNCTION(ViewEntryForward, 0x823360A8);
KIT_GUEST_FUNCTION(ViewEntryForwardShifted, 0x82336148);
// (out reference slot, owner, creator record)
KIT_GUEST_FUNCTION(CreateLinkedObject, 0x82339D38);

struct EventDispatcher {
  static constexpr uint32_t kAddress = 0x8265EFF0;  // the engine's one dispatcher
  KIT_GUEST_METHOD(Update, 0x823E4D58);       // (dispatcher)
  KIT_GUEST_METHOD(Subscribe, 0x823E4E08);    // (dispatcher, object, event id)
  KIT_GUEST_METHOD(Unsubscribe, 0x823E4FE0);  // (dispatcher, object, event id)
};

struct CameraView {
  KIT_GUEST_METHOD(EnterShifted, 0x823C3470);
  KIT_GUEST_METHOD(Enter, 0x823C4298);
};

}  // namespace veskara::guest
