#pragma once
// The object-root code's quaternion interpolation (vector-unit code).

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// v1 from, v2 to, v3 the fraction in all four lanes -> v1: along the shorter arc.
KIT_GUEST_FUNCTION(QuatSlerp, 0x822DDE80);

}  // namespace veskara::guest
