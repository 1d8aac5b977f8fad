// Scores from event counts: the weighted sum of a record, the total of a book, a section's row,
// the rank texts and the two script functions that retune values and thresholds.

#include "object_model/score_values.h"

#include <algorithm>

#include "object_model/game_ui_manager.h"
#include "object_model/score_book.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using V = ScoreValueTable;
using K = RankTable;

namespace {

constexpr uint32_t kCounterMask = 0xFFFFF;
constexpr uint32_t kLastCounter = 63;

int32_t Add(int32_t sum, int32_t value, int32_t count) {  // wraps as the console's integers do
  return static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(value) * static_cast<uint32_t>(count));
}

int32_t ScoreOfEvents(const uint8_t* base, uint32_t record, uint32_t ids, int32_t count) {
  int32_t sum = 0;
  if (ids == 0) return ScoreOfRecord(base, record);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t id = LoadU32(base, ids + 4 * static_cast<uint32_t>(i));
    const uint32_t counter = std::min(id & kCounterMask, kLastCounter);
    sum = Add(sum, ScoreValueOf(base, id), kit::LoadS32(base, record + 4 * counter));
  }
  return sum;
}

}  // namespace

bool LookupScoreValue(const uint8_t* base, uint32_t id, int32_t* value) {
  for (uint32_t i = 0; i < V::kEntries; ++i) {
    const uint32_t entry = V::kAddress + V::kEntrySize * i;
    if (LoadU32(base, entry) != id) continue;
    *value = kit::LoadS32(base, entry + 4);
    return true;
  }
  return false;
}

int32_t ScoreValueOf(const uint8_t* base, uint32_t id) {
  int32_t value = 0;
  LookupScoreValue(base, id, &value);
  return value;
}

int32_t ScoreOfRecord(const uint8_t* base, uint32_t record) {
  int32_t sum = 0;
  for (uint32_t n = 1; n <= kLastCounter; ++n) {
    sum = Add(sum, ScoreValueOf(base, ScoreRecord::kFirstEvent | n), kit::LoadS32(base, record + 4 * n));
  }
  return sum;
}

uint32_t SectionRow(uint32_t id) { return std::min(id & kCounterMask, ScoreBook::kLastRecord); }

KIT_GUEST_DEFINE(ScoreRecord::WeightedSum) {
  ctx.r3.u64 = static_cast<uint32_t>(ScoreOfEvents(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.s32));
}

KIT_GUEST_DEFINE(ScoreBook::Total) {
  const uint32_t book = ctx.r3.u32;
  int32_t total = 0;
  for (uint32_t k = 1; k <= ScoreBook::kLastRecord; ++k) {
    total = Add(total, ScoreOfEvents(base, book + ScoreBook::kRecordSize * k, ctx.r4.u32, ctx.r5.s32), 1);
  }
  ctx.r3.u64 = static_cast<uint32_t>(total);
}

KIT_GUEST_DEFINE(ScoreBook::GetRecord) { ctx.r3.u64 = ctx.r3.u32 + ScoreBook::kRecordSize * SectionRow(ctx.r4.u32); }

KIT_GUEST_DEFINE(GetSectionRankTextId) {
  const int32_t score = ctx.r3.s32;
  for (uint32_t i = 0; i < K::kEntries; ++i) {
    const uint32_t entry = K::kAddress + K::kEntrySize * i;
    if (kit::LoadS32(base, entry + K::kSectionThreshold) > score) {
      ctx.r3.u64 = LoadU32(base, entry + K::kTextId);
      return;
    }
  }
  ctx.r3.u64 = K::kTopTextId;
}

KIT_GUEST_DEFINE(GetCurrentSectionRankTextId) {
  const uint32_t id = kit::CallU32(ctx, base, GetCurrentScreenId_address);
  if (id == 0xFFFFFFFF) {
    ctx.r3.u64 = K::kNoSectionTextId;
    return;
  }
  const int32_t score = ScoreOfRecord(base, ScoreBook::kCurrentBookAddress + ScoreBook::kRecordSize * SectionRow(id));
  ctx.r3.u64 = kit::CallU32(ctx, base, GetSectionRankTextId_address, static_cast<uint32_t>(score));
}

KIT_GUEST_DEFINE(SetRankThresholds) {
  const auto [total, section, text] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  for (uint32_t i = 0; i < K::kEntries; ++i) {
    const uint32_t entry = K::kAddress + K::kEntrySize * i;
    if (LoadU32(base, entry + K::kTextId) != text) continue;
    StoreU32(base, entry + K::kTotalThreshold, total);
    StoreU32(base, entry + K::kSectionThreshold, section);
  }
}

KIT_GUEST_DEFINE(SetScoreEventValue) {
  const uint32_t id = ctx.r3.u32;
  for (uint32_t i = 0; i < V::kEntries; ++i) {
    const uint32_t entry = V::kAddress + V::kEntrySize * i;
    if (LoadU32(base, entry) != id) continue;
    StoreU32(base, entry + 4, ctx.r4.u32);
    return;
  }
}

}  // namespace veskara::guest
