// What the profile pages and dialogs share of their look: the palette, the pill buttons' styles,
// centred text and the day words with a capital first letter.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>

#include "ui/kit.h"

namespace launcher::profile_style {

inline constexpr uint32_t kPanel = 0xBD130B06;
inline constexpr uint32_t kPanelOutline = 0x14FFFFFF;
inline constexpr uint32_t kAccent = 0xFF4BB0E8;
inline constexpr uint32_t kHighlight = 0xFF7ACCF4;
inline constexpr uint32_t kText = 0xFFF7F2EE;
inline constexpr uint32_t kMuted = 0xFFC4B4A9;
inline constexpr uint32_t kLabel = 0xFFDED1C8;
inline constexpr uint32_t kOnAccent = 0xFF03121A;
inline constexpr uint32_t kDisabled = 0xFF9C8A7E;
inline constexpr uint32_t kQuiet = 0x99130B06;
inline constexpr uint32_t kQuietOutline = 0x2EFFFFFF;
inline constexpr uint32_t kTrack = 0x1FFFFFFF;
inline constexpr uint32_t kError = 0xFF6B7BF0;

// The writer text that this launcher leaves in the store's index.
inline constexpr const char* kStoreWriter = "3.14.3";

// A pill button's style from its kind, glyph letter (0 none), label style and measurements.
inline ui::ButtonStyle PillButton(int32_t kind, char glyph, ui::TextStyle label, float height, float padding,
                                  float rounding, float glyphSize, float glyphGap) {
  ui::ButtonStyle style;
  style.kind = kind;
  style.glyph = glyph;
  style.label = label;
  style.height = height;
  style.padding = padding;
  style.rounding = rounding;
  style.glyphSize = glyphSize;
  style.glyphGap = glyphGap;
  return style;
}

// One line centred on `centreX`, its top at `top`.
inline void DrawCentred(const ui::TextStyle& style, float centreX, float top, uint32_t colour, const std::string& text,
                        float box = 0) {
  ui::DrawText(style, ImVec2(centreX - ui::MeasureText(style, text).x / 2, top), colour, text, box);
}

// The text with its first byte upper-cased when it is an ASCII letter ("today" becomes "Today").
inline std::string CapitalFirst(std::string text) {
  const unsigned char first = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
  if (first < 0x80 && std::isalpha(first)) text[0] = static_cast<char>(std::toupper(first));
  return text;
}

}  // namespace launcher::profile_style
