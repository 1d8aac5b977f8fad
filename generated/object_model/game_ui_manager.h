#pragma once
// The in-game interface manager: what its teardown, its running-state query and its class
// entries touch, and the helpers beside it that the shell states and the progress code call.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// The in-game interface manager. Callers elsewhere that call +260 the state to enter after
// loading and +356 a cached menu character mean the exit step and the overlay layer below; its
// base class is the slot-holding scene object.
struct GameUiManager {
  static constexpr uint32_t kRootLayer = 204;       // RefPtr (the slot object's fifth slot)
  static constexpr uint32_t kExitStep = 260;
  static constexpr uint32_t kScreenArgument = 268;
  static constexpr uint32_t kExitTargetA = 272;
  static constexpr uint32_t kExitTargetB = 276;
  static constexpr uint32_t kTransitionTime2 = 316;
  static constexpr uint32_t kTransitionParam = 320;
  static constexpr uint32_t kSystemUiKind = 328;    // u16: 6 sign-in, 8 achievements
  static constexpr uint32_t kSignInMode = 330;      // u16
  static constexpr uint32_t kFallbackRoot = 344;    // RefPtr
  static constexpr uint32_t kOverlayLayer = 356;    // RefPtr
  static constexpr uint32_t kScreenChangeLocked = 363;  // byte
  static constexpr uint32_t kNextScreenId = 364;
  static constexpr uint32_t kNextScreenArgument = 368;
  static constexpr uint32_t kStateGoingAway = 0x4;   // in the scene object's state word
  static constexpr uint32_t kRegistryId = 0xF2100011;
  static constexpr uint16_t kSystemUiSignIn = 6;
  static constexpr uint16_t kSystemUiAchievements = 8;

  // Element objects the visibility modes change: flags +8 0x100 shown, 0x200 set while the
  // visible mode is off; state +36 0x80 shown, 0x40 (and 0x10 on the overlay) set while off.
  static constexpr uint32_t kElementFlagShown = 0x100;
  static constexpr uint32_t kElementFlagHidden = 0x200;
  static constexpr uint32_t kElementStateShown = 0x80;
  static constexpr uint32_t kElementStateHiddenRoot = 0x40;
  static constexpr uint32_t kElementStateHiddenOverlay = 0x50;
  static constexpr kit::GuestGlobal<uint32_t> kSharedElement{0x82FC9428};
  static constexpr uint32_t kCameraSystemVisible = 0x82FCDED0 + 176;  // byte: a copy of the visible byte
  // The object whose scene node (+128) holds the screens' focus targets.
  static constexpr kit::GuestGlobal<uint32_t> kFocusHolder{0x82FC5544};
  static constexpr uint32_t kFocusHolderNode = 128;

  KIT_GUEST_METHOD(SetVisible, 0x82088F08);     // (manager, visible, unused, include shared)
  KIT_GUEST_METHOD(SetSuppressed, 0x820893F0);  // (manager, suppressed)
  // (manager, object id, argument, reset-progress byte) -> 1 switched
  KIT_GUEST_METHOD(ShowScreenById, 0x82088A20);
  // (manager, screen, argument, reset-progress byte, clear-resume byte) -> 1 switched
  KIT_GUEST_METHOD(ShowScreen, 0x82088A78);
  KIT_GUEST_METHOD(EndSection, 0x82089608);          // (manager, target A, target B)
  KIT_GUEST_METHOD(Retry, 0x820897E0);               // (manager)
  KIT_GUEST_METHOD(ReturnToCheckpoint, 0x82089980);  // (manager, unused, keep-transition byte)
  KIT_GUEST_METHOD(HandleSystemMessage, 0x82089A78);  // (manager, event record)
  KIT_GUEST_METHOD(RequestSignIn, 0x82089520);        // (manager, user, mode)

