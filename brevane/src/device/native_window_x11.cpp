#include <X11/Xlib.h>

#include "device/native_window.h"

namespace brevane::gfx {

bool GetClientSize(const NativeWindow& window, uint32_t* width, uint32_t* height) {
  if (!window) return false;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(static_cast<Display*>(window.display), static_cast<Window>(window.window), &attributes) == 0) {
    return false;
  }
  *width = static_cast<uint32_t>(attributes.width);
  *height = static_cast<uint32_t>(attributes.height);
  return true;
}

}  // namespace brevane::gfx
