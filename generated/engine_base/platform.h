#pragma once
// The platform manager: time from the performance counter and sleeping.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct Platform {
  static constexpr uint32_t kSecondsPerTick = 128;  // f64
  KIT_GUEST_METHOD(GetTime, 0x8234B4C8);  // (platform) -> seconds in f1
  KIT_GUEST_METHOD(Sleep, 0x8234B578);    // (platform, milliseconds); 0 yields
  KIT_GUEST_DESTRUCTOR(0x8234B448);       // (platform)
};

}  // namespace veskara::guest
