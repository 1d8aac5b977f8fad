#pragma once
// A dialog drawn by the ImGui layer: shown while the object exists.

#include "kit/ui/imgui_drawer.h"

namespace kit::ui {

class ImGuiDialog {
 public:
  explicit ImGuiDialog(ImGuiDrawer* drawer);
  virtual ~ImGuiDialog();
  ImGuiDialog(const ImGuiDialog&) = delete;
  ImGuiDialog& operator=(const ImGuiDialog&) = delete;

  ImGuiDrawer* drawer() const { return drawer_; }
  // Called once per frame inside the ImGui frame.
  virtual void Draw() = 0;

 private:
  ImGuiDrawer* drawer_;
};

// Places the next ImGui window in the middle of the display, sized as fractions of it, when it
// appears.
void CenterNextWindow(float width_fraction, float height_fraction);

}  // namespace kit::ui
