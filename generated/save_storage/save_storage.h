#pragma once
// The save storage: the engine object through which the front-end screens start saving and
// loading and the save-game routines report progress; one step of its current operation runs
// per update. Its second base listens for sign-out and device changes. Two queries over the
// content service say whether a device is connected and whether it has room for a save.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct SaveStorage {
  static constexpr uint32_t kFlags = 8;
  static constexpr uint32_t kState = 132;
  static constexpr uint32_t kCompanion = 136;
  static constexpr uint32_t kFactory = 140;
  static constexpr uint32_t kHeld = 144;          // held content (+8 its device id)
  static constexpr uint32_t kFirstParameter = 148;
  static constexpr uint32_t kSaveSize = 152;
  static constexpr uint32_t kContentName = 156;   // String
  static constexpr uint32_t kDropOnSave = 196;    // byte
  static constexpr uint32_t kListener = 200;      // second base
  static constexpr uint32_t kListenerWord = 204;
  static constexpr uint32_t kUserSlot = 208;      // SignInTable slot record
  static constexpr uint32_t kDeviceLost = 212;    // byte
  static constexpr uint32_t kDeviceLatch = 213;   // byte
  static constexpr uint32_t kDevice = 220;
  static constexpr uint32_t kSlots = 224;         // PtrArray of 32 object slots
  static constexpr uint32_t kSlotData = 236;
  static constexpr uint32_t kProgress = 240;
  static constexpr uint32_t kOperation = 244;
  static constexpr uint32_t kFollowUp = 248;
  static constexpr uint32_t kWord256 = 256;       // an owned String (zero when empty)
  static constexpr uint32_t kWord260 = 260;
  static constexpr uint32_t kSlotCount = 32;

  static constexpr uint32_t kHeldDevice = 8;
  static constexpr uint32_t kCompanionBusy = 4;   // byte of the companion
  static constexpr uint32_t kSlotRecordState = 4; // sign-in state of a user slot record, -1 out
  static constexpr uint32_t kSlotRecordWord = 8;
  static constexpr uint32_t kMinimumSaveSize = 0x100000;

  static constexpr uint32_t kVtableAddress = 0x8200FF78;
  static constexpr uint32_t kListenerVtableAddress = 0x8200FF68;
  static constexpr uint32_t kListenerBaseVtableAddress = 0x8200FF54;
  static constexpr uint32_t kTypeDescriptorAddress = 0x82010D68;
  static constexpr uint32_t kClassInfoAddress = 0x82559E40;
  static constexpr kit::GuestGlobal<uint32_t> kClassWord{0x82643CB8};
  static constexpr uint32_t kNamePointerAddress = 0x82559E3C;
  static constexpr uint32_t kProviderAddress = 0x8201AE58;
  static constexpr uint32_t kListenerListAddress = 0x82643194;
  static constexpr uint32_t kNumberMarkerAddress = 0x8200FF64;

  // Operation numbers.
  static constexpr uint32_t kEnumerate = 1;
  static constexpr uint32_t kWrite = 3;
  static constexpr uint32_t kRead = 4;

  KIT_GUEST_CONSTRUCTOR(0x82341508);                   // (storage)
  KIT_GUEST_DESTRUCTOR(0x82340F18);                    // (storage)
  KIT_GUEST_METHOD(DeleteThis, 0x823414B8);            // (storage, flag) -> storage
  KIT_GUEST_METHOD(DeleteFromListener, 0x82340FD0);    // (listener, flag) -> storage
  KIT_GUEST_METHOD(Initialise, 0x82340CA0);            // (storage) -> 1
  // (storage) -> the operation's result. Callers elsewhere call it running an operation step.
  KIT_GUEST_METHOD(RunRequest, 0x82340AD8);
  KIT_GUEST_METHOD(BeginRequests, 0x82341200);         // (storage)
  KIT_GUEST_METHOD(HasRoom, 0x82340B90);               // (storage, device id) -> 1 or 0
  KIT_GUEST_METHOD(SetState, 0x82340A58);              // (storage, state)
  KIT_GUEST_METHOD(GetCached, 0x82340D30);             // (storage) -> companion
  KIT_GUEST_METHOD(SetOperation, 0x82340E98);          // (storage, operation)
  // (storage, user slot, first, second, content name String by value, mode byte)
  KIT_GUEST_METHOD(BeginSave, 0x82340FE8);
  KIT_GUEST_METHOD(BeginLoad, 0x82341110);             // (storage, user slot, first, second, mode)
  KIT_GUEST_METHOD(Update, 0x82340C50);                // (storage)
  KIT_GUEST_METHOD(ClearSlots, 0x82341460);            // (storage)
  KIT_GUEST_METHOD(GetUserSlotWord, 0x82340AC8);       // (storage) -> word
  KIT_GUEST_METHOD(OnSignInChanged, 0x82341278);       // (listener, user slot record)
  KIT_GUEST_METHOD(OnDeviceChanged, 0x823412E8);       // (listener)
  KIT_GUEST_METHOD(GetDeviceId, 0x82340A48);           // (storage) -> +220
  KIT_GUEST_METHOD(GetRecord, 0x82340A50);             // (storage) -> storage + 224
  KIT_GUEST_METHOD(CompareWords, 0x82340B68);          // (word address, word address) -> 1, 0, -1
  KIT_GUEST_METHOD(NarrowString, 0x82340D80);          // (String slot, wide String slot)
  KIT_GUEST_METHOD(NumberFromContentName, 0x82340E50); // (42-byte name) -> number
  KIT_GUEST_METHOD(GetType, 0x82340FA0);
  KIT_GUEST_METHOD(GetClassInfo, 0x82340FB0);
  KIT_GUEST_METHOD(GetClassWord, 0x82340FC0);
  KIT_GUEST_METHOD(GetClassInfoWord, 0x82340FD8);
  // With the storage base class (engine base code).
  KIT_GUEST_METHOD(ReplaceHeldObject, 0x8234BA80);     // (storage, object or 0)
};

struct StorageListener {
  KIT_GUEST_DESTRUCTOR(0x82340C08);         // deleting: (listener, flag) -> listener
  KIT_GUEST_METHOD(EmptyHandler, 0x82340B60);
};

// (0, device id) -> 1 when the device is connected.
struct Storage {
  KIT_GUEST_METHOD(IsDeviceConnected, 0x823409F8);
};

}  // namespace veskara::guest
