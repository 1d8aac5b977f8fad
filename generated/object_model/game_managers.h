#pragma once
// The game's static manager singletons: their common base, the global registry's lookup of the
// in-game interface manager, and the class records they answer for themselves.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct GameManagerBase {
  static constexpr uint32_t kVtableAddress = 0x82032568;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8202E8DC;
  static constexpr uint32_t kClassInfoAddress = 0x8256BFD8;

  KIT_GUEST_METHOD(GetType, 0x820914E0);
  KIT_GUEST_DESTRUCTOR(0x820914F0);  // (object, flags) -> object: the deleting form
  KIT_GUEST_METHOD(GetClassInfo, 0x82091560);
  KIT_GUEST_METHOD(GetClassInfoHead, 0x82091550);
  KIT_GUEST_METHOD(GetStaticWordA, 0x82091570);
  KIT_GUEST_METHOD(GetStaticWordB, 0x82091580);
  KIT_GUEST_METHOD(GetStaticWordC, 0x82091590);
};

// The game's global manager that answers id lookups.
struct Registry {
  static constexpr uint32_t kAddress = 0x826ABFD0;
  static constexpr uint32_t kVtableAddress = 0x820321B8;
  // (result slot, registry, id): constructs a counted reference, or 0, in the result slot.
  static constexpr uint32_t kSlotLookupById = 21;
  static constexpr uint32_t kGameUiManagerId = 0xF2100011;
};

// (slot to construct, registry) -> slot: a counted reference to the interface manager, or 0.
KIT_GUEST_FUNCTION(GetGameUiManager, 0x82091418);

struct ProgressManager {
  static constexpr uint32_t kTypeDescriptorAddress = 0x82031770;
  static constexpr uint32_t kClassInfoAddress = 0x82566530;

  KIT_GUEST_METHOD(GetType, 0x82094C68);
  KIT_GUEST_METHOD(GetClassInfo, 0x82094C88);
  KIT_GUEST_METHOD(GetClassInfoHead, 0x82094C78);
  KIT_GUEST_METHOD(GetStaticWordA, 0x82094C98);
  KIT_GUEST_METHOD(GetStaticWordB, 0x82094CA8);
  KIT_GUEST_METHOD(GetStaticWordC, 0x82094CB8);
};

}  // namespace veskara::guest
