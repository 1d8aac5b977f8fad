// The scripts' progress functions: flags of set B with their awards, the sections whose
// collectible was found, the player's score events, the item unlocks, their registration, and
// the tips that scripts add per section.

#include "engine_objects/ref_counting.h"
#include "front_end/game_options.h"
#include "input_devices/input_device.h"
#include "lists/owned_arrays.h"
#include "object_model/checked_cast.h"
#include "object_model/game_flags.h"
#include "object_model/game_managers.h"
#include "object_model/game_ui_manager.h"
#include "object_model/progress_record.h"
#include "object_model/score_values.h"
#include "object_model/script_functions.h"
#include "object_model/ui_operations.h"
#include "online_sessions/online_stats.h"
#include "sound/sound_manager.h"
#include "veskara_pch.h"
#include "world_queries/world_queries.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using S = ProgressScripts;
using M = ProgressManager;

namespace {

constexpr uint32_t kSetB = M::kCurrentRecordAddress + ProgressRecord::kFlagsB;
constexpr uint32_t kCurrentWordA = S::kWordsA[0];
constexpr uint32_t kCurrentWordB = S::kWordsB[0];

bool Test32(kit::PPCContext& ctx, uint8_t* base, uint32_t word, uint32_t id) {
  return kit::CallBool(ctx, base, GameFlags32::Test_address, word, id);
}

uint32_t CollectedCount(kit::PPCContext& ctx, uint8_t* base) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < S::kSectionCount; ++i) {
    if (Test32(ctx, base, kCurrentWordB, LoadU32(base, S::kSectionsAddress + 4 * i))) ++count;
  }
  return count;
}

void SetFlagAndReact(kit::PPCContext& ctx, uint8_t* base, uint32_t id) {
  kit::Call(ctx, base, OnlineStats::AwardForFlag_address, OnlineStats::kAddress, id, 1u);
  kit::Call(ctx, base, GameFlags::Set_address, kSetB, id);
  kit::Call(ctx, base, OnScriptFlagSet_address, id);
}

// Which section each unlockable item needs, searched in this order.
struct Unlock {
  uint32_t section, key;
};
constexpr Unlock kUnlocks[] = {
    {0xF3400004, 16}, {0xF3400004, 27}, {0xF3400004, 1},  {0xF3400004, 11}, {0xF3400003, 14},
    {0xF3400003, 2},  {0xF340000F, 7},  {0xF3400001, 18}, {0xF3400001, 17}, {0xF3400001, 3},
    {0xF3400005, 24}, {0xF3400005, 19}, {0xF3400005, 5},  {0xF3400005, 6},  {0xF3400002, 4},
    {0xF3400006, 20}, {0xF3400010, 21}, {0xF3400010, 25}, {0xF3400010, 8},  {0xF3400007, 28},
    {0xF3400007, 10}, {0xF3400007, 13}, {0xF3400007, 12}, {0xF3400007, 9},  {0xF3400009, 23},
};

}  // namespace

KIT_GUEST_DEFINE(ScriptSetFlag) { SetFlagAndReact(ctx, base, ctx.r3.u32); }
KIT_GUEST_DEFINE(SetFlagWithAward) { SetFlagAndReact(ctx, base, ctx.r4.u32); }
KIT_GUEST_DEFINE(ScriptClearFlag) { kit::Call(ctx, base, GameFlags::Clear_address, kSetB, ctx.r3.u32); }
KIT_GUEST_DEFINE(ScriptTestFlag) { ctx.r3.u64 = kit::CallBool(ctx, base, GameFlags::Test_address, kSetB, ctx.r3.u32); }
KIT_GUEST_DEFINE(ScriptIsSectionCollected) { ctx.r3.u64 = Test32(ctx, base, kCurrentWordB, ctx.r3.u32); }
KIT_GUEST_DEFINE(ScriptCountCollectedSections) { ctx.r3.u64 = CollectedCount(ctx, base); }
KIT_GUEST_DEFINE(ScriptAreAllSectionsCollected) { ctx.r3.u64 = CollectedCount(ctx, base) == S::kSectionCount; }

KIT_GUEST_DEFINE(OnScriptFlagSet) {
  const uint32_t id = ctx.r3.u32;
  const uint32_t screen = kit::CallU32(ctx, base, GetCurrentScreenId_address);
  if (screen == 0xFFFFFFFF) return;
  bool collectible = false;
  for (uint32_t i = 0; i < S::kSectionCount && !collectible; ++i) {
    collectible = LoadU32(base, S::kCollectiblesAddress + 4 * i) == id;
  }
  if (!collectible) return;
  for (uint32_t word : S::kWordsB) kit::Call(ctx, base, GameFlags32::Set_address, word, screen);
  if (CollectedCount(ctx, base) == S::kSectionCount) {
    kit::Call(ctx, base, SoundManager::PlayById_address, SoundManager::kAddress, S::kFanfareSound);
  }
  if (CollectedCount(ctx, base) == S::kSectionCount) {
    kit::Call(ctx, base, OnlineStats::QueueAward_address, OnlineStats::kAddress, S::kAllCollectedAward);
  }
}

KIT_GUEST_DEFINE(MarkSectionCompleted) {
  const uint32_t id = ctx.r3.u32;
  for (uint32_t word : S::kWordsA) kit::Call(ctx, base, GameFlags32::Set_address, word, id);
}

