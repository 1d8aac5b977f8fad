// The registry's link to the console: its initialisation with the notification listener, the
// per-frame update (clock, display overrides, one notification, sign-in changes, the message
// box, the interface resource reload), the sign-in change handling, the message box that
// returns play to its start location, and the first-run set-up.

#include <cmath>

#include "asset_registry/asset_registry.h"
#include "engine_base/text_table.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/ref_counting.h"
#include "front_end/game_options.h"
#include "heap/heap.h"
#include "input_devices/input_device.h"
#include "kit/system/xam/users.h"
#include "managers/manager.h"
#include "object_model/game_managers.h"
#include "object_model/game_ui_manager.h"
#include "object_model/key_list.h"
#include "object_model/progress_record.h"
#include "object_model/scripted_object.h"
#include "object_model/ui_manager_ref.h"
#include "scene_objects/scene_object.h"
#include "ui_system/ui_system.h"
#include "veskara_pch.h"
#include "xlib/xam/xam.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::LoadU8;
using kit::StoreU32;
using kit::StoreU8;
using R = Registry;

namespace {

constexpr uint32_t kStartLocation = 0xF2100057;
constexpr uint32_t kSignOutResponse = 0x825630F1;  // byte: the interface's sign-out response
constexpr uint32_t kResumeMarker = 0x826AB708;     // byte
constexpr uint32_t kStartedFromBeginning = 0x826AB6EC;  // byte
constexpr uint32_t kSignOutElementHash = 0x19000014;
constexpr uint32_t kReturnElementHash = 0x19000013;
constexpr uint32_t kTitleTextId = 0xDCC008C5;
constexpr uint32_t kMessageTextId = 0xDCC008C4;
constexpr uint32_t kButtonTextsAddress = 0x82579AE8;
constexpr uint32_t kMessageResultAddress = 0x82FD002C;
constexpr uint32_t kMessageOverlappedAddress = 0x82FD0034;
constexpr uint32_t kMessageBoxFlags = 3;
constexpr uint32_t kUiStateMenu = 2;
constexpr uint32_t kUiStateNone = 0;
constexpr uint32_t kStateElementHidden = 0x40;
constexpr uint32_t kMaxUsers = 4;
constexpr uint32_t kReloadObjectFlags = 368;
constexpr uint32_t kReloadObjectBit = 0x400;
constexpr uint32_t kReloadResources[] = {0xC1000148, 0xC10001EE, 0xC10003FB, 0xC10003DF, 0xC1000248, 0xC100055B};

// Display settings that an active override node supplies, or the image's defaults.
constexpr uint32_t kDisplaySettingsAddress = 0x8265DF24;
constexpr uint32_t kOverrideActive = 8;
constexpr uint32_t kOverrideNext = 20;
constexpr uint32_t kOverrideByte = 28;
constexpr uint32_t kDisplayByte = 317;
struct DisplayFloat {
  uint32_t field, node_field, default_address;
};
constexpr DisplayFloat kDisplayFloats[] = {
    {308, 32, 0x82059C64}, {312, 36, 0x82059C64}, {324, 40, 0x82059DAC},
    {328, 44, 0x8202EEC8}, {332, 48, 0x82031768}, {336, 52, 0x82059DA8},
};

uint32_t Word(const uint8_t* base, uint32_t offset) { return LoadU32(base, R::kAddress + offset); }
void SetWord(uint8_t* base, uint32_t offset, uint32_t value) { StoreU32(base, R::kAddress + offset, value); }
uint8_t Byte(const uint8_t* base, uint32_t offset) { return LoadU8(base, R::kAddress + offset); }
void SetByte(uint8_t* base, uint32_t offset, uint8_t value) { StoreU8(base, R::kAddress + offset, value); }
void ClearSystemFlags(uint8_t* base, uint32_t bits) { SetWord(base, R::kSystemFlags, Word(base, R::kSystemFlags) & ~bits); }

bool SignedIn(kit::PPCContext& ctx, uint8_t* base, uint32_t user) {
  return kit::CallU32(ctx, base, Xam::UserGetSigninState_address, user) != 0;
}

bool MaskHasUser(uint32_t mask, uint32_t user) { return user < 32 && (mask >> user & 1) != 0; }

// The level-start record reset to the start location becomes the current progress.
void ReturnProgressToStart(kit::PPCContext& ctx, uint8_t* base) {
  using M = ProgressManager;
  kit::Call(ctx, base, ProgressRecord::Reset_address, M::kLevelStartRecordAddress);
  StoreU32(base, M::kLevelStartRecordAddress + ProgressRecord::kLocation, kStartLocation);
  kit::Call(ctx, base, M::RestoreFrom_address, M::kAddress, M::kLevelStartRecordAddress);
  kit::Call(ctx, base, M::SaveCheckpoint_address, M::kAddress);
}

void ApplyDisplaySettings(uint8_t* base) {
  uint32_t node = Word(base, R::kFirstOverride);
  while (node != 0 && LoadU8(base, node + kOverrideActive) == 0) node = LoadU32(base, node + kOverrideNext);
  const uint32_t d = kDisplaySettingsAddress;
  StoreU8(base, d + kDisplayByte, node != 0 ? LoadU8(base, node + kOverrideByte) : 0);
  for (const DisplayFloat& f : kDisplayFloats) {
    StoreU32(base, d + f.field, LoadU32(base, node != 0 ? node + f.node_field : f.default_address));
  }
}

// The options a lost primary user leaves behind.
void RestoreDefaultOptions(kit::PPCContext& ctx, uint8_t* base) {
  using O = GameOptions;
  StoreU8(base, O::kAddress + O::kOptionByte, 0);
  kit::Call(ctx, base, ApplyOptionFloat_address, GameUiManager::kDefaultTransitionTime.Get(base));
  kit::Call(ctx, base, O::SetSoundLevel1_address, O::kAddress, 100u);
  kit::Call(ctx, base, O::SetSoundLevel3_address, O::kAddress, 100u);
  kit::Call(ctx, base, O::SetSoundLevel2_address, O::kAddress, 70u);
  const uint32_t k = LoadU32(base, O::kAddress + O::kControllerIndex);
  StoreU8(base, O::kAddress + O::kControllerOptionA + k, 0);
  StoreU8(base, O::kAddress + O::kControllerOptionB + k, 1);
}

// Before the first-run set-up: the players are picked from the signed-in users and the
// controllers in use.
void PickPlayers(kit::PPCContext& ctx, uint8_t* base) {
  uint32_t picked = SignedIn(ctx, base, Word(base, Registry::kPrimaryUser)) ? 1 : 0;
  auto controller_check = [&](uint32_t i) {
    const uint32_t device = LoadU32(base, InputManager::kAddress + InputManager::kPadSlots + 4 * i);
    if (Word(base, Registry::kPrimaryUser) != i && device != 0 && LoadU8(base, device + PadInputDevice::kInUse) != 0) {
      SetWord(base, R::kActiveSecondUser, i);
      picked = 3;
    } else {
      picked = 2;
    }
  };
  for (uint32_t i = 0; i < kMaxUsers; ++i) {
    if (SignedIn(ctx, base, i)) {
      if (picked == 0) {
        SetWord(base, Registry::kPrimaryUser, i);
        picked = 1;
      } else if (picked == 1) {
        if (Word(base, Registry::kPrimaryUser) != i) {
          SetWord(base, Registry::kSecondaryUser, i);
          SetWord(base, R::kActiveSecondUser, i);
          controller_check(i);
        }
      } else if (picked == 2) {
        controller_check(i);
      }
    } else if (picked == 2) {
      controller_check(i);
    }
  }
  if (!SignedIn(ctx, base, Word(base, Registry::kPrimaryUser))) ClearSystemFlags(base, R::kSystemPrimarySignedIn);
  ClearSystemFlags(base, R::kSystemSigninPending);
}

// After the set-up: users that signed out are dropped and the player is told.
void HandleSignOuts(kit::PPCContext& ctx, uint8_t* base, uint32_t manager, uint32_t mask) {
  bool refresh = false;
  const uint32_t primary = Word(base, Registry::kPrimaryUser);
  if (primary != R::kNoUser && SignedIn(ctx, base, primary)) {
    if (Byte(base, R::kPrimaryConfirmed) == 0) {
      if (manager != 0 && CurrentUiState(base, manager) == kUiStateMenu) {
        kit::GuestFrame frame(ctx, base, 8);
        StoreU32(base, frame.Local(0), 0);
        kit::Call(ctx, base, Manager::FindByHashRef_address, frame.Local(0), UiSystem::kElementRegistryAddress,
                  kSignOutElementHash);
        if (LoadU32(base, frame.Local(0)) != 0) {
          StoreU8(base, kSignOutResponse, 1);
          refresh = true;
        }
        ReleaseSlot(ctx, base, frame.Local(0));
      } else {
        refresh = true;
      }
    }
    SetByte(base, R::kPrimaryConfirmed, 1);
  }
  const uint32_t secondary = Word(base, Registry::kSecondaryUser);
  if (secondary != R::kNoUser && SignedIn(ctx, base, secondary)) SetByte(base, R::kSecondaryConfirmed, 1);

  UiManagerRef ui(ctx, base);
  const uint32_t m2 = ui.get();
  if (m2 == 0) {
    ClearSystemFlags(base, R::kSystemSigninPending);
    return;
  }
  if (CurrentUiState(base, m2) == kUiStateMenu && Word(base, Registry::kPrimaryUser) == R::kNoUser) {
    StoreU8(base, kResumeMarker, 0);
    StoreU8(base, kStartedFromBeginning, 0);
    ReturnProgressToStart(ctx, base);
    StoreU8(base, kSignOutResponse, 1);
  }
  const uint32_t now_primary = Word(base, Registry::kPrimaryUser);
  if (now_primary != R::kNoUser && Byte(base, R::kPrimaryConfirmed) != 0 && !MaskHasUser(mask, now_primary) &&
      !SignedIn(ctx, base, now_primary)) {
    SetWord(base, R::kLastSignedOutUser, now_primary);
    SetWord(base, Registry::kPrimaryUser, R::kNoUser);
    SetByte(base, R::kPrimaryConfirmed, 0);
    RestoreDefaultOptions(ctx, base);
    refresh = true;
  }
  const uint32_t now_secondary = Word(base, Registry::kSecondaryUser);
  if (now_secondary != R::kNoUser && Byte(base, R::kSecondaryConfirmed) != 0 && !MaskHasUser(mask, now_secondary) &&
      !SignedIn(ctx, base, now_secondary)) {
    SetWord(base, R::kLastSignedOutUser, now_secondary);
    SetWord(base, Registry::kSecondaryUser, R::kNoUser);
    SetByte(base, R::kSecondaryConfirmed, 0);
    refresh = true;
  }
  if (refresh && CurrentUiState(base, m2) != kUiStateNone) SetByte(base, R::kMessageBoxRequested, 1);
  ClearSystemFlags(base, R::kSystemSigninPending);
}

// The interface resources are requested again and the scripted objects that ask for it restart.
void ReloadInterfaceResources(kit::PPCContext& ctx, uint8_t* base) {
  UiManagerRef ui(ctx, base);
  const uint32_t m2 = ui.get();
  if (m2 != 0) {
    kit::GuestFrame frame(ctx, base, KeyList::kSize);
    const uint32_t list = frame.Local(0);
    StoreU32(base, list, KeyList::kVtableAddress);
    for (uint32_t w = 4; w < KeyList::kSize; w += 4) StoreU32(base, list + w, 0);
    for (uint32_t resource : kReloadResources) {
      const uint64_t key = static_cast<uint64_t>(resource) << 32 | 0xFFFFFFFFu;
      kit::Call(ctx, base, RequestResourceByKey_address, list, key, 0xFFFFFFFFu, 1u);
    }
    for (uint32_t o = kit::CallU32(ctx, base, SceneObject::FindDescendantById_address, m2, R::kNoUser, 0u); o != 0;
         o = kit::CallU32(ctx, base, SceneObject::FindNextDescendantById_address, m2, o, R::kNoUser)) {
      if (LoadU32(base, o + kReloadObjectFlags) & kReloadObjectBit) {
        kit::Call(ctx, base, ScriptedObject::Start_address, o, list, 0u, 0u);
      }
    }
    kit::Call(ctx, base, AssetRegistry::ProcessList_address, AssetRegistry::kAddress, list, 1u, 0u);
    StoreU32(base, list, KeyList::kVtableAddress);
    const uint32_t data = LoadU32(base, list + KeyList::kData);
    if (data != 0) kit::Call(ctx, base, Heap::Free_address, data);
  }
  SetWord(base, R::kRequestFlags, Word(base, R::kRequestFlags) & ~R::kRequestReload);
}

}  // namespace

