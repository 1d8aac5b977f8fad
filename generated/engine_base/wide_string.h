#pragma once
// Strings of 16-bit (big-endian) characters: the interface, localised and save-game texts. They
// keep the shared-text header of String (share count, length and capacity in characters, the
// terminator included in the capacity); the share and release routines are String's.
// The engine base calls these String::Resize, String::Grow and so on; they keep a name of their
// own here beside the 8-bit routines of the same names.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct WideString {
  static constexpr uint32_t kCharSize = 2;
  // Block sizes are 16-bit: the longest text whose block of 2n + 10 bytes still fits.
  static constexpr uint32_t kMaxLength = 32762;

  KIT_GUEST_METHOD(ReserveExact, 0x82349B58);        // (slot, length, exact byte)
  KIT_GUEST_METHOD(Resize, 0x82349C58);              // (slot, length)
  KIT_GUEST_METHOD(Grow, 0x82349F80);                // (slot, length) -> characters
  KIT_GUEST_METHOD(ConstructFromWide, 0x82349D90);   // (slot, 16-bit text or 0)
  KIT_GUEST_METHOD(ConstructFromWideN, 0x82349E20);  // (slot, 16-bit text, count)
  KIT_GUEST_METHOD(InitFromCStr, 0x82349ED8);        // (slot, C string)
  KIT_GUEST_METHOD(AssignFromWide, 0x82349FE0);      // (slot, 16-bit text)
  KIT_GUEST_METHOD(FormatWide, 0x8234A110);          // (slot, 16-bit format, ...)
};

KIT_GUEST_FUNCTION(WideStrLen, 0x823497E8);      // (text) -> characters
KIT_GUEST_FUNCTION(WideStrCopy, 0x82349810);     // (destination, source) -> destination
KIT_GUEST_FUNCTION(WideStrFind, 0x82349838);     // (text, pattern) -> address or 0
KIT_GUEST_FUNCTION(WideStrCompare, 0x823499C8);  // (a, b) -> -1, 0, 1
KIT_GUEST_FUNCTION(WideStrToInt, 0x82349778);    // (text) -> leading decimal digits
// (buffer, capacity in characters, 16-bit format, ...) -> length or -1
KIT_GUEST_FUNCTION(FormatText, 0x82349930);

}  // namespace veskara::guest
