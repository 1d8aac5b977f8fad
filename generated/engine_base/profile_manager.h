#pragma once
// The profile manager: the four local users' names and sign-in states, the system notifications
// they cause, listeners told of sign-in, settings and storage changes, and one pending profile
// operation at a time. The game's single instance is of a class derived from it.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ProfileManager {
  static constexpr uint32_t kListeners = 128;       // PtrArray of listener objects
  static constexpr uint32_t kListenerStep = 4;
  static constexpr uint32_t kUsers = 144;           // four 12-byte user records
  static constexpr uint32_t kUserRecordSize = 12;
  static constexpr uint32_t kUserName = 0;          // String (16-bit characters)
  static constexpr uint32_t kUserState = 4;         // -1 signed out, 1 locally, 0 online
  static constexpr uint32_t kUserCount = 4;
  static constexpr uint32_t kResult = 192;          // 2 new, 0 started, -1 failed, 1 nothing to do
  static constexpr uint32_t kSignInTextB = 196;     // String
  static constexpr uint32_t kSignInTextA = 200;     // String
  static constexpr uint32_t kSignInLowest = 204;
  static constexpr uint32_t kSignInHighest = 208;
  static constexpr uint32_t kSignInForce = 212;     // u8
  static constexpr uint32_t kBoxTextA = 216;        // String
  static constexpr uint32_t kBoxTextB = 220;        // String
  static constexpr uint32_t kBoxWord9 = 224;
  static constexpr uint32_t kBoxWord10 = 228;
  static constexpr uint32_t kBoxByte = 240;         // u8
  static constexpr uint32_t kBoxWord6 = 244;
  static constexpr uint32_t kBoxWord7 = 248;
  static constexpr uint32_t kBoxWord8 = 252;
  static constexpr uint32_t kSignedIn = 256;        // users signed in, recounted by each refresh
  static constexpr uint32_t kListener = 260;        // the system notification listener
  static constexpr uint32_t kOperationUser = 292;   // the user record the operation concerns
  static constexpr uint32_t kOperationStarted = 296;
  static constexpr uint32_t kOperationKind = 300;   // 0 none, 1 read, 2 write, 3 sign-in, 4 box
  static constexpr uint32_t kOperationArgument = 304;
  static constexpr uint32_t kInstanceBlock = 308;   // the derived class's heap block
  static constexpr uint32_t kClearedBlock = 312;    // 32 bytes cleared at initialisation
  static constexpr uint32_t kUserBytes = 316;       // one byte per user, every 8 bytes

  static constexpr int32_t kSignedOut = -1;
  static constexpr int32_t kKeptLocal = 1;
  static constexpr int32_t kKeptOnline = 0;
  // Listener interest bits (listener word +4) and slots.
  static constexpr uint32_t kListenerInterest = 4;
  static constexpr uint32_t kWantsSignIn = 0x01, kWantsSettings = 0x02, kWantsStorage = 0x04;
  // The manager's own slot that tells whether an operation is running.
  static constexpr uint32_t kSlotOperationRunning = 22;

  // System notifications.
  static constexpr uint32_t kNotifySignIn = 10;
  static constexpr uint32_t kNotifyConnection = 0x2000001;
  static constexpr uint32_t kNotifySettings = 14;
  static constexpr uint32_t kNotifyStorage = 11;
  static constexpr uint32_t kNotifyLink = 0x2000003;
  static constexpr uint64_t kNotificationAreas = 0x6F;
  static constexpr uint32_t kStorageDrain = 100;

  static constexpr uint32_t kInstanceAddress = 0x82643194;
  static constexpr uint32_t kVtableAddress = 0x820108C8;
  static constexpr uint32_t kNameAddress = 0x820109C8;
  static constexpr uint32_t kSignedOutNameAddress = 0x820109B8;
  static constexpr uint32_t kNameBufferSize = 0x400;

  KIT_GUEST_CONSTRUCTOR(0x82348A10);                     // (manager) -> manager
  KIT_GUEST_DESTRUCTOR(0x823480C8);                      // (manager)
  KIT_GUEST_METHOD(DeletingDestructor, 0x823481A0);      // (manager, flags) -> manager
  KIT_GUEST_METHOD(Initialise, 0x823488E8);              // (manager) -> 1
  KIT_GUEST_METHOD(Update, 0x82348948);                  // (manager)
  KIT_GUEST_METHOD(PollNotifications, 0x82348700);       // (manager)
  KIT_GUEST_METHOD(StartReadSettings, 0x823485D0);       // (manager, user record, argument) -> 1 or 0
  KIT_GUEST_METHOD(StartWriteSettings, 0x82348668);      // (manager, user record, argument) -> 1 or 0
  // Named by the engine base; callers elsewhere that refresh a sign-in table mean this.
  KIT_GUEST_METHOD(Refresh, 0x82348A08);                 // (manager)
  // Named by the engine base; callers elsewhere that add to a listener list mean this.
  KIT_GUEST_METHOD(AddListener, 0x82348AA8);             // (manager, listener)
  KIT_GUEST_METHOD(LastOperationSucceeded, 0x82348A98);  // (manager) -> 1 or 0
  KIT_GUEST_METHOD(RefreshUsers, 0x82348488);            // (manager) -> users signed in
  KIT_GUEST_METHOD(NotifySignInChanged, 0x823482A8);     // (manager, record, previous, index)
  KIT_GUEST_METHOD(NotifySettingsChanged, 0x82348338);   // (manager, record, index)
  KIT_GUEST_METHOD(NotifyStorageChanged, 0x823483C0);    // (manager)
  KIT_GUEST_METHOD(GetUserRecord, 0x82347ED8);           // (manager, index) -> record
  // (manager) -> the status word: -1 failed, 1 done, else pending. Callers elsewhere call the
  // manager the profile storage.
  KIT_GUEST_METHOD(GetStatus, 0x820FB430);
  KIT_GUEST_METHOD(FirstSignedInUser, 0x82348050);       // (manager) -> index or -1
  // (manager, lowest, highest, String a, String b, force byte) -> 1 taken, 0 busy
  KIT_GUEST_METHOD(StartSignIn, 0x82347EF0);
  // (manager, String a, String b, five words)
  KIT_GUEST_METHOD(StartMessageBox, 0x82347FD0);
  KIT_GUEST_METHOD(Shutdown, 0x82348088);                // (manager)
  KIT_GUEST_METHOD(DefaultRequest, 0x82348150);          // (manager, ..., String a, String b, ...) -> 1
};

// The game's single instance: the profile manager with a heap block of its own.
struct ProfileManagerInstance {
  static constexpr uint32_t kVtableAddress = 0x82010940;
  KIT_GUEST_DESTRUCTOR(0x823481F0);                 // (instance)
  KIT_GUEST_METHOD(DeletingDestructor, 0x82348438);  // (instance, flags) -> instance
};

// The step routines of the pending operation kinds (the save-game code's).
struct ProfileOperation {
  KIT_GUEST_METHOD(ReadSettings, 0x82426710);    // (manager)
  KIT_GUEST_METHOD(WriteSettings, 0x824265C0);   // (manager)
  KIT_GUEST_METHOD(ShowMessageBox, 0x82425E60);  // (manager)
};
KIT_GUEST_FUNCTION(PollSystemNotifications, 0x82425C38);  // (manager): the sign-in step

}  // namespace veskara::guest
