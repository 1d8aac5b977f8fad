#pragma once
// The camera projection of the following draws.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

KIT_GUEST_FUNCTION(SetViewProjection, 0x823F8750);  // (32-byte projection record)

}  // namespace veskara::guest
