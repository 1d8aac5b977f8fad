#pragma once
// 4x4 matrix routines of the game classes.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct Mat44 {
  // (out matrix, scratch area, matrix by value in four 16-byte places)
  KIT_GUEST_METHOD(Invert, 0x820CD428);
};

}  // namespace veskara::guest
