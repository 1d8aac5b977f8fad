// The connected controllers as the frame loop needs them: opened, described for the log, and
// asked which buttons are held.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace launcher {

void OpenGamepads();
void CloseGamepads();
// "none", or the open controllers' names joined by ", ".
std::string DescribeGamepads();

// Start, Back, the face buttons, the d-pad, the shoulders or a stick click held on any controller.
bool AnyGamepadButtonDown();
// The names of those held buttons.
std::vector<std::string> HeldGamepadButtons();
// ImGui's navigation inputs from the gamepad in use (this ImGui's platform back end reads only the
// first controller SDL lists): the face buttons, the d-pad and the left stick.
void NavigationInputsFromActiveGamepad(float* navInputs, int count);

// The buttons held on any open controller, bit n for SDL's button n.
uint32_t HeldGamepadButtonMask();

// A navigation button or a stick pushed past its dead zone on any controller.
bool ControllerInputHeld();

void SetActiveGamepad(SDL_JoystickID id);
bool IsActiveGamepad(SDL_JoystickID id);
// The SDL type of an open controller.
SDL_GameControllerType GamepadType(SDL_JoystickID id);
// The first open controller's type, SDL_CONTROLLER_TYPE_UNKNOWN with none.
bool FirstGamepadType(SDL_GameControllerType& type);
// The type name of a controller type (the key of `gamepad_remap` entries): "standard" where SDL
// gives none.
std::string GamepadTypeName(SDL_GameControllerType type);

}  // namespace launcher
