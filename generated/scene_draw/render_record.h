#pragma once
// The render record a transform block inherits from its parent and combines with its own.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct RenderRecord {
  KIT_GUEST_METHOD(Combine, 0x8240F758);  // (destination, own record, parent record)
};

}  // namespace veskara::guest
