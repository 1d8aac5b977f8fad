#include "kit/ui/overlays/achievements_overlay.h"

#include <imgui.h>

#include "kit/ui/overlay_language.h"

namespace kit::ui {

AchievementsOverlayDialog::AchievementsOverlayDialog(ImGuiDrawer* drawer, ImmediateDrawer*,
                                                     system::AchievementManager* manager)
    : ImGuiDialog(drawer), manager_(manager) {}

void AchievementsOverlayDialog::Draw() {
  CenterNextWindow(0.5f, 0.7f);
  if (ImGui::Begin(kWindowName, nullptr, ImGuiWindowFlags_NoSavedSettings)) {
    const auto list = manager_->ListAchievements();
    const std::string language = system::XdbfLanguageCode(GetOverlayLanguage());
    const std::string default_language = manager_->default_language();
    const auto text = [&](const std::map<std::string, std::string>& texts) {
      return system::AchievementText(texts, language, default_language);
    };
    int unlocked = 0, score = 0, total = 0;
    for (const auto& a : list) {
      total += a.gamerscore;
      if (manager_->IsUnlocked(a.id)) ++unlocked, score += a.gamerscore;
    }
    ImGui::Text("%d of %zu unlocked, %d of %d points", unlocked, list.size(), score, total);
    ImGui::Separator();
    for (const auto& a : list) {
      const bool is_unlocked = manager_->IsUnlocked(a.id);
      const bool secret = !is_unlocked && (a.flags & 0x8) == 0;
      ImGui::PushID(int(a.id));
      if (secret) {
        ImGui::TextDisabled("Secret achievement");
      } else {
        ImGui::Text("%s %s (%d)", is_unlocked ? "[x]" : "[ ]", text(a.label).c_str(),
                    a.gamerscore);
        ImGui::TextWrapped("%s", text(is_unlocked ? a.description : a.unachieved_description).c_str());
      }
      ImGui::Separator();
      ImGui::PopID();
    }
  }
  ImGui::End();
}

}  // namespace kit::ui
