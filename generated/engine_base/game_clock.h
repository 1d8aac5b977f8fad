#pragma once
// The game clock: the one global frame clock (a platform clock manager) whose time fields the
// whole game reads. Its layout and per-frame operations are the frame clock's.

#include <cstdint>

#include "engine_services/frame_clock.h"
#include "kit/ppc/guest.h"

namespace veskara::guest {

// Builds the frame clock object; the name is the engine base's for its constructor.
struct GameClock : FrameClock {
  static constexpr int32_t kOrdering = -1000;  // before every manager of the default orderings
  static constexpr uint32_t kFlagWord272 = 272;
  static constexpr uint32_t kConstructorClearedFlags = 0x8;
  static constexpr uint32_t kInitialWindowStep = 16;
  static constexpr uint32_t kWindowStep = 5;
  static constexpr uint32_t kInitialWindowLength = 5;
  static constexpr uint32_t kNameAddress = 0x8204D970;
  // Initial values from the image.
  static constexpr kit::ImageConstant<double> kInitialMinimumFrame{0x82059B98};
  static constexpr kit::ImageConstant<double> kInitialTime{0x82059BB0};
  static constexpr kit::ImageConstant<double> kInitialPacedMaximum{0x8205A1F0};
  static constexpr kit::ImageConstant<float> kInitialFixedFrame{0x82059CB0};
  static constexpr kit::ImageConstant<float> kInitialMaximumFrame{0x82000728};
  static constexpr kit::ImageConstant<float> kZero{0x82000734};

  KIT_GUEST_CONSTRUCTOR(0x82343D50);  // (memory) -> clock
};

}  // namespace veskara::guest
