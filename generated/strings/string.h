#pragma once
// The engine's shared-text string: one 32-bit slot holding the guest address of the characters
// of a counted text block, or 0 for the null string. Copies share the block; operations that
// write characters first make the block the slot's own.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct String {
  // Text block, relative to the address the slot points at.
  static constexpr int32_t kShareCount = -8;  // u32
  static constexpr int32_t kLength = -4;      // u16
  static constexpr int32_t kCapacity = -2;    // u16: block size minus the header
  static constexpr uint32_t kHeaderSize = 8;
  // Lengths and capacities are 16-bit: the longest text whose block still fits.
  static constexpr uint32_t kMaxLength = 65511;

  // The empty text of the image that stands in for a null source where a C string is needed.
  static constexpr uint32_t kEmptyTextAddress = 0x820323A0;

  KIT_GUEST_METHOD(ParseDecimalDigits, 0x82309518);  // (characters) -> number
  KIT_GUEST_METHOD(Length, 0x82309588);              // (slot) -> length
  KIT_GUEST_METHOD(ReleaseBuffer, 0x823095A8);       // (slot)
  KIT_GUEST_METHOD(Compare, 0x823095E0);             // (slot a, slot b) -> -1, 0, 1
  KIT_GUEST_METHOD(Equals, 0x82309698);              // (slot a, slot b) -> 1 or 0
  KIT_GUEST_METHOD(MakeUnique, 0x82309718);          // (slot)
  KIT_GUEST_METHOD(ToUpper, 0x82309790);             // (slot)
  KIT_GUEST_METHOD(ToLower, 0x82309818);             // (slot)
  KIT_GUEST_METHOD(Reserve, 0x823098A0);             // (slot, length, exact byte)
  KIT_GUEST_METHOD(Resize, 0x823099A0);              // (slot, length)
  KIT_GUEST_METHOD(ConstructFromCStr, 0x82309AD0);   // (slot, C string)
  KIT_GUEST_METHOD(ConstructFromCStrN, 0x82309B50);  // (slot, C string, count)
  KIT_GUEST_METHOD(GetBuffer, 0x82309BF0);           // (slot, minimum length) -> characters
  KIT_GUEST_METHOD(Assign, 0x82309C50);              // (slot, C string)
  KIT_GUEST_METHOD(Append, 0x82309CF8);              // (slot, source slot)
  KIT_GUEST_METHOD(AppendCStr, 0x82309D88);          // (slot, C string)
  KIT_GUEST_METHOD(ConstructCStrConcat, 0x82309E10); // (slot, C string, source slot)
  KIT_GUEST_METHOD(ConstructConcat, 0x82309E58);     // (slot, source slot, C string)
  KIT_GUEST_METHOD(GetToken, 0x82309EB0);  // (result, source, index, delimiters, keep-empty)
  KIT_GUEST_METHOD(Format, 0x8230A090);    // (slot, format, ...)

  // The engine base's share of the string routines.
  KIT_GUEST_METHOD(IsEmpty, 0x82349978);          // (slot) -> 1 when null or of length 0
  // (slot already holding the copied text) -> the new share count, 0 for a null slot.
  KIT_GUEST_METHOD(ConstructShared, 0x823499A0);
  KIT_GUEST_METHOD(Release, 0x82349A70);          // (slot)
  KIT_GUEST_METHOD(AssignShared, 0x82349AC8);     // (slot, source slot)
  // (slot, C string): the text as 16-bit characters (engine_base/wide_string.cpp).
  KIT_GUEST_METHOD(AssignCStr, 0x8234A068);
};

// Host-side views of a slot, shared by the string and string-array code.
namespace text {

inline uint32_t Text(const uint8_t* base, uint32_t slot) { return kit::LoadU32(base, slot); }
inline uint32_t LengthOf(const uint8_t* base, uint32_t text) {
  return text ? kit::LoadU16(base, text + String::kLength) : 0;
}
inline uint32_t CStrLength(uint8_t* base, uint32_t cstr) {
  uint32_t n = 0;
  while (kit::LoadU8(base, cstr + n) != 0) ++n;
  return n;
}
// True when the slot holds a block of its own with room for `length` characters and the
// terminator: what a writer needs after asking for room, which can fail.
bool HasOwnRoom(const uint8_t* base, uint32_t slot, uint32_t length);
// Drops one share of a block (freeing it with the last share); the slot is left alone.
void DropShare(kit::PPCContext& ctx, uint8_t* base, uint32_t text);

// Walks the tokens of a text as the tokenizers do: at the start of each token one delimiter is
// skipped (keep-empty set, so two delimiters in a row delimit an empty token) or every delimiter
// in a row (keep-empty clear); reaching the end while skipping ends the walk. A token runs up to
// the next delimiter or the end (to the end for a null or empty delimiter text). `visit(start,
// end)` gets the token's character addresses and returns false to stop the walk.
template <typename Visit>
void WalkTokens(const uint8_t* base, uint32_t source, uint32_t delimiters, bool keep_empty,
                Visit visit) {
  if (source == 0) return;
  const uint32_t length = LengthOf(base, source);
  const uint32_t delimiter_count = LengthOf(base, delimiters);
  auto is_delimiter = [&](uint32_t at) {
    const uint8_t c = kit::LoadU8(base, source + at);
    for (uint32_t i = 0; i < delimiter_count; ++i) {
      if (kit::LoadU8(base, delimiters + i) == c) return true;
    }
    return false;
  };
  uint32_t at = 0;
  for (;;) {
    if (keep_empty) {
      if (at < length && is_delimiter(at)) ++at;
    } else {
      while (at < length && is_delimiter(at)) ++at;
    }
    if (at >= length) return;
    uint32_t end = at;
    while (end < length && !is_delimiter(end)) ++end;
    if (!visit(source + at, source + end)) return;
    at = end;
  }
}

}  // namespace text

}  // namespace veskara::guest
