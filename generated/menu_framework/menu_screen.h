#pragma once
// What the front-end handlers use of the menu framework's screens.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct MenuScreen {
  static constexpr uint32_t kParent = 64;
  static constexpr uint32_t kElementId = 536;
  static constexpr uint32_t kUser = 596;
  static constexpr uint32_t kCurrentItem = 600;
  static constexpr uint32_t kItemId = 16;  // of an item
  static constexpr uint32_t kChildBehaviour = 8;  // of a child element: its behaviour object
  KIT_GUEST_METHOD(FindChild, 0x822D00E0);       // (screen, key) -> child element or 0
  KIT_GUEST_METHOD(Navigate, 0x822D5E60);        // (screen, sound byte)
  KIT_GUEST_METHOD(PlaySound, 0x822D03B8);       // (screen)
  KIT_GUEST_METHOD(SetNextElement, 0x822CF3D8);  // (screen, element id)
};

}  // namespace veskara::guest
