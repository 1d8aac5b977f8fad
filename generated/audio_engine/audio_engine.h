#pragma once
// What other code uses of the audio engine.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct AudioEngine {
  // (command queue, wait byte, length, buffer) -> 1: hands a block of commands to the engine and
  // refreshes the queue's status block.
  KIT_GUEST_METHOD(SubmitCommands, 0x822E89E0);
};

}  // namespace veskara::guest
