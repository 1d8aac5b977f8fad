#pragma once
// The game's random numbers: a linear congruential generator whose 32-bit state is a word the
// caller names by address (nearly always the one shared seed of the game).

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// Named after the engine's generator; the sound code's own generator is AudioRandom.
struct Random {
  static constexpr uint32_t kMultiplier = 214013;
  static constexpr uint32_t kIncrement = 2531011;
  static constexpr uint32_t kSharedSeedAddress = 0x82559D88;
  // Turns the 31-bit value into the float the callers spread over a range.
  static constexpr kit::ImageConstant<float> kFloatScale{0x82059BCC};

  KIT_GUEST_METHOD(Next, 0x8234A710);       // (seed word) -> 32-bit value; two steps
  KIT_GUEST_METHOD(NextFloat, 0x8234A748);  // (seed word) -> f1; two steps
};

}  // namespace veskara::guest
