// What the interface shows next: switching screens with the session's user contexts and audio
// mix, ending a section, retrying from the checkpoint and returning to it; the script bodies
// behind them; and the system messages that open the console's panes or switch the session.

#include "app_shell/shell_states.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "object_model/checked_cast.h"
#include "object_model/game_flags.h"
#include "object_model/game_managers.h"
#include "object_model/game_ui_manager.h"
#include "object_model/key_list.h"
#include "object_model/progress_record.h"
#include "object_model/scripted_object.h"
#include "object_model/ui_manager_ref.h"
#include "object_model/ui_operations.h"
#include "online_sessions/front_end_pages.h"
#include "online_sessions/online_stats.h"
#include "scene_objects/scene_object.h"
#include "script_aware/script_aware.h"
#include "sound/sound_manager.h"
#include "veskara_pch.h"
#include "xlib/xam/xam.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::LoadU8;
using kit::StoreU32;
using kit::StoreU8;
using G = GameUiManager;
using M = ProgressManager;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kScreenTypeAddress = 0x820317F4;
constexpr uint32_t kSessionFlag = 0xF3300934;
constexpr uint32_t kContextGameMode = 0x800B;
constexpr uint32_t kContextPresence = 0x8001;
constexpr uint32_t kContextTitle = 1;
constexpr uint32_t kPresenceInGame = 2;
constexpr uint32_t kFirstScreenId = 0xF3400001;
// Title context values of the screens 0xF3400001..0xF3400010.
constexpr uint32_t kTitleContextValues[16] = {3, 6, 1, 0, 4, 7, 9, 5, 10, 0, 0, 0, 0, 0, 2, 8};
constexpr uint32_t kUiStatePlay = 3;
constexpr uint32_t kUiStateRetry = 2;
constexpr uint32_t kUiStateExitSequence = 1;
constexpr uint32_t kUiStateExitNothing = 5;
constexpr uint32_t kExitStepStarted = 5;
constexpr uint32_t kStopTrackArgument = 1258;
constexpr uint32_t kCommand14Value = 1000;
constexpr uint32_t kLastSectionScreen = 0xF3400009;
constexpr uint32_t kLastSectionTarget = 0xEB000030;
constexpr uint32_t kExitSubScreenId = 0xF2100048;
constexpr uint32_t kSubScreenWord212 = 212;
constexpr uint32_t kSectionSlotCompleted = 0x10;
constexpr uint32_t kClearedWords[] = {0x82565D38, 0x82565D3C};
constexpr kit::GuestGlobal<uint8_t> kRestartFromStart{M::kAddress + M::kRestart};
constexpr kit::GuestGlobal<uint32_t> kExitListWord{0x826AB6C8};
constexpr kit::ImageConstant<uint32_t> kRetryFloat{0x8202EA68};
constexpr uint32_t kRetryFloatAddress = 0x829B01F0;
constexpr uint32_t kCheckpointRetryScreen = M::kCheckpointRecordAddress + ProgressRecord::kRetryScreen;

uint32_t RegistryWord(const uint8_t* base, uint32_t offset) { return LoadU32(base, Registry::kAddress + offset); }

bool IsScreen(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  for (uint32_t type = kit::CallVirtualU32(ctx, base, object, 0); type != 0; type = LoadU32(base, type)) {
    if (type == kScreenTypeAddress) return true;
  }
  return false;
}

// The switch's default transition unless transitions are locked.
void RequestTransition(uint8_t* base, uint32_t manager) {
  if (LoadU8(base, manager + G::kTransitionLocked) != 0) return;
  StoreU8(base, manager + G::kTransitionFlag, 0);
  kit::StoreF32(base, manager + G::kTransitionTime, G::kDefaultTransitionTime.Get(base));
  StoreU8(base, manager + G::kTransitionMode, 1);
}

void SetContext(kit::PPCContext& ctx, uint8_t* base, uint32_t user, uint32_t context, uint32_t value) {
  kit::Call(ctx, base, Xam::UserSetContext_address, user, context, value);
}

// The session's flag, audio mix and game mode of both users.
void ApplySessionMode(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t mode = RegistryWord(base, Registry::kSessionMode);
  const uint32_t primary = RegistryWord(base, Registry::kPrimaryUser);
  const uint32_t secondary = RegistryWord(base, Registry::kSecondaryUser);
  if (mode == 0) {
    kit::Call(ctx, base, GameFlags::Clear_address, M::kCurrentRecordAddress + ProgressRecord::kFlagsA, kSessionFlag);
    kit::Call(ctx, base, SetAudioMixMode1_address, 1u);
    SetContext(ctx, base, primary, kContextGameMode, 0);
    return;
  }
  kit::Call(ctx, base, GameFlags::SetWithNotify_address, kSessionFlag);
  kit::Call(ctx, base, mode == 1 ? SetAudioMixMode3_address : SetAudioMixMode2_address, 0u);
  SetContext(ctx, base, primary, kContextGameMode, 1);
  if (secondary != kNone) SetContext(ctx, base, secondary, kContextGameMode, 1);
}

