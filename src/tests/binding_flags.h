#pragma once
// The runtime's key-binding flags (keybind_a ... keybind_rstick_right) and mnk_mouse, which the
// button prompts read; the runtime here does not define them, so the tests do, once per process.

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "button_prompts/prompt_styles.h"
#include "kit/cvar.h"

namespace veskara::testing {

namespace detail {
inline std::array<std::string, kBindingCount>& BindingTexts() {
  static std::array<std::string, kBindingCount> texts;
  return texts;
}
template <size_t N>
std::string& BindingText() {
  return BindingTexts()[N];
}
template <size_t... N>
void RegisterBindings(std::vector<std::unique_ptr<kit::cvar::FlagRegistrar>>& flags, std::index_sequence<N...>) {
  (flags.push_back(std::make_unique<kit::cvar::FlagRegistrar>(
       kit::cvar::TextFlag(std::string(BindingVariable(N)), "Input", "test binding", &BindingText<N>))),
   ...);
}
}  // namespace detail

inline void EnsureBindingFlags() {
  static bool mnk_mouse = false;
  static const auto flags = [] {
    std::vector<std::unique_ptr<kit::cvar::FlagRegistrar>> registered;
    detail::RegisterBindings(registered, std::make_index_sequence<kBindingCount>());
    registered.push_back(
        std::make_unique<kit::cvar::FlagRegistrar>(kit::cvar::BoolFlag("mnk_mouse", "Input", "test", mnk_mouse)));
    return registered;
  }();
  (void)flags;
}

// Every binding empty and the mouse off.
inline void ClearBindings() {
  EnsureBindingFlags();
  for (uint32_t i = 0; i < kBindingCount; ++i) kit::cvar::SetFlagByName(BindingVariable(i), "");
  kit::cvar::SetFlagByName("mnk_mouse", "false");
}

}  // namespace veskara::testing
