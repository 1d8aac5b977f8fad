#pragma once
// The draw-list walkers that submit a view's draw lists.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct DrawListWalker {
  static constexpr uint32_t kRecordAddress = 0x8267A158;  // the walker record
  KIT_GUEST_METHOD(DrawView, 0x82413998);  // (walker record, slot holding the view)
  KIT_GUEST_METHOD(Reset, 0x8240FF70);     // (a view's walker state)
  KIT_GUEST_DESTRUCTOR(0x82410AE8);        // (a view's walker state)
};

}  // namespace veskara::guest