KIT_GUEST_DEFINE(IsItemUnlocked) {
  const uint32_t key = ctx.r3.u32;
  for (const Unlock& u : kUnlocks) {
    if (u.key != key) continue;
    if (u.section == S::kAlwaysUnlockedSection || Test32(ctx, base, kCurrentWordA, u.section)) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(ScriptPostPlayerScoreEvent) {
  const uint32_t event = ctx.r3.u32;
  const uint32_t player = PlayerEntity::kCurrent.Get(base);
  if (player == 0) return;
  AddRef(base, player);
  const uint32_t component =
      kit::CallU32(ctx, base, CastToComponent_address, LoadU32(base, player + M::kEntityController));
  if (component != 0) {
    const uint32_t again = kit::CallU32(ctx, base, CastToComponent_address, component);
    const uint32_t actor = kit::CallU32(ctx, base, CastToActor_address, again);
    if (actor != 0) kit::Call(ctx, base, Actor::PostScoreEvent_address, actor, event);
  }
  ReleaseRef(ctx, base, player);
}
KIT_GUEST_BIND(ScriptPostPlayerScoreEventEntry_address, &ScriptPostPlayerScoreEvent, "ScriptPostPlayerScoreEventEntry");

KIT_GUEST_DEFINE(RegisterProgressScriptFunctions) {
  constexpr uint64_t kNoAccessor = 0;
  auto accessor = [](uint32_t function) { return static_cast<uint64_t>(function) << 32; };
  kit::Call(ctx, base, CurrentClassRecordAdders::AddNamedValue_address, 0u, 0x82032AE0u,
            accessor(UiVirtualOperations::GetWord164_address), accessor(M::SetLocation_address), 0u, 0x82032CDCu,
            kNoAccessor);
  kit::Call(ctx, base, CurrentClassRecordAdders::AddNamedValue_address, 0u, 0x82032B20u,
            accessor(M::GetCurrentLocationValue_address), accessor(M::SetCurrentLocationValue_address), 0u,
            0x82032AF0u, kNoAccessor);
  struct Function {
    uint32_t name, function, thunk;
  };
  static constexpr Function kFunctions[] = {
      {0x82032B38, IsRestartSet_address, ScriptThunkRetBool_address},
      {0x82032B4C, ScriptSetFlag_address, ScriptThunkUInt_address},
      {0x82032B64, ScriptClearFlag_address, ScriptThunkUInt_address},
      {0x82032B7C, ScriptTestFlag_address, ScriptThunkUIntRetBool_address},
      {0x82032B94, SetScoreEventValue_address, ScriptThunkUIntInt_address},
      {0x82032BA8, SetRankThresholds_address, ScriptThunkIntIntUInt_address},
      {0x82032BBC, ScriptPostPlayerScoreEventEntry_address, ScriptThunkUInt_address},
      {0x82032BCC, SetTipSection_address, ScriptThunkUInt_address},
      {0x82032BE4, AddTipForSection_address, ScriptThunkUInt_address},
      {0x82032BF8, ScriptAreAllSectionsCollected_address, ScriptThunkRetBool_address},
      {0x82032C10, ScriptCountCollectedSections_address, ScriptThunkRetInt_address},
      {0x82032C28, ScriptIsSectionCollected_address, ScriptThunkUIntRetBool_address},
  };
  for (const Function& f : kFunctions) RegisterScriptFunctionWith(ctx, base, f.function, f.name, f.thunk);
}

namespace {

using T = SectionTips;

uint32_t TipList(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t screen = kit::CallU32(ctx, base, GetCurrentScreenId_address);
  const uint32_t index = screen == 0xFFFFFFFF ? 0 : SectionRow(screen);
  return T::kListsAddress + PtrArray::kSize * index;
}

}  // namespace

KIT_GUEST_DEFINE(SetTipSection) { T::kSection.Set(base, ctx.r3.u32); }

KIT_GUEST_DEFINE(AddTipForSection) {
  const uint32_t id = ctx.r3.u32;
  const uint32_t section = T::kSection.Get(base);
  if (section == 0xFFFFFFFF) return;
  kit::Call(ctx, base, PtrArray::AddUnique_address, T::kListsAddress + PtrArray::kSize * SectionRow(section), id);
}

KIT_GUEST_DEFINE(UpdateTips) {
  const uint32_t list = TipList(ctx, base);
  if (LoadU32(base, list + PtrArray::kCount) == 0) return;
  const uint32_t display = T::kDisplayAddress;
  const float timer = kit::LoadF32(base, display + T::kTimer) + GameTime::kStep.Get(base);
  kit::StoreF32(base, display + T::kTimer, timer);
  if (!(timer > 0.0f)) return;
  if (timer > T::kDisplayTime.Get(base)) {
    if (kit::LoadU8(base, display + T::kHold) == 0) {
      StoreU32(base, display + T::kCounter, LoadU32(base, display + T::kCounter) + 1);
      kit::StoreF32(base, display + T::kTimer, 0.0f);
    }
    return;
  }
  const float skip = T::kSkipTime.Get(base);
  if (!(timer > T::kAcceptFrom.Get(base) && timer < skip)) return;
  const uint32_t user = LoadU32(base, Registry::kAddress + Registry::kPrimaryUser);
  if (user == Registry::kNoUser) return;
  const uint32_t pad = LoadU32(base, InputManager::kAddress + InputManager::kPadSlots + 4 * user);
  if (pad != 0 && (LoadU32(base, pad + T::kPadButtons) & T::kPadSkipButton) != 0) {
    kit::StoreF32(base, display + T::kTimer, skip);
  }
}

KIT_GUEST_DEFINE(TipNoOp) {}

}  // namespace veskara::guest
