#include "kit/ui/overlays/imgui_dialog.h"

#include <imgui.h>

namespace kit::ui {

ImGuiDialog::ImGuiDialog(ImGuiDrawer* drawer) : drawer_(drawer) {
  if (drawer_) drawer_->AddDialog(this);
}

ImGuiDialog::~ImGuiDialog() {
  if (drawer_) drawer_->RemoveDialog(this);
}

void CenterNextWindow(float width_fraction, float height_fraction) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(io.DisplaySize.x * width_fraction, io.DisplaySize.y * height_fraction),
                           ImGuiCond_Appearing);
}

}  // namespace kit::ui
