// The first-run flow: Welcome, the disc image (play_page_image.cpp), Installation with the
// extraction's progress and time left, and Ready with Play and Review settings.
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "app.h"
#include "first_run_style.h"
#include "version.h"

namespace launcher {

using namespace first_run;

std::string FormatStrings(const char* pattern, const std::string& a, const std::string& b) {
  char text[1024];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
  std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str());
#pragma GCC diagnostic pop
  return text;
}

void DrawStepHeading(StepCursor& cursor, const std::string& label, const std::string& title,
                     const std::string& description, float titleSize, uint32_t titleColour, float gap) {
  const float s = ui::Scale();
  const ui::TextStyle labelStyle{3, 13, 0.22f}, titleStyle{6, titleSize, 0}, bodyStyle{0, 16, 0};
  ui::DrawText(labelStyle, ImVec2(cursor.x, cursor.y), kAccent, ui::ToUpper(label));
  cursor.y += ui::LineHeight(labelStyle) + 8 * s;
  cursor.y += ui::DrawWrappedText(titleStyle, ImVec2(cursor.x, cursor.y), cursor.width, 1.0f, titleColour,
                                  ui::ToUpper(title)) + gap * s;
  cursor.y += ui::DrawWrappedText(bodyStyle, ImVec2(cursor.x, cursor.y), cursor.width, 1.55f, kBody, description);
}

std::string App::GigabytesText(uint64_t bytes) const {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1073741824.0);
  const char separator = Text(291)[0];
  for (char* c = text; *c; ++c)
    if (*c == '.') *c = separator;
  return text;
}

std::string App::GameText(int slot, int fallback) const {
  const char* const* block = game::Texts(language);
  return block && block[slot] ? block[slot] : Text(fallback);
}

void App::MainButtonFocus(ImGuiID id) {
  ImGui::SetItemDefaultFocus();
  // A button whose click just changed the step leaves the focus to the new step's main button.
  if (wizardStep != drawnStep) return;
  if (firstRunFocusPending && id != 0) {
    // The kit moves the focus when the item is drawn next, after ImGui's own start-up focus; the
    // cursor shows, so that Enter and A take the flow's next step from the start.
    ui::RequestFocus(id, true);
    firstRunFocusPending = false;
  }
}

void App::SetFirstRunStep(int32_t step) {
  wizardStep = step;
  firstRunFocusPending = true;
}

void App::PollFirstRun() {
  PollIsoCheck();
  const ExtractProgress progress = extractJob.Progress();
  if (progress.state != ExtractProgress::Running) return;
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch()).count();
  if (rateSampleTime == 0) {
    rateSampleTime = now;
    rateSampleBytes = progress.bytesDone;
    return;
  }
  const double dt = static_cast<double>(now - rateSampleTime) / 1e9;
  if (dt < 0.5) return;
  const double instant = static_cast<double>(progress.bytesDone - rateSampleBytes) / dt;
  extractionRate = extractionRate > 0 ? 0.7 * extractionRate + 0.3 * instant : instant;
  rateSampleTime = now;
  rateSampleBytes = progress.bytesDone;
}

