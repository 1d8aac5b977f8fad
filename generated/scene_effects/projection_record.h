#pragma once
// The 32-byte projection record the scene-effect code builds and the camera set-up reads.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ProjectionRecord {
  static constexpr uint32_t kSize = 32;
  KIT_GUEST_CONSTRUCTOR(0x823E0368);  // (record)
};

// Its destructor: restores the base vtable and nothing more.
struct PlainInterface {
  KIT_GUEST_DESTRUCTOR(0x823E0358);  // (object)
};

}  // namespace veskara::guest
