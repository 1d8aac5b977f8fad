#pragma once
// What the interface code uses of the script-aware game object classes.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// (pass-through, parent, visitor, argument, descend) over the children of class 0x82030A80.
KIT_GUEST_FUNCTION(VisitChildrenOfClass, 0x820FA3D0);
// (object, -1): the object's configured game-flag changes.
KIT_GUEST_FUNCTION(ApplyObjectFlagChanges, 0x820F3D80);

}  // namespace veskara::guest
