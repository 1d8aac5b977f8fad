#include "gamepads.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "run_log.h"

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
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return CloseGamepads();
  // Controllers still connected keep their handles; new ones are opened; the rest are closed.
  std::vector<SDL_GameController*> kept;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    auto it = std::find_if(g_pads.begin(), g_pads.end(), [&](SDL_GameController* p) { return IdOf(p) == id; });
    if (it != g_pads.end()) {
      kept.push_back(*it);
      g_pads.erase(it);
    } else if (SDL_GameController* pad = SDL_GameControllerOpen(i)) {
      kept.push_back(pad);
    } else {
      LogLine("a controller did not open: %s", SDL_GetError());
    }
  }
  for (SDL_GameController* gone : g_pads) SDL_GameControllerClose(gone);
  g_pads = std::move(kept);
  const bool activeOpen =
      std::any_of(g_pads.begin(), g_pads.end(), [](SDL_GameController* p) { return IdOf(p) == g_active; });
  if (!activeOpen) g_active = g_pads.empty() ? -1 : IdOf(g_pads.front());
}

void CloseGamepads() {
  for (SDL_GameController* pad : g_pads) SDL_GameControllerClose(pad);
  g_pads.clear();
  g_active = -1;
}

std::string DescribeGamepads() {
  std::string text;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!text.empty()) text += ", ";
    const char* name = SDL_JoystickNameForIndex(i);
    text += std::to_string(i + 1) + ". " + (name ? name : "?") + " (";
    if (!SDL_IsGameController(i)) {
      text += "no gamepad mapping";
    } else {
      const SDL_GameControllerType type = SDL_GameControllerTypeForIndex(i);
      text += type == SDL_CONTROLLER_TYPE_UNKNOWN ? "?" : GamepadTypeName(type);
    }
    const SDL_JoystickType kind = SDL_JoystickGetDeviceType(i);
    text += kind == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? ", gamepad"
            : kind == SDL_JOYSTICK_TYPE_GUITAR       ? ", guitar"
            : kind == SDL_JOYSTICK_TYPE_DRUM_KIT     ? ", drum kit"
                                                     : ", other";
    char ids[64];
    std::snprintf(ids, sizeof ids, ", %04X:%04X, ", SDL_JoystickGetDeviceVendor(i), SDL_JoystickGetDeviceProduct(i));
    text += ids;
    char guid[33] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), guid, sizeof guid);
    text += guid;
    text += ")";
  }
  return text.empty() ? "none" : text;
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

void NavigationInputsFromActiveGamepad(float* navInputs, int count) {
  std::fill(navInputs, navInputs + count, 0.0f);
  SDL_GameController* pad = nullptr;
  for (SDL_GameController* p : g_pads)
    if (IdOf(p) == g_active) pad = p;
  if (!pad) return;
  auto button = [&](int input, SDL_GameControllerButton b) {
    if (input < count && SDL_GameControllerGetButton(pad, b)) navInputs[input] = 1.0f;
  };
  button(ImGuiNavInput_Activate, SDL_CONTROLLER_BUTTON_A);
  button(ImGuiNavInput_Cancel, SDL_CONTROLLER_BUTTON_B);
  button(ImGuiNavInput_Input, SDL_CONTROLLER_BUTTON_Y);
  button(ImGuiNavInput_DpadLeft, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  button(ImGuiNavInput_DpadRight, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  button(ImGuiNavInput_DpadUp, SDL_CONTROLLER_BUTTON_DPAD_UP);
  button(ImGuiNavInput_DpadDown, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  auto stick = [&](int input, SDL_GameControllerAxis axis, int sign) {
    constexpr float kDeadZone = 8000, kFull = 32767;
    const float v = SDL_GameControllerGetAxis(pad, axis) * static_cast<float>(sign);
    if (input < count && v > kDeadZone) navInputs[input] = std::min(1.0f, (v - kDeadZone) / (kFull - kDeadZone));
  };
  stick(ImGuiNavInput_LStickLeft, SDL_CONTROLLER_AXIS_LEFTX, -1);
  stick(ImGuiNavInput_LStickRight, SDL_CONTROLLER_AXIS_LEFTX, +1);
  stick(ImGuiNavInput_LStickUp, SDL_CONTROLLER_AXIS_LEFTY, -1);
  stick(ImGuiNavInput_LStickDown, SDL_CONTROLLER_AXIS_LEFTY, +1);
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

void SetActiveGamepad(SDL_JoystickID id) {
  if (std::any_of(g_pads.begin(), g_pads.end(), [&](SDL_GameController* p) { return IdOf(p) == id; })) g_active = id;
}

bool IsActiveGamepad(SDL_JoystickID id) { return id >= 0 && g_active == id; }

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
