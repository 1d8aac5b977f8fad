#pragma once
// The iterator over an object's span of the scene's flattened handle table.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct HandleTableIterator {
  static constexpr uint32_t kCurrent = 0;
  static constexpr uint32_t kEnd = 4;
  static constexpr uint32_t kTop = 8;
  static constexpr uint32_t kSize = 12;
  KIT_GUEST_METHOD(Init, 0x8240F430);  // (iterator, object)
};

// (two words {begin, end}, object): the object's entry range in the handle table.
KIT_GUEST_FUNCTION(HandleTableSubtreeRange, 0x8240F3D8);

}  // namespace veskara::guest
