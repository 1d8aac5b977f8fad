#pragma once
// The achievements overlay: the title's achievements and which are unlocked.

#include "kit/system/achievement_manager.h"
#include "kit/ui/overlays/imgui_dialog.h"

namespace kit::ui {

class AchievementsOverlayDialog : public ImGuiDialog {
 public:
  static constexpr const char* kWindowName = "Achievements";
  AchievementsOverlayDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate_drawer,
                            system::AchievementManager* manager);
  void Draw() override;

 private:
  system::AchievementManager* manager_;
};

}  // namespace kit::ui
