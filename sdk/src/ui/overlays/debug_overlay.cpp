#include "kit/ui/overlays/debug_overlay.h"

#include <imgui.h>

namespace kit::ui {

DebugOverlayDialog::DebugOverlayDialog(ImGuiDrawer* drawer, std::function<FrameStats()> stats)
    : ImGuiDialog(drawer), stats_(std::move(stats)) {}

void DebugOverlayDialog::Draw() {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.6f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav;
  if (ImGui::Begin(kWindowName, nullptr, flags)) {
    ImGui::Text("UI %.1f fps (%.2f ms)", io.Framerate, io.Framerate > 0 ? 1000.0f / io.Framerate : 0.0f);
    if (stats_) {
      const FrameStats stats = stats_();
      ImGui::Separator();
      ImGui::Text("Game %.1f fps (%.2f ms)", stats.frames_per_second, stats.frame_time_ms);
      ImGui::Text("Frames %llu", static_cast<unsigned long long>(stats.frame_count));
    }
  }
  ImGui::End();
}

}  // namespace kit::ui
