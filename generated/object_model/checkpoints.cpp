// Checkpoints of the progress records: starting a play-through, saving the current record over
// the checkpoint, restoring a record, the current location and its remembered values, and the
// restart of a section.

#include <cstring>

#include "kit/fatal.h"
#include "object_model/game_flags.h"
#include "object_model/game_managers.h"
#include "object_model/progress_record.h"
#include "object_model/score_book.h"
#include "object_model/scripted_object.h"
#include "object_model/ui_manager_ref.h"
#include "scene_objects/scene_object.h"
#include "skeleton_attachments/controller_tuning.h"
#include "sound/sound_manager.h"
#include "veskara_pch.h"
#include "world_queries/world_queries.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using M = ProgressManager;
using R = ProgressRecord;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint32_t kAnyId = 0xFFFFFFFF;
constexpr uint32_t kRestartFunctionNameAddress = 0x82032138;
constexpr uint32_t kRestartScriptKey = 0xD900052E;
constexpr uint32_t kFlagCategoryMask = 0x3FF00000;
constexpr uint32_t kFlagCategory = 0x33300000;

// Cancels a pending timed message.
void CancelMessage(uint8_t* base, uint32_t record) {
  if (LoadU32(base, record + R::kMessageId) == kNone) return;
  StoreU32(base, record + R::kMessageId, kNone);
  StoreU32(base, record + R::kMessageTime, R::kMessageTimeCancelled.Get(base));
}

uint32_t LocationValueEntry(uint32_t record, uint32_t i) {
  return record + R::kLocationValues + R::kLocationValueSize * i;
}

// The value remembered for a location, or -1.
uint32_t FindLocationValue(const uint8_t* base, uint32_t record, uint32_t id) {
  for (uint32_t i = 0; i < R::kLocationValueCount; ++i) {
    const uint32_t entry = LocationValueEntry(record, i);
    const uint32_t key = LoadU32(base, entry);
    if (key == kNone) break;
    if (key == id) return LoadU32(base, entry + 4);
  }
  return kNone;
}

}  // namespace

KIT_GUEST_DEFINE(ProgressManager::Initialize) {
  const uint32_t manager = ctx.r3.u32;
  if (!kit::CallBool(ctx, base, GameManagerBase::Initialize_address, manager)) {
    ctx.r3.u64 = 0;
    return;
  }
  kit::Call(ctx, base, M::StartNew_address, manager);
  kit::StoreU8(base, manager + M::kRestart, 0);
  kit::StoreU8(base, manager + M::kLocationCheckpoint, 0);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(ProgressManager::StartNew) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t record = manager + M::kCurrent;
  kit::Call(ctx, base, R::Reset_address, record);
  StoreU32(base, record + R::kStates + ObjectStateStore::kUsed, 0);
  StoreU32(base, record + R::kStates + ObjectStateStore::kCount, 0);
  StoreU32(base, record + R::kTripleCount, 0);
  StoreU32(base, record + R::kWord2A9C, 0);
  kit::Call(ctx, base, M::SaveCheckpoint_address, manager);
  kit::StoreU8(base, manager + M::kLocationCheckpoint, 0);
}

KIT_GUEST_DEFINE(ProgressManager::SaveCheckpoint) {
  const uint32_t manager = ctx.r3.u32;
  UiManagerRef ui(ctx, base);
  if (const uint32_t m = ui.get(); m != 0) {
    for (uint32_t o = kit::CallU32(ctx, base, SceneObject::FindDescendantById_address, m, kAnyId, 0u); o != 0;
         o = kit::CallU32(ctx, base, SceneObject::FindNextDescendantById_address, m, o, kAnyId)) {
      kit::Call(ctx, base, ScriptedObject::SaveState_address, o);
    }
  }
  kit::Call(ctx, base, M::StoreScriptVariables_address, manager);
  kit::Call(ctx, base, Crt::Memcpy_address, manager + M::kCheckpoint, manager + M::kCurrent, R::kSize);
}

KIT_GUEST_DEFINE(ProgressManager::RestoreFrom) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t source = ctx.r4.u32;
  const uint32_t current = manager + M::kCurrent;
  if (std::memcmp(kit::HostAddress(base, current + R::kSignature), kit::HostAddress(base, source + R::kSignature),
                  R::kSignatureSize) != 0) {
    kit::Fatal("a progress record to restore does not carry the record signature");
  }
  for (uint32_t tracker : {ScoreTracker::kFirstAddress, ScoreTracker::kSecondAddress}) {
    StoreU32(base, tracker + ScoreTracker::kSecondTimer, R::kZero.Get(base));
    StoreU32(base, tracker + ScoreTracker::kPopupTimer, ScoreTracker::kPopupTimerInitial.Get(base));
    kit::Call(ctx, base, SoundInstanceList::StopAll_address, tracker + ScoreTracker::kSounds, 1u);
    StoreU32(base, tracker + ScoreTracker::kScore, 0);
  }
  kit::Call(ctx, base, Crt::Memcpy_address, current, source, R::kSize);
  kit::Call(ctx, base, ScriptVariables::ResetAll_address);
  kit::Call(ctx, base, M::LoadScriptVariables_address, manager);
  kit::StoreU8(base, manager + M::kLocationCheckpoint, 0);
}

