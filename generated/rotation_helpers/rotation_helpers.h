#pragma once
// The shared rotation helpers: angles out of a matrix (rotation order 2) and one angle's sine and
// cosine.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

KIT_GUEST_FUNCTION(MatrixToEulerAngles, 0x820BE4B8);  // (matrix, out three angles)
KIT_GUEST_FUNCTION(ScalarSinCos, 0x820C3448);         // (out sine f32, out cosine f32, f1 angle)

}  // namespace veskara::guest
