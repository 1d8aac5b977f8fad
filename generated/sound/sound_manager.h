#pragma once
// What other code uses of the sound manager.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct SoundManager {
  static constexpr uint32_t kAddress = 0x825BE4AC;
  static constexpr uint32_t kSoundFlagged = 58;  // byte of a sound
  KIT_GUEST_METHOD(FindSound, 0x8231B140);  // (out slot, manager, id)
  // (manager, sound key, 40-byte start block: position vector, then six floats)
  KIT_GUEST_METHOD(PlayByKey, 0x8231D8A0);
  KIT_GUEST_METHOD(StopTrack, 0x82319AE0);      // (manager, argument): the current track stops
  KIT_GUEST_METHOD(PostCommand14, 0x82319990);  // (manager, value, flag byte)
};

// A list of playing sound instances embedded in its owner.
struct SoundInstanceList {
  // (list head, force byte): posts a stop for every playing node, every node when forced.
  KIT_GUEST_METHOD(StopAll, 0x8231B798);
  KIT_GUEST_METHOD(PlayByKey, 0x8231D230);    // (list head, sound key, start block)
  KIT_GUEST_METHOD(ContainsKey, 0x8231A2C8);  // (list head, sound key) -> 1 or 0
};

}  // namespace veskara::guest
