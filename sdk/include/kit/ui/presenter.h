#pragma once
// Presentation into a window: the graphics system's presenter draws the guest's picture and then
// every UI drawer, lowest z-order first, and shows the result.

#include <cstdint>
#include <memory>

namespace kit::ui {

class Window;
class ImmediateDrawer;

// What a UI drawer gets for one frame: the drawable size in pixels.
struct UIDrawContext {
  uint32_t width = 0;
  uint32_t height = 0;
};

class UIDrawer {
 public:
  virtual ~UIDrawer() = default;
  virtual void Draw(UIDrawContext& context) = 0;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Binds the presenter to the window's surface (null unbinds). False when the window's
  // surface cannot be used.
  virtual bool SetWindow(Window* window) = 0;
  // Draws and shows one frame. UI thread.
  virtual void Paint() = 0;
  // UI drawers: drawn in ascending z-order; a drawer added twice keeps its latest order.
  virtual void AddUIDrawer(UIDrawer* drawer, int z_order) = 0;
  virtual void RemoveUIDrawer(UIDrawer* drawer) = 0;
  // Number of frames shown so far.
  virtual uint64_t frames_presented() const = 0;
};

// Creates the drawers that paint over the presenter's frames.
class GraphicsProvider {
 public:
  virtual ~GraphicsProvider() = default;
  virtual std::unique_ptr<ImmediateDrawer> CreateImmediateDrawer() = 0;
};

}  // namespace kit::ui
