#pragma once
// The application shell's heap configuration.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct HeapConfig {
  KIT_GUEST_METHOD(SetNames, 0x82080028);  // (heap record)
};

}  // namespace veskara::guest
