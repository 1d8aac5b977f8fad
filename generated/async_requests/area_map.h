#pragma once
// The area map: which area holds a position.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct AreaMap {
  static constexpr uint32_t kInstanceAddress = 0x82677CA8;
  static constexpr uint32_t kAreaNumber = 620;  // an area record's word: the number in its low half
  // (map, 16-byte position, first result slot, second result slot) -> non-zero when found
  KIT_GUEST_METHOD(Find, 0x82402798);
};

}  // namespace veskara::guest
