#include "key_names.h"

namespace launcher {

const KeyBindingDefault kKeyBindingDefaults[kControlCount] = {
    {"keybind_lstick_up", "W"},
    {"keybind_lstick_down", "S"},
    {"keybind_lstick_left", "A"},
    {"keybind_lstick_right", "D"},
    {"keybind_lstick_press", "F"},
    {"keybind_rstick_up", "Up"},
    {"keybind_rstick_down", "Down"},
    {"keybind_rstick_left", "Left"},
    {"keybind_rstick_right", "Right"},
    {"keybind_rstick_press", "K"},
    {"keybind_a", "Semicolon,Space"},
    {"keybind_b", "Quote,Backspace"},
    {"keybind_x", "L"},
    {"keybind_y", "P"},
    {"keybind_left_shoulder", "1"},
    {"keybind_right_shoulder", "3"},
    {"keybind_left_trigger", "Q,I"},
    {"keybind_right_trigger", "E,O"},
    {"keybind_dpad_up", "Shift+Up"},
    {"keybind_dpad_down", "Shift+Down"},
    {"keybind_dpad_left", "Shift+Left"},
    {"keybind_dpad_right", "Shift+Right"},
    {"keybind_start", "X,Return"},
    {"keybind_back", "Z,Tab"},
};

const std::map<int, std::string>& EnsureKeyNames() {
  // A function-local static is built once, safely, whichever thread comes first.
  static const std::map<int, std::string> names = [] {
    std::map<int, std::string> m;
    for (int i = 0; i < 26; ++i) m[4 + i] = std::string(1, static_cast<char>('A' + i));
    for (int i = 1; i <= 9; ++i) m[29 + i] = std::to_string(i);
    m[39] = "0";
    for (int i = 1; i <= 12; ++i) m[57 + i] = "F" + std::to_string(i);
    for (int i = 13; i <= 24; ++i) m[91 + i] = "F" + std::to_string(i);
    for (int i = 1; i <= 9; ++i) m[88 + i] = "Numpad" + std::to_string(i);
    m[98] = "Numpad0";
    const std::pair<int, const char*> named[] = {
        {53, "Backtick"},    {45, "Minus"},      {46, "Plus"},       {54, "Comma"},       {55, "Period"},
        {51, "Semicolon"},   {56, "Slash"},      {49, "Backslash"},  {47, "LBracket"},    {48, "RBracket"},
        {52, "Quote"},       {40, "Return"},     {88, "NumpadEnter"}, {44, "Space"},      {43, "Tab"},
        {42, "Backspace"},   {76, "Delete"},     {73, "Insert"},     {74, "Home"},        {77, "End"},
        {75, "PageUp"},      {78, "PageDown"},   {80, "Left"},       {79, "Right"},       {82, "Up"},
        {81, "Down"},        {87, "NumpadPlus"}, {86, "NumpadMinus"}, {85, "NumpadStar"}, {84, "NumpadSlash"},
        {70, "PrintScreen"}, {72, "Pause"},      {57, "CapsLock"},   {83, "NumLock"},     {71, "ScrollLock"},
    };
    for (const auto& [code, name] : named) m[code] = name;
    return m;
  }();
  return names;
}

std::optional<std::string> KeyName(int scancode) {
  const auto& names = EnsureKeyNames();
  auto it = names.find(scancode);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

std::optional<int> KeyScancode(const std::string& name) {
  for (const auto& [code, keyName] : EnsureKeyNames())
    if (keyName == name) return code;
  return std::nullopt;
}

}  // namespace launcher
