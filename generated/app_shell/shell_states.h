#pragma once
// What other code uses of the application shell states.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// (interface manager): the manager's script-link operation.
KIT_GUEST_FUNCTION(ShellScriptLinkOperation, 0x82086D10);
KIT_GUEST_FUNCTION(ShellScriptTestWord, 0x82081458);    // (word) -> boolean
KIT_GUEST_FUNCTION(ShellScriptSetFloat, 0x82081650);    // (f1)
KIT_GUEST_FUNCTION(ShellScriptSetFloat4A, 0x82081598);  // (f1 .. f4)
KIT_GUEST_FUNCTION(ShellScriptSetFloat4B, 0x820814E0);  // (f1 .. f4)
KIT_GUEST_FUNCTION(MatchChildId, 0x82084040);  // (child, id) -> -1 when the child's id is the id, else 0

}  // namespace veskara::guest
