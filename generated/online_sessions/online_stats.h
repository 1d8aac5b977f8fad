#pragma once
// The online statistics object's award queue, and the audio mix modes the session code selects.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct OnlineStats {
  static constexpr uint32_t kAddress = 0x82FCE3A0;
  KIT_GUEST_METHOD(QueueAward, 0x8228BF88);   // (stats, award id) -> 1 queued, 0 full
  KIT_GUEST_METHOD(AwardForFlag, 0x8228BEF8);  // (stats, game-flag id, kind)
};

KIT_GUEST_FUNCTION(SetAudioMixMode1, 0x82288F00);  // ()
// (player + 0x1084, player + 0x8E8): the player's HUD quads
KIT_GUEST_FUNCTION(DrawPlayerHudElement, 0x822898B0);
KIT_GUEST_FUNCTION(SetAudioMixMode2, 0x82288DE8);  // (byte)
KIT_GUEST_FUNCTION(SetAudioMixMode3, 0x82288E78);  // (byte)

}  // namespace veskara::guest
