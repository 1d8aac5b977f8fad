#pragma once
// The scripted entity code's matrix-to-angle extractions, one per rotation order (0, 1, 4, 5).

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// (matrix, out three angles about X, Y and Z): rows 0 to 2 of the matrix are read.
// Named after the entity code that holds them; callers elsewhere that call them the default-order
// extraction mean the order-0 one.
KIT_GUEST_FUNCTION(MatrixToEulerOrder0, 0x82103828);
KIT_GUEST_FUNCTION(MatrixToEulerOrder1, 0x82103958);
KIT_GUEST_FUNCTION(MatrixToEulerOrder4, 0x82103A90);
KIT_GUEST_FUNCTION(MatrixToEulerOrder5, 0x82103BC0);

}  // namespace veskara::guest
