#pragma once
// The game's static manager singletons: their common base, the global registry's lookup of the
// in-game interface manager, and the class records they answer for themselves.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct GameManagerBase {
  static constexpr uint32_t kVtableAddress = 0x82032568;
  KIT_GUEST_METHOD(Initialize, 0x82273E70);  // (manager) -> success byte
  static constexpr uint32_t kTypeDescriptorAddress = 0x8202E8DC;
  static constexpr uint32_t kClassInfoAddress = 0x8256BFD8;

  KIT_GUEST_METHOD(GetType, 0x820914E0);
  KIT_GUEST_DESTRUCTOR(0x820914F0);  // (object, flags) -> object: the deleting form
  KIT_GUEST_METHOD(GetClassInfo, 0x82091560);
  KIT_GUEST_METHOD(GetClassInfoHead, 0x82091550);
  KIT_GUEST_METHOD(GetStaticWordA, 0x82091570);
  KIT_GUEST_METHOD(GetStaticWordB, 0x82091580);
  KIT_GUEST_METHOD(GetStaticWordC, 0x82091590);
};

// The game's global manager that answers id lookups and links the game to the console: the
// notification listener, the signed-in users, a clock, the request flags and display overrides.
// The frame clock that other code calls the record at this address is the registry's word +176.
struct Registry {
  static constexpr uint32_t kAddress = 0x826ABFD0;
  static constexpr uint32_t kRequestFlags = 132;
  static constexpr uint32_t kByte136 = 136;
  static constexpr uint32_t kHalf138 = 138;
  static constexpr uint32_t kActiveSecondUser = 152;
  static constexpr uint32_t kWord160 = 160;
  static constexpr uint32_t kWord164 = 164;
  static constexpr uint32_t kWord172 = 172;
  static constexpr uint32_t kClock = 176;  // f64 seconds
  static constexpr uint32_t kSetUpDone = 184;
  static constexpr uint32_t kPrimaryConfirmed = 185;
  static constexpr uint32_t kSecondaryConfirmed = 186;
  static constexpr uint32_t kCheckpointReentered = 187;
  static constexpr uint32_t kMessageBoxRequested = 188;
  static constexpr uint32_t kMessageBoxOpen = 189;
  static constexpr uint32_t kLastSignedOutUser = 192;  // also the message box's user
  static constexpr uint32_t kListener = 196;
  static constexpr uint32_t kSystemFlags = 200;
  static constexpr uint32_t kOverrideList = 6420;
  static constexpr uint32_t kFirstOverride = 6424;
  static constexpr uint32_t kNoUser = 0xFFFFFFFF;

  static constexpr uint32_t kRequestReload = 0x2;
  static constexpr uint32_t kSystemPrimarySignedIn = 0x1;
  static constexpr uint32_t kSystemUiOpen = 0x2;
  static constexpr uint32_t kSystemSigninPending = 0x4;
  static constexpr uint32_t kSystemSigninSeen = 0x8;

  static constexpr kit::ImageConstant<double> kClockStart{0x82059BB0};
  static constexpr uint32_t kNotificationAreas = 3;  // system and live
  static constexpr uint32_t kNotificationsTopCentre = 1;

  KIT_GUEST_METHOD(Initialize, 0x8208A0A0);             // (registry) -> 1 or 0
  KIT_GUEST_METHOD(Update, 0x8208A318);                 // (registry): once per frame
  KIT_GUEST_METHOD(UpdateMessageBox, 0x8208D548);       // (registry)
  KIT_GUEST_METHOD(UpdateProfileSettings, 0x8208D2D0);  // (registry)
  KIT_GUEST_METHOD(FirstRunSetUp, 0x8208A160);          // ()
  static constexpr uint32_t kTypeDescriptorAddress = 0x82031784;
  static constexpr uint32_t kClassInfoAddress = 0x82566430;
  KIT_GUEST_DESTRUCTOR(0x8208CEB8);                     // (registry)
  KIT_GUEST_METHOD(Destroy, 0x8208CDF0);                // (registry, flags): the deleting form
  KIT_GUEST_METHOD(GetType, 0x8208ED40);
  KIT_GUEST_METHOD(GetClassInfo, 0x8208ED20);
  KIT_GUEST_METHOD(GetClassInfoHead, 0x8208ED30);
  KIT_GUEST_METHOD(GetStaticWordA, 0x8208ECF0);
  KIT_GUEST_METHOD(GetStaticWordB, 0x8208ED00);
  KIT_GUEST_METHOD(GetStaticWordC, 0x8208ED10);
  static constexpr uint32_t kVtableAddress = 0x820321B8;
  // (result slot, registry, id): constructs a counted reference, or 0, in the result slot.
  static constexpr uint32_t kSlotLookupById = 21;
  static constexpr uint32_t kGameUiManagerId = 0xF2100011;
  static constexpr uint32_t kPrimaryUser = 144;
  static constexpr uint32_t kSecondaryUser = 148;
  static constexpr uint32_t kSessionMode = 156;  // 0, 1 or 2
};

