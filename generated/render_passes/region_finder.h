#pragma once
// The renderer's region finder: the region that holds a point.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct RegionFinder {
  static constexpr kit::GuestGlobal<uint32_t> kInstance{0x8265E3E4};
  KIT_GUEST_METHOD(Find, 0x823D38B8);  // (result slot, finder, point by value) -> slot
};

}  // namespace veskara::guest
