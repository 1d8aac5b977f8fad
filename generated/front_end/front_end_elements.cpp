// The front end's element events: the installation of the handler with the front end's tables,
// the dispatch by element id, the handlers that start play, retry, continue and navigate, the
// sign-in prompt with the requests it leaves for the front end's update, the behaviour
// objects' methods and the array destruction iterator.

#include "engine_base/spatial_object.h"
#include "engine_objects/class_accessors.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/ref_counting.h"
#include "front_end/front_end.h"
#include "front_end/game_options.h"
#include "heap/heap.h"
#include "managers/handle_table.h"
#include "menu_framework/menu_screen.h"
#include "object_model/game_managers.h"
#include "object_model/game_ui_manager.h"
#include "object_model/progress_record.h"
#include "object_model/score_book.h"
#include "object_model/score_values.h"
#include "object_model/scripted_object.h"
#include "object_model/ui_manager_ref.h"
#include "scene/scene.h"
#include "scene_objects/scene_object.h"
#include "sound/sound_manager.h"
#include "ui_system/ui_system.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"
#include "xlib/xam/xam.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::LoadU8;
using kit::StoreU32;
using kit::StoreU8;
using E = FrontEndElements;
using M = ProgressManager;
using G = GameUiManager;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kStartLocation = 0xF2100057;
constexpr uint32_t kDefaultStart = 0xF2100153;
constexpr uint32_t kRestartOptionsArgument = 3;
constexpr uint32_t kContinueParentElement = 0x19000012;
constexpr uint32_t kNextAfterSignIn = 0x19000016;

void Show(kit::PPCContext& ctx, uint8_t* base, uint32_t element, uint32_t second = 0) {
  kit::Call(ctx, base, UiSystem::SetElementVisible_address, UiSystem::kElementRegistryAddress, element, 1u, second);
}

void Hide(kit::PPCContext& ctx, uint8_t* base, uint32_t element) {
  kit::Call(ctx, base, UiSystem::SetElementVisible_address, UiSystem::kElementRegistryAddress, element, 0u, 0u);
}

void SetRestart(uint8_t* base, uint8_t value) { StoreU8(base, M::kAddress + M::kRestart, value); }

uint8_t PrimaryConfirmed(const uint8_t* base) { return LoadU8(base, Registry::kAddress + Registry::kPrimaryConfirmed); }

// The value remembered for the current location, or -1.
uint32_t CurrentLocationValue(const uint8_t* base, uint32_t* location) {
  const uint32_t record = M::kCurrentRecordAddress;
  *location = LoadU32(base, record + ProgressRecord::kLocation);
  if (*location == kNone) return kNone;
  for (uint32_t i = 0; i < ProgressRecord::kLocationValueCount; ++i) {
    const uint32_t entry = record + ProgressRecord::kLocationValues + ProgressRecord::kLocationValueSize * i;
    const uint32_t key = LoadU32(base, entry);
    if (key == kNone) break;
    if (key == *location) return LoadU32(base, entry + 4);
  }
  return kNone;
}

void CopyCurrentToLevelStart(kit::PPCContext& ctx, uint8_t* base) {
  kit::Call(ctx, base, Crt::Memcpy_address, M::kLevelStartRecordAddress, M::kCurrentRecordAddress, ProgressRecord::kSize);
}

void ResetToStartLocation(kit::PPCContext& ctx, uint8_t* base) {
  kit::Call(ctx, base, ProgressRecord::Reset_address, M::kLevelStartRecordAddress);
  StoreU32(base, M::kLevelStartRecordAddress + ProgressRecord::kLocation, kStartLocation);
  kit::Call(ctx, base, M::RestoreFrom_address, M::kAddress, M::kLevelStartRecordAddress);
  kit::Call(ctx, base, M::SaveCheckpoint_address, M::kAddress);
}

// Shows the screen of the current location with the location's remembered value.
void ShowCurrentLocation(kit::PPCContext& ctx, uint8_t* base, uint32_t manager) {
  uint32_t location = kNone;
  const uint32_t value = CurrentLocationValue(base, &location);
  kit::Call(ctx, base, G::ShowScreenById_address, manager, location, value, 0u);
}

