#pragma once
// The toast that pops up for a few seconds when an achievement is unlocked.

#include <chrono>
#include <deque>
#include <mutex>

#include "kit/system/achievement_manager.h"
#include "kit/ui/overlays/imgui_dialog.h"

namespace kit::ui {

class AchievementToastDialog : public ImGuiDialog {
 public:
  static constexpr const char* kWindowName = "Achievement unlocked";
  static constexpr std::chrono::seconds kShowTime{5};

  AchievementToastDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate_drawer);
  // Queues an event; any thread. Toasts show one after another.
  void Show(const system::AchievementEvent& event);
  size_t pending() const;
  void Draw() override;

 private:
  mutable std::mutex mutex_;
  std::deque<system::AchievementEvent> queue_;
  std::chrono::steady_clock::time_point shown_since_{};
  bool showing_ = false;
};

}  // namespace kit::ui
