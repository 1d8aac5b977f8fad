#pragma once
// The console overlay: the log lines captured since start, newest last.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/logging.h"
#include "kit/ui/overlays/imgui_dialog.h"

namespace kit::ui {

class ConsoleDialog : public ImGuiDialog {
 public:
  static constexpr const char* kWindowName = "Console";
  using LineSource = std::function<std::vector<std::string>()>;
  ConsoleDialog(ImGuiDrawer* drawer, LineSource lines);
  // Shows the lines the sink keeps.
  ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<LogCaptureSink> sink);

  // The sink's lines, oldest first.
  static std::vector<std::string> CapturedLines(LogCaptureSink& sink);
  void Draw() override;

 private:
  LineSource lines_;
  std::vector<std::string> shown_;
};

}  // namespace kit::ui
