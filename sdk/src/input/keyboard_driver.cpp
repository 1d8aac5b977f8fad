#include <SDL2/SDL.h>

#include <mutex>
#include <set>

#include "kit/input/input_system.h"
#include "kit/ui/window.h"

namespace kit::input::mnk {
namespace {

class KeyboardDriver : public InputDriver, public ui::WindowInputListener {
 public:
  ~KeyboardDriver() override { AttachWindow(nullptr); }

  void AttachWindow(ui::Window* window) override {
    if (window_) window_->RemoveInputListener(this);
    window_ = window;
    // Lowest priority: overlays and key binds see keys first.
    if (window_) window_->AddInputListener(this, -100);
  }

  void OnKeyDown(ui::KeyEvent& event) override {
    std::lock_guard lock(mutex_);
    down_.insert(event.scan_code);
  }
  void OnKeyUp(ui::KeyEvent& event) override {
    std::lock_guard lock(mutex_);
    down_.erase(event.scan_code);
  }
  void OnMouseDown(ui::MouseEvent& event) override {
    std::lock_guard lock(mutex_);
    buttons_.insert(event.button);
  }
  void OnMouseUp(ui::MouseEvent& event) override {
    std::lock_guard lock(mutex_);
    buttons_.erase(event.button);
  }

  uint32_t GetState(uint32_t user, X_INPUT_STATE& state) override {
    if (user != 0 || !window_) return kInputDeviceNotConnected;
    std::lock_guard lock(mutex_);
    state = X_INPUT_STATE{};
    auto& pad = state.gamepad;
    auto held = [&](SDL_Scancode key) { return down_.count(key) != 0; };
    static const std::pair<SDL_Scancode, uint16_t> kButtons[] = {
        {SDL_SCANCODE_UP, kButtonDpadUp},       {SDL_SCANCODE_DOWN, kButtonDpadDown},
        {SDL_SCANCODE_LEFT, kButtonDpadLeft},   {SDL_SCANCODE_RIGHT, kButtonDpadRight},
        {SDL_SCANCODE_RETURN, kButtonStart},    {SDL_SCANCODE_BACKSPACE, kButtonBack},
        {SDL_SCANCODE_TAB, kButtonLeftShoulder}, {SDL_SCANCODE_R, kButtonRightShoulder},
        {SDL_SCANCODE_SPACE, kButtonA},         {SDL_SCANCODE_LSHIFT, kButtonB},
        {SDL_SCANCODE_E, kButtonX},             {SDL_SCANCODE_Q, kButtonY},
    };
    for (const auto& [key, bit] : kButtons) {
      if (held(key)) pad.buttons |= bit;
    }
    auto axis = [&](SDL_Scancode negative, SDL_Scancode positive) {
      return int16_t((held(positive) ? 32767 : 0) - (held(negative) ? 32767 : 0));
    };
    pad.thumb_lx = axis(SDL_SCANCODE_A, SDL_SCANCODE_D);
    pad.thumb_ly = axis(SDL_SCANCODE_S, SDL_SCANCODE_W);
    pad.thumb_rx = axis(SDL_SCANCODE_J, SDL_SCANCODE_L);
    pad.thumb_ry = axis(SDL_SCANCODE_K, SDL_SCANCODE_I);
    // The mouse aims and fires as on a PC: the right button is the left trigger, the left button
    // the right trigger.
    const auto clicked = [&](ui::MouseEvent::Button button) { return buttons_.count(button) != 0; };
    pad.left_trigger = held(SDL_SCANCODE_Z) || clicked(ui::MouseEvent::Button::kRight) ? 255 : 0;
    pad.right_trigger = held(SDL_SCANCODE_C) || clicked(ui::MouseEvent::Button::kLeft) ? 255 : 0;
    return kInputSuccess;
  }

 private:
  ui::Window* window_ = nullptr;
  std::mutex mutex_;
  std::set<int32_t> down_;
  std::set<ui::MouseEvent::Button> buttons_;
};

}  // namespace

std::unique_ptr<InputDriver> CreateKeyboardDriver() { return std::make_unique<KeyboardDriver>(); }

void ReleaseSystemShortcuts() {
  if (SDL_Window* grabbed = SDL_GetGrabbedWindow()) SDL_SetWindowKeyboardGrab(grabbed, SDL_FALSE);
}

}  // namespace kit::input::mnk
