#pragma once
// The create operation every factory class of the scene module offers (its slot 16): an object
// of one class record, sourced from the factory, named, initialised and made a member of the
// factory's manager.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// r3 out slot, r4 factory, r5 id, r6 creation argument, r7 name: the out slot receives the
// object with one reference, or 0 when none was made or its initialise (slot 6) failed.
void CreateFromFactory(kit::PPCContext& ctx, uint8_t* base, uint32_t class_info);

}  // namespace veskara::guest
