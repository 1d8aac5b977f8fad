#pragma once
// The player set of the start-up sequence classes: its entities and their mode bits.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct PlayerSet {
  static constexpr uint32_t kAddress = 0x82FCEFD0;
  static constexpr uint32_t kEntities = 16;      // entity pointers
  static constexpr uint32_t kEntityCount = 1908;
  static constexpr uint32_t kEntityModeBits = 2272;  // word of each entity
  static constexpr uint32_t kModeInterfaceVisible = 0x00100000;
  static constexpr uint32_t kModeNotSuppressed = 0x80000000;
  // Set whenever entity mode bits change.
  static constexpr kit::GuestGlobal<uint8_t> kModesChanged{0x825BDFB0};
};

KIT_GUEST_FUNCTION(GetSequenceSingleton, 0x8229DA38);  // () -> the first entity, made on first use

}  // namespace veskara::guest
