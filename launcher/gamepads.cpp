#include "gamepads.h"

#include <algorithm>

namespace launcher {

namespace {

std::vector<SDL_GameController*> g_pads;
SDL_JoystickID g_active = -1;

constexpr SDL_GameControllerButton kNavigationButtons[] = {
    SDL_CONTROLLER_BUTTON_START,        SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,            SDL_CONTROLLER_BUTTON_X,          SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_DPAD_UP,      SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,   SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};

SDL_JoystickID IdOf(SDL_GameController* pad) {
  return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
}

}  // namespace

void OpenGamepads() {
  CloseGamepads();
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    if (SDL_GameController* pad = SDL_GameControllerOpen(i)) g_pads.push_back(pad);
  }
}

void CloseGamepads() {
  for (SDL_GameController* pad : g_pads) SDL_GameControllerClose(pad);
  g_pads.clear();
}

std::string DescribeGamepads() {
  if (g_pads.empty()) return "none";
  std::string text;
  for (SDL_GameController* pad : g_pads) {
    if (!text.empty()) text += ", ";
    const char* name = SDL_GameControllerName(pad);
    text += name ? name : "?";
  }
  return text;
}

std::vector<std::string> HeldGamepadButtons() {
  std::vector<std::string> held;
  for (SDL_GameController* pad : g_pads)
    for (SDL_GameControllerButton b : kNavigationButtons)
      if (SDL_GameControllerGetButton(pad, b)) {
        const char* name = SDL_GameControllerGetStringForButton(b);
        std::string n = name ? name : "?";
        if (std::find(held.begin(), held.end(), n) == held.end()) held.push_back(n);
      }
  return held;
}

bool AnyGamepadButtonDown() { return !HeldGamepadButtons().empty(); }

bool ControllerInputHeld() {
  constexpr int kDeadZone = 8000;
  for (SDL_GameController* pad : g_pads) {
    for (SDL_GameControllerButton b : kNavigationButtons)
      if (b != SDL_CONTROLLER_BUTTON_LEFTSTICK && b != SDL_CONTROLLER_BUTTON_RIGHTSTICK &&
          SDL_GameControllerGetButton(pad, b))
        return true;
    for (SDL_GameControllerAxis a : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY}) {
      int v = SDL_GameControllerGetAxis(pad, a);
      if (v < -kDeadZone || v > kDeadZone) return true;
    }
  }
  return false;
}

void SetActiveGamepad(SDL_JoystickID id) { g_active = id; }

bool IsActiveGamepad(SDL_JoystickID id) {
  if (g_active < 0 && !g_pads.empty()) return IdOf(g_pads.front()) == id;
  return g_active == id;
}

SDL_GameControllerType GamepadType(SDL_JoystickID id) {
  for (SDL_GameController* pad : g_pads)
    if (IdOf(pad) == id) return SDL_GameControllerGetType(pad);
  return SDL_CONTROLLER_TYPE_UNKNOWN;
}

bool FirstGamepadType(SDL_GameControllerType& type) {
  if (g_pads.empty()) return false;
  type = SDL_GameControllerGetType(g_pads.front());
  return true;
}

}  // namespace launcher