// The registry's list of display override nodes, linked through their word +20.
struct OverrideNodeList {
  static constexpr uint32_t kVtableAddress = 0x820590F0;
  static constexpr uint32_t kFirstNode = 4;
  static constexpr uint32_t kNodeWord16 = 16;
  static constexpr uint32_t kNodeNext = 20;
  static constexpr uint32_t kNodeWord24 = 24;
  KIT_GUEST_METHOD(Destroy, 0x8208CE40);  // (list, flags): unlinks every node
};

// Classes of the registry's source file of which only the class records lie there.
struct ClassRecordB {
  static constexpr uint32_t kTypeDescriptorAddress = 0x8202E91C;
  static constexpr uint32_t kClassInfoAddress = 0x8256BF28;
  KIT_GUEST_METHOD(GetType, 0x8208EDA0);
  KIT_GUEST_METHOD(GetClassInfo, 0x8208ED80);
  KIT_GUEST_METHOD(GetClassInfoHead, 0x8208ED90);
  KIT_GUEST_METHOD(GetStaticWordA, 0x8208ED50);
  KIT_GUEST_METHOD(GetStaticWordB, 0x8208ED60);
  KIT_GUEST_METHOD(GetStaticWordC, 0x8208ED70);
};
struct LoneTypeA {
  KIT_GUEST_METHOD(GetType, 0x8208EBB8);  // -> 0x8202E660
};
struct LoneTypeB {
  KIT_GUEST_METHOD(GetType, 0x8208EDB0);  // -> 0x82010B38
};

// The per-frame time step in seconds.
struct GameTime {
  static constexpr kit::GuestGlobal<float> kStep{0x82642C3C};
};

// (slot to construct, registry) -> slot: a counted reference to the interface manager, or 0.
KIT_GUEST_FUNCTION(GetGameUiManager, 0x82091418);

// The three progress records side by side: current, checkpoint and level start.
struct ProgressManager {
  static constexpr uint32_t kAddress = 0x826AD8F8;
  static constexpr uint32_t kVtableAddress = 0x82032D98;
  static constexpr uint32_t kWord80 = 0x80;
  static constexpr uint32_t kCurrent = 0x84;
  static constexpr uint32_t kCheckpoint = 0x304F9C;
  static constexpr uint32_t kLevelStart = 0x609EB4;
  static constexpr uint32_t kRestart = 0x90EDCC;             // byte: a retry goes back to the level start
  static constexpr uint32_t kLocationCheckpoint = 0x90EDCD;  // byte: a location change took a checkpoint
  static constexpr uint32_t kFlagReplay = 0x90EDCE;          // byte: persistent flags are being set again
  static constexpr uint32_t kCurrentRecordAddress = 0x826AD97C;
  static constexpr uint32_t kCheckpointRecordAddress = 0x829B2894;
  static constexpr uint32_t kLevelStartRecordAddress = 0x82CB77AC;
  static constexpr uint32_t kTypeDescriptorAddress = 0x82031770;
  static constexpr uint32_t kClassInfoAddress = 0x82566530;
  // What the interface manager is told after a location value was recorded.
  static constexpr uint32_t kUiLocationValueSet = 372;
  // The player's controller byte that a recorded triple sets.
  static constexpr uint32_t kEntityController = 0x350;
  static constexpr uint32_t kControllerTripleByte = 0x9D8;
  static constexpr uint8_t kControllerTripleValue = 5;

  KIT_GUEST_METHOD(Initialize, 0x82091BE0);               // (manager) -> 1 or 0: slot 6
  KIT_GUEST_METHOD(StartNew, 0x82092118);                 // (manager)
  KIT_GUEST_METHOD(SaveCheckpoint, 0x820921A0);           // (manager)
  KIT_GUEST_METHOD(RestoreFrom, 0x82092300);              // (manager, source record)
  KIT_GUEST_METHOD(SetLocation, 0x820926C0);              // (manager, location id)
  KIT_GUEST_METHOD(SetLocationValue, 0x82092780);         // (manager, value, unused)
  KIT_GUEST_METHOD(GetLocationValue, 0x82092920);         // (manager, location id or -1) -> value or -1
  KIT_GUEST_METHOD(GetCurrentLocationValue, 0x82094BB8);  // (manager) -> value or -1
  KIT_GUEST_METHOD(SetCurrentLocationValue, 0x82094BB0);  // (manager, value)
  KIT_GUEST_METHOD(AddTriple, 0x82092988);                // (manager, first, second, third)
  KIT_GUEST_METHOD(RemoveTriple, 0x82092C58);             // (manager, third)
  KIT_GUEST_METHOD(StoreScriptVariables, 0x820923C8);     // (manager)
  KIT_GUEST_METHOD(LoadScriptVariables, 0x82092638);      // (manager)

  KIT_GUEST_METHOD(GetType, 0x82094C68);
  KIT_GUEST_METHOD(GetClassInfo, 0x82094C88);
  KIT_GUEST_METHOD(GetClassInfoHead, 0x82094C78);
  KIT_GUEST_METHOD(GetStaticWordA, 0x82094C98);
  KIT_GUEST_METHOD(GetStaticWordB, 0x82094CA8);
  KIT_GUEST_METHOD(GetStaticWordC, 0x82094CB8);
};

}  // namespace veskara::guest
