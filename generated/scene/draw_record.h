#pragma once
// The draw record a renderable object hands to a render view: 64 bytes whose value fields are
// copied field by field (a copy never writes the vtable word or the padding).
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct DrawRecord {
  static constexpr uint32_t kWord4 = 4;       // kept with the object in every entry
  static constexpr uint32_t kObject = 8;      // the drawn object
  static constexpr uint32_t kRouting = 12;    // byte: 0x04 special, 0x02 far to near
  static constexpr uint32_t kByte13 = 13;
  static constexpr uint32_t kByte14 = 14;
  static constexpr uint32_t kExtraBits = 16;  // u16
  static constexpr uint32_t kWord20 = 20;
  static constexpr uint32_t kLightMask = 20;
  static constexpr uint32_t kFlagUnlit = 0x1000;         // in the word at +12: no light reaches it
  static constexpr uint16_t kGroupViewLights = 0x4;      // of the group bits at +16
  static constexpr uint32_t kVector = 32;     // 16 bytes
  static constexpr uint32_t kGroup = 48;      // -1: none
  static constexpr uint32_t kSize = 64;
  static constexpr uint32_t kVtableAddress = 0x8200B870;
  static constexpr uint32_t kBaseVtableAddress = 0x8200AFF4;  // left in a destroyed record

  // The drawn object's view depth.
  static constexpr uint32_t kObjectDepth = 180;  // f32

  // Copies the value fields of one record onto another.
  static void CopyValue(uint8_t* base, uint32_t to, uint32_t from);
  // Exchanges the value fields of two records.
  KIT_GUEST_METHOD(Swap, 0x82330E70);  // (record a, record b)
  // Rotates [first, last) so that the record at middle comes first (value fields only).
  KIT_GUEST_METHOD(Rotate, 0x8232F660);  // (first, middle, last)
};

}  // namespace veskara::guest
