#pragma once
// The physics body set of a positioned object (28 bytes, counted): bodies built from the data of
// the object's visual, placed at a matrix.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct PhysicsBodySet {
  static constexpr uint32_t kSize = 28;
  KIT_GUEST_CONSTRUCTOR(0x82425AA8);              // (set, object, visual, field word, matrix or 0)
  KIT_GUEST_METHOD(Update, 0x824258A0);           // (set, matrix or 0)
  KIT_GUEST_METHOD(RemoveFromWorld, 0x824258F8);  // (set)
};

}  // namespace veskara::guest
