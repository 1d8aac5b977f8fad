#pragma once
// What other code uses of the asset registry.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// (target, 64-bit resource key, flag byte A, flag byte B): looks up the resource of the key and
// records it in the target's key list.
KIT_GUEST_FUNCTION(RequestResourceByKey, 0x82277850);

struct AssetRegistry {
  static constexpr uint32_t kAddress = 0x82FCE1F0;
  KIT_GUEST_METHOD(ProcessList, 0x82279F10);  // (registry, key list, 1, 0)
  KIT_GUEST_METHOD(AcquireNow, 0x82278C18);   // (registry, 64-bit key, 1): a use taken and loaded
};

}  // namespace veskara::guest
