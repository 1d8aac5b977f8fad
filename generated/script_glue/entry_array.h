#pragma once
// The embedded array of fixed-size entries of the script glue code.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct EntryArray {
  // (array object, new count, growth step or -1 for the array's own): room for and the count.
  KIT_GUEST_METHOD(Resize, 0x82379308);
};

}  // namespace veskara::guest
