#pragma once
// What other code uses of the world queries.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct WorldQueryList {
  // (registered entry list): detaches it and removes it from the global list of such lists.
  KIT_GUEST_METHOD(Unregister, 0x822992F0);
};

// (object) -> byte: 0 while the object is still busy.
KIT_GUEST_FUNCTION(PendingObjectCheck, 0x82298888);

// The byte +128 of an object, read and written (accessors of a bound property).
KIT_GUEST_FUNCTION(GetByte128, 0x82299FB8);  // (object) -> byte
KIT_GUEST_FUNCTION(SetByte128, 0x82235450);  // (object, byte)

}  // namespace veskara::guest