  static constexpr uint32_t kResumeFlag = 225;     // byte
  static constexpr uint32_t kCurrentScreen = 228;  // RefPtr
  static constexpr uint32_t kPendingScreen = 232;  // RefPtr
  static constexpr uint32_t kStateMachine = 236;   // StateMachine
  static constexpr uint32_t kPendingState = 244;   // the state machine's pending state id
  static constexpr uint32_t kCurrentStateNode = 248;  // 0 none; the node's word +4 is its id
  static constexpr uint32_t kStateNodeId = 4;
  static constexpr uint32_t kTransitionTime = 312;   // f32
  static constexpr uint32_t kTransitionMode = 324;   // byte
  static constexpr uint32_t kVisible = 325;          // byte
  static constexpr uint32_t kTransitionFlag = 326;   // byte
  static constexpr uint32_t kTransitionLocked = 327;  // byte
  static constexpr kit::ImageConstant<float> kDefaultTransitionTime{0x8202E648};
  static constexpr uint32_t kKeyList = 280;        // KeyList
  // Seven reference slots, released last to first: +332 .. +356 (fallbackRoot +344, overlayLayer
  // +356).
  static constexpr uint32_t kFirstRef = 332;
  static constexpr uint32_t kLastRef = 356;

  static constexpr uint32_t kClassInfoAddress = 0x825664F0;
  static constexpr uint32_t kTypeDescriptorAddress = 0x82031804;
  static constexpr uint32_t kSize = 388;
  static constexpr uint32_t kVtableAddress = 0x820329E8;
  static constexpr uint32_t kInterfaceVtableAddress = 0x82032A78;
  static constexpr uint32_t kLinkVtableAddress = 0x82032AA8;
  static constexpr uint32_t kStateMachineVtableAddress = 0x820329D8;
  static constexpr uint32_t kExitAlternative = 376;
  static constexpr uint32_t kWord380 = 380;
  static constexpr uint32_t kWord384 = 384;

  KIT_GUEST_CONSTRUCTOR(0x8208F8A0);       // (block) -> manager
  KIT_GUEST_METHOD(Create, 0x8208F828);    // (empty slot) -> slot holding a new manager or 0
  KIT_GUEST_METHOD(GetType, 0x8208FCB8);

  KIT_GUEST_DESTRUCTOR(0x8208FD18);                    // (manager)
  KIT_GUEST_METHOD(Destroy, 0x8208FCC8);               // (manager, flags): the deleting form
  KIT_GUEST_METHOD(GetRunningState, 0x82091360);       // (manager) -> state id or -1
  KIT_GUEST_METHOD(GetClassInfo, 0x82090048);
  KIT_GUEST_METHOD(GetClassInfoHead, 0x82090038);
  KIT_GUEST_METHOD(GetStaticWord, 0x82090058);
  KIT_GUEST_METHOD(GetTypeOfInterface, 0x82090068);    // the +108 entry
  KIT_GUEST_METHOD(DestroyFromInterface, 0x82090070);  // this + 108
  KIT_GUEST_METHOD(DestroyFromLink, 0x82090078);       // this + 120
  KIT_GUEST_METHOD(ScriptLinkOperationFromLink, 0x82090080);  // this + 120
};

struct GameUiManagerScreens {
  // (manager, slot holding the new screen or 0): the callee takes the slot's reference.
  KIT_GUEST_METHOD(SetCurrentScreen, 0x8208CB18);
  KIT_GUEST_METHOD(ScriptGetCurrentScreenId, 0x8208C390);  // () -> screen id or -1
};

// () -> f1 the frame step while the interface is hidden, else the image's zero.
KIT_GUEST_FUNCTION(GetGameTimeStep, 0x8208D040);

// What a screen change resets: three words and the three group tuning blocks.
struct ScreenChangeResets {
  static constexpr uint32_t kWordAddresses[] = {0x829B0374, 0x829B01CC, 0x829B01D0};
  static constexpr uint32_t kTuningBlockAddresses[] = {0x829B041C, 0x829B0440, 0x829B0464};
  static constexpr uint32_t kTuningWords[] = {8, 12, 16};
  static constexpr uint32_t kTuningFloatA = 28;
  static constexpr uint32_t kTuningFloatB = 32;
  static constexpr kit::ImageConstant<uint32_t> kZero{0x8202EA68};
  static constexpr kit::ImageConstant<uint32_t> kTuningB{0x82030E30};
};

// The current state of the manager's state machine, or -1 without one.
inline uint32_t CurrentUiState(const uint8_t* base, uint32_t manager) {
  const uint32_t node = kit::LoadU32(base, manager + GameUiManager::kCurrentStateNode);
  return node != 0 ? kit::LoadU32(base, node + GameUiManager::kStateNodeId) : 0xFFFFFFFF;
}

