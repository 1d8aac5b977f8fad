#pragma once
// The application's heap-size callback: the sizes of the game's three heap arenas.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

KIT_GUEST_FUNCTION(HeapSizeCallback, 0x82080000);  // (16-byte heap sizes record)

}  // namespace veskara::guest
