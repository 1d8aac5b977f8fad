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
  KIT_GUEST_METHOD(ForEachEntity, 0x8229E4D0);  // (set, routine, set)
  KIT_GUEST_METHOD(SetByte, 0x8229D538);        // (set, byte)
};

KIT_GUEST_FUNCTION(GetSequenceSingleton, 0x8229DA38);  // () -> the first entity, made on first use
// (set, player index) -> the address of the player's screen rectangle {x, y, w, h}
KIT_GUEST_FUNCTION(GetPlayerHudRect, 0x8229D050);

// The saved view and state values of the set that a snapshot restore puts back.
struct PlayerSetSnapshot {
  static constexpr uint32_t kCurrentRecord = 32;
  static constexpr uint32_t kViewValues = 928;   // 16 bytes
  static constexpr uint32_t kViewFloats = 944;   // three floats
  static constexpr uint32_t kSavedRecord = 976;
  static constexpr uint32_t kSavedByte = 1856;
  static constexpr uint32_t kSavedView = 1872;   // 16 bytes
  static constexpr uint32_t kSavedFloats = 1888;  // three floats
  static constexpr uint32_t kBeforeRoutine = 0x8229DB68;
  static constexpr uint32_t kAfterRoutine = 0x8229DA28;
};
struct PlayerRecord {
  KIT_GUEST_METHOD(Copy, 0x8229D2B0);  // (destination, source)
};

}  // namespace veskara::guest
