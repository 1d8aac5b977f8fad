#pragma once
// The 224-byte segment objects a trail group owns.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct TrailSegment {
  static constexpr uint32_t kSize = 224;
  KIT_GUEST_CONSTRUCTOR(0x82402A10);                // (block)
  KIT_GUEST_METHOD(Init, 0x82402C78);               // (segment, a, owner's world matrix, b)
  KIT_GUEST_METHOD(SetOwner, 0x82402E08);           // (segment, slot holding the owner)
  KIT_GUEST_METHOD(Update, 0x82403230);             // (segment) -> result
  KIT_GUEST_METHOD(UpdateFromOwner, 0x82402488);    // (segment, owner's placement matrix)
  KIT_GUEST_METHOD(Detach, 0x82402F98);             // (segment, 1)
  KIT_GUEST_METHOD(NearestPoint, 0x82401CC0);       // (segment, query, out point) -> f1 distance
};

}  // namespace veskara::guest