std::string App::TimeLeftText(const ExtractProgress& progress) const {
  if (progress.state == ExtractProgress::Done) return Text(477);
  std::string value = "\xE2\x80\x94";
  if (extractionRate > 1 && progress.bytesDone < progress.bytesTotal) {
    const int64_t seconds =
        static_cast<int64_t>(static_cast<double>(progress.bytesTotal - progress.bytesDone) / extractionRate + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    value = text;
  }
  return FormatStrings(Text(279), value, "");
}

int App::PercentDone(const ExtractProgress& progress) {
  if (progress.state == ExtractProgress::Done) return 100;
  const double f = progress.bytesTotal ? static_cast<double>(progress.bytesDone) / progress.bytesTotal : 0.0;
  return std::min(99, static_cast<int>(100 * f));
}

void App::PlayPage(float width, float height) {
  PollFirstRun();
  DrawBackground(width, height, wizardStep == 3 ? 0.0f : 0.55f);
  const float s = ui::Scale();
  const ImVec2 v = ImGui::GetMainViewport()->Pos;
  const float panelWidth = std::min(600 * s, width - 112 * s);
  const ImVec2 panelMin(v.x + 56 * s, v.y + std::floor(72 * s + 0.5f) + 32 * s);
  const ImVec2 panelMax(panelMin.x + panelWidth, v.y + height - std::floor(52 * s + 0.5f) - 32 * s);
  ui::FillRect(panelMin, panelMax, 0xbd130b06, 16);
  ui::StrokeRect(panelMin, panelMax, 0x1affffff, 16, 1);
  StepCursor cursor{panelMin.x + 36 * s, panelMin.y + 32 * s, panelWidth - 72 * s};
  const float buttonTop = panelMax.y - 32 * s - 60 * s;

  const bool popupOpen = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  const bool b = !popupOpen && ui::ButtonPressed(1);
  const bool x = !popupOpen && ui::ButtonPressed(2);
  if (!popupOpen && ui::ButtonPressed(3)) OpenDonationPage();

  drawnStep = wizardStep;
  switch (wizardStep) {
    case 0: WelcomeStep(cursor, buttonTop, b); break;
    case 1: ImageStep(cursor, buttonTop, b, x); break;
    case 2: InstallationStep(cursor, buttonTop, b); break;
    case 3: ReadyStep(cursor, buttonTop, x); break;
    default: break;
  }
  DrawPageFrame(width, height);
}

void App::WelcomeStep(StepCursor& c, float buttonTop, bool b) {
  const float s = ui::Scale();
  DrawStepHeading(c, Text(473), GameText(game::kGameWelcomeTitle, 244), GameText(game::kGameWelcomeDescription, 245), 52, kTitle, 16);
  const uint64_t free = FreeDiskSpace(exeFolder);
  struct Row {
    int icon;
    std::string title, text;
    bool warn;
  };
  const Row rows[3] = {
      {17, Text(246), FormatStrings(Text(247), kGameShortTitle, ""), false},
      {18, Text(248), FormatStrings(Text(249), std::string(kGameExecutable) + ".exe", ""), false},
      {19, Text(250), FormatStrings(Text(251), GigabytesText(kGameFilesBytes), GigabytesText(free)),
       free < kGameFilesBytes},
  };
  const ui::TextStyle titleStyle{3, 15, 0}, textStyle{0, 14, 0}, noteStyle{0, 13, 0};
  const float content = std::max(ui::LineHeight(titleStyle) + 2 * s + ui::LineHeight(textStyle), 40 * s);
  const float note = ui::DrawWrappedText(noteStyle, ImVec2(c.x, 0), c.width, 1.4f, kMuted, Text(252), false);
  float padding = 12 * s, gap = 10 * s, before = 24 * s;
  if (c.y + 24 * s + 3 * (content + 24 * s) + 30 * s + 6 * s + note + 16 * s > buttonTop) {
    padding = 6 * s;
    gap = 6 * s;
    before = 16 * s;
  }
  c.y += before;
  for (const Row& row : rows) {
    const float h = content + 2 * padding, mid = c.y + h / 2;
    ui::FillRect(ImVec2(c.x, c.y), ImVec2(c.x + c.width, c.y + h), kCard, 10);
    ui::FillRect(ImVec2(c.x + 14 * s, mid - 20 * s), ImVec2(c.x + 54 * s, mid + 20 * s), kIconTile, 8);
    ui::DrawIcon(row.icon, ImVec2(c.x + 23 * s, mid - 11 * s), 22, kAccent, 1.8f);
    const float top = mid - (ui::LineHeight(titleStyle) + 2 * s + ui::LineHeight(textStyle)) / 2;
    ui::DrawText(titleStyle, ImVec2(c.x + 68 * s, top), kTitle, row.title);
    ui::DrawText(textStyle, ImVec2(c.x + 68 * s, top + ui::LineHeight(titleStyle) + 2 * s), row.warn ? kRed : kMuted,
                 ui::Ellipsize(textStyle, row.text, c.width - 82 * s));
    c.y += h + gap;
  }
  ui::DrawWrappedText(noteStyle, ImVec2(c.x, c.y + 6 * s), c.width, 1.4f, kMuted, Text(252));

  float bx = c.x;
  const ui::ButtonStyle primary = PrimaryButton();
  const std::string start = ui::ToUpper(Text(253));
  if (ui::Button("##start", ImVec2(bx, buttonTop), primary, start).pressed) SetFirstRunStep(1);
  MainButtonFocus(ImGui::GetItemID());
  bx += ui::ButtonWidth(primary, start) + 14 * s;
  if (ui::Button("##quit", ImVec2(bx, buttonTop), SecondaryButton(), Text(17)).pressed || b) request = Request::Close;
}

void App::InstallationStep(StepCursor& c, float buttonTop, bool b) {
  const float s = ui::Scale();
  const ExtractProgress p = extractJob.Progress();
  const bool done = p.state == ExtractProgress::Done, failed = p.state == ExtractProgress::Failed;
  std::string title, description;
  if (done) {
    title = Text(277);
    description = Text(278);
  } else if (failed) {
    title = Text(284);
    description = FormatStrings(Text(285), p.errorPath, p.errorMessage);
  } else {
    title = GameText(game::kGameInstallTitle, 275);
    description = GameText(game::kGameInstallDescription, 276);
  }
  char step[64];
  std::snprintf(step, sizeof step, Text(474), 3, 4);
  DrawStepHeading(c, step, title, description, 52, failed ? kRed : kTitle, 14);
  c.y += 28 * s;

  const double f = p.bytesTotal ? static_cast<double>(p.bytesDone) / p.bytesTotal : 0.0;
  char percent[16];
  std::snprintf(percent, sizeof percent, "%d%%", PercentDone(p));
  const ui::TextStyle big{6, 88, 0}, small{0, 14, 0};
  ui::DrawText(big, ImVec2(c.x, c.y), failed ? kRed : kAccent, percent, 88 * 0.9f * s);
  const std::string timeText = TimeLeftText(p);
  ui::DrawText(small, ImVec2(c.x + c.width - ui::MeasureText(small, timeText).x, c.y + 65.04f * s), kMuted, timeText);
  c.y += 88 * 0.9f * s + 14 * s;
  ui::DrawProgressBar(ImVec2(c.x, c.y), ImVec2(c.x + c.width, c.y + 14 * s), done ? 1.0f : static_cast<float>(f),
                      0x1affffff, failed ? kRed : kAccent);
  c.y += 32 * s;

  const ui::TextStyle label{3, 12, 0.1f}, value{0, 14, 0};
  const float cardBottom = c.y + 12 * s + ui::LineHeight(label) + 3 * s + ui::LineHeight(value) + 12 * s;
  ui::FillRect(ImVec2(c.x, c.y), ImVec2(c.x + c.width, cardBottom), kCard, 10);
  ui::DrawText(label, ImVec2(c.x + 14 * s, c.y + 12 * s), kMuted, ui::ToUpper(Text(280)));
  const std::string file = done || p.currentFile.empty() ? "\xE2\x80\x94" : p.currentFile;
  ui::DrawText(value, ImVec2(c.x + 14 * s, c.y + 12 * s + ui::LineHeight(label) + 3 * s), kBody,
               ui::Ellipsize(value, file, c.width - 28 * s));
  c.y = cardBottom + 14 * s;
  ui::DrawIcon(9, ImVec2(c.x, c.y + (ui::LineHeight(value) - 16 * s) / 2), 16, kGreen, 2.6f);
  ui::DrawText(value, ImVec2(c.x + 24 * s, c.y), kMuted, FormatStrings(Text(281), kGameShortTitle, ""));

  if (done) {
    if (!achievementsRequested) LoadAchievements();
    const std::string label = ui::ToUpper(Text(283));
    if (ui::Button("##continue", ImVec2(c.x, buttonTop), PrimaryButton(), label).pressed) SetFirstRunStep(3);
    MainButtonFocus(ImGui::GetItemID());
  } else if (failed) {
    ui::ButtonStyle back = SecondaryButton();
    back.glyph = 'B';
    if (ui::Button("##back", ImVec2(c.x, buttonTop), back, Text(260)).pressed || b) SetFirstRunStep(1);
    MainButtonFocus(ImGui::GetItemID());
  } else if (ui::Button("##cancel", ImVec2(c.x, buttonTop), CancelButton(), Text(282)).pressed || b) {
    extractJob.Cancel();
    SetFirstRunStep(1);
  }
}

void App::ReadyStep(StepCursor& c, float buttonTop, bool x) {
  const float s = ui::Scale();
  const ImVec2 centre(c.x + 32 * s, c.y + 32 * s);
  ImGui::GetWindowDrawList()->AddCircleFilled(centre, 32 * s, kAccent, 48);
  ui::DrawIcon(9, ImVec2(centre.x - 16 * s, centre.y - 16 * s), 32, kDark, 2.8f);
  c.y += 86 * s;
  DrawStepHeading(c, Text(475), GameText(game::kGameReadyTitle, 286), GameText(game::kGameReadyDescription, 287), 56, kTitle, 16);
  c.y += 16 * s;
  const ui::TextStyle note{0, 14, 0};
  const float h = ui::DrawWrappedText(note, ImVec2(0, 0), c.width - 28 * s, 1.45f, kMuted, Text(288), false);
  ui::FillRect(ImVec2(c.x, c.y), ImVec2(c.x + c.width, c.y + 24 * s + h), kCard, 10);
  ui::DrawWrappedText(note, ImVec2(c.x + 14 * s, c.y + 12 * s), c.width - 28 * s, 1.45f, kMuted, Text(288));

  ui::ButtonStyle play = PrimaryButton();
  play.label.size = 24;
  play.padding = 40;
  const std::string label = ui::ToUpper(Text(18));
  if (ui::Button("##play", ImVec2(c.x, buttonTop), play, label).pressed) {
    const ProfileStore store = ReadProfileStore();
    if (store.CurrentProfile())
      request = Request::Play;
    else
      firstRun = false;
  }
  MainButtonFocus(ImGui::GetItemID());
  ui::ButtonStyle review = SecondaryButton();
  review.glyph = 'X';
  review.padding = 22;
  const float rx = c.x + ui::ButtonWidth(play, label) + 14 * s;
  if (ui::Button("##review", ImVec2(rx, buttonTop), review, Text(289)).pressed || x) {
    firstRun = false;
    ShowPage(SettingsVideo, false);
  }
}

}  // namespace launcher
