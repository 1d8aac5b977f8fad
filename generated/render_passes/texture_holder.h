#pragma once
// Objects that hold a texture for a pass and bind it to a sampler.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// (holder, sampler, argument): binds the holder's texture (its +32), when it keeps one, with
// the argument as its addressing and filter mode.
KIT_GUEST_FUNCTION(BindTextureHolder, 0x823D2770);

}  // namespace veskara::guest
