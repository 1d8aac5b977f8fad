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
  // (registry, element id, visible byte, second byte): the element's shown bits, and its 0x200
  // bit from the second byte.
  KIT_GUEST_METHOD(SetElementVisible, 0x822CA138);
  KIT_GUEST_METHOD(RequeueActiveElement, 0x822CC3D8);  // (registry)
  static constexpr kit::GuestGlobal<uint32_t> kElementEventHandler{0x8257E550};  // +0x138
  static constexpr uint32_t kElementSoundsAddress = 0x8257E560;                   // +0x148, three words
  static constexpr uint32_t kTextRecordAddress = 0x8257E34C;
  // (text record, source String slot, destination String slot): "##" tokens expanded
  KIT_GUEST_METHOD(ExpandTokens, 0x822C6BC8);

  // A font entry's font object, and what the first-run set-up adjusts in it.
  static constexpr uint32_t kFontEntryFont = 16;
  static constexpr uint32_t kFontVersion = 18;  // u16
  static constexpr uint32_t kFontHeader = 12;
  static constexpr uint32_t kFontSubRecordOffset = 148;  // u16 in the header, 0 none
  static constexpr uint32_t kFontAdjustedByte = 18;      // s8 in the sub-record
  static constexpr uint16_t kFontAdjustedFromVersion = 75;
  static constexpr kit::ImageConstant<float> kFontAdjustment{0x82031724};
};

// The UI's quad layer: a pool of 84-byte quads and the list drawn this frame.
struct UiQuadLayer {
  static constexpr uint32_t kAddress = 0x8257E67C;
  static constexpr uint32_t kPool = 0x80;   // PagedArray84
  static constexpr uint32_t kList = 0x98;   // PtrArray
  static constexpr uint32_t kCorners = 0;   // four (x, y) pairs: left top, right top, right bottom, left bottom
  static constexpr uint32_t kColours = 32;  // four ARGB words
  static constexpr uint32_t kTexCoords = 48;  // four (u, v) pairs
  static constexpr uint32_t kTexture = 80;    // RefPtr
};
KIT_GUEST_FUNCTION(FindUiTexture, 0x822D75E8);  // (out slot, quad layer, -1, texture key)

// A font entry of the UI system: its font object and the colours its texts are drawn with.
struct FontEntry {
  static constexpr uint32_t kFont = 16;
  static constexpr uint32_t kColours = 20;  // +20, +24, +28, +32
  static constexpr uint32_t kWord44 = 44;
  static constexpr uint32_t kWord48 = 48;
  static constexpr uint32_t kLayoutSize = 28;  // bytes +0..+11, then a glyph array
  static constexpr uint32_t kLayoutGlyphs = 12;
  static constexpr uint32_t kLayoutGlyphStep = 16;
  // (entry, text, rectangle, layout, -, anchor; f1, f2 scales)
  KIT_GUEST_METHOD(LayoutText, 0x822C7F08);
  KIT_GUEST_METHOD(DrawLayout, 0x822C9190);  // (entry, text, layout; f1, f2 scales)
};

struct UiTextPairs {
  KIT_GUEST_METHOD(SetPair, 0x822C7018);  // (text record, key, value)
};

}  // namespace veskara::guest
