// Names of the keys a binding can hold, and the 24 controls' default bindings.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace launcher {

inline constexpr int kControlCount = 24;

struct KeyBindingDefault {
  const char* key;    // the option key, "keybind_..."
  const char* value;  // the default binding text
};

// The 24 controls in order: the options reader, writer and reset walk it by index.
extern const KeyBindingDefault kKeyBindingDefaults[kControlCount];

// The key-name map (scancode to name), built once on first use.
const std::map<int, std::string>& EnsureKeyNames();

// The name of a scancode, none when the key has no name.
std::optional<std::string> KeyName(int scancode);

// The scancode of a whole key name (case-sensitive), none when no key has that name.
std::optional<int> KeyScancode(const std::string& name);

}  // namespace launcher
