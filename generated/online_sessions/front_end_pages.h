#pragma once
// Front-end pages the interface opens by their fixed object ids.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

KIT_GUEST_FUNCTION(OpenFrontEndPageA, 0x822130F8);  // () the page 0xF2100005
KIT_GUEST_FUNCTION(OpenFrontEndPageB, 0x82213210);  // () the page 0xF2100083
KIT_GUEST_FUNCTION(OpenFrontEndPageC, 0x82213328);  // () the page 0xF2100026

}  // namespace veskara::guest
