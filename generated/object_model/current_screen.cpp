// The interface manager's current screen: the queries game code asks of it, switching it with
// the screen-change script notification, and the frame step that stops while the interface
// shows.

#include "engine_objects/ref_counting.h"
#include "object_model/game_managers.h"
#include "object_model/game_ui_manager.h"
#include "object_model/progress_record.h"
#include "object_model/scripted_object.h"
#include "object_model/ui_manager_ref.h"
#include "scene_objects/scene_object.h"
#include "veskara_pch.h"
#include "world_queries/world_queries.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using G = GameUiManager;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kScreenChangeFunctionNameAddress = 0x82032138;
constexpr uint32_t kScreenChangeScriptKey = 0xD900052E;

uint32_t ScreenIdOf(const uint8_t* base, uint32_t screen) {
  return screen != 0 ? LoadU32(base, screen + GameUiScreen::kScreenId) : kNone;
}

void CurrentScreenId(kit::PPCContext& ctx, uint8_t* base) {
  UiManagerRef ui(ctx, base);
  ctx.r3.u64 = ui.get() != 0 ? ScreenIdOf(base, LoadU32(base, ui.get() + G::kCurrentScreen)) : kNone;
}

}  // namespace

KIT_GUEST_DEFINE(GetCurrentScreenId) { CurrentScreenId(ctx, base); }
KIT_GUEST_DEFINE(GameUiManagerScreens::ScriptGetCurrentScreenId) { CurrentScreenId(ctx, base); }

KIT_GUEST_DEFINE(GameUiManagerScreens::SetCurrentScreen) {
  using M = ProgressManager;
  const uint32_t manager = ctx.r3.u32;
  const uint32_t slot = ctx.r4.u32;
  const uint32_t location = LoadU32(base, M::kCurrentRecordAddress + ProgressRecord::kLocation);
  const uint32_t recorded = kit::CallU32(ctx, base, SceneObject::FindDescendantById_address, manager, location, 0u);
  if (recorded != 0) AddRef(base, recorded);
  const uint32_t previous = ScreenIdOf(base, recorded);

  ReleaseSlot(ctx, base, manager + G::kCurrentScreen);
  const uint32_t screen = slot != 0 ? LoadU32(base, slot) : 0;
  StoreU32(base, manager + G::kCurrentScreen, screen);
  if (screen != 0) AddRef(base, screen);
  const uint32_t now = ScreenIdOf(base, screen);

  if (previous != now) {
    const uint32_t replay = M::kAddress + M::kFlagReplay;
    kit::StoreU8(base, replay, 1);
    kit::Call(ctx, base, RunScriptResourceFunction_address, kScreenChangeFunctionNameAddress, kScreenChangeScriptKey,
              now);
    kit::StoreU8(base, replay, 0);
    using R = ScreenChangeResets;
    for (uint32_t word : R::kWordAddresses) StoreU32(base, word, 0);
    for (uint32_t block : R::kTuningBlockAddresses) {
      for (uint32_t w : R::kTuningWords) StoreU32(base, block + w, 0);
      StoreU32(base, block + R::kTuningFloatA, R::kZero.Get(base));
      StoreU32(base, block + R::kTuningFloatB, R::kTuningB.Get(base));
    }
  }
  if (recorded != 0) ReleaseRef(ctx, base, recorded);
  if (slot != 0) ReleaseSlot(ctx, base, slot);  // the reference moved into the manager
}

KIT_GUEST_DEFINE(GetGameTimeStep) {
  UiManagerRef ui(ctx, base);
  // Without a manager the interface counts as hidden.
  const bool visible = ui.get() != 0 && kit::LoadU8(base, ui.get() + G::kVisible) != 0;
  ctx.f1.f64 = visible ? kit::LoadF32(base, ScreenChangeResets::kZero.address) : GameTime::kStep.Get(base);
}

}  // namespace veskara::guest