// The behaviour object of a screen's child, when it is of the kind.
uint32_t ChildBehaviour(kit::PPCContext& ctx, uint8_t* base, uint32_t screen, uint32_t child_key, uint32_t kind) {
  const uint32_t child = kit::CallU32(ctx, base, MenuScreen::FindChild_address, screen, child_key);
  const uint32_t behaviour = child != 0 ? LoadU32(base, child + MenuScreen::kChildBehaviour) : 0;
  return behaviour != 0 && LoadU32(base, behaviour + BehaviourObject::kKind) == kind ? behaviour : 0;
}

void RestoreDefaultOptions(kit::PPCContext& ctx, uint8_t* base) {
  using O = GameOptions;
  const uint32_t o = O::kAddress;
  StoreU8(base, o + O::kOptionByte, 0);
  kit::Call(ctx, base, ApplyOptionFloat_address, o, G::kDefaultTransitionTime.Get(base));
  kit::Call(ctx, base, O::SetSoundLevel1_address, o, 100u);
  kit::Call(ctx, base, O::SetSoundLevel3_address, o, 100u);
  kit::Call(ctx, base, O::SetSoundLevel2_address, o, 70u);
  StoreU8(base, o + O::kControllerOptionA + LoadU32(base, o + O::kControllerIndex), 0);
  StoreU8(base, o + O::kControllerOptionB + LoadU32(base, o + O::kControllerIndex), 1);
}

}  // namespace

KIT_GUEST_DEFINE(InstallFrontEndHandlers) {
  UiSystem::kElementEventHandler.Set(base, HandleElementEvent_address);
  {
    kit::GuestFrame frame(ctx, base, 8);
    StoreU32(base, frame.Local(0), E::kBehaviourFactory);
    kit::Call(ctx, base, PtrArrayOps::AppendCopies_address, E::kFactoryListAddress, frame.Local(0), 1u);
  }
  for (uint32_t i = 0; i < 3; ++i) StoreU32(base, UiSystem::kElementSoundsAddress + 4 * i, E::kSounds[i]);
  for (uint32_t entry = E::kPairTableAddress; LoadU32(base, entry) != 0; entry += 8) {
    kit::Call(ctx, base, UiTextPairs::SetPair_address, UiSystem::kTextRecordAddress, LoadU32(base, entry),
              LoadU32(base, entry + 4));
  }
  for (uint32_t g = 0; g < E::kSectionCount; ++g) {
    const uint32_t key = LoadU32(base, E::kSectionKeysAddress + 4 * g);
    for (uint32_t k = 0; k < E::kSectionFlagsPerSection; ++k) {
      const uint32_t entry = SectionFlagTable::kAddress + SectionFlagTable::kEntrySize * (E::kSectionFlagsPerSection * g + k);
      StoreU32(base, entry, key);
      for (uint32_t w = 4; w < SectionFlagTable::kEntrySize; w += 4) StoreU32(base, entry + w, kNone);
    }
  }
  for (uint32_t i = 0; i < E::kScreenFlagEntries; ++i) {
    for (uint32_t w = 0; w < SectionFlagTable::kEntrySize; w += 4) {
      StoreU32(base, E::kScreenFlagTableAddress + SectionFlagTable::kEntrySize * i + w, kNone);
    }
  }
}

KIT_GUEST_DEFINE(HandleElementEvent) {
  const auto [screen, id, kind, argument] = kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  if (id - E::kFirstElement >= E::kElementCount || kind != E::kActivated) return;
  struct Handler {
    uint32_t id, function;
    bool argument_first;
  };
  static constexpr Handler kHandlers[] = {
      {0x19000002, HandleElement19000002_address, false}, {0x19000003, HandleElement19000003_address, true},
      {0x1900000B, HandleElement1900000B_address, false}, {0x19000012, HandleElement19000012_address, true},
      {0x19000014, HandleElement19000014_address, false}, {0x19000019, HandleElement19000019_address, true},
      {0x1900001A, HandleElement1900001A_address, false}, {0x19000021, HandleElement19000021_address, false},
      {0x19000022, HandleElement19000022_address, true},  {0x1900002E, HandleElement1900002E_address, false},
      {0x1900002F, HandleElement1900002F_address, false}, {0x19000034, HandleElement19000034_address, false},
  };
  if (id == E::kFirstElement) {
    if (argument == kRestartOptionsArgument) RestoreDefaultOptions(ctx, base);
    return;
  }
  for (const Handler& h : kHandlers) {
    if (h.id == id) kit::Call(ctx, base, h.function, h.argument_first ? argument : screen, argument);
  }
}

