// The interface's script functions: screen requests, transitions, the screen regions with the
// player's projected position, their registration; and the player set's snapshot restore.

#include <cmath>
#include <cstring>

#include "app_shell/shell_states.h"
#include "engine_objects/ref_counting.h"
#include "front_end/game_options.h"
#include "managers/manager.h"
#include "movies/player_set.h"
#include "object_model/checked_cast.h"
#include "object_model/game_managers.h"
#include "object_model/game_ui_manager.h"
#include "object_model/scripted_object.h"
#include "object_model/script_functions.h"
#include "object_model/scripted_scene_object.h"
#include "object_model/ui_manager_ref.h"
#include "object_model/ui_operations.h"
#include "scene_objects/scene_object.h"
#include "sound/sound_manager.h"
#include "veskara_pch.h"
#include "world_queries/world_queries.h"

namespace veskara::guest {

using kit::LoadF32;
using kit::LoadU32;
using kit::StoreU32;
using G = GameUiManager;
using U = GameUiScripts;
using S = ScreenRegion;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;

uint32_t ScreenOrDefault(uint32_t id) { return id == kNone ? U::kDefaultScreen : id; }

// The four transition requests: which of the time fields they set, and whether they set the
// flag byte and the parameter.
void StartTransition(kit::PPCContext& ctx, uint8_t* base, uint8_t mode, bool second_time, bool with_flag) {
  const float time = static_cast<float>(ctx.f1.f64);
  const uint8_t flag = ctx.r4.u8;
  UiManagerRef ui(ctx, base);
  const uint32_t m = ui.get();
  if (m == 0 || kit::LoadU8(base, m + G::kTransitionLocked) != 0) return;
  if (second_time) {
    kit::StoreF32(base, m + G::kTransitionTime2, time);
    kit::StoreF32(base, m + G::kTransitionParam, U::kZero.Get(base));
  } else {
    kit::StoreF32(base, m + G::kTransitionTime, time);
  }
  if (with_flag) kit::StoreU8(base, m + G::kTransitionFlag, flag);
  kit::StoreU8(base, m + G::kTransitionMode, mode);
}

// The record of the manager's current screen, or 0 (also without a current screen).
uint32_t CurrentRegion(kit::PPCContext& ctx, uint8_t* base, uint32_t manager) {
  const uint32_t screen = LoadU32(base, manager + G::kCurrentScreen);
  return screen != 0 ? kit::CallU32(ctx, base, FindScreenRegion_address, screen) : 0;
}

// The player's coordinate mapped into the record's screen rectangle; the default without a
// player, a record, an enabled projection or a world span to map from.
void ProjectPlayer(kit::PPCContext& ctx, uint8_t* base, uint32_t out_start, uint32_t out_end, uint32_t world_start,
                   uint32_t world_end, uint32_t player_field) {
  float result = S::kProjectionDefault.Get(base);
  UiManagerRef ui(ctx, base);
  const uint32_t record = ui.get() != 0 ? CurrentRegion(ctx, base, ui.get()) : 0;
  if (record != 0) {
    kit::GuestFrame frame(ctx, base, 8);
    StoreU32(base, frame.Local(0), 0);
    kit::Call(ctx, base, GetPlayerEntity_address, frame.Local(0));
    const uint32_t player = LoadU32(base, frame.Local(0));
    const float span_world = LoadF32(base, record + world_end) - LoadF32(base, record + world_start);
    if (player != 0 && kit::LoadU8(base, record + S::kProjectionEnabled) != 0 && span_world != 0.0f) {
      const float span_out = LoadF32(base, record + out_end) - LoadF32(base, record + out_start);
      const float ratio = span_out / span_world;
      const float offset = LoadF32(base, player + player_field) - LoadF32(base, record + world_start);
      const float projected = std::fma(ratio, offset, LoadF32(base, record + out_start));
      result = S::kProjectionScale.Get(base) * projected;
    }
    ReleaseSlot(ctx, base, frame.Local(0));
  }
  ctx.f1.f64 = result;
}

}  // namespace

KIT_GUEST_DEFINE(ScriptEntryShowScreen) { kit::Call(ctx, base, ScriptShowScreen_address, ctx.r3.u32, ctx.r4.u32); }
KIT_GUEST_DEFINE(ScriptEntryRetry) { kit::Call(ctx, base, ScriptRetry_address); }
KIT_GUEST_DEFINE(ScriptEntryEndSection0) { kit::Call(ctx, base, ScriptEndSection_address, kNone, kNone); }
KIT_GUEST_DEFINE(ScriptEntryEndSection1) { kit::Call(ctx, base, ScriptEndSection_address, ctx.r3.u32, kNone); }
KIT_GUEST_DEFINE(ScriptEntryEndSection2) {
  kit::Call(ctx, base, ScriptEndSection_address, ctx.r3.u32, ctx.r4.u32);
}

