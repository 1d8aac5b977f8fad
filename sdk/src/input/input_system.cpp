#include "kit/input/input_system.h"

namespace kit::input {

void InputSystem::AddDriver(std::unique_ptr<InputDriver> driver) {
  std::lock_guard lock(mutex_);
  drivers_.push_back(std::move(driver));
}

void InputSystem::AttachWindow(ui::Window* window) {
  std::lock_guard lock(mutex_);
  for (auto& driver : drivers_) driver->AttachWindow(window);
}

void InputSystem::SetActiveCallback(ActiveCallback callback) {
  std::lock_guard lock(mutex_);
  active_ = std::move(callback);
}

void InputSystem::SetHostInputFilter(HostInputFilter filter) {
  std::lock_guard lock(mutex_);
  filter_ = std::move(filter);
}

void InputSystem::AddUIInputBlocker() {
  std::lock_guard lock(mutex_);
  ++blockers_;
}

void InputSystem::RemoveUIInputBlocker() {
  std::lock_guard lock(mutex_);
  if (blockers_ > 0) --blockers_;
}

uint32_t InputSystem::Query(uint32_t user, X_INPUT_STATE& state) {
  if (user >= kMaxUsers) return kInputDeviceNotConnected;
  for (auto& driver : drivers_) {
    X_INPUT_STATE found;
    if (driver->GetState(user, found) == kInputSuccess) {
      state.gamepad = found.gamepad;
      // The packet number changes whenever the state does, as the game expects.
      const auto& last = last_[user];
      const auto& now = found.gamepad;
      if (now.buttons != last.buttons || now.left_trigger != last.left_trigger ||
          now.right_trigger != last.right_trigger || now.thumb_lx != last.thumb_lx ||
          now.thumb_ly != last.thumb_ly || now.thumb_rx != last.thumb_rx ||
          now.thumb_ry != last.thumb_ry) {
        ++packet_numbers_[user];
        last_[user] = now;
      }
      state.packet_number = packet_numbers_[user];
      return kInputSuccess;
    }
  }
  return kInputDeviceNotConnected;
}

uint32_t InputSystem::GetState(uint32_t user, X_INPUT_STATE* state) {
  ActiveCallback active;
  HostInputFilter filter;
  X_INPUT_STATE found;
  uint32_t result;
  bool blocked;
  {
    std::lock_guard lock(mutex_);
    result = Query(user, found);
    active = active_;
    filter = filter_;
    blocked = blockers_ > 0;
  }
  if (result != kInputSuccess) return result;
  // The callbacks run outside the lock: they may ask the input system themselves.
  const bool neutral = blocked || (active && !active()) || (filter && filter(user, found));
  if (neutral) found.gamepad = X_INPUT_GAMEPAD{};
  if (state) *state = found;
  return kInputSuccess;
}

uint32_t InputSystem::GetStateForUI(uint32_t user, X_INPUT_STATE* state) {
  std::lock_guard lock(mutex_);
  X_INPUT_STATE found;
  const uint32_t result = Query(user, found);
  if (result == kInputSuccess && state) *state = found;
  return result;
}

std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool keyboard_and_mouse) {
  auto system = std::make_unique<InputSystem>();
  system->AddDriver(sdl::CreateGamepadDriver());
  if (keyboard_and_mouse) system->AddDriver(mnk::CreateKeyboardDriver());
  return system;
}

}  // namespace kit::input
