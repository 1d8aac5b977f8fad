#pragma once
// The camera and view code's keyed objects.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct KeyedObject {
  KIT_GUEST_METHOD(Prepare, 0x823C2230);       // (key): the default preparation
  KIT_GUEST_METHOD(AcquireByKey, 0x823C36B0);  // (out slot, key): a counted reference or 0
};

// (holder): releases the reference at +8 and clears it.
KIT_GUEST_FUNCTION(ReleaseHeldObject, 0x823BFF78);

}  // namespace veskara::guest