KIT_GUEST_DEFINE(ScriptSetNextScreen) {
  const uint32_t id = ctx.r3.u32;
  UiManagerRef ui(ctx, base);
  if (ui.get() != 0) StoreU32(base, ui.get() + G::kNextScreenId, ScreenOrDefault(id));
}

KIT_GUEST_DEFINE(ScriptSetNextScreenWithArgument) {
  const uint32_t id = ctx.r3.u32;
  const uint32_t argument = ctx.r4.u32;
  UiManagerRef ui(ctx, base);
  const uint32_t m = ui.get();
  if (m == 0) return;
  StoreU32(base, m + G::kNextScreenId, ScreenOrDefault(id));
  StoreU32(base, m + G::kNextScreenArgument, argument);
  kit::StoreF32(base, U::kTimeFloatAddress, U::kTimeFloat.Get(base));
  kit::StoreF32(base, U::kClockFloatAddress,
                static_cast<float>(kit::LoadF64(base, Registry::kAddress + Registry::kClock)));
  for (uint32_t entity = U::kFirstEntity.Get(base); entity != 0; entity = LoadU32(base, entity + U::kEntityNext)) {
    if (kit::CallU32(ctx, base, CastToEntity_address, entity) != 0) {
      kit::Call(ctx, base, SoundInstanceList::StopAll_address, entity + U::kEntitySounds, 1u);
    }
  }
}

KIT_GUEST_DEFINE(ScriptStartTransition1) { StartTransition(ctx, base, 1, false, true); }
KIT_GUEST_DEFINE(ScriptStartTransition2) { StartTransition(ctx, base, 2, false, false); }
KIT_GUEST_DEFINE(ScriptStartTransition3) { StartTransition(ctx, base, 3, true, true); }
KIT_GUEST_DEFINE(ScriptStartTransition4) { StartTransition(ctx, base, 4, true, false); }

KIT_GUEST_DEFINE(FindScreenRegion) {
  const uint32_t screen = ctx.r3.u32;
  const uint32_t player = PlayerEntity::kCurrent.Get(base);
  if (player != 0) AddRef(base, player);
  const float height = player != 0 ? LoadF32(base, player + PlayerEntity::kHeight) : S::kNoPlayerHeight.Get(base);
  uint32_t found = 0;
  for (uint32_t i = 0; i < S::kCount && found == 0; ++i) {
    const uint32_t record = S::kTableAddress + S::kSize * i;
    const uint32_t key = LoadU32(base, record + S::kKey);
    const bool keyed = key == LoadU32(base, screen + SceneObject::kHash) || key == LoadU32(base, screen + GameUiScreen::kScreenId);
    if (keyed && LoadF32(base, record + S::kHeightFloor) < height) found = record;
  }
  if (player != 0) ReleaseRef(ctx, base, player);
  ctx.r3.u64 = found;
}

KIT_GUEST_DEFINE(ScriptGetScreenRegionValue) {
  UiManagerRef ui(ctx, base);
  const uint32_t record = ui.get() != 0 ? CurrentRegion(ctx, base, ui.get()) : 0;
  ctx.r3.u64 = record != 0 ? LoadU32(base, record + S::kValue) : kNone;
}

KIT_GUEST_DEFINE(ScriptProjectPlayerX) {
  ProjectPlayer(ctx, base, S::kOutStartX, S::kOutEndX, S::kWorldStartX, S::kWorldEndX, PlayerEntity::kPositionX);
}
KIT_GUEST_DEFINE(ScriptProjectPlayerZ) {
  ProjectPlayer(ctx, base, S::kOutStartZ, S::kOutEndZ, S::kWorldStartZ, S::kWorldEndZ, PlayerEntity::kPositionZ);
}

