#pragma once
// The trail-group manager's entry table read and written by index. An index outside the table
// (a group never registered keeps -1) names no entry: nothing is read or written there.

#include <cstdint>

#include "kit/ppc/guest.h"
#include "script_glue/trail_group.h"

namespace veskara::guest::trail_entries {

// The entry's address, or 0 when the index lies outside the table.
inline uint32_t EntryAt(const uint8_t* base, uint32_t index) {
  using G = TrailGroupManager;
  if (index >= kit::LoadU32(base, G::kAddress + G::kEntryCount)) return 0;
  return kit::LoadU32(base, G::kAddress + G::kEntryData) + G::kEntrySize * index;
}

inline uint32_t GroupAt(const uint8_t* base, uint32_t index) {
  const uint32_t entry = EntryAt(base, index);
  return entry != 0 ? kit::LoadU32(base, entry + TrailGroupManager::kEntryGroup) : 0;
}

// The entry stays; only its group word is cleared.
inline void ClearGroup(uint8_t* base, uint32_t index) {
  const uint32_t entry = EntryAt(base, index);
  if (entry != 0) kit::StoreU32(base, entry + TrailGroupManager::kEntryGroup, 0);
}

}  // namespace veskara::guest::trail_entries
