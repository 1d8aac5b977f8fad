#pragma once
// The entity controllers' tuning blocks, refreshed when a location value changes.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

KIT_GUEST_FUNCTION(RefreshControllerTuning, 0x8213AD08);  // ()

}  // namespace veskara::guest