KIT_GUEST_DEFINE(RegisterGameUiScriptFunctions) {
  using O = UiVirtualOperations;
  using A = CurrentClassRecordAdders;
  auto accessor = [](uint32_t function) { return static_cast<uint64_t>(function) << 32; };
  struct Property {
    uint32_t name, builder, first, second, type;
  };
  static constexpr Property kProperties[] = {
      {0x82031D94, A::AddPresetB_address, O::CopyWordAt132_address, U::kRecord1SecondAccessor, 0x82565DCC},
      {0x82031EB0, A::AddNamedTyped_address, O::GetByte136_address, O::SetByte136_address, 0x82031E88},
      {0x82031EC0, A::AddPresetC_address, O::GetHalf138_address, O::SetHalf138_address, 0},
      {0x82031ED0, A::AddNamedTyped_address, O::GetByte137_address, O::SetByte137_address, 0},
      {0x82031EE0, A::AddNamedTyped_address, O::GetByteWord140_address, O::SetByteWord140_address, 0},
      {0x82031EEC, A::AddNamed_address, ScriptedSceneObject::GetWord160_address, ScriptedSceneObject::SetWord160_address, 0},
      {0x82031F00, A::AddNamed_address, O::GetWord164_address, ScriptedSceneObject::SetWord164_address, 0},
      {0x82031F14, A::AddNamed_address, ScriptedSceneObject::GetWord168_address, O::SetWord168_address, 0},
  };
  for (const Property& p : kProperties) {
    kit::Call(ctx, base, p.builder, 0u, p.name, accessor(p.first), accessor(p.second), 0u, p.type, uint64_t{0});
  }
  struct Function {
    uint32_t name, function, registrar;  // registrar 0: the thunk is given directly
    uint32_t thunk;
  };
  static constexpr Function kFunctions[] = {
      {0x82031F28, ScriptEntryShowScreen_address, RegisterScriptFunctionUIntUInt_address, 0},
      {0x82031F3C, ScriptEntryRetry_address, RegisterScriptFunctionVoid_address, 0},
      {0x82031D24, ScriptEntryEndSection0_address, RegisterScriptFunctionVoid_address, 0},
      {0x82031F50, ScriptEntryEndSection1_address, RegisterScriptFunctionUInt_address, 0},
      {0x82031F68, ScriptEntryEndSection2_address, RegisterScriptFunctionUIntUInt_address, 0},
      {0x82031F84, ScriptSetNextScreen_address, RegisterScriptFunctionUInt_address, 0},
      {0x82031F9C, ScriptSetNextScreenWithArgument_address, RegisterScriptFunctionUIntUInt_address, 0},
      {0x82031FBC, ScriptStartTransition1_address, RegisterScriptFunctionFloatBool_address, 0},
      {0x82031FD0, ScriptStartTransition2_address, RegisterScriptFunctionFloat_address, 0},
      {0x82031FE0, ScriptStartTransition3_address, RegisterScriptFunctionFloatBool_address, 0},
      {0x82031FF8, ScriptStartTransition4_address, RegisterScriptFunctionFloat_address, 0},
      {0x8203200C, GameUiManagerScreens::ScriptGetCurrentScreenId_address, RegisterScriptFunctionRetUInt_address, 0},
      {0x82032020, ScriptGetScreenRegionValue_address, RegisterScriptFunctionRetUInt_address, 0},
      {0x82032034, ScriptProjectPlayerX_address, RegisterScriptFunctionRetFloat_address, 0},
      {0x82032048, ScriptProjectPlayerZ_address, RegisterScriptFunctionRetFloat_address, 0},
      {0x8203205C, ScriptSuspendSound_address, RegisterScriptFunctionVoid_address, 0},
      {0x82032068, ScriptResumeSound_address, RegisterScriptFunctionVoid_address, 0},
      {0x82032078, IsSoundSuspended_address, 0, ScriptThunkRetBool_address},
      {0x82032088, EmptyCallback_address, 0, ScriptThunkVoid_address},
      {0x8203209C, ShellScriptTestWord_address, RegisterScriptFunctionUIntRetBool_address, 0},
      {0x820320AC, ShellScriptSetFloat_address, RegisterScriptFunctionFloat_address, 0},
      {0x820320BC, ShellScriptSetFloat4A_address, RegisterScriptFunctionFloat4_address, 0},
      {0x820320D0, ShellScriptSetFloat4B_address, RegisterScriptFunctionFloat4_address, 0},
  };
  for (const Function& f : kFunctions) {
    if (f.registrar != 0) {
      kit::Call(ctx, base, f.registrar, f.function, f.name);
    } else {
      RegisterScriptFunctionWith(ctx, base, f.function, f.name, f.thunk);
    }
  }
}

KIT_GUEST_DEFINE(RestorePlayerSetSnapshot) {
  using P = PlayerSetSnapshot;
  const uint32_t set = PlayerSet::kAddress;
  std::memmove(kit::HostAddress(base, set + P::kViewValues), kit::HostAddress(base, set + P::kSavedView), 16);
  std::memmove(kit::HostAddress(base, set + P::kViewFloats), kit::HostAddress(base, set + P::kSavedFloats), 12);
  kit::Call(ctx, base, PlayerSet::ForEachEntity_address, set, P::kBeforeRoutine, set);
  kit::Call(ctx, base, PlayerSet::SetByte_address, set, static_cast<uint32_t>(kit::LoadU8(base, set + P::kSavedByte)));
  kit::Call(ctx, base, PlayerRecord::Copy_address, set + P::kCurrentRecord, set + P::kSavedRecord);
  kit::Call(ctx, base, PlayerSet::ForEachEntity_address, set, P::kAfterRoutine, set);
}

}  // namespace veskara::guest
