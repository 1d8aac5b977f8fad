#pragma once
// Queries on the transform of a scene object's parent, for the unit code.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

KIT_GUEST_FUNCTION(ParentHasStateBit8, 0x82323448);       // (object) -> 1 or 0
KIT_GUEST_FUNCTION(GetParentWorldRotation, 0x823235D8);   // (quaternion slot, object)
KIT_GUEST_FUNCTION(GetParentMatrixRotation, 0x82323690);  // (quaternion slot, object)
KIT_GUEST_FUNCTION(GetParentLinkMatrix, 0x82323748);      // (matrix slot, object) -> slot
KIT_GUEST_FUNCTION(SetParentWorldTransform, 0x82323968);  // (object, 64-byte matrix)

}  // namespace veskara::guest
