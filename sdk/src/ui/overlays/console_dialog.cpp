#include "kit/ui/overlays/console_dialog.h"

#include <imgui.h>

namespace kit::ui {

ConsoleDialog::ConsoleDialog(ImGuiDrawer* drawer, LineSource lines)
    : ImGuiDialog(drawer), lines_(std::move(lines)) {}

ConsoleDialog::ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<LogCaptureSink> sink)
    : ConsoleDialog(drawer, [sink = std::move(sink)] {
        return sink ? CapturedLines(*sink) : std::vector<std::string>{};
      }) {}

std::vector<std::string> ConsoleDialog::CapturedLines(LogCaptureSink& sink) {
  std::lock_guard lock(sink.lines_mutex);
  std::vector<std::string> out;
  out.reserve(sink.line_count);
  // Before the ring is full the lines start at 0; afterwards the oldest is at next_index.
  const uint64_t start = sink.line_count < LogCaptureSink::kCapacity ? 0 : sink.next_index;
  for (uint64_t i = 0; i < sink.line_count; ++i) {
    out.push_back(sink.lines[(start + i) % LogCaptureSink::kCapacity].text);
  }
  return out;
}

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
