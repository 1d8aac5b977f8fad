#pragma once
// The save-game operations the save storage runs one step at a time, by operation number.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct SaveGame {
  KIT_GUEST_METHOD(Write, 0x8241C608);             // operation 3
  KIT_GUEST_METHOD(Read, 0x8241CF08);              // operation 4
  KIT_GUEST_METHOD(EnumerateContent, 0x8241DCB0);  // operation 1
  KIT_GUEST_METHOD(HandleRequest2, 0x8241E4E0);
  KIT_GUEST_METHOD(HandleRequest5, 0x8241C420);
  KIT_GUEST_METHOD(HandleRequest6, 0x8241C3D0);
  KIT_GUEST_METHOD(HandleRequest7, 0x8241D550);
  KIT_GUEST_METHOD(HandleRequest8, 0x8241D8E8);
  KIT_GUEST_METHOD(HandleRequest9, 0x8241D698);
  KIT_GUEST_METHOD(HandleRequest10, 0x8241D7C0);
  KIT_GUEST_METHOD(HandleRequest11, 0x8241DA08);
  KIT_GUEST_METHOD(HandleRequest12, 0x8241DB70);
};

}  // namespace veskara::guest
