#pragma once
// The live options object: sound levels, a float option and bytes per controller slot.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct GameOptions {
  static constexpr uint32_t kAddress = 0x82FC4A04;
  static constexpr uint32_t kOptionByte = 132;
  static constexpr uint32_t kControllerOptionA = 156;  // one byte per controller slot
  static constexpr uint32_t kControllerOptionB = 158;
  static constexpr uint32_t kControllerIndex = 164;
  KIT_GUEST_METHOD(SetSoundLevel1, 0x8208F078);  // (options, setting)
  KIT_GUEST_METHOD(SetSoundLevel2, 0x8208EFA8);
  KIT_GUEST_METHOD(SetSoundLevel3, 0x8208F010);
};

KIT_GUEST_FUNCTION(ApplyOptionFloat, 0x820ABAA0);  // (f1 the float): stores and applies it

}  // namespace veskara::guest
