// The three sound levels as integer settings and as the sound manager's levels, the options
// object's per-controller bytes, pausing and resuming all sound, and the profile settings
// record: its read, creation, application, change tracking and write.

#include <cmath>

#include "engine_base/profile_manager.h"
#include "front_end/game_options.h"
#include "object_model/game_managers.h"
#include "object_model/sound_command_queue.h"
#include "sound/sound_manager.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::LoadU8;
using kit::StoreU32;
using kit::StoreU8;
using O = GameOptions;
using P = ProfileSettings;

namespace {

constexpr uint32_t kSuspendCommand = 39;
constexpr uint32_t kSuspendCommandSize = 12;

struct Level {
  uint32_t get, set, option;
};
constexpr Level kLevel1{SoundManager::GetLevel1_address, SoundManager::SetLevel1_address, O::kSoundLevel1};
constexpr Level kLevel2{SoundManager::GetLevel2_address, SoundManager::SetLevel2_address, O::kSoundLevel2};
constexpr Level kLevel3{SoundManager::GetLevel3_address, SoundManager::SetLevel3_address, O::kSoundLevel3};

// level x scale in single precision, plus the bias in double precision, truncated.
uint32_t Setting(kit::PPCContext& ctx, uint8_t* base, const Level& level) {
  const float live = static_cast<float>(kit::CallF(ctx, base, level.get, SoundManager::kAddress));
  const float scaled = live * O::kLevelToSettingScale.Get(base);
  return static_cast<uint32_t>(static_cast<int32_t>(std::trunc(static_cast<double>(scaled) + O::kLevelToSettingBias.Get(base))));
}

void SetLevel(kit::PPCContext& ctx, uint8_t* base, const Level& level, uint32_t options, uint32_t setting) {
  const float value = static_cast<float>(setting) * O::kSettingToLevelScale.Get(base);
  kit::Call(ctx, base, level.set, SoundManager::kAddress, value);
  kit::StoreF32(base, options + level.option, value);
}

void Suspend(kit::PPCContext& ctx, uint8_t* base, uint8_t suspended) {
  using Q = SoundCommandQueue;
  StoreU8(base, SoundManager::kAddress + SoundManager::kSuspended, suspended);
  const uint32_t command = Q::kAddress + Q::kScratch;
  StoreU32(base, command + Q::kCommandType, kSuspendCommand);
  StoreU32(base, command + Q::kCommandSize, kSuspendCommandSize);
  StoreU32(base, command + Q::kHeaderSize, suspended);
  kit::Call(ctx, base, Q::Post_address, Q::kAddress, command);
}

uint32_t ActiveSlot(const uint8_t* base) { return LoadU32(base, O::kAddress + O::kControllerIndex); }

}  // namespace

KIT_GUEST_DEFINE(GetSoundLevel1Setting) { ctx.r3.u64 = Setting(ctx, base, kLevel1); }
KIT_GUEST_DEFINE(GetSoundLevel2Setting) { ctx.r3.u64 = Setting(ctx, base, kLevel2); }
KIT_GUEST_DEFINE(GetSoundLevel3Setting) { ctx.r3.u64 = Setting(ctx, base, kLevel3); }
KIT_GUEST_DEFINE(GameOptions::SetSoundLevel1) { SetLevel(ctx, base, kLevel1, ctx.r3.u32, ctx.r4.u32); }
KIT_GUEST_DEFINE(GameOptions::SetSoundLevel2) { SetLevel(ctx, base, kLevel2, ctx.r3.u32, ctx.r4.u32); }
KIT_GUEST_DEFINE(GameOptions::SetSoundLevel3) { SetLevel(ctx, base, kLevel3, ctx.r3.u32, ctx.r4.u32); }

KIT_GUEST_DEFINE(GameOptions::SetControllerOptionA) {
  const uint32_t options = ctx.r3.u32;
  StoreU8(base, options + O::kControllerOptionA + LoadU32(base, options + O::kControllerIndex), ctx.r4.u8);
}
KIT_GUEST_DEFINE(GameOptions::SetControllerOptionB) {
  const uint32_t options = ctx.r3.u32;
  StoreU8(base, options + O::kControllerOptionB + LoadU32(base, options + O::kControllerIndex), ctx.r4.u8);
}

KIT_GUEST_DEFINE(IsSoundSuspended) { ctx.r3.u64 = LoadU8(base, SoundManager::kAddress + SoundManager::kSuspended); }
KIT_GUEST_DEFINE(ScriptSuspendSound) { Suspend(ctx, base, 1); }
KIT_GUEST_DEFINE(ScriptResumeSound) { Suspend(ctx, base, 0); }

