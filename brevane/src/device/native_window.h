#pragma once
// The window a swap chain shows its frames in: an X11 display connection and window.

#include <cstdint>

namespace brevane::gfx {

struct NativeWindow {
  void* display = nullptr;  // Display*
  uint64_t window = 0;      // Window
  explicit operator bool() const { return display != nullptr && window != 0; }
};

// The window's client area in pixels; false when the window cannot be asked.
bool GetClientSize(const NativeWindow& window, uint32_t* width, uint32_t* height);

}  // namespace brevane::gfx