KIT_GUEST_DEFINE(HandleElement19000034) {
  Show(ctx, base, 0x19000034);
  E::kStartedFromBeginning.Set(base, 1);
  ResetToStartLocation(ctx, base);
  UiManagerRef ui(ctx, base);
  if (ui.get() == 0) return;
  uint32_t location = kNone;
  const uint32_t value = CurrentLocationValue(base, &location);
  const uint32_t screen = kit::CallU32(ctx, base, SceneObject::FindDescendantById_address, ui.get(), location, 0u);
  if (screen != 0) kit::Call(ctx, base, G::ShowScreen_address, ui.get(), screen, value, 0u, 0u);
}

KIT_GUEST_DEFINE(HandleElement19000021) {
  using R = FrontEndRequests;
  const uint32_t screen = ctx.r3.u32;
  Show(ctx, base, 0x19000021);
  const uint32_t list = ChildBehaviour(ctx, base, screen, R::kListChild, R::kListKind);
  if (list == 0) return;
  UiManagerRef ui(ctx, base);
  if (ui.get() == 0) return;
  const uint32_t list_screen = LoadU32(base, list + BehaviourObject::kScreen);
  const uint32_t n = LoadU32(base, LoadU32(base, list_screen + MenuScreen::kCurrentItem) + MenuScreen::kItemId);
  const uint32_t target = LoadU32(base, list + BehaviourObject::kListEntries + BehaviourObject::kListEntrySize * n);
  StoreU32(base, Registry::kAddress + E::kStartListIndex, n);
  StoreU32(base, Registry::kAddress + Registry::kSessionMode, 1);
  CopyCurrentToLevelStart(ctx, base);
  SetRestart(base, 1);
  kit::Call(ctx, base, RestartSection_address, target);
  kit::Call(ctx, base, G::ShowScreenById_address, ui.get(), target, kNone, 1u);
}

KIT_GUEST_DEFINE(HandleElement19000022) {
  const uint32_t a = ctx.r3.u32;
  Show(ctx, base, 0x19000022);
  static constexpr uint32_t kStarts[][2] = {{0xF3400004, 0xF2100153}, {0xF3400003, 0xF2100123},
                                            {0xF3400001, 0xF2100137}, {0xF3400005, 0xF2100155},
                                            {0xF3400002, 0xF2100151}, {0xF3400007, 0xC000015D}};
  uint32_t target = kDefaultStart;
  const uint32_t wanted = E::kStartScreen.Get(base);
  for (const auto& pair : kStarts) {
    if (pair[0] == wanted) {
      target = pair[1];
      break;
    }
  }
  UiManagerRef ui(ctx, base);
  if (ui.get() == 0) return;
  if (a == 0 || a == 1) StoreU32(base, Registry::kAddress + E::kStartVariant, a + 1);
  StoreU32(base, Registry::kAddress + Registry::kSessionMode, 2);
  CopyCurrentToLevelStart(ctx, base);
  SetRestart(base, 1);
  kit::Call(ctx, base, RestartSection_address, target);
  const uint32_t screen = kit::CallU32(ctx, base, SceneObject::FindDescendantById_address, ui.get(), target, 0u);
  if (screen != 0) kit::Call(ctx, base, G::ShowScreen_address, ui.get(), screen, kNone, 1u, 0u);
}

KIT_GUEST_DEFINE(HandleElement19000019) {
  const uint32_t index = ctx.r3.u32;
  if (index >= E::kSectionCount) return;
  UiManagerRef ui(ctx, base);
  if (ui.get() == 0) return;
  Show(ctx, base, 0x19000019);
  CopyCurrentToLevelStart(ctx, base);
  kit::Call(ctx, base, ProgressRecord::SoftReset_address, M::kCurrentRecordAddress);
  StoreU8(base, M::kAddress + M::kLocationCheckpoint, 0);
  SetRestart(base, 1);
  const uint32_t key = LoadU32(base, E::kSectionKeysAddress + 4 * index);
  kit::Call(ctx, base, RestartSection_address, key);
  kit::Call(ctx, base, Crt::Memset_address, ScoreBook::kCurrentBookAddress + ScoreBook::kRecordSize * SectionRow(key),
            0u, ScoreBook::kRecordSize);
  kit::Call(ctx, base, M::SaveCheckpoint_address, M::kAddress);
  kit::Call(ctx, base, G::ShowScreenById_address, ui.get(), LoadU32(base, E::kSectionScreensAddress + 4 * index), kNone,
            0u);
}

