#pragma once
// The device in the player's hand, as the input layer reports it to whoever shows it (the button
// prompts). The drivers that know it install a source; without one no device is in hand.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace kit::input {

// Kinds of devices.
inline constexpr uint8_t kDeviceKindGamepad = 0;
inline constexpr uint8_t kDeviceKindKeyboardMouse = 1;

// Gamepad types: 1 standard, 2 Xbox 360, 3 Xbox One, 4 PS3, 5 PS4, 6 PS5, 7 Switch Pro, 8 to 10
// Joy-Con, 11 GameCube.
struct ActiveDevice {
  uint64_t handle = 0;  // 0: no device in hand
  std::string name;
  uint8_t kind = kDeviceKindGamepad;
  uint8_t gamepad_type = 0;
};

using ActiveDeviceSource = std::function<ActiveDevice(uint32_t user)>;

namespace detail {
inline std::mutex& ActiveDeviceMutex() {
  static std::mutex mutex;
  return mutex;
}
inline ActiveDeviceSource& ActiveDeviceSourceSlot() {
  static ActiveDeviceSource source;
  return source;
}
}  // namespace detail

// Replaces the source (an empty one removes it); returns the previous one.
inline ActiveDeviceSource SetActiveDeviceSource(ActiveDeviceSource source) {
  std::lock_guard lock(detail::ActiveDeviceMutex());
  return std::exchange(detail::ActiveDeviceSourceSlot(), std::move(source));
}

inline ActiveDevice GetActiveDevice(uint32_t user) {
  ActiveDeviceSource source;
  {
    std::lock_guard lock(detail::ActiveDeviceMutex());
    source = detail::ActiveDeviceSourceSlot();
  }
  return source ? source(user) : ActiveDevice{};
}

}  // namespace kit::input
