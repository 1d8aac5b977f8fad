// The progress record's construction, its full reset for a new play-through, the soft reset of a
// restart that keeps the persistent flags, and the registration of persistent flags.

#include "object_model/progress_record.h"

#include <algorithm>

#include "object_model/containers.h"
#include "object_model/game_flags.h"
#include "object_model/game_managers.h"
#include "object_model/score_book.h"
#include "sound/sound_manager.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using R = ProgressRecord;
using S = ObjectStateStore;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;

void Fill(kit::PPCContext& ctx, uint8_t* base, uint32_t address, uint8_t value, uint32_t count) {
  kit::Call(ctx, base, Crt::Memset_address, address, static_cast<uint32_t>(value), count);
}

void ClearStateStore(uint8_t* base, uint32_t record) {
  StoreU32(base, record + R::kStates + S::kUsed, 0);
  StoreU32(base, record + R::kStates + S::kCount, 0);
}

// The three words and two bytes at +0x30285C and the word after them.
void ResetWords285C(uint8_t* base, uint32_t record) {
  const uint32_t zero = R::kZero.Get(base);
  for (uint32_t i = 0; i < 3; ++i) StoreU32(base, record + R::kWords285C + 4 * i, zero);
  kit::StoreU8(base, record + R::kBytes2868, 0);
  kit::StoreU8(base, record + R::kBytes2868 + 1, 0);
  StoreU32(base, record + R::kWord286C, kNone);
}

// {0, 3, 0.0, 0.0, 0.0, 0, 3, K0, K1} in each of the three entries.
void ResetEntries2AA0(uint8_t* base, uint32_t record) {
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t entry = record + R::kEntries2AA0 + R::kEntry2AA0Size * i;
    const uint32_t words[9] = {0, 3, 0, 0, 0, 0, 3, R::kZero.Get(base), R::kK1.Get(base)};
    for (uint32_t w = 0; w < 9; ++w) StoreU32(base, entry + 4 * w, words[w]);
  }
}

void ForgetLocations(kit::PPCContext& ctx, uint8_t* base, uint32_t record) {
  Fill(ctx, base, record + R::kLocationValues, 0xFF, R::kLocationValueCount * R::kLocationValueSize);
}

}  // namespace