KIT_GUEST_DEFINE(ProgressManager::SetLocation) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t id = ctx.r4.u32;
  const uint32_t record = manager + M::kCurrent;
  const uint32_t old = LoadU32(base, record + R::kLocation);
  StoreU32(base, record + R::kLocation, id);
  if (old == id) return;
  CancelMessage(base, record);
  kit::Call(ctx, base, M::SaveCheckpoint_address, manager);
  kit::StoreU8(base, manager + M::kLocationCheckpoint, 1);
  CancelMessage(base, record);
}

KIT_GUEST_DEFINE(ProgressManager::SetLocationValue) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t value = ctx.r4.u32;
  const uint32_t record = manager + M::kCurrent;
  const uint32_t id = LoadU32(base, record + R::kLocation);
  if (id != kNone) {
    bool matched = false;
    if (LoadU32(base, LocationValueEntry(record, 0)) != kNone) {
      for (uint32_t i = 0; i < R::kLocationValueCount; ++i) {
        const uint32_t entry = LocationValueEntry(record, i);
        if (LoadU32(base, entry) == id) {
          StoreU32(base, entry + 4, value);
          matched = true;
        }
        if (i + 1 < R::kLocationValueCount && LoadU32(base, LocationValueEntry(record, i + 1)) == kNone) break;
      }
    }
    if (!matched) {
      kit::Call(ctx, base, Crt::Memmove_address, LocationValueEntry(record, 1), LocationValueEntry(record, 0),
                (R::kLocationValueCount - 1) * R::kLocationValueSize);
      StoreU32(base, LocationValueEntry(record, 0), id);
      StoreU32(base, LocationValueEntry(record, 0) + 4, value);
    }
    kit::Call(ctx, base, RefreshControllerTuning_address);
  }
  kit::Call(ctx, base, M::SaveCheckpoint_address, manager);
  UiManagerRef ui(ctx, base);
  if (ui.get() != 0 && kit::LoadU8(base, manager + M::kRestart) == 0) {
    StoreU32(base, ui.get() + M::kUiLocationValueSet, 1);
  }
}

KIT_GUEST_DEFINE(ProgressManager::GetLocationValue) {
  const uint32_t record = ctx.r3.u32 + M::kCurrent;
  uint32_t id = ctx.r4.u32;
  if (id == kNone) id = LoadU32(base, record + R::kLocation);
  ctx.r3.u64 = id == kNone ? kNone : FindLocationValue(base, record, id);
}

KIT_GUEST_DEFINE(ProgressManager::GetCurrentLocationValue) {
  const uint32_t record = ctx.r3.u32 + M::kCurrent;
  const uint32_t id = LoadU32(base, record + R::kLocation);
  ctx.r3.u64 = id == kNone ? kNone : FindLocationValue(base, record, id);
}

KIT_GUEST_DEFINE(ProgressManager::SetCurrentLocationValue) {
  kit::Call(ctx, base, M::SetLocationValue_address, ctx.r3.u32, ctx.r4.u32, kNone);
}

KIT_GUEST_DEFINE(IsRestartSet) { ctx.r3.u64 = kit::LoadU8(base, M::kAddress + M::kRestart); }

KIT_GUEST_DEFINE(RestartSection) {
  const uint32_t key = ctx.r3.u32;
  const uint32_t record = M::kCurrentRecordAddress;
  kit::Call(ctx, base, R::SoftReset_address, record);
  kit::Call(ctx, base, ScoreBook::Clear_address, record + R::kScoreBook);
  for (uint32_t i = 0; i < SectionFlagTable::kEntries; ++i) {
    const uint32_t entry = SectionFlagTable::kAddress + SectionFlagTable::kEntrySize * i;
    const uint32_t id = LoadU32(base, entry + SectionFlagTable::kFlagId);
    if (LoadU32(base, entry + SectionFlagTable::kKey) != key || (id & kFlagCategoryMask) != kFlagCategory) continue;
    kit::Call(ctx, base, GameFlags::Clear_address, record + R::kFlagsA, id);
    kit::Call(ctx, base, GameFlags::Clear_address, record + R::kFlagsB, id);
  }
  kit::Call(ctx, base, ScriptVariables::ResetAll_address);
  kit::StoreU8(base, M::kAddress + M::kFlagReplay, 1);
  const uint64_t result =
      kit::Call(ctx, base, RunScriptResourceFunction_address, kRestartFunctionNameAddress, kRestartScriptKey, key);
  kit::StoreU8(base, M::kAddress + M::kFlagReplay, 0);
  ctx.r3.u64 = result;
}

}  // namespace veskara::guest