KIT_GUEST_DEFINE(Registry::UpdateProfileSettings) {
  using S = ProfileManager;
  const uint32_t registry = ctx.r3.u32;
  const uint32_t user = LoadU32(base, registry + Registry::kPrimaryUser);
  const uint32_t storage = S::kInstanceAddress;
  if (user == Registry::kNoUser) {
    P::kReading.Set(base, 0);
    P::kLoaded.Set(base, 0);
  }
  if (P::kLoaded.Get(base) == 1 && P::kDirty.Get(base) == 1 && P::kSaving.Get(base) == 0) {
    const uint32_t entry = kit::CallU32(ctx, base, S::GetUserRecord_address, storage, user);
    if (kit::CallBool(ctx, base, S::StartWriteSettings_address, storage, entry, registry + P::kBlock)) {
      P::kSaving.Set(base, 1);
    }
  }
  if (P::kSaving.Get(base) != 0) {
    const int32_t status = static_cast<int32_t>(kit::CallU32(ctx, base, S::GetStatus_address, storage));
    if (status == -1) {
      P::kSaving.Set(base, 0);  // still dirty: written again
    } else if (status == 1) {
      P::kSaving.Set(base, 0);
      P::kDirty.Set(base, 0);
    }
    return;
  }
  if (user == Registry::kNoUser || LoadU8(base, registry + Registry::kPrimaryConfirmed) == 0 || P::kLoaded.Get(base) != 0) {
    return;
  }
  if (P::kReading.Get(base) == 0) {
    const uint32_t entry = kit::CallU32(ctx, base, S::GetUserRecord_address, storage, user);
    if (kit::CallBool(ctx, base, S::StartReadSettings_address, storage, entry, registry + P::kBlock)) {
      P::kReading.Set(base, 1);
    }
    return;
  }
  const int32_t status = static_cast<int32_t>(kit::CallU32(ctx, base, S::GetStatus_address, storage));
  if (status == -1) {
    P::kReading.Set(base, 0);
    P::kLoaded.Set(base, 0);
    return;
  }
  if (status != 1) return;
  P::kReading.Set(base, 0);
  P::kLoaded.Set(base, 1);
  const uint32_t options = O::kAddress;
  const uint32_t slot = ActiveSlot(base);
  if (LoadU32(base, registry + P::kMagic) == P::kMagicValue) {
    kit::Call(ctx, base, O::SetSoundLevel2_address, options, LoadU32(base, registry + P::kLevel2));
    kit::Call(ctx, base, O::SetSoundLevel1_address, options, LoadU32(base, registry + P::kLevel1));
    kit::Call(ctx, base, O::SetSoundLevel3_address, options, LoadU32(base, registry + P::kLevel3));
    kit::Call(ctx, base, ApplyOptionFloat_address, kit::LoadF32(base, registry + P::kOptionFloat));
    StoreU8(base, options + O::kOptionByte, LoadU8(base, registry + P::kOptionByte));
    StoreU8(base, options + O::kControllerOptionB + slot, LoadU8(base, registry + P::kControllerOptionB));
    StoreU8(base, options + O::kControllerOptionA + slot, LoadU8(base, registry + P::kControllerOptionA));
    return;
  }
  StoreU32(base, registry + P::kMagic, P::kMagicValue);
  StoreU32(base, registry + P::kLevel2, kit::CallU32(ctx, base, GetSoundLevel2Setting_address));
  StoreU32(base, registry + P::kLevel1, kit::CallU32(ctx, base, GetSoundLevel1Setting_address));
  StoreU32(base, registry + P::kLevel3, kit::CallU32(ctx, base, GetSoundLevel3Setting_address));
  StoreU32(base, registry + P::kOptionFloat, LoadU32(base, options + O::kOptionFloat));
  StoreU8(base, registry + P::kOptionByte, LoadU8(base, options + O::kOptionByte));
  StoreU8(base, registry + P::kControllerOptionB, LoadU8(base, options + O::kControllerOptionB + slot));
  const uint8_t default_a = LoadU8(base, registry + P::kDefaultControllerOptionA);
  StoreU8(base, registry + P::kControllerOptionA, default_a);
  StoreU8(base, options + O::kControllerOptionA + slot, default_a);
  P::kDirty.Set(base, 1);
}

KIT_GUEST_DEFINE(CheckProfileSettingsChanged) {
  if (P::kLoaded.Get(base) == 0) return;
  const uint32_t record = Registry::kAddress;
  const uint32_t options = O::kAddress;
  const uint32_t slot = ActiveSlot(base);
  bool changed = false;
  struct Word {
    uint32_t field;
    const Level& level;
  };
  for (const Word& w : {Word{P::kLevel2, kLevel2}, Word{P::kLevel1, kLevel1}, Word{P::kLevel3, kLevel3}}) {
    const uint32_t live = Setting(ctx, base, w.level);
    if (LoadU32(base, record + w.field) != live) {
      StoreU32(base, record + w.field, live);
      changed = true;
    }
  }
  const float live_float = kit::LoadF32(base, options + O::kOptionFloat);
  if (!(kit::LoadF32(base, record + P::kOptionFloat) == live_float)) {  // unordered counts as different
    kit::StoreF32(base, record + P::kOptionFloat, live_float);
    changed = true;
  }
  struct Byte {
    uint32_t field, live;
  };
  for (const Byte& b : {Byte{P::kOptionByte, options + O::kOptionByte},
                        Byte{P::kControllerOptionB, options + O::kControllerOptionB + slot},
                        Byte{P::kControllerOptionA, options + O::kControllerOptionA + slot}}) {
    if (LoadU8(base, record + b.field) != LoadU8(base, b.live)) {
      StoreU8(base, record + b.field, LoadU8(base, b.live));
      changed = true;
    }
  }
  if (changed && P::kLoaded.Get(base) != 0) P::kDirty.Set(base, 1);
}

}  // namespace veskara::guest