// The screen's focus target applies its objects' configured flag changes.
void ApplyFocusTarget(kit::PPCContext& ctx, uint8_t* base, uint32_t screen) {
  const uint32_t target = LoadU32(base, screen + GameUiScreen::kFocusTargetId);
  const uint32_t holder = G::kFocusHolder.Get(base);
  if (target == kNone || holder == 0) return;
  AddRef(base, holder);
  const uint32_t found = kit::CallU32(ctx, base, SceneObjectVisits::VisitChildren_address, 0u,
                                      LoadU32(base, holder + G::kFocusHolderNode), MatchChildId_address, target, 1u);
  const uint32_t aware = kit::CallU32(ctx, base, CastToScriptAwareObject_address, found);
  if (aware != 0) {
    kit::Call(ctx, base, VisitChildrenOfClass_address, 0u, LoadU32(base, aware + G::kFocusHolderNode),
              ApplyObjectFlagChanges_address, kNone, 0u);
  }
  ReleaseRef(ctx, base, holder);
}

uint32_t TitleContextValue(uint32_t screen_id) {
  const uint32_t index = screen_id - kFirstScreenId;
  return index < 16 ? kTitleContextValues[index] : 0;
}

}  // namespace

KIT_GUEST_DEFINE(GameUiManager::ShowScreenById) {
  const auto [manager, id, argument, reset] = kit::Args<uint32_t, uint32_t, uint32_t, uint8_t>(ctx, base);
  const uint32_t screen = kit::CallU32(ctx, base, SceneObject::FindDescendantById_address, manager, id, 0u);
  ctx.r3.u64 = screen == 0 ? 0 : kit::CallU32(ctx, base, G::ShowScreen_address, manager, screen, argument, reset, 0u);
}

