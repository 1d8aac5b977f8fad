#pragma once
// What other code uses of the reference-link lists.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct RefLinkList {
  KIT_GUEST_METHOD(Clear, 0x820B6CA8);  // (list): unlinks and releases every link
};

}  // namespace veskara::guest
