#pragma once
// The vocabulary of the PC button prompts: the picture sets (styles), the flag that picks one,
// the controller bindings that a button glyph or HUD sprite stands for, the game's button glyph
// codes, and the word that replaces START in game texts.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace veskara {

enum PromptStyle : uint32_t {
  kXbox360 = 0,
  kXboxOne = 1,
  kPs3 = 2,
  kPs4 = 3,
  kPs5 = 4,
  kKeyboard = 5,
};
inline constexpr uint32_t kPromptStyleCount = 6;

// "Xbox 360", "Xbox One", "PS3", "PS4", "PS5", "keyboard".
std::string_view PromptStyleName(uint32_t style);

// A button (kind 0), a stick's vertical axis (kind 1: up, down) or four ways (kind 2: up, down,
// left, right), starting at binding `index`.
struct BindingKey {
  uint8_t kind = 0;
  uint8_t index = 0;
};

inline constexpr uint32_t kBindingCount = 23;
// The key-binding flag of a binding number (keybind_a ...); empty above 22.
std::string_view BindingVariable(uint32_t binding);

struct ButtonGlyph {
  uint16_t code;
  BindingKey key;
};
// The 28 font character codes that draw buttons, in the order the fonts' alternative glyphs
// and the keyboard glyphs follow.
extern const std::array<ButtonGlyph, 28> kButtonGlyphs;
// The same codes in ascending order.
extern const std::array<uint16_t, 28> kFontGlyphCodes;

// Decides the style for the coming frames from veskara_button_prompts or the device in hand,
// sets the START word and logs the choice when it changed.
PromptStyle WantedStyle();
// The START word of the keyboard style: the first key bound to START, in upper case; empty when
// that is empty or longer than 16 characters.
std::u16string KeyboardStartWord();
void SetStartWord(const std::u16string& word);

// The word that replaces START in game texts (empty: the game's own), guarded by the lock.
std::mutex& StartWordLock();
const std::u16string& CurrentStartWordLocked();

}  // namespace veskara
