// The row label and the assignment chip that the controller mapping editor and the keyboard
// section share.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "ui/kit.h"

namespace launcher {

struct AssignmentChip {
  std::string text;
  int32_t icon = 0;
  uint32_t iconColour = 0xfff7f2ee;
  bool capturing = false;
  bool unassigned = false;
  bool assignable = true;
};

// The controller family whose labels a chip uses for a gamepad type.
int ChipFamily(SDL_GameControllerType type);
// What a chip shows for a source (a bit of a gamepad mapping).
AssignmentChip SourceChip(int bit, SDL_GameControllerType type);

// `dot` 0 draws a hollow dot.
void DrawControlRowLabel(ImVec2 min, ImVec2 max, uint32_t dot, const std::string& label, float right, bool highlighted);
ui::Interaction DrawAssignmentChip(const char* id, ImVec2 min, ImVec2 max, const AssignmentChip& chip,
                                   ImGuiID* itemId = nullptr);
// Delete, Backspace or X/F on a focused chip, or a right click on a hovered one.
bool ChipClearRequested(const ui::Interaction& it);

}  // namespace launcher
