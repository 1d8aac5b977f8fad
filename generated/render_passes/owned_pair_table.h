#pragma once
// A table of 8-byte entries whose second word is an owned heap block (the chunk table of a
// chunked pool is one).

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct OwnedPairTable {
  static constexpr uint32_t kCount = 8;
  static constexpr uint32_t kEntries = 12;
  static constexpr uint32_t kEntrySize = 8;
  static constexpr uint32_t kEntryOwned = 4;

  KIT_GUEST_METHOD(Destroy, 0x823C8970);  // (table): frees every owned block and the entries
};

}  // namespace veskara::guest