KIT_GUEST_DEFINE(GameUiManager::ShowScreen) {
  const auto [manager, screen, argument, reset, clear_resume] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint8_t, uint8_t>(ctx, base);
  if (LoadU8(base, manager + G::kScreenChangeLocked) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  if (clear_resume != 0) StoreU8(base, manager + G::kResumeFlag, 0);
  if (screen == 0 || !IsScreen(ctx, base, screen)) {
    ctx.r3.u64 = 0;
    return;
  }
  if (reset != 0) kit::Call(ctx, base, M::StartNew_address, M::kAddress);
  ApplySessionMode(ctx, base);
  if (CurrentUiState(base, manager) == kUiStatePlay) {
    kit::Call(ctx, base, RefPtr::Assign_address, manager + G::kPendingScreen, screen);
    StoreU32(base, manager + G::kScreenArgument, argument);
    RequestTransition(base, manager);
    kit::Call(ctx, base, SoundManager::StopTrack_address, SoundManager::kAddress, kStopTrackArgument);
    kit::Call(ctx, base, SoundManager::PostCommand14_address, SoundManager::kAddress, kCommand14Value, 0u);
    kit::Call(ctx, base, G::SetVisible_address, manager, 1u, 0u, 1u);
  } else {
    kit::GuestFrame frame(ctx, base, 8);
    StoreU32(base, frame.Local(0), screen);
    AddRef(base, screen);  // the callee takes this reference
    kit::Call(ctx, base, GameUiManagerScreens::SetCurrentScreen_address, manager, frame.Local(0));
    StoreU32(base, manager + G::kScreenArgument, argument);
    StoreU32(base, manager + G::kPendingState, kUiStatePlay);
  }
  ApplyFocusTarget(ctx, base, screen);
  const uint32_t value = TitleContextValue(LoadU32(base, screen + GameUiScreen::kScreenId));
  for (uint32_t user : {RegistryWord(base, Registry::kPrimaryUser), RegistryWord(base, Registry::kSecondaryUser)}) {
    if (user == kNone) continue;
    SetContext(ctx, base, user, kContextTitle, value);
    SetContext(ctx, base, user, kContextPresence, kPresenceInGame);
  }
  kit::Call(ctx, base, M::SetLocation_address, M::kAddress, LoadU32(base, screen + SceneObject::kHash));
  for (uint32_t word : kClearedWords) StoreU32(base, word, kNone);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(GameUiManager::EndSection) {
  const auto [manager, target_a, target_b] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  StoreU32(base, manager + G::kExitTargetA, kRestartFromStart.Get(base) != 0 ? kNone : target_a);
  StoreU32(base, manager + G::kExitTargetB, target_b);
  const uint32_t current = LoadU32(base, manager + G::kCurrentScreen);
  const uint32_t screen_id = current != 0 ? LoadU32(base, current + GameUiScreen::kScreenId) : kNone;
  kit::Call(ctx, base, MarkSectionCompleted_address, screen_id);
  if (screen_id == kLastSectionScreen && RegistryWord(base, Registry::kSessionMode) == 0) {
    StoreU32(base, manager + G::kExitTargetB, kLastSectionTarget);
    kit::Call(ctx, base, M::SaveCheckpoint_address, M::kAddress);
  }
  kit::Call(ctx, base, G::SetVisible_address, manager, 1u, 0u, 1u);
  RequestTransition(base, manager);
  if (LoadU32(base, manager + G::kExitTargetB) == kNone && LoadU32(base, manager + G::kExitAlternative) == kNone) {
    StoreU32(base, manager + G::kPendingState, kUiStateExitNothing);
  } else {
    StoreU32(base, manager + G::kPendingState, kUiStateExitSequence);
    StoreU32(base, manager + G::kExitStep, kExitStepStarted);
    kit::GuestFrame frame(ctx, base, KeyList::kSize);
    const uint32_t list = frame.Local(0);
    StoreU32(base, list, KeyList::kVtableAddress);
    for (uint32_t w = 4; w < KeyList::kSize; w += 4) StoreU32(base, list + w, 0);
    const uint32_t sub = kit::CallU32(ctx, base, SceneObject::FindDescendantById_address, manager, kExitSubScreenId, 0u);
    if (sub != 0) {
      StoreU32(base, sub + kSubScreenWord212, kNone);
      kit::Call(ctx, base, ScriptedObject::Start_address, sub, list, 1u, 0u);
    }
    const uint32_t record = manager + G::kKeyList;
    StoreU32(base, record + KeyList::kApplyCount, LoadU32(base, list + KeyList::kApplyCount));
    StoreU32(base, record + KeyList::kWord24, LoadU32(base, list + KeyList::kWord24));
    kit::Call(ctx, base, KeyList::CopyFrom_address, record, list);
    StoreU32(base, list, KeyList::kVtableAddress);
    kExitListWord.Set(base, 0);
    const uint32_t data = LoadU32(base, list + KeyList::kData);
    if (data != 0) {
      kit::Call(ctx, base, Heap::Free_address, data);
      StoreU32(base, list + KeyList::kData, 0);
    }
  }
  kit::GuestFrame frame(ctx, base, 8);
  const uint32_t descriptor = frame.Local(0);
  const uint32_t slot = frame.Local(4);
  if (kit::CallBool(ctx, base, SectionProgressTable::FindCurrent_address, SectionProgressTable::kCurrentTableAddress,
                    descriptor, slot)) {
    const uint32_t flags = LoadU32(base, slot) + SectionProgressSlot::kFlags;
    StoreU32(base, flags, LoadU32(base, flags) | kSectionSlotCompleted);
  }
}

KIT_GUEST_DEFINE(GameUiManager::Retry) {
  const uint32_t manager = ctx.r3.u32;
  StoreU8(base, manager + G::kResumeFlag, 0);
  if (kRestartFromStart.Get(base) == 0) {
    StoreU32(base, kCheckpointRetryScreen, kit::CallU32(ctx, base, GetCurrentScreenId_address));
    kit::Call(ctx, base, M::RestoreFrom_address, M::kAddress, M::kCheckpointRecordAddress);
  } else {
    kit::Call(ctx, base, M::RestoreFrom_address, M::kAddress, M::kLevelStartRecordAddress);
    kRestartFromStart.Set(base, 0);
    kit::Call(ctx, base, SetAudioMixMode1_address, 1u);
  }
  StoreU32(base, manager + G::kPendingState, kUiStateRetry);
  StoreU32(base, kRetryFloatAddress, kRetryFloat.Get(base));
}

KIT_GUEST_DEFINE(GameUiManager::ReturnToCheckpoint) {
  const uint32_t manager = ctx.r3.u32;
  const bool keep_transition = ctx.r5.u8 != 0;
  kit::Call(ctx, base, M::RestoreFrom_address, M::kAddress, M::kCheckpointRecordAddress);
  kit::StoreU8(base, Registry::kAddress + Registry::kCheckpointReentered, 1);
  if (!keep_transition) RequestTransition(base, manager);
  kit::Call(ctx, base, G::SetVisible_address, manager, 1u, 0u, 1u);
  uint32_t argument = kNone;
  const uint32_t record = M::kCurrentRecordAddress;
  const uint32_t location = LoadU32(base, record + ProgressRecord::kLocation);
  if (location != kNone) {
    for (uint32_t i = 0; i < ProgressRecord::kLocationValueCount; ++i) {
      const uint32_t entry = record + ProgressRecord::kLocationValues + ProgressRecord::kLocationValueSize * i;
      const uint32_t key = LoadU32(base, entry);
      if (key == kNone) break;
      if (key == location) {
        argument = LoadU32(base, entry + 4);
        break;
      }
    }
  }
  kit::Call(ctx, base, G::ShowScreen_address, manager, LoadU32(base, manager + G::kCurrentScreen), argument, 0u, 1u);
}

KIT_GUEST_DEFINE(ScriptShowScreen) {
  const uint32_t id = ctx.r3.u32;
  const uint32_t argument = ctx.r4.u32;
  UiManagerRef ui(ctx, base);
  if (ui.get() == 0) return;
  const uint32_t screen = kit::CallU32(ctx, base, SceneObject::FindDescendantById_address, ui.get(), id, 0u);
  if (screen != 0) kit::Call(ctx, base, G::ShowScreen_address, ui.get(), screen, argument, 0u, 0u);
}

KIT_GUEST_DEFINE(ScriptRetry) {
  UiManagerRef ui(ctx, base);
  if (ui.get() != 0) kit::Call(ctx, base, G::Retry_address, ui.get());
}

KIT_GUEST_DEFINE(ScriptEndSection) {
  const uint32_t a = ctx.r3.u32;
  const uint32_t b = ctx.r4.u32;
  UiManagerRef ui(ctx, base);
  if (ui.get() != 0) kit::Call(ctx, base, G::EndSection_address, ui.get(), a, b);
}

namespace {

constexpr uint32_t kEventId = 32;
constexpr uint32_t kEventFirst = 36;
constexpr uint32_t kEventSecond = 40;
constexpr uint32_t kEventSignIn = 0xF5300002;
constexpr uint32_t kEventAchievements = 0xF5300003;
constexpr uint32_t kEventSessionOne = 0xF5300004;
constexpr uint32_t kEventSessionTwo = 0xF5300005;
constexpr uint32_t kEventNewPlay = 0xF5300006;
constexpr uint32_t kStartLocation = 0xF2100057;

void SetSystemFlags(uint8_t* base, uint32_t set, uint32_t clear) {
  const uint32_t address = Registry::kAddress + Registry::kSystemFlags;
  StoreU32(base, address, (LoadU32(base, address) | set) & ~clear);
}

}  // namespace

KIT_GUEST_DEFINE(GameUiManager::RequestSignIn) {
  const auto [manager, user, mode] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const bool two_panes = mode == 1 || mode == 2;
  const bool signed_in = kit::CallU32(ctx, base, Xam::UserGetSigninState_address, user) != 0;
  if (!two_panes && signed_in) {
    StoreU32(base, Registry::kAddress + Registry::kPrimaryUser, user);
    SetSystemFlags(base, Registry::kSystemPrimarySignedIn | Registry::kSystemSigninPending, 0);
    kit::Call(ctx, base, OpenFrontEndPageA_address);
    return;
  }
  if (kit::CallU32(ctx, base, Xam::ShowSigninUI_address, two_panes ? 2u : 1u, 0u) == 0) {
    kit::StoreU16(base, manager + G::kSignInMode, static_cast<uint16_t>(mode));
    kit::StoreU16(base, manager + G::kSystemUiKind, G::kSystemUiSignIn);
    StoreU32(base, Registry::kAddress + Registry::kPrimaryUser, user);
    SetSystemFlags(base, Registry::kSystemUiOpen, 0);
  } else if (two_panes) {
    kit::Call(ctx, base, OpenFrontEndPageC_address);
  } else {
    kit::Call(ctx, base, OpenFrontEndPageB_address);
    SetSystemFlags(base, 0, Registry::kSystemPrimarySignedIn);
  }
}

KIT_GUEST_DEFINE(GameUiManager::HandleSystemMessage) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t event = ctx.r4.u32;
  const uint32_t first = LoadU32(base, event + kEventFirst);
  const uint32_t second = LoadU32(base, event + kEventSecond);
  switch (LoadU32(base, event + kEventId)) {
    case kEventSignIn:
      kit::Call(ctx, base, G::RequestSignIn_address, manager, second, first);
      break;
    case kEventAchievements:
      kit::Call(ctx, base, Xam::ShowAchievementsUI_address, second, 0u);
      kit::StoreU16(base, manager + G::kSystemUiKind, G::kSystemUiAchievements);
      break;
    case kEventSessionOne:
    case kEventSessionTwo:
      StoreU32(base, Registry::kAddress + Registry::kSessionMode,
               LoadU32(base, event + kEventId) == kEventSessionOne ? 1 : 2);
      kit::Call(ctx, base, G::ShowScreenById_address, manager, first, kNone, 1u);
      break;
    case kEventNewPlay:
      kit::Call(ctx, base, M::StartNew_address, M::kAddress);
      kit::Call(ctx, base, M::SetLocation_address, M::kAddress, kStartLocation);
      break;
    default:
      break;
  }
}

}  // namespace veskara::guest
