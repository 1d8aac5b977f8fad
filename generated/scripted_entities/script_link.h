#pragma once
// What other code uses of the script link that ties a scripted object to its script object.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ScriptLink {
  static constexpr uint32_t kBaseVtableAddress = 0x8203C88C;
  KIT_GUEST_DESTRUCTOR(0x821033F0);           // (link)
  KIT_GUEST_METHOD(Teardown, 0x82103388);     // (link): the clean-up without destroying the link
};

}  // namespace veskara::guest
