#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "kit/input/input_system.h"

namespace kit::input::sdl {
namespace {

class GamepadDriver : public InputDriver {
 public:
  GamepadDriver() { available_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }
  ~GamepadDriver() override {
    for (SDL_GameController* controller : controllers_) {
      if (controller) SDL_GameControllerClose(controller);
    }
    if (available_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  uint32_t GetState(uint32_t user, X_INPUT_STATE& state) override {
    if (!available_ || user >= kMaxUsers) return kInputDeviceNotConnected;
    std::lock_guard lock(mutex_);
    SDL_GameControllerUpdate();
    SDL_GameController* controller = ControllerOf(user);
    if (!controller) return kInputDeviceNotConnected;
    state = X_INPUT_STATE{};
    auto& pad = state.gamepad;
    static const std::pair<SDL_GameControllerButton, uint16_t> kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kButtonDpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kButtonDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kButtonDpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kButtonDpadRight},
        {SDL_CONTROLLER_BUTTON_START, kButtonStart},
        {SDL_CONTROLLER_BUTTON_BACK, kButtonBack},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, kButtonLeftThumb},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kButtonRightThumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kButtonLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kButtonRightShoulder},
        {SDL_CONTROLLER_BUTTON_GUIDE, kButtonGuide},
        {SDL_CONTROLLER_BUTTON_A, kButtonA},
        {SDL_CONTROLLER_BUTTON_B, kButtonB},
        {SDL_CONTROLLER_BUTTON_X, kButtonX},
        {SDL_CONTROLLER_BUTTON_Y, kButtonY},
    };
    for (const auto& [button, bit] : kButtons) {
      if (SDL_GameControllerGetButton(controller, button)) pad.buttons |= bit;
    }
    auto trigger = [&](SDL_GameControllerAxis axis) {
      return uint8_t(std::clamp(int(SDL_GameControllerGetAxis(controller, axis)) * 255 / 32767, 0, 255));
    };
    // SDL's vertical axes grow downwards; the console's grow upwards.
    auto flip = [](int16_t v) { return int16_t(std::clamp(-int(v), -32768, 32767)); };
    pad.left_trigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    pad.right_trigger = trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    pad.thumb_lx = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
    pad.thumb_ly = flip(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
    pad.thumb_rx = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
    pad.thumb_ry = flip(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
    return kInputSuccess;
  }

 private:
  // The user's controller: the user-th game controller SDL lists; reopened when unplugged.
  SDL_GameController* ControllerOf(uint32_t user) {
    SDL_GameController*& slot = controllers_[user];
    if (slot && !SDL_GameControllerGetAttached(slot)) {
      SDL_GameControllerClose(slot);
      slot = nullptr;
    }
    if (slot) return slot;
    uint32_t seen = 0;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (!SDL_IsGameController(i)) continue;
      if (seen++ == user) {
        slot = SDL_GameControllerOpen(i);
        break;
      }
    }
    return slot;
  }

  bool available_ = false;
  std::mutex mutex_;
  SDL_GameController* controllers_[kMaxUsers] = {};
};

}  // namespace

std::unique_ptr<InputDriver> CreateGamepadDriver() { return std::make_unique<GamepadDriver>(); }

}  // namespace kit::input::sdl
