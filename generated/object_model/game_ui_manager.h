#pragma once
// The in-game interface manager: what its teardown, its running-state query and its class
// entries touch, and the helpers beside it that the shell states and the progress code call.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct GameUiManager {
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
};

// The current state of the manager's state machine, or -1 without one.
inline uint32_t CurrentUiState(const uint8_t* base, uint32_t manager) {
  const uint32_t node = kit::LoadU32(base, manager + GameUiManager::kCurrentStateNode);
  return node != 0 ? kit::LoadU32(base, node + GameUiManager::kStateNodeId) : 0xFFFFFFFF;
}

// () -> the current screen's screen id, or -1 without a manager or a screen.
KIT_GUEST_FUNCTION(GetCurrentScreenId, 0x8208CF10);

// The slot-holding scene object the interface manager derives from.
struct SlotSceneObject {
  KIT_GUEST_DESTRUCTOR(0x8208FA88);  // (object)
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
