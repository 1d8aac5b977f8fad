#pragma once
// The quit prompt: a small dialog over the game that asks whether to leave. While it is shown the
// game sees neutral controllers; A or Enter confirms, B or Escape cancels.

#include <cstdint>
#include <functional>

#include "kit/input/input_state.h"
#include "kit/ui/imgui_drawer.h"

namespace kit::ui {

struct QuitPromptInput {
  // true while the prompt is shown: the game's input is blocked.
  std::function<void(bool block)> block_game_input;
  // The controller of a user as the system's interface sees it; false when not connected.
  std::function<bool(uint32_t user, input::X_INPUT_GAMEPAD& gamepad)> gamepad_state;
};

// Installs the prompt in the ImGui layer. post runs functions on the UI thread; confirm runs
// there when the player chooses to quit.
void SetupQuitPrompt(ImGuiDrawer* drawer, UIThreadPoster post, QuitPromptInput input,
                     std::function<void()> confirm);
// Removes the prompt (and releases the input block when it was shown).
void ShutdownQuitPrompt();

// Shows the prompt (any thread; it appears from the UI thread). Nothing happens before set-up.
void ShowQuitPrompt();
bool IsQuitPromptShown();

// The game program's rule for when the prompt may be offered (any thread may ask it); empty
// until the game program sets one.
void SetQuitPromptCondition(std::function<bool()> condition);
std::function<bool()> QuitPromptCondition();

// The input system's host filter: swallows the game's input while the prompt is shown.
bool QuitPromptInputFilter(uint32_t user, const input::X_INPUT_STATE& state);

}  // namespace kit::ui
