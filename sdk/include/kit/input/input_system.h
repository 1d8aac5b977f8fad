#pragma once
// The game's input: controllers, keyboard and mouse behind one state query per user.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/input/input_state.h"

namespace kit::ui {
class Window;
}

namespace kit::input {

// One source of controller states (SDL game controllers, the keyboard and mouse).
class InputDriver {
 public:
  virtual ~InputDriver() = default;
  virtual void AttachWindow(ui::Window* window) { (void)window; }
  // kInputSuccess with the state when this driver serves the user, else kInputDeviceNotConnected.
  virtual uint32_t GetState(uint32_t user, X_INPUT_STATE& state) = 0;
};

class InputSystem {
 public:
  // Whether the game gets input now (window focused, no overlay taking it).
  using ActiveCallback = std::function<bool()>;
  // Sees the game's state of a user first; true swallows it (the game then sees no buttons).
  using HostInputFilter = std::function<bool(uint32_t user, const X_INPUT_STATE& state)>;

  void AddDriver(std::unique_ptr<InputDriver> driver);
  void AttachWindow(ui::Window* window);
  void SetActiveCallback(ActiveCallback callback);
  void SetHostInputFilter(HostInputFilter filter);
  // While at least one blocker is held the game sees neutral controllers.
  void AddUIInputBlocker();
  void RemoveUIInputBlocker();

  // The state the game sees: the first driver that serves the user; neutral (but connected)
  // while input is not active, blocked or swallowed by the host filter.
  uint32_t GetState(uint32_t user, X_INPUT_STATE* state);
  // The state the system's own interface sees: never blocked or filtered.
  uint32_t GetStateForUI(uint32_t user, X_INPUT_STATE* state);

 private:
  uint32_t Query(uint32_t user, X_INPUT_STATE& state);

  std::mutex mutex_;
  std::vector<std::unique_ptr<InputDriver>> drivers_;
  ActiveCallback active_;
  HostInputFilter filter_;
  uint32_t blockers_ = 0;
  uint32_t packet_numbers_[kMaxUsers] = {};
  X_INPUT_GAMEPAD last_[kMaxUsers] = {};
};

// The input system with SDL game controllers, and the keyboard and mouse as the first user's
// controller when keyboard_and_mouse is true.
std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool keyboard_and_mouse);

namespace sdl {
// Game controllers through SDL2, one per user in the order SDL lists them.
std::unique_ptr<InputDriver> CreateGamepadDriver();
}  // namespace sdl

namespace mnk {
// The keyboard and mouse as the first user's controller: W A S D left stick, arrows the D-pad, I J K L the
// right stick, Space A, Left Shift B, E X, Q Y, Enter START, Backspace BACK, Tab LB, R RB,
// Z or the right mouse button the left trigger, C or the left mouse button the right trigger.
std::unique_ptr<InputDriver> CreateKeyboardDriver();
// Gives back keyboard shortcuts the game's window took from the system.
void ReleaseSystemShortcuts();
}  // namespace mnk

}  // namespace kit::input
