#pragma once
// What the heap's set-up asks of the scene-draw code: the default size word of the heap sizes
// record. The arena creation and release beside it (82413EE8, 82413FD0) are the heap's own:
// HeapArena::Create and HeapArena::Destroy in heap/heap_arena.h.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

KIT_GUEST_FUNCTION(HeapDefaultSize, 0x82413EE0);  // () -> word 0 of the heap sizes record

}  // namespace veskara::guest
