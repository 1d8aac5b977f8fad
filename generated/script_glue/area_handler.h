#pragma once
// The script-side handler of an area: told when objects enter and leave it.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct AreaHandler {
  // The area table: 12-byte entries by area number, the handler in the word +8.
  static constexpr kit::GuestGlobal<uint32_t> kAreaTable{0x82644F34};
  static constexpr uint32_t kEntrySize = 12;
  static constexpr uint32_t kEntryHandler = 8;
  KIT_GUEST_METHOD(OnEnter, 0x8237A848);  // (handler, object)
  KIT_GUEST_METHOD(OnLeave, 0x8237A418);  // (handler, object)
};

}  // namespace veskara::guest
