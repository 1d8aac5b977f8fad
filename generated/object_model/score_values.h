#pragma once
// Points of scoring events: the image's value table, the score of a record's counters, and the
// section row a screen id selects. All arithmetic is signed 32-bit and wraps.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ScoreValueTable {
  static constexpr uint32_t kAddress = 0x82565800;
  static constexpr uint32_t kEntries = 29;
  static constexpr uint32_t kEntrySize = 8;  // {event id, signed value}
};

struct RankTable {
  static constexpr uint32_t kAddress = 0x825658E8;
  static constexpr uint32_t kEntries = 7;
  static constexpr uint32_t kEntrySize = 12;  // {total threshold, section threshold, text id}
  static constexpr uint32_t kTotalThreshold = 0;
  static constexpr uint32_t kSectionThreshold = 4;
  static constexpr uint32_t kTextId = 8;
  static constexpr uint32_t kTopTextId = 0xDCC00087;
  static constexpr uint32_t kNoSectionTextId = 0xDCC00080;
};

struct ScoreRecord {
  static constexpr uint32_t kFirstEvent = 0xF3A00000;
  static constexpr uint32_t kCounters = 64;  // counters 1..63 are used
  KIT_GUEST_METHOD(WeightedSum, 0x820972E8);  // (record, event ids or 0, count) -> score
};

KIT_GUEST_FUNCTION(GetSectionRankTextId, 0x820967F8);         // (section score) -> text id
KIT_GUEST_FUNCTION(GetCurrentSectionRankTextId, 0x82096850);  // () -> text id
KIT_GUEST_FUNCTION(SetRankThresholds, 0x82096920);  // (total threshold, section threshold, text id)
KIT_GUEST_FUNCTION(SetScoreEventValue, 0x82096958);  // (event id, value)

// The points one event of the id is worth (0 when the table lacks it).
int32_t ScoreValueOf(const uint8_t* base, uint32_t id);
// The same, telling whether the table has the id at all.
bool LookupScoreValue(const uint8_t* base, uint32_t id, int32_t* value);
// The score of every counter of a record.
int32_t ScoreOfRecord(const uint8_t* base, uint32_t record);
// The score book row of a section: the id's low 20 bits, above 31 the last row.
uint32_t SectionRow(uint32_t id);

}  // namespace veskara::guest