KIT_GUEST_FUNCTION(GetInterfaceRoot, 0x8208B348);          // (out slot) -> slot

// The interface's script functions and their registration.
struct GameUiScripts {
  static constexpr uint32_t kDefaultScreen = 0xF3400001;
  static constexpr uint32_t kTimeFloatAddress = 0x82FC6BB8;   // f32
  static constexpr uint32_t kClockFloatAddress = 0x82FC6BBC;  // f32
  static constexpr kit::ImageConstant<float> kTimeFloat{0x8202EEE4};
  static constexpr kit::ImageConstant<float> kZero{0x8202EA68};
  static constexpr kit::GuestGlobal<uint32_t> kFirstEntity{0x82FC5604};
  static constexpr uint32_t kEntityNext = 56;
  static constexpr uint32_t kEntitySounds = 3096;
  // The second accessor of the first property record, a routine of another family.
  static constexpr uint32_t kRecord1SecondAccessor = 0x82143238;
};
KIT_GUEST_FUNCTION(ScriptEntryShowScreen, 0x8208BA28);    // (object id, argument)
KIT_GUEST_FUNCTION(ScriptEntryRetry, 0x8208BA30);         // ()
KIT_GUEST_FUNCTION(ScriptEntryEndSection0, 0x8208BA38);   // ()
KIT_GUEST_FUNCTION(ScriptEntryEndSection1, 0x8208BA48);   // (target A)
KIT_GUEST_FUNCTION(ScriptEntryEndSection2, 0x8208BA50);   // (target A, target B)
KIT_GUEST_FUNCTION(ScriptSetNextScreen, 0x8208BA58);      // (screen id or -1)
KIT_GUEST_FUNCTION(ScriptSetNextScreenWithArgument, 0x8208BB78);  // (screen id or -1, argument)
KIT_GUEST_FUNCTION(ScriptStartTransition1, 0x8208BCE8);   // (f1 time, flag byte)
KIT_GUEST_FUNCTION(ScriptStartTransition2, 0x8208BE18);   // (f1 time)
KIT_GUEST_FUNCTION(ScriptStartTransition3, 0x8208BF38);   // (f1 time, flag byte)
KIT_GUEST_FUNCTION(ScriptStartTransition4, 0x8208C078);   // (f1 time)
KIT_GUEST_FUNCTION(RegisterGameUiScriptFunctions, 0x82089BD0);  // (): static initialiser

// Screen regions: which world rectangle maps onto which screen rectangle, per screen.
struct ScreenRegion {
  static constexpr uint32_t kTableAddress = 0x82565E90;
  static constexpr uint32_t kCount = 30;
  static constexpr uint32_t kSize = 48;
  static constexpr uint32_t kKey = 0;
  static constexpr uint32_t kValue = 4;
  static constexpr uint32_t kHeightFloor = 8;
  static constexpr uint32_t kProjectionEnabled = 12;  // byte
  static constexpr uint32_t kOutStartX = 16;
  static constexpr uint32_t kOutStartZ = 20;
  static constexpr uint32_t kOutEndX = 24;
  static constexpr uint32_t kOutEndZ = 28;
  static constexpr uint32_t kWorldStartX = 32;
  static constexpr uint32_t kWorldStartZ = 36;
  static constexpr uint32_t kWorldEndX = 40;
  static constexpr uint32_t kWorldEndZ = 44;
  static constexpr kit::ImageConstant<float> kNoPlayerHeight{0x82059EA8};
  static constexpr kit::ImageConstant<float> kProjectionScale{0x8205A038};
  static constexpr kit::ImageConstant<float> kProjectionDefault{0x8205A03C};
};
KIT_GUEST_FUNCTION(FindScreenRegion, 0x8208C1A8);            // (screen) -> record or 0
KIT_GUEST_FUNCTION(ScriptGetScreenRegionValue, 0x8208C4B0);  // () -> value or -1
KIT_GUEST_FUNCTION(ScriptProjectPlayerX, 0x8208C660);        // () -> f1
KIT_GUEST_FUNCTION(ScriptProjectPlayerZ, 0x8208C8E0);        // () -> f1
KIT_GUEST_FUNCTION(RestorePlayerSetSnapshot, 0x8208B650);    // ()
KIT_GUEST_FUNCTION(GetOrCreateGameUiManager, 0x8208AFA0);  // (out slot)
KIT_GUEST_FUNCTION(ScriptShowScreen, 0x8208B6F0);          // (object id, argument)
KIT_GUEST_FUNCTION(ScriptRetry, 0x8208B818);               // ()
KIT_GUEST_FUNCTION(ScriptEndSection, 0x8208B920);          // (target A, target B)

