#include "kit/ui/overlays/achievement_toast.h"

#include <imgui.h>

namespace kit::ui {

AchievementToastDialog::AchievementToastDialog(ImGuiDrawer* drawer, ImmediateDrawer*)
    : ImGuiDialog(drawer) {}

void AchievementToastDialog::Show(const system::AchievementEvent& event) {
  std::lock_guard lock(mutex_);
  queue_.push_back(event);
}

size_t AchievementToastDialog::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void AchievementToastDialog::Draw() {
  system::AchievementEvent event;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return;
    const auto now = std::chrono::steady_clock::now();
    if (!showing_) {
      showing_ = true;
      shown_since_ = now;
    } else if (now - shown_since_ >= kShowTime) {
      queue_.pop_front();
      showing_ = false;
      return;
    }
    event = queue_.front();
  }
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y - 40),
                          ImGuiCond_Always, ImVec2(0.5f, 1.0f));
  ImGui::SetNextWindowBgAlpha(0.85f);
  if (ImGui::Begin(kWindowName, nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                       ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs)) {
    ImGui::Text("Achievement unlocked: %s", event.label.c_str());
    ImGui::Text("%d G", event.gamerscore);
  }
  ImGui::End();
}

}  // namespace kit::ui
