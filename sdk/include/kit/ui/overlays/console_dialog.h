#pragma once
// The console overlay: the log lines captured since start, newest last.

#include <functional>
#include <string>
#include <vector>

#include "kit/ui/overlays/imgui_dialog.h"

namespace kit::ui {

class ConsoleDialog : public ImGuiDialog {
 public:
  static constexpr const char* kWindowName = "Console";
  using LineSource = std::function<std::vector<std::string>()>;
  ConsoleDialog(ImGuiDrawer* drawer, LineSource lines);
  void Draw() override;

 private:
  LineSource lines_;
  std::vector<std::string> shown_;
};

}  // namespace kit::ui
