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
  static constexpr uint32_t kSuspended = 1018;  // byte
  KIT_GUEST_METHOD(PlayById, 0x8231D060);   // (manager, sound id)
  KIT_GUEST_METHOD(PlayTrack, 0x82319A28);  // (manager, track, six further words)
  KIT_GUEST_METHOD(GetLevel1, 0x82319068);  // (manager) -> f1 the level at +1000
  KIT_GUEST_METHOD(GetLevel2, 0x82319070);  // +996
  KIT_GUEST_METHOD(GetLevel3, 0x82319060);  // +1004
  KIT_GUEST_METHOD(SetLevel1, 0x82319960);  // (manager, f1 level): stored, its dirty bit set
  KIT_GUEST_METHOD(SetLevel2, 0x82319978);
  KIT_GUEST_METHOD(SetLevel3, 0x82319948);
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
