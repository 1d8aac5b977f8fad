#pragma once
// The renderer's graphics device: the render device and its immediate context on the graphics
// layer, the swap chain on the game's window (none in tool mode), and the fence that counts the
// frames ended. It decides the optional features, dynamic rendering, pipelines linked from parts
// and the largest viewport, applies the configured present mode and keeps at most two frames in
// flight.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/device_context.h"
#include "device/fence.h"
#include "device/native_window.h"
#include "device/render_device.h"
#include "device/swap_chain.h"

namespace brevane {

// The ordered present-mode preference for a brevane_present_mode text, and its log label.
struct PresentModeChoice {
  std::vector<gfx::PresentMode> modes;  // empty: the swap chain's default order
  const char* label;
  bool known;  // false: a text that is none of the four
};
PresentModeChoice ChoosePresentMode(const std::string& text);

// Raises the preset viewport limits to the device's when those are at least 4096.
void ApplyViewportLimits(uint32_t device_width, uint32_t device_height, uint32_t* max_width, uint32_t* max_height);

class Device {
 public:
  gfx::NativeWindow window{};
  bool dynamic_rendering = false;
  bool pipeline_library = false;
  uint32_t max_viewport_width = 0;
  uint32_t max_viewport_height = 0;
  std::shared_ptr<gfx::RenderDevice> render_device;
  gfx::DeviceContext* context = nullptr;
  std::shared_ptr<gfx::SwapChain> swap_chain;
  std::shared_ptr<gfx::Fence> frame_fence;
  uint64_t frame_count = 0;
  std::string present_mode;
  bool present_mode_applied = false;
  bool force_vsync = false;
  // Turns the Khronos validation layer on (tests).
  bool validation = false;

  ~Device();

  // Fills the device. `window` is the game window or null (tool mode); fp16 asks for 16-bit float
  // shader operations; compile_threads is the number of pipeline-compilation threads, 0 meaning 4.
  // False: no device, and the caller does not draw with it.
  bool Create(const gfx::NativeWindow* window, bool fp16, uint32_t compile_threads);
  void ApplyPresentMode();
  // Shows the frame; returns the milliseconds waited for frames in flight.
  double Present();
  // Ends a frame that is not shown; returns the milliseconds waited.
  double EndFrameWithoutPresent();
  double WaitFramesInFlight();
  // False when the window's client area cannot be read or is empty (minimised).
  bool FitSwapChainToWindow();

  struct QueueStatus {
    uint64_t frames_presented = 0;
    uint64_t frames_completed = 0;
    uint64_t queue_fence_next = 0;
    uint64_t queue_fence_completed = 0;
  };
  QueueStatus GetQueueStatus();
  gfx::PipelineLibraryStatistics PipelineLibraryStats() const;
  // "vendor device driver-version " and the pipeline-cache UUID in hex, for the tool mode's stamp.
  std::string DriverId() const;
};

// The graphics layer's messages, logged under "[brevane]".
void OnDiligentMessage(gfx::MessageSeverity severity, const char* message, const char* function, const char* file,
                       int line);

}  // namespace brevane
