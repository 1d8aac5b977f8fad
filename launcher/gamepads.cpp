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

uint32_t HeldGamepadButtonMask() {
  uint32_t mask = 0;
  for (SDL_GameController* pad : g_pads)
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && b < 32; ++b)
      if (SDL_GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b))) mask |= 1u << b;
  return mask;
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

std::string GamepadTypeName(SDL_GameControllerType type) {
  switch (type) {
    case SDL_CONTROLLER_TYPE_XBOX360: return "xbox360";
    case SDL_CONTROLLER_TYPE_XBOXONE: return "xboxone";
    case SDL_CONTROLLER_TYPE_PS3: return "ps3";
    case SDL_CONTROLLER_TYPE_PS4: return "ps4";
    case SDL_CONTROLLER_TYPE_PS5: return "ps5";
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO: return "switchpro";
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT: return "joyconleft";
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT: return "joyconright";
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return "joyconpair";
    default: return "standard";
  }
}

}  // namespace launcher
