// The `keybind_*` values: slots separated by ',', each a key with optional Shift+, Ctrl+ and Alt+
// prefixes; and how a slot is shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

std::vector<std::string> SplitKeyBinding(std::string_view value);
std::string JoinKeyBinding(const std::vector<std::string>& slots);

struct KeyModifiers {
  std::string_view key;  // what follows the prefixes
  uint8_t bits = 0;      // 1 Shift, 2 Ctrl, 4 Alt
};
KeyModifiers ParseKeyModifiers(std::string_view text);

struct ModifierKey {
  const char* name;
  uint8_t bit;
  int side;  // -1 left, +1 right, 0 either
};
std::optional<ModifierKey> FindModifierKey(std::string_view name);

struct KeyLabel {
  std::string text;
  int32_t icon = 0;
};
// `texts` are the UI texts of the current language.
KeyLabel KeyLabelFor(std::string_view slot, const char* const* texts);

}  // namespace launcher
