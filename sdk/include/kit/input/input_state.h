#pragma once
// The console's controller state as the system services hand it to the game.

#include <cstdint>

namespace kit::input {

struct X_INPUT_GAMEPAD {
  uint16_t buttons = 0;
  uint8_t left_trigger = 0;
  uint8_t right_trigger = 0;
  int16_t thumb_lx = 0;
  int16_t thumb_ly = 0;
  int16_t thumb_rx = 0;
  int16_t thumb_ry = 0;
};

struct X_INPUT_STATE {
  uint32_t packet_number = 0;
  X_INPUT_GAMEPAD gamepad;
};

// Button bits of X_INPUT_GAMEPAD::buttons.
inline constexpr uint16_t kButtonDpadUp = 0x0001;
inline constexpr uint16_t kButtonDpadDown = 0x0002;
inline constexpr uint16_t kButtonDpadLeft = 0x0004;
inline constexpr uint16_t kButtonDpadRight = 0x0008;
inline constexpr uint16_t kButtonStart = 0x0010;
inline constexpr uint16_t kButtonBack = 0x0020;
inline constexpr uint16_t kButtonLeftThumb = 0x0040;
inline constexpr uint16_t kButtonRightThumb = 0x0080;
inline constexpr uint16_t kButtonLeftShoulder = 0x0100;
inline constexpr uint16_t kButtonRightShoulder = 0x0200;
inline constexpr uint16_t kButtonGuide = 0x0400;
inline constexpr uint16_t kButtonA = 0x1000;
inline constexpr uint16_t kButtonB = 0x2000;
inline constexpr uint16_t kButtonX = 0x4000;
inline constexpr uint16_t kButtonY = 0x8000;

// Results of the state queries (Win32 error codes, as the console's input calls return them).
inline constexpr uint32_t kInputSuccess = 0;
inline constexpr uint32_t kInputDeviceNotConnected = 0x48F;

inline constexpr uint32_t kMaxUsers = 4;

}  // namespace kit::input
