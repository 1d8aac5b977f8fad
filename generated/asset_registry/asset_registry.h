#pragma once
// What other code uses of the asset registry.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// (target, 64-bit resource key, flag byte A, flag byte B): looks up the resource of the key and
// records it in the target's key list.
KIT_GUEST_FUNCTION(RequestResourceByKey, 0x82277850);

}  // namespace veskara::guest
