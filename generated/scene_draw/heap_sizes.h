#pragma once
// What the heap's set-up asks of the scene-draw code: the default size word of the heap sizes
// record. The arena creation and region release at 82413EE8 and 82413FD0 live here too once
// the kernel's memory services can back them.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

KIT_GUEST_FUNCTION(HeapDefaultSize, 0x82413EE0);  // () -> word 0 of the heap sizes record

}  // namespace veskara::guest
