#pragma once
// The second matrix-to-angle extraction of the game's trigonometry classes (rotation order 3).

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

KIT_GUEST_FUNCTION(MatrixToEulerAnglesB, 0x820E5980);  // (matrix, out three angles)

}  // namespace veskara::guest