// () -> the current screen's screen id, or -1 without a manager or a screen.
KIT_GUEST_FUNCTION(GetCurrentScreenId, 0x8208CF10);

// The slot-holding scene object the interface manager derives from: a scripted scene object
// with six reference slots, two ids and a reset state.
struct SlotSceneObject {
  static constexpr uint32_t kSlots = 188;  // six RefPtr slots; +204 is a manager's root layer
  static constexpr uint32_t kSlotCount = 6;
  static constexpr uint32_t kIdA = 212;
  static constexpr uint32_t kIdB = 216;
  static constexpr uint32_t kWord220 = 220;
  static constexpr uint32_t kByte224 = 224;
  static constexpr uint32_t kResumeFlag = 225;
  static constexpr uint32_t kSize = 228;
  static constexpr uint32_t kVtableAddress = 0x82032808;
  static constexpr uint32_t kInterfaceVtableAddress = 0x82032898;
  static constexpr uint32_t kLinkVtableAddress = 0x820328C8;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8202E90C;
  static constexpr uint32_t kClassInfoAddress = 0x8256BF98;
  static constexpr uint32_t kStaticWordAddress = 0x826ABB48;

  KIT_GUEST_CONSTRUCTOR(0x8208F958);  // (block) -> object
  KIT_GUEST_DESTRUCTOR(0x8208FA88);   // (object)
  KIT_GUEST_METHOD(Destroy, 0x8208F9E8);               // (object, flags): the deleting form
  KIT_GUEST_METHOD(DestroyFromInterface, 0x8208FA70);  // this + 108
  KIT_GUEST_METHOD(DestroyFromLink, 0x8208FA78);       // this + 120
  KIT_GUEST_METHOD(ResetState, 0x82273018);            // (object) -> 1
  KIT_GUEST_METHOD(ResetStateFromLink, 0x8208FA80);    // this + 120
  KIT_GUEST_METHOD(GetType, 0x8208F9D8);
  KIT_GUEST_METHOD(GetTypeOfInterface, 0x8208FA68);    // this + 108
  KIT_GUEST_METHOD(GetClassInfo, 0x8208FA48);
  KIT_GUEST_METHOD(GetClassInfoHead, 0x8208FA38);
  KIT_GUEST_METHOD(GetStaticWord, 0x8208FA58);
};

// The list of pending world objects: the word 0x82578A44 holds the first node.
struct PendingObjectList {
  static constexpr kit::GuestGlobal<uint32_t> kFirst{0x82578A44};
  static constexpr uint32_t kNodeActive = 8;  // byte
  static constexpr uint32_t kNodeNext = 20;
  static constexpr uint32_t kNodeObject = 28;
};
// () -> 1 when an active pending object is still busy, else 0.
KIT_GUEST_FUNCTION(AnyPendingObjectBusy, 0x82090CE0);

// Two big objects of the shell states.
struct ShellObject {
  static constexpr uint32_t kTarget3716 = 3716;  // RefPtr
  static constexpr uint32_t kTarget3720 = 3720;  // RefPtr
  static constexpr uint32_t kWord3724 = 3724;
  static constexpr uint32_t kSounds = 8196;      // SoundInstanceList
  static constexpr uint32_t kFloat8336 = 8336;
  static constexpr uint32_t kFloat8340 = 8340;
  static constexpr uint32_t kFloat8344 = 8344;
  static constexpr kit::ImageConstant<float> kFloat8344Initial{0x8202EA68};
  static constexpr kit::ImageConstant<float> kFloat8340Initial{0x820313F4};

  KIT_GUEST_METHOD(ResetSounds, 0x820910F8);     // (shell object)
  KIT_GUEST_METHOD(ReleaseTargets, 0x82091150);  // (shell object)
};

// (object) -> word +1008 (reached through a vtable).
KIT_GUEST_FUNCTION(GetWord1008, 0x82090CD8);

}  // namespace veskara::guest
