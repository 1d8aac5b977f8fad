// The screen shown while the game program prepares the renderer's pipelines before a start: the
// progress of the run, and Skip.
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app.h"
#include "version.h"

namespace launcher {

bool App::PreparePipelinesFirst(const std::vector<std::string>& args) {
  if (pipelinesJustPrepared) {
    pipelinesJustPrepared = false;
    return false;
  }
  if (!options.brevane || !PipelinesNeedPreparing(exeFolder)) return false;
  pipelineJob.Start(exeFolder, args);
  preparingPipelines = true;
  request = Request::None;
  return true;
}

void App::PollPipelineJob() {
  if (!preparingPipelines || pipelineJob.Progress().state == PipelineProgress::Running) return;
  preparingPipelines = false;
  pipelinesJustPrepared = true;
  pipelineJob.ClearResult();
  request = Request::Play;
}

void App::PreparingShadersPage(float width, float height) {
  PollPipelineJob();
  if (!preparingPipelines) return;
  const PipelineProgress p = pipelineJob.Progress();
  DrawBackground(width, height, 0.55f);
  const float s = ui::Scale();
  const ImVec2 v = ImGui::GetMainViewport()->Pos;
  const float cw = std::min(width - 112 * s, 640 * s), ch = std::min(height - 64 * s, 330 * s);
  const float left = std::floor(v.x + (width - cw) / 2 + 0.5f), top = std::floor(v.y + (height - ch) / 2 + 0.5f);
  const float right = std::floor(v.x + (width + cw) / 2 + 0.5f), bottom = std::floor(v.y + (height + ch) / 2 + 0.5f);
  ui::FillRect(ImVec2(left, top), ImVec2(right, bottom), 0xbd130b06, 16);
  ui::StrokeRect(ImVec2(left, top), ImVec2(right, bottom), 0x1affffff, 16, 1);
  const float x = left + 36 * s, w = right - left - 72 * s;

  const ui::TextStyle label{3, 13, 0.22f}, heading{6, 40, 0}, body{0, 16, 0}, count{2, 15, 0}, note{0, 14, 0};
  ui::DrawText(label, ImVec2(x, top + 32 * s), 0xff4bb0e8, ui::ToUpper(kGameShortTitle));
  float y = top + 32 * s + ui::LineHeight(label) + 8 * s;
  y += ui::DrawWrappedText(heading, ImVec2(x, y), w, 1.0f, 0xfff7f2ee, Text(294)) + 14 * s;
  y += ui::DrawWrappedText(body, ImVec2(x, y), w, 1.55f, 0xffded1c8, Text(295)) + 22 * s;
  if (p.total != 0) {
    ui::DrawProgressBar(ImVec2(x, y), ImVec2(x + w, y + 8 * s),
                        static_cast<float>(static_cast<double>(p.done) / static_cast<double>(p.total)), 0x1fffffff,
                        0xff4bb0e8);
    char text[96];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, Text(296), static_cast<int32_t>(p.done), static_cast<int32_t>(p.total));
#pragma GCC diagnostic pop
    ui::DrawText(count, ImVec2(x, y + 18 * s), 0xffded1c8, text);
  } else {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 centre(x + 10 * s, y + 10 * s);
    draw->PathArcTo(centre, 10 * s, 0, 2 * IM_PI, 32);
    draw->PathStroke(0xff443022, 0, 2.5f * s);
    const float t = static_cast<float>(ImGui::GetTime());
    draw->PathArcTo(centre, 10 * s, 5 * t, 5 * t + 1.9f, 16);
    draw->PathStroke(0xff4bb0e8, 0, 2.5f * s);
  }
  const ui::ButtonStyle skip{1, 'B', {2, 16, 0}, 52, 24, 10, 24, 10};
  const float buttonTop = bottom - 32 * s - 52 * s;
  const bool clicked = ui::Button("##skip_compiling", ImVec2(x, buttonTop), skip, Text(297)).pressed;
  ImGui::SetItemDefaultFocus();
  if (clicked || ui::ButtonPressed(1) || ImGui::IsKeyPressed(SDL_SCANCODE_ESCAPE, false)) pipelineJob.RequestSkip();
  const float nx = x + ui::ButtonWidth(skip, Text(297)) + 16 * s;
  ui::DrawWrappedText(note, ImVec2(nx, buttonTop + 8 * s), right - 36 * s - nx, 1.4f, 0xffc4b4a9, Text(298));
}

}  // namespace launcher
