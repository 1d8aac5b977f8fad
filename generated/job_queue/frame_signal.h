#pragma once
// The frame signal of the job and dispatcher code.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct FrameSignal {
  static constexpr uint32_t kAddress = 0x8265F11C;
  KIT_GUEST_METHOD(IsSet, 0x823E5588);  // (record) -> byte
};

}  // namespace veskara::guest