KIT_GUEST_DEFINE(Registry::Initialize) {
  const uint32_t registry = ctx.r3.u32;
  if (!kit::CallBool(ctx, base, GameManagerBase::Initialize_address, registry)) {
    ctx.r3.u64 = 0;
    return;
  }
  StoreU32(base, registry + R::kRequestFlags, 0);
  kit::StoreF64(base, registry + R::kClock, R::kClockStart.Get(base));
  StoreU8(base, registry + R::kByte136, 0);
  kit::StoreU16(base, registry + R::kHalf138, 0xFFFF);
  StoreU32(base, registry + R::kPrimaryUser, 0);
  StoreU32(base, registry + R::kSecondaryUser, 1);
  StoreU32(base, registry + R::kActiveSecondUser, 1);
  for (uint32_t w : {R::kSessionMode, R::kWord160, R::kWord164, R::kWord172}) StoreU32(base, registry + w, 0);
  StoreU32(base, registry + R::kListener,
           kit::CallU32(ctx, base, Xam::NotifyCreateListener_address, static_cast<uint64_t>(R::kNotificationAreas), 1u));
  kit::CallHost(ctx, base, &kit::system::xam::XNotifyPositionUI, R::kNotificationsTopCentre);
  for (uint32_t b = R::kSetUpDone; b <= R::kMessageBoxOpen; ++b) StoreU8(base, registry + b, 0);
  StoreU32(base, registry + R::kLastSignedOutUser, 0);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(Registry::Update) {
  const uint32_t registry = ctx.r3.u32;
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t slot = frame.Local(0);
  StoreU32(base, slot, 0);
  kit::Call(ctx, base, GetGameUiManager_address, slot, registry);
  struct Release {
    kit::PPCContext& ctx;
    uint8_t* base;
    uint32_t slot;
    ~Release() { ReleaseSlot(ctx, base, slot); }
  } release{ctx, base, slot};
  const uint32_t manager = LoadU32(base, slot);

  if (manager == 0) {
    kit::StoreF64(base, registry + R::kClock,
                  kit::LoadF64(base, registry + R::kClock) + static_cast<double>(GameTime::kStep.Get(base)));
  }
  const uint32_t element = UiSystem::kActiveElement.Get(base);
  if (LoadU8(base, registry + R::kMessageBoxRequested) != 0 && element != 0) {
    AddRef(base, element);
    StoreU32(base, element + EngineObject::kState, LoadU32(base, element + EngineObject::kState) & ~kStateElementHidden);
    kit::Call(ctx, base, EngineObject::SyncHandleState_address, element);
    ReleaseRef(ctx, base, element);
  }
  kit::Call(ctx, base, R::UpdateProfileSettings_address, registry);
  ApplyDisplaySettings(base);

  const uint32_t id = frame.Local(4);
  const uint32_t parameter = frame.Local(8);
  StoreU32(base, parameter, 0);
  if (kit::CallHost(ctx, base, &kit::system::xam::XNotifyGetNext, LoadU32(base, registry + R::kListener), 0u, id,
                    parameter) != 0) {
    const uint32_t flags = LoadU32(base, registry + R::kSystemFlags);
    if (LoadU32(base, id) == Xam::kNotifySystemUi) {
      StoreU32(base, registry + R::kSystemFlags,
               LoadU32(base, parameter) != 0 ? flags | R::kSystemUiOpen : flags & ~R::kSystemUiOpen);
    } else if (LoadU32(base, id) == Xam::kNotifySigninChanged) {
      StoreU32(base, registry + R::kSystemFlags, flags | R::kSystemSigninPending | R::kSystemSigninSeen);
    }
  }
  if (LoadU32(base, registry + R::kSystemFlags) & R::kSystemSigninPending) {
    if (LoadU8(base, registry + R::kSetUpDone) == 0) {
      PickPlayers(ctx, base);
    } else {
      HandleSignOuts(ctx, base, manager, LoadU32(base, parameter));
    }
  }
  kit::Call(ctx, base, R::UpdateMessageBox_address, registry);
  if (LoadU32(base, registry + R::kRequestFlags) & R::kRequestReload) ReloadInterfaceResources(ctx, base);
}

KIT_GUEST_DEFINE(Registry::UpdateMessageBox) {
  const uint32_t registry = ctx.r3.u32;
  if (LoadU8(base, registry + R::kMessageBoxRequested) != 0 && LoadU8(base, registry + R::kMessageBoxOpen) == 0) {
    auto text = [&](uint32_t text_id) -> uint32_t {
      const uint32_t table = UiSystem::kTextTable.Get(base);
      const uint32_t record = table != 0 ? kit::CallU32(ctx, base, TextTable::GetText_address, table, text_id) : 0;
      const uint32_t offset = record != 0 ? LoadU32(base, record + 12) : 0;
      return offset != 0 ? record + 12 + offset : 0;
    };
    const uint32_t title = text(kTitleTextId);
    const uint32_t message = text(kMessageTextId);
    const uint32_t result =
        kit::CallU32(ctx, base, Xam::ShowMessageBoxUI_address, LoadU32(base, registry + R::kLastSignedOutUser), title,
                     message, 1u, kButtonTextsAddress, 0u, kMessageBoxFlags, kMessageResultAddress,
                     kMessageOverlappedAddress);
    if (result == Xam::kIoPending) {
      StoreU8(base, registry + R::kMessageBoxOpen, 1);
      StoreU32(base, registry + R::kSystemFlags, LoadU32(base, registry + R::kSystemFlags) | R::kSystemUiOpen);
    }
  }
  if (LoadU8(base, registry + R::kMessageBoxRequested) == 0 || LoadU8(base, registry + R::kMessageBoxOpen) == 0 ||
      (LoadU32(base, registry + R::kSystemFlags) & R::kSystemUiOpen) != 0) {
    return;
  }
  UiManagerRef ui(ctx, base);
  const uint32_t m = ui.get();
  if (m == 0) return;  // tried again once the manager exists
  if (CurrentUiState(base, m) == kUiStateMenu) {
    kit::Call(ctx, base, UiSystem::ShowElement_address, UiSystem::kElementRegistryAddress, kReturnElementHash);
  }
  if (LoadU8(base, m + GameUiManager::kTransitionLocked) == 0) {
    StoreU8(base, m + GameUiManager::kTransitionMode, 1);
    StoreU8(base, m + GameUiManager::kTransitionFlag, 0);
    kit::StoreF32(base, m + GameUiManager::kTransitionTime, GameUiManager::kDefaultTransitionTime.Get(base));
  }
  {
    kit::GuestFrame frame(ctx, base, 8);
    StoreU32(base, frame.Local(0), 0);
    kit::Call(ctx, base, GameUiManagerScreens::SetCurrentScreen_address, m, frame.Local(0));
  }
  StoreU8(base, kResumeMarker, 0);
  StoreU8(base, kStartedFromBeginning, 0);
  StoreU32(base, m + GameUiManager::kPendingState, kUiStateMenu);
  ReturnProgressToStart(ctx, base);
  StoreU8(base, registry + R::kMessageBoxRequested, 0);
  StoreU8(base, registry + R::kMessageBoxOpen, 0);
  StoreU8(base, kSignOutResponse, 1);
}

KIT_GUEST_DEFINE(Registry::FirstRunSetUp) {
  if (Byte(base, R::kSetUpDone) != 0) return;
  const float delta = UiSystem::kFontAdjustment.Get(base);
  for (uint32_t font_id : {0xC2006254u, 0xC2006256u}) {
    const uint32_t entry = kit::CallU32(ctx, base, UiSystem::FindFont_address, UiSystem::kAddress, font_id);
    const uint32_t font = entry != 0 ? LoadU32(base, entry + UiSystem::kFontEntryFont) : 0;
    if (font == 0 || kit::LoadU16(base, font + UiSystem::kFontVersion) < UiSystem::kFontAdjustedFromVersion) continue;
    const uint32_t header = LoadU32(base, font + UiSystem::kFontHeader);
    const uint32_t offset = header != 0 ? kit::LoadU16(base, header + UiSystem::kFontSubRecordOffset) : 0;
    if (offset == 0) continue;
    const uint32_t sub = header + offset;  // the sub-record lies that far into the header
    const float sum = static_cast<float>(kit::LoadS8(base, sub + UiSystem::kFontAdjustedByte)) + delta;
    StoreU8(base, sub + UiSystem::kFontAdjustedByte, static_cast<uint8_t>(static_cast<int32_t>(std::trunc(sum))));
  }
  SetWord(base, Registry::kPrimaryUser, R::kNoUser);
  SetWord(base, Registry::kSecondaryUser, R::kNoUser);
  StoreU8(base, kResumeMarker, 0);
  SetByte(base, R::kPrimaryConfirmed, 0);
  SetByte(base, R::kSecondaryConfirmed, 0);
  StoreU8(base, kStartedFromBeginning, 0);
  ReturnProgressToStart(ctx, base);
  SetByte(base, R::kSetUpDone, 1);
}

}  // namespace veskara::guest
