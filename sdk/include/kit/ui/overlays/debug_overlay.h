#pragma once
// The debug overlay: frame rate and frame time, and the statistics of a given source.

#include <cstdint>
#include <functional>

#include "kit/ui/overlays/imgui_dialog.h"

namespace kit::ui {

struct FrameStats {
  double frames_per_second = 0;
  double frame_time_ms = 0;
  uint64_t frame_count = 0;
};

class DebugOverlayDialog : public ImGuiDialog {
 public:
  static constexpr const char* kWindowName = "Debug overlay";
  DebugOverlayDialog(ImGuiDrawer* drawer, std::function<FrameStats()> stats);
  void Draw() override;

 private:
  std::function<FrameStats()> stats_;
};

}  // namespace kit::ui