KIT_GUEST_DEFINE(HandleElement1900000B) {
  const uint32_t screen = ctx.r3.u32;
  if (ctx.r4.u32 != 0) return;
  Show(ctx, base, 0x1900000B);
  UiManagerRef ui(ctx, base);
  const uint32_t m = ui.get();
  if (m == 0) return;
  const uint32_t parent = LoadU32(base, screen + MenuScreen::kParent);
  if (parent != 0 && LoadU32(base, parent + MenuScreen::kElementId) == kContinueParentElement) {
    const uint32_t location = LoadU32(base, M::kCurrentRecordAddress + ProgressRecord::kLocation);
    const uint32_t found = kit::CallU32(ctx, base, SceneObject::FindDescendantById_address, m, location, 0u);
    if (found != 0) {
      const uint32_t key = LoadU32(base, found + GameUiScreen::kScreenId);
      for (uint32_t i = 0; i < E::kSectionCount; ++i) {
        if (LoadU32(base, E::kSectionKeysAddress + 4 * i) != key) continue;
        const uint32_t target = LoadU32(base, E::kSectionScreensAddress + 4 * i);
        if (target == kNone) break;
        kit::Call(ctx, base, ProgressRecord::SoftReset_address, M::kCurrentRecordAddress);
        StoreU8(base, M::kAddress + M::kLocationCheckpoint, 0);
        kit::Call(ctx, base, G::ShowScreenById_address, m, target, kNone, 0u);
        return;
      }
    }
  }
  kit::Call(ctx, base, G::ReturnToCheckpoint_address, m, 0u, 0u);
}

KIT_GUEST_DEFINE(HandleElement1900002E) {
  Show(ctx, base, 0x1900002E);
  UiManagerRef ui(ctx, base);
  if (ui.get() != 0) kit::Call(ctx, base, G::ReturnToCheckpoint_address, ui.get(), 0u, 0u);
}

KIT_GUEST_DEFINE(HandleElement1900002F) {
  Show(ctx, base, 0x1900002F);
  UiManagerRef ui(ctx, base);
  if (ui.get() != 0) kit::Call(ctx, base, G::Retry_address, ui.get());
}

KIT_GUEST_DEFINE(HandleElement19000003) {
  if (ctx.r3.u32 != 0) return;
  Show(ctx, base, 0x19000003);
  UiManagerRef ui(ctx, base);
  if (ui.get() != 0) kit::Call(ctx, base, G::Retry_address, ui.get());
}

KIT_GUEST_DEFINE(HandleElement19000012) {
  if (ctx.r3.u32 != 0) return;
  Show(ctx, base, 0x19000012);
  UiManagerRef ui(ctx, base);
  const uint32_t m = ui.get();
  if (m == 0) return;
  const uint32_t target = LoadU32(base, m + G::kExitTargetA);
  if (target == kNone) {
    kit::Call(ctx, base, G::Retry_address, m);
  } else {
    kit::Call(ctx, base, G::ShowScreenById_address, m, target, kNone, 0u);
  }
}

KIT_GUEST_DEFINE(HandleElement19000014) {
  const uint32_t screen = ctx.r3.u32;
  const uint32_t argument = ctx.r4.u32;
  if (argument == 0) {
    Show(ctx, base, 0x19000014);
    UiManagerRef ui(ctx, base);
    if (ui.get() == 0) return;
    if (PrimaryConfirmed(base) != 0 && E::kResumeCondition.Get(base) != 0) E::kResumeMarker.Set(base, 1);
    StoreU8(base, Registry::kAddress + Registry::kCheckpointReentered, 1);
    ShowCurrentLocation(ctx, base, ui.get());
    kit::Call(ctx, base, M::SaveCheckpoint_address, M::kAddress);
  } else if (argument == 1) {
    E::kResumeMarker.Set(base, 0);
    if (PrimaryConfirmed(base) == 0) {
      Show(ctx, base, 0x19000014);
      E::kStartedFromBeginning.Set(base, 1);
      ResetToStartLocation(ctx, base);
      UiManagerRef ui(ctx, base);
      if (ui.get() != 0) ShowCurrentLocation(ctx, base, ui.get());
    } else {
      kit::Call(ctx, base, MenuScreen::SetNextElement_address, screen, kNextAfterSignIn);
      kit::Call(ctx, base, MenuScreen::Navigate_address, screen, 0u);
    }
  } else if (argument == 2) {
    if (PrimaryConfirmed(base) == 0) {
      kit::Call(ctx, base, MenuScreen::PlaySound_address, screen);
      return;
    }
    E::kResumeMarker.Set(base, 0);
    E::kStartedFromBeginning.Set(base, 0);
    ResetToStartLocation(ctx, base);
    kit::Call(ctx, base, MenuScreen::Navigate_address, screen, 0u);
  }
}

