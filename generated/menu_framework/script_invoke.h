#pragma once
// The menu framework's call of a member function with three numbers from a script call.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// (self, 8-byte method record) -> 0: reads script arguments 2 to 4 as numbers and calls the
// method on self (plus the record's adjustment) with them in f1, f2 and f3.
KIT_GUEST_FUNCTION(ScriptInvokeMember3Floats, 0x822CF980);

}  // namespace veskara::guest