KIT_GUEST_DEFINE(ProgressRecord::ConstructScoreBook) {
  const uint32_t first = ctx.r3.u32;
  for (uint32_t row = 0; row < ScoreBook::kRecords; ++row) {
    kit::Call(ctx, base, ConstructArrayElements_address, first + ScoreBook::kRecordSize * row, 4u,
              ScoreBook::kRecordSize / 4, R::kScoreRowElementConstructor);
  }
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE_CONSTRUCTOR(ProgressRecord) {
  const uint32_t record = ctx.r3.u32;
  kit::Call(ctx, base, R::ConstructScoreBook_address, record + R::kScoreBook);
  kit::StoreF32(base, record + R::kFloat2028, 0.0f);
  const uint32_t table = record + R::kSections;
  for (uint32_t i = 0; i < SectionProgressTable::kSlotCount; ++i) {
    const uint32_t slot = table + SectionProgressTable::kSlotSize * i;
    StoreU32(base, slot + SectionProgressSlot::kSectionId, kNone);
    StoreU32(base, slot + SectionProgressSlot::kDescriptor, kNone);
    StoreU32(base, slot + SectionProgressSlot::kFloat44, R::kZero.Get(base));
    Fill(ctx, base, slot + SectionProgressSlot::kCounters, 0, SectionProgressSlot::kCountersSize);
    kit::StoreF32(base, slot + SectionProgressSlot::kFlags, 0.0f);
  }
  StoreU32(base, table + SectionProgressTable::kCurrentSection, kNone);
  for (uint32_t i = 0; i < R::kLocationValueCount; ++i) {
    StoreU32(base, record + R::kLocationValues + R::kLocationValueSize * i, kNone);
    StoreU32(base, record + R::kLocationValues + R::kLocationValueSize * i + 4, kNone);
  }
  const uint32_t store = record + R::kStates;
  for (uint32_t i = 0; i < S::kMaxEntries; ++i) {
    const uint32_t entry = store + S::kEntryBytes * i;
    StoreU32(base, entry + S::kEntryKey, kNone);
    StoreU32(base, entry + S::kEntrySize, 0);
    StoreU32(base, entry + S::kEntryOffset, 0);
  }
  StoreU32(base, store + S::kUsed, 0);
  StoreU32(base, store + S::kCount, 0);
  StoreU32(base, store + S::kPeak, 0);
  ResetWords285C(base, record);
  ResetEntries2AA0(base, record);
  kit::Call(ctx, base, R::Reset_address, record);
  ctx.r3.u64 = record;
}

KIT_GUEST_DEFINE(ProgressRecord::Reset) {
  const uint32_t record = ctx.r3.u32;
  StoreU32(base, record + R::kVersion, R::kVersionValue);
  kit::Call(ctx, base, Crt::StrcpyS_address, record + R::kSignature, R::kSignatureSize, R::kSignatureAddress);
  kit::Call(ctx, base, Crt::StrcpyS_address, record + R::kSecondText, R::kSecondTextSize, R::kSecondTextAddress);
  Fill(ctx, base, record + R::kVariables, R::kVariablesFill, R::kVariablesCapacity);
  StoreU32(base, record + R::kLocation, kNone);
  StoreU32(base, record + R::kVariablesSize, 0);
  StoreU32(base, record + R::kTripleCount, 0);
  StoreU32(base, record + R::kWord2A9C, 0);
  StoreU32(base, record + R::kMessageId, kNone);
  StoreU32(base, record + R::kRetryScreen, kNone);
  ForgetLocations(ctx, base, record);
  kit::Call(ctx, base, SectionProgressTable::Reset_address, record + R::kSections);
  kit::Call(ctx, base, ScoreBook::Clear_address, record + R::kScoreBook);
  ClearStateStore(base, record);
  ResetWords285C(base, record);
  StoreU32(base, record + R::kFlagWordA, 0);
  Fill(ctx, base, record + R::kFlagsA, 0, R::kFlagSetSize);
  Fill(ctx, base, record + R::kFlagsB, 0, R::kFlagSetSize);
  ResetEntries2AA0(base, record);
  StoreU32(base, record + R::kFlagWordB, 0);
  kit::Call(ctx, base, R::SoftReset_address, record);
}

KIT_GUEST_DEFINE(ProgressRecord::SoftReset) {
  using P = PersistentFlags;
  const uint32_t record = ctx.r3.u32;
  kit::Call(ctx, base, SectionProgressTable::Reset_address, record + R::kSections);
  ClearStateStore(base, record);
  ResetWords285C(base, record);

  // Remember which persistent flags are set in either set, clear both sets, then set them again.
  const uint32_t count = std::min(P::kCount.Get(base), P::kCapacity);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = LoadU32(base, P::kTableAddress + 4 * i);
    uint8_t held = kit::CallBool(ctx, base, GameFlags::Test_address, record + R::kFlagsA, id) ? 1 : 0;
    if (kit::CallBool(ctx, base, GameFlags::Test_address, record + R::kFlagsB, id)) held |= 2;
    kit::StoreU8(base, P::kScratchAddress + i, held);
  }
  Fill(ctx, base, record + R::kFlagsA, 0, R::kFlagSetSize);
  Fill(ctx, base, record + R::kFlagsB, 0, R::kFlagSetSize);
  const uint32_t replay = ProgressManager::kAddress + ProgressManager::kFlagReplay;
  kit::StoreU8(base, replay, 1);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = LoadU32(base, P::kTableAddress + 4 * i);
    const uint8_t held = kit::LoadU8(base, P::kScratchAddress + i);
    if (held & 1) kit::Call(ctx, base, GameFlags::Set_address, record + R::kFlagsA, id);
    if (held & 2) kit::Call(ctx, base, GameFlags::Set_address, record + R::kFlagsB, id);
  }

  StoreU32(base, record + R::kMessageTime, R::kMessageTimeInitial.Get(base));
  StoreU32(base, record + R::kTripleCount, 0);
  StoreU32(base, record + R::kMessageId, kNone);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t entry = record + R::kEntries2AA0 + R::kEntry2AA0Size * i;
    for (uint32_t w = 8; w < 20; w += 4) StoreU32(base, entry + w, 0);
    StoreU32(base, entry + 28, R::kZero.Get(base));
    StoreU32(base, entry + 32, R::kK1.Get(base));
  }
  kit::StoreU8(base, replay, 0);
  StoreU32(base, record + R::kVariablesSize, 0);
  ClearStateStore(base, record);
  StoreU32(base, record + R::kLocation, kNone);
  StoreU32(base, record + R::kRetryScreen, kNone);
  ForgetLocations(ctx, base, record);

  for (uint32_t tracker : {ScoreTracker::kFirstAddress, ScoreTracker::kSecondAddress}) {
    StoreU32(base, tracker + ScoreTracker::kSecondTimer, R::kZero.Get(base));
    StoreU32(base, tracker + ScoreTracker::kPopupTimer, ScoreTracker::kPopupTimerInitial.Get(base));
    StoreU32(base, tracker + ScoreTracker::kScore, 0);
    kit::Call(ctx, base, SoundInstanceList::StopAll_address, tracker + ScoreTracker::kSounds, 1u);
  }
}

KIT_GUEST_DEFINE(RegisterPersistentFlag) {
  using P = PersistentFlags;
  const uint32_t id = ctx.r3.u32;
  if (id == kNone) return;
  const uint32_t count = P::kCount.Get(base);
  for (uint32_t i = 0; i < count && i < P::kCapacity; ++i) {
    if (LoadU32(base, P::kTableAddress + 4 * i) == id) return;
  }
  if (count >= P::kCapacity) return;  // full: the id is dropped
  StoreU32(base, P::kTableAddress + 4 * count, id);
  P::kCount.Set(base, count + 1);
}

}  // namespace veskara::guest
