#include "key_bindings.h"

#include <SDL.h>

#include <cstdio>

#include "key_names.h"

namespace launcher {

namespace {

constexpr ModifierKey kModifierKeys[] = {
    {"LShift", 1, -1}, {"RShift", 1, 1}, {"Shift", 1, 0}, {"LCtrl", 2, -1}, {"RCtrl", 2, 1},
    {"Ctrl", 2, 0},    {"Control", 2, 0}, {"LAlt", 4, -1}, {"RAlt", 4, 1},   {"Alt", 4, 0},
};

int PrefixBit(std::string_view token) {
  if (token == "Alt") return 4;
  if (token == "Ctrl" || token == "Control") return 2;
  if (token == "Shift") return 1;
  return 0;
}

int ModifierText(uint8_t bit) { return bit == 1 ? 177 : bit == 2 ? 178 : 179; }

}  // namespace

std::vector<std::string> SplitKeyBinding(std::string_view value) {
  std::vector<std::string> slots;
  size_t start = 0;
  for (;;) {
    const size_t comma = value.find(',', start);
    std::string_view piece = value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    slots.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return slots;
}

std::string JoinKeyBinding(const std::vector<std::string>& slots) {
  std::string value;
  for (const std::string& slot : slots) {
    if (slot.empty()) continue;
    if (!value.empty()) value += ',';
    value += slot;
  }
  return value;
}

KeyModifiers ParseKeyModifiers(std::string_view text) {
  KeyModifiers result;
  for (;;) {
    const size_t plus = text.find('+');
    if (plus == std::string_view::npos || plus == 0) break;
    const int bit = PrefixBit(text.substr(0, plus));
    if (!bit) break;
    result.bits |= static_cast<uint8_t>(bit);
    text.remove_prefix(plus + 1);
    if (text.empty()) break;
  }
  result.key = text;
  return result;
}

std::optional<ModifierKey> FindModifierKey(std::string_view name) {
  for (const ModifierKey& m : kModifierKeys)
    if (name == m.name) return m;
  return std::nullopt;
}

KeyLabel KeyLabelFor(std::string_view slot, const char* const* texts) {
  KeyLabel label;
  const KeyModifiers parsed = ParseKeyModifiers(slot);
  // The prefixes in the order they stand.
  std::string_view rest = slot;
  while (rest.size() > parsed.key.size()) {
    const size_t plus = rest.find('+');
    label.text += texts[ModifierText(static_cast<uint8_t>(PrefixBit(rest.substr(0, plus))))];
    label.text += " + ";
    rest.remove_prefix(plus + 1);
  }
  const std::string_view key = parsed.key;
  static const std::pair<const char*, int> kShown[] = {
      {"Space", 162},    {"Return", 163},   {"Backspace", 164},  {"Delete", 165},     {"Insert", 166},
      {"Home", 167},     {"End", 168},      {"PageUp", 169},     {"PageDown", 170},   {"CapsLock", 171},
      {"NumLock", 172},  {"ScrollLock", 173}, {"PrintScreen", 174}, {"Pause", 175},   {"LMB", 182},
      {"RMB", 183},      {"MMB", 184},
  };
  for (const auto& [name, text] : kShown)
    if (key == name) {
      label.text += texts[text];
      return label;
    }
  if (const auto modifier = FindModifierKey(key)) {
    const char* shown = texts[ModifierText(modifier->bit)];
    if (modifier->side == 0) {
      label.text += shown;
    } else {
      char text[64];
      std::snprintf(text, sizeof text, texts[modifier->side < 0 ? 180 : 181], shown);
      label.text += text;
    }
    return label;
  }
  static const std::pair<const char*, int> kArrows[] = {{"Up", 12}, {"Down", 13}, {"Left", 11}, {"Right", 10}};
  for (const auto& [name, icon] : kArrows)
    if (key == name) {
      label.icon = icon;
      return label;
    }
  if (key == "Tab") return label.text += "Tab", label;
  if (key == "Escape") return label.text += "Esc", label;
  if (key.substr(0, 6) == "Numpad") {
    std::string_view part = key.substr(6);
    label.text += texts[176];
    label.text += ' ';
    if (part == "Enter")
      label.text += texts[163];
    else if (part == "Minus")
      label.text += "-";
    else if (part == "Slash")
      label.text += "/";
    else if (part == "Plus")
      label.text += "+";
    else if (part == "Star")
      label.text += "*";
    else
      label.text.append(part);
    return label;
  }
  if (key.size() >= 2 && key[0] == 'F' && key[1] >= '0' && key[1] <= '9') {
    label.text.append(key);
    return label;
  }
  if (const auto scancode = KeyScancode(std::string(key))) {
    const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(*scancode)));
    if (name && *name)
      label.text += name;
    else
      label.text.append(key);
    return label;
  }
  label.text.append(key);
  return label;
}

}  // namespace launcher
