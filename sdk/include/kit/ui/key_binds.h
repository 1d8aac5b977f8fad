#pragma once
// Key binds: named actions bound to keys, run from the window's key events.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/ui/window.h"

namespace kit::ui {

// The SDL scancode of a key name ("F1".."F12", "Backtick", "Escape", "Tab", "Enter", "Space",
// "A".."Z", "0".."9"); none for an unknown name.
std::optional<int32_t> ScanCodeOfKeyName(std::string_view name);

// Binds an action to a key. A name registered again replaces the earlier bind. consume_key:
// the key press is used up by the bind and goes no further (the game does not see it).
// False when the key name is unknown (logged; nothing is bound).
bool RegisterBind(std::string name, std::string_view default_key, std::string description,
                  std::function<void()> action, bool consume_key);
void UnregisterBind(std::string_view name);

struct BindInfo {
  std::string name;
  std::string key;
  std::string description;
};
std::vector<BindInfo> ListBinds();

// Runs the action bound to a pressed key (repeats excluded). True when a bind consumed it.
bool ProcessKeyEvent(const KeyEvent& event);

}  // namespace kit::ui