KIT_GUEST_DEFINE(HandleElement19000002) {
  const uint32_t screen = ctx.r3.u32;
  const uint32_t argument = ctx.r4.u32;
  if (argument == 2) {
    if (PrimaryConfirmed(base) == 0) {
      kit::Call(ctx, base, MenuScreen::PlaySound_address, screen);
    } else {
      E::kResumeMarker.Set(base, 0);
      kit::Call(ctx, base, MenuScreen::Navigate_address, screen, 0u);
    }
  } else if (argument == 0) {
    kit::GuestFrame frame(ctx, base, 8);
    StoreU32(base, frame.Local(0), screen);
    if (screen != 0) AddRef(base, screen);
    kit::Call(ctx, base, Scene::QueueDeactivate_address, Scene::kAddress, frame.Local(0));
    ReleaseSlot(ctx, base, frame.Local(0));
    kit::Call(ctx, base, UiSystem::RequeueActiveElement_address, UiSystem::kElementRegistryAddress);
  }
}

KIT_GUEST_DEFINE(HandleElement1900001A) {
  using R = FrontEndRequests;
  const uint32_t screen = ctx.r3.u32;
  const uint32_t argument = ctx.r4.u32;
  if (argument == 0 || argument == 1) {
    Show(ctx, base, R::kPromptElement);
    const uint32_t prompt = ChildBehaviour(ctx, base, screen, R::kPromptChild, R::kPromptKind);
    if (prompt == 0) return;
    StoreU8(base, prompt + BehaviourObject::kFirstField + argument, 1);
    if (argument == 1) return;
    if (kit::CallU32(ctx, base, Xam::UserGetSigninState_address, LoadU32(base, screen + MenuScreen::kUser)) == 0 &&
        kit::CallU32(ctx, base, Xam::ShowSigninUI_address, 1u, 0u) == 0) {
      const uint32_t flags = Registry::kAddress + Registry::kSystemFlags;
      StoreU32(base, flags, LoadU32(base, flags) | Registry::kSystemUiOpen);
    }
  } else if (argument == 4) {
    kit::GuestFrame frame(ctx, base, 8);
    StoreU32(base, frame.Local(0), 0);
    kit::Call(ctx, base, FrontEndSequencer::FindItem_address, frame.Local(0), FrontEndSequencer::kAddress, R::kRunningItem);
    const bool running = LoadU32(base, frame.Local(0)) != 0;
    ReleaseSlot(ctx, base, frame.Local(0));
    if (!running) return;
    R::kPromptMusic.Set(base, 1);
    Hide(ctx, base, R::kPromptElement);
    uint32_t entry = R::kItemParametersAddress;
    while (LoadU32(base, entry) != kNone && LoadU32(base, entry) != R::kPromptItem) entry += 16;
    if (LoadU32(base, entry) == kNone) return;  // no parameters for the item: nothing is played
    kit::Call(ctx, base, FrontEndSequencer::ResetPlayer_address, FrontEndSequencer::kAddress);
    const uint64_t value = static_cast<uint64_t>(LoadU32(base, entry + 4)) << 32 | LoadU32(base, entry + 8);
    kit::Call(ctx, base, FrontEndSequencer::Play_address, FrontEndSequencer::kAddress, R::kPromptItem, 0u, 1u,
              LoadU32(base, entry + 12), value);
  } else if (argument == 5) {
    Show(ctx, base, R::kPromptElement);
    R::kPromptReturnA.Set(base, 1);
    kit::GuestFrame frame(ctx, base, 8);
    for (uint32_t key : {R::kReturnObject, R::kSecondObject}) {
      StoreU32(base, frame.Local(0), 0);
      kit::Call(ctx, base, FindFrontEndObject_address, frame.Local(0), 0u, key);
      const uint32_t object = LoadU32(base, frame.Local(0));
      if (object != 0) kit::Call(ctx, base, FrontEndObject::Activate_address, object);
      ReleaseSlot(ctx, base, frame.Local(0));
    }
  }
}

