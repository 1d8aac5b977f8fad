#pragma once
// The transform link of a positioned object (its +108): feeds a linked target.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct TransformLink {
  // (link, source reference slot): the slot's object becomes the link's target.
  KIT_GUEST_METHOD(SetTarget, 0x8234B268);
};

}  // namespace veskara::guest
