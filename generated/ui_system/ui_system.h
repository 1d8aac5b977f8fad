#pragma once
// What the interface code uses of the UI system: its element registry, the active element and
// showing an element by its name hash.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct UiSystem {
  static constexpr uint32_t kAddress = 0x8257E418;
  static constexpr uint32_t kElementRegistryAddress = 0x8257E4C4;  // +172
  static constexpr kit::GuestGlobal<uint32_t> kActiveElement{0x8257E54C};  // +308
  static constexpr kit::GuestGlobal<uint32_t> kTextTable{0x8257E404};
  KIT_GUEST_METHOD(ShowElement, 0x822CA018);  // (element registry, name hash)
  KIT_GUEST_METHOD(FindFont, 0x822C7C08);     // (UI system, font id) -> font entry or 0

  // A font entry's font object, and what the first-run set-up adjusts in it.
  static constexpr uint32_t kFontEntryFont = 16;
  static constexpr uint32_t kFontVersion = 18;  // u16
  static constexpr uint32_t kFontHeader = 12;
  static constexpr uint32_t kFontSubRecordOffset = 148;  // u16 in the header, 0 none
  static constexpr uint32_t kFontAdjustedByte = 18;      // s8 in the sub-record
  static constexpr uint16_t kFontAdjustedFromVersion = 75;
  static constexpr kit::ImageConstant<float> kFontAdjustment{0x82031724};
};

}  // namespace veskara::guest