KIT_GUEST_DEFINE(UpdatePendingFrontEndRequests) {
  using R = FrontEndRequests;
  using Q = FrontEndSequencer;
  auto can_start = [&] { return kit::CallBool(ctx, base, Q::CanStart_address, Q::kAddress, 0u); };
  auto restart_item = [&] {
    kit::Call(ctx, base, Q::Play_address, Q::kAddress, R::kRunningItem, 1u, 0u, kNone, ~uint64_t{0});
  };
  if ((R::kSequenceRestartA.Get(base) != 0 || R::kSequenceRestartB.Get(base) != 0) && can_start()) {
    restart_item();
    Show(ctx, base, R::kRestartElement, 1);
    R::kSequenceRestartA.Set(base, 0);
    R::kSequenceRestartB.Set(base, 0);
  }
  if (R::kPromptMusic.Get(base) != 0 && can_start()) {
    kit::Call(ctx, base, SoundManager::PlayTrack_address, SoundManager::kAddress, R::kPromptTrack, 2000u, 0u, 1u, 1u,
              0u, 0u);
    restart_item();
    Show(ctx, base, R::kPromptElement, 1);
    R::kPromptMusic.Set(base, 0);
  }
  for (kit::GuestGlobal<uint8_t> request : {R::kPromptReturnA, R::kPromptReturnB}) {
    if (request.Get(base) == 0) continue;
    kit::GuestFrame frame(ctx, base, 8);
    StoreU32(base, frame.Local(0), 0);
    kit::Call(ctx, base, FindFrontEndObject_address, frame.Local(0), 0u, R::kReturnObject);
    const uint32_t object = LoadU32(base, frame.Local(0));
    if (object != 0 && (LoadU32(base, object + EngineObject::kFlags) & FrontEndObject::kFlagActive) == 0) {
      Show(ctx, base, R::kPromptElement, 1);
      request.Set(base, 0);
    }
    ReleaseSlot(ctx, base, frame.Local(0));
  }
}

namespace {

using B = BehaviourObject;

// The base part of every destructor here: the base table, then the owned block.
void DestroyBase(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  StoreU32(base, object, B::kVtableAddress);
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, object + B::kOwnedBlock));
}

void DestroyRefs(kit::PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t count) {
  for (uint32_t i = count; i-- > 0;) ReleaseSlot(ctx, base, object + B::kFirstField + 4 * i);
  DestroyBase(ctx, base, object);
}

void FreeWhenAsked(kit::PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t flags) {
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, object);
}

template <uint32_t kSounds>
void DeleteWithSounds(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  kit::Call(ctx, base, SoundInstanceList::StopAll_address, object + kSounds, 0u);
  DestroyBase(ctx, base, object);
  FreeWhenAsked(ctx, base, object, flags);
}

}  // namespace

