#pragma once
// Shape data queried in a shape's local space.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct Shape {
  KIT_GUEST_METHOD(ContainsPoint, 0x8239BF78);  // (shape data, local point) -> non-zero low byte inside
};

}  // namespace veskara::guest
