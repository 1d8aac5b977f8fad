#include "kit/ui/overlays/console_dialog.h"

#include <imgui.h>

namespace kit::ui {

ConsoleDialog::ConsoleDialog(ImGuiDrawer* drawer, LineSource lines)
    : ImGuiDialog(drawer), lines_(std::move(lines)) {}

void ConsoleDialog::Draw() {
  if (lines_) shown_ = lines_();
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x, io.DisplaySize.y * 0.4f), ImGuiCond_Always);
  if (ImGui::Begin(kWindowName, nullptr,
                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                       ImGuiWindowFlags_NoSavedSettings)) {
    ImGuiListClipper clipper;
    clipper.Begin(int(shown_.size()));
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        ImGui::TextUnformatted(shown_[size_t(i)].c_str());
      }
    }
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
  }
  ImGui::End();
}

}  // namespace kit::ui