KIT_GUEST_DEFINE(BehaviourObject::DestroyTwoRefs) { DestroyRefs(ctx, base, ctx.r3.u32, 2); }
KIT_GUEST_DEFINE(BehaviourObject::DestroyFourRefs) { DestroyRefs(ctx, base, ctx.r3.u32, 4); }
KIT_GUEST_DEFINE(BehaviourObject::DeleteTwoRefs) {
  const uint32_t object = ctx.r3.u32, flags = ctx.r4.u32;
  kit::Call(ctx, base, B::DestroyTwoRefs_address, object);
  FreeWhenAsked(ctx, base, object, flags);
}
KIT_GUEST_DEFINE(BehaviourObject::DeleteFourRefs) {
  const uint32_t object = ctx.r3.u32, flags = ctx.r4.u32;
  kit::Call(ctx, base, B::DestroyFourRefs_address, object);
  FreeWhenAsked(ctx, base, object, flags);
}
KIT_GUEST_BIND(B::DeleteWithSounds72_address, &DeleteWithSounds<72>, "BehaviourObject::DeleteWithSounds72");
KIT_GUEST_BIND(B::DeleteWithSounds52_address, &DeleteWithSounds<52>, "BehaviourObject::DeleteWithSounds52");
KIT_GUEST_DEFINE(BehaviourObject::DeletePlain) {
  const uint32_t object = ctx.r3.u32, flags = ctx.r4.u32;
  DestroyBase(ctx, base, object);
  FreeWhenAsked(ctx, base, object, flags);
}
KIT_GUEST_DEFINE(BehaviourObject::Dispose) {
  const uint32_t object = ctx.r3.u32;
  kit::CallVirtual(ctx, base, object, B::kSlotRelease);
  kit::CallVirtual(ctx, base, object, B::kSlotDelete, 1u);
}
KIT_GUEST_DEFINE(BehaviourObject::ClearTwoBytes) {
  StoreU8(base, ctx.r3.u32 + B::kFirstField, 0);
  StoreU8(base, ctx.r3.u32 + B::kFirstField + 1, 0);
  ctx.r3.u64 = 1;
}
KIT_GUEST_DEFINE(BehaviourObject::ClearWord52) {
  StoreU32(base, ctx.r3.u32 + B::kFirstField, 0);
  ctx.r3.u64 = 1;
}
KIT_GUEST_DEFINE(BehaviourObject::ClearByte52) {
  StoreU8(base, ctx.r3.u32 + B::kFirstField, 0);
  ctx.r3.u64 = 1;
}
KIT_GUEST_DEFINE(BehaviourObject::ResetRestartBytes) {
  const uint32_t object = ctx.r3.u32;
  StoreU8(base, object + B::kFirstField, LoadU8(base, M::kAddress + M::kRestart) != 0 ? 1 : 0);
  for (uint32_t b = 1; b <= 5; ++b) StoreU8(base, object + B::kFirstField + b, 0);
  ctx.r3.u64 = 1;
}
KIT_GUEST_DEFINE(BehaviourObject::ResetFloatAndBytes) {
  const uint32_t object = ctx.r3.u32;
  StoreU32(base, object + B::kFirstField, B::kResetFloat.Get(base));
  StoreU8(base, object + B::kFirstField + 4, 0);
  StoreU8(base, object + B::kFirstField + 5, 0);
  StoreU8(base, B::kResetBytesAddress, 0);
  StoreU8(base, B::kResetBytesAddress + 1, 0);
  ctx.r3.u64 = 1;
}
KIT_GUEST_DEFINE(BehaviourObject::ResetFloat52) {
  StoreU32(base, ctx.r3.u32 + B::kFirstField, B::kZeroFloat.Get(base));
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(DestroyArrayElements) {
  const auto [first, size, count, function] = kit::Args<uint32_t, int32_t, int32_t, uint32_t>(ctx, base);
  if (count - 1 < 0) return;
  uint32_t p = first + static_cast<uint32_t>(size) * static_cast<uint32_t>(count) - static_cast<uint32_t>(size);
  for (int32_t i = 0; i < count; ++i) {
    kit::Call(ctx, base, function, p);
    p -= static_cast<uint32_t>(size);
  }
}

KIT_GUEST_DEFINE(FrontEndSpatialObject::Destroy) {
  using F = FrontEndSpatialObject;
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreU32(base, object, F::kVtableAddress);
  StoreU32(base, object + F::kSecondBase, F::kSecondVtableAddress);
  kit::Call(ctx, base, SpatialObject::Destruct_address, object);
  FreeWhenAsked(ctx, base, object, flags);
}

KIT_GUEST_BIND(FrontEndSpatialObject::GetType_address, &ReturnConstant<FrontEndSpatialObject::kTypeDescriptorAddress>,
               "FrontEndSpatialObject::GetType");
KIT_GUEST_BIND(FrontEndSpatialObject::GetClassInfo_address, &ReturnConstant<FrontEndSpatialObject::kClassInfoAddress>,
               "FrontEndSpatialObject::GetClassInfo");
KIT_GUEST_BIND(FrontEndSpatialObject::GetClassInfoHead_address, &ReturnWordAt<FrontEndSpatialObject::kClassInfoAddress>,
               "FrontEndSpatialObject::GetClassInfoHead");
KIT_GUEST_BIND(FrontEndSpatialObject::GetStaticWord_address, &ReturnWordAt<FrontEndSpatialObject::kStaticWordAddress>,
               "FrontEndSpatialObject::GetStaticWord");

}  // namespace veskara::guest
