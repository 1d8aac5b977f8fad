// The downloadable-content page: a folder chosen or dropped is searched for content packages,
// every new marketplace package in it is installed through the game program, and the installed
// packages are listed with a two-step Remove.
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app.h"
#include "first_run_style.h"
#include "platform/file_chooser.h"
#include "platform/platform.h"

namespace launcher {

namespace {

constexpr uint32_t kAccent = 0xff4bb0e8, kSuccess = 0xff89c45b, kFailure = 0xff6b7bf0, kBright = 0xfff7f2ee,
                   kBodyText = 0xffded1c8, kMutedText = 0xffc4b4a9, kDarkText = 0xff03121a;

}  // namespace

std::string App::DlcSizeText(uint64_t size) const {
  char text[32];
  if (size < (1ull << 30))
    std::snprintf(text, sizeof text, "%.0f MB", std::max(1.0, static_cast<double>(size) / (1 << 20)));
  else
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(size) / (1ull << 30));
  for (char* c = text; *c; ++c)
    if (*c == '.') *c = Text(291)[0];
  return text;
}

void App::StartDlcSearch(const std::string& path) {
  if (dlcSearchTask || dlcInstallJob.Progress().state == DlcInstallProgress::Running) return;
  dlcFolder = path;
  dlcSearchResults.reset();
  dlcInstallJob.ClearFinished();
  const std::filesystem::path searchPath(path), folder = exeFolder;
  dlcSearchTask = std::async(std::launch::async, [searchPath, folder] { return SearchDlcPackages(searchPath, folder); });
}

void App::ChooseDlcFolder() {
  std::shared_ptr<DialogResult> answer = dlcDialog;
  platform::ShowOpenFolderDialog([answer](std::optional<std::string> path) {
    if (!path) return;
    std::lock_guard lock(answer->lock);
    answer->path = std::move(path);
  });
}

void App::RefreshInstalledDlc() {
  dlcListingRequested = true;
  if (dlcListingTask) return;
  const std::filesystem::path folder = exeFolder;
  dlcListingTask = std::async(std::launch::async, [folder] { return ListInstalledDlc(folder); });
}

void App::PollDlc() {
  std::optional<std::string> chosen;
  {
    std::lock_guard lock(dlcDialog->lock);
    chosen.swap(dlcDialog->path);
  }
  if (chosen) StartDlcSearch(*chosen);
  const auto ready = [](auto& task) {
    return task && task->wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  };
  if (ready(dlcSearchTask)) {
    dlcSearchResults = dlcSearchTask->get();
    dlcSearchTask.reset();
    std::vector<DlcPackage> toInstall;
    for (const DlcPackage& p : *dlcSearchResults)
      if (p.content_type == kMarketplaceContent && !p.installed) toInstall.push_back(p);
    dlcInstallingNames.clear();
    if (!toInstall.empty()) {
      for (const auto& p : toInstall) dlcInstallingNames.push_back(p.file_name);
      dlcInstallJob.Start(exeFolder, std::move(toInstall));
      dlcInstallStarted = true;
    }
  }
  if (ready(dlcListingTask)) {
    dlcInstalled = dlcListingTask->get();
    dlcListingTask.reset();
  }
  if (dlcInstallStarted && dlcInstallJob.Progress().state == DlcInstallProgress::Done) {
    dlcInstallStarted = false;
    RefreshInstalledDlc();
    const std::filesystem::path content = ContentFolder(exeFolder);
    std::error_code ec;
    for (const auto& name : dlcInstallingNames)
      if (std::filesystem::is_directory(content / name, ec)) dlcNewNames.insert(name);
    if (dlcSearchResults)
      for (DlcPackage& p : *dlcSearchResults) p.installed = std::filesystem::is_directory(content / p.path.filename(), ec);
  }
}

void App::DlcPage(ImVec2 min, ImVec2 max) {
  const float s = ui::Scale();
  if (!dlcListingRequested) RefreshInstalledDlc();
  const ui::TextStyle title{6, 40, 0}, heading{6, 24, 0}, label{6, 18, 0.05f}, body{0, 15, 0}, small14{0, 14, 0},
      small13{0, 13, 0}, strong15{3, 15, 0}, strong16{3, 16, 0}, strong14{3, 14, 0}, badge{3, 11, 0.06f};
  ui::DrawText(title, ImVec2(min.x + 40 * s, min.y + 24 * s), kBright, ui::ToUpper(Text(304)), 40 * s);
  const float subtitleTop = min.y + 72 * s;
  ui::DrawText(body, ImVec2(min.x + 40 * s, subtitleTop), kBodyText, Text(305));
  const float top = subtitleTop + ui::LineHeight(body) + 18 * s, bottom = max.y - 20 * s;

  // The installation card.
  const DlcInstallProgress job = dlcInstallJob.Progress();
  const bool busy = job.state == DlcInstallProgress::Running || dlcSearchTask.has_value();
  const bool resultShown = job.state == DlcInstallProgress::Done || (!busy && dlcSearchResults.has_value());
  const ImVec2 a(min.x + 40 * s, top), z(min.x + 560 * s, bottom);
  ui::FillRect(a, z, 0xbd130b06, 14);
  ui::StrokeRect(a, z, 0x1affffff, 14, 1);
  ui::FillRect(ImVec2(a.x + 24 * s, a.y + 24 * s), ImVec2(a.x + 76 * s, a.y + 76 * s), 0xff18262a, 12);
  ui::DrawIcon(28, ImVec2(a.x + 37 * s, a.y + 37 * s), 26, kAccent, 1.8f);
  ui::DrawText(heading, ImVec2(a.x + 90 * s, a.y + 24 * s), kBright, ui::ToUpper(Text(306)), 52 * s);
  const float descriptionEnd = a.y + 92 * s +
      ui::DrawWrappedText(body, ImVec2(a.x + 24 * s, a.y + 92 * s), z.x - a.x - 48 * s, 1.55f, kBodyText, Text(307));
  const float rowTop = z.y - 24 * s - 52 * s;
  const ImVec2 zoneMin(a.x + 24 * s, descriptionEnd + 16 * s), zoneMax(z.x - 24 * s, rowTop - 16 * s);

  std::string failureText;
  if (!job.failed.empty()) {
    std::string names;
    for (const auto& n : job.failed) names += (names.empty() ? "" : ", ") + n;
    failureText = FormatStrings(Text(310), names, "");
  }
  int symbol = 20;  // 0: the spinner
  uint32_t symbolColour = kMutedText, outline = 0x33ffffff, fill = 0x08ffffff, secondColour = kMutedText;
  std::string line1 = Text(411), line2 = Text(412);
  const auto tint = [&](uint32_t colour) {
    outline = ui::WithAlpha(colour, 0.6f);
    fill = ui::WithAlpha(colour, 0.08f);
  };
  char text[256];
  if (job.state == DlcInstallProgress::Running) {
    symbol = 0;
    tint(kAccent);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, Text(414), job.name.c_str(), static_cast<int>(job.index + 1), static_cast<int>(job.count));
    line1 = text;
    line2 = dlcFolder;
  } else if (busy) {
    symbol = 0;
    tint(kAccent);
    line1 = Text(413);
    line2 = dlcFolder;
  } else if (resultShown && job.state == DlcInstallProgress::Done && job.installed >= 1) {
    const bool someFailed = !job.failed.empty();
    symbol = someFailed ? 21 : 9;
    symbolColour = someFailed ? kFailure : kSuccess;
    tint(symbolColour);
    std::snprintf(text, sizeof text, job.installed == 1 ? Text(415) : Text(416), static_cast<int>(job.installed));
#pragma GCC diagnostic pop
    line1 = text;
    line2 = someFailed ? failureText : Text(417);
    if (someFailed) secondColour = kFailure;
  } else if (resultShown && job.state == DlcInstallProgress::Done) {
    symbol = 21;
    symbolColour = kFailure;
    tint(kFailure);
    line2 = failureText;
    secondColour = kFailure;
  } else if (resultShown && dlcSearchResults && dlcSearchResults->empty()) {
    symbol = 21;
    line1 = Text(418);
    line2 = dlcFolder;
  } else if (resultShown && dlcSearchResults) {
    symbol = 9;
    symbolColour = kSuccess;
    tint(kSuccess);
    line1 = Text(419);
    line2 = dlcFolder;
  }
  ui::FillRect(zoneMin, zoneMax, fill, 12);
  ui::DrawDashedOutline(zoneMin, zoneMax, outline, 12, 6, 4);
  ui::DrawDashedOutline(ImVec2(zoneMin.x + s, zoneMin.y + s), ImVec2(zoneMax.x - s, zoneMax.y - s), outline, 11, 6, 4);
  const float blockTop = (zoneMin.y + zoneMax.y) / 2 - (30 * s + 10 * s + ui::LineHeight(strong15) + 10 * s + ui::LineHeight(small13)) / 2;
  const float cx = (zoneMin.x + zoneMax.x) / 2, textWidth = zoneMax.x - zoneMin.x - 32 * s;
  if (symbol == 0) {
    const float t = static_cast<float>(ImGui::GetTime());
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PathArcTo(ImVec2(cx, blockTop + 15 * s), 11 * s, 5 * t, 5 * t + 4.7f, 32);
    draw->PathStroke(kAccent, 0, 2.4f * s);
  } else {
    ui::DrawIcon(symbol, ImVec2(cx - 15 * s, blockTop), 30, symbolColour, symbol == 9 ? 2.6f : 1.6f);
  }
  const std::string first = ui::Ellipsize(strong15, line1, textWidth), second = ui::Ellipsize(small13, line2, textWidth);
  ui::DrawText(strong15, ImVec2(cx - ui::MeasureText(strong15, first).x / 2, blockTop + 40 * s), kBright, first);
  ui::DrawText(small13, ImVec2(cx - ui::MeasureText(small13, second).x / 2, blockTop + 50 * s + ui::LineHeight(strong15)),
               secondColour, second);
  if (job.state == DlcInstallProgress::Running && job.bytes_total > 0)
    ui::DrawProgressBar(ImVec2(zoneMin.x + 24 * s, zoneMax.y - 20 * s), ImVec2(zoneMax.x - 24 * s, zoneMax.y - 14 * s),
                        static_cast<float>(static_cast<double>(job.bytes_done) / job.bytes_total), 0x1fffffff, kAccent);

  // Choose folder… and Open the DLC folder.
  const std::string chooseLabel = ui::ToUpper(Text(308));
  const float chooseWidth = 22 * s + ui::ButtonGlyphSize(0, 24) + 10 * s + ui::MeasureText(label, chooseLabel).x + 22 * s;
  const ImVec2 c0(a.x + 24 * s, rowTop), c1(c0.x + chooseWidth, rowTop + 52 * s);
  const ImGuiID chooseId = ImGui::GetID("##dlc_choose");
  const ui::Interaction choose = ui::InteractId(chooseId, c0, c1, !busy);
  ui::FillRect(c0, c1, ui::WithAlpha(choose.hovered ? ui::Brighten(kAccent) : kAccent, busy ? 0.6f : 1.0f), 10);
  ui::DrawButtonGlyph(0, ImVec2(c0.x + 22 * s, rowTop + 14 * s), 24, true);
  ui::DrawText(label, ImVec2(c0.x + 22 * s + ui::ButtonGlyphSize(0, 24) + 10 * s, rowTop), kDarkText, chooseLabel, 52 * s);
  if (choose.focused) ui::DrawFocusRing(c0, c1, 10);
  if (choose.pressed) ChooseDlcFolder();
  firstFocusId = chooseId;

  const float openWidth = 18 * s + ui::MeasureText(strong15, Text(309)).x + 8 * s + 16 * s + 18 * s;
  const ImVec2 o0(c1.x + 12 * s, rowTop), o1(o0.x + openWidth, rowTop + 52 * s);
  const ui::Interaction open = ui::Interact("##dlc_open", o0, o1);
  ui::FillRect(o0, o1, open.hovered ? ui::Brighten(0x99130b06) : 0x99130b06, 10);
  ui::StrokeRect(o0, o1, 0x2effffff, 10, 1);
  ui::DrawText(strong15, ImVec2(o0.x + 18 * s, rowTop), kBright, Text(309), 52 * s);
  ui::DrawIcon(10, ImVec2(o1.x - 34 * s, rowTop + 18 * s), 16, kBright, 2.2f);
  if (open.focused) ui::DrawFocusRing(o0, o1, 10);
  if (open.pressed) {
    const std::filesystem::path content = ContentFolder(exeFolder);
    std::error_code ec;
    std::filesystem::create_directories(content, ec);
    platform::OpenWithDesktop(content.string());
  }
  const bool popupOpen = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  if (!busy && !popupOpen && ImGui::GetCurrentContext()->NavDisableHighlight &&
      ui::GamepadButtonPressed(SDL_CONTROLLER_BUTTON_A))
    ChooseDlcFolder();

  // The installed packages.
  const ImVec2 r0(z.x + 20 * s, top), r1(max.x - 40 * s, bottom);
  ui::FillRect(r0, r1, 0xbd130b06, 14);
  ui::StrokeRect(r0, r1, 0x14ffffff, 14, 1);
  ui::DrawText(heading, ImVec2(r0.x + 24 * s, r0.y + 24 * s), kBright, ui::ToUpper(Text(311)));
  const size_t count = dlcInstalled ? dlcInstalled->size() : 0;
  char countText[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(countText, sizeof countText, count == 1 ? Text(421) : Text(422), static_cast<int>(count));
#pragma GCC diagnostic pop
  ui::DrawText(small14, ImVec2(r1.x - 24 * s - ui::MeasureText(small14, countText).x, r0.y + 24 * s + (24 * 1.193f - 14 * 1.024f) * s),
               kMutedText, countText);
  const ImVec2 l0(r0.x + 24 * s, r0.y + 24 * s + ui::LineHeight(heading) + 14 * s), l1(r1.x - 24 * s, r1.y - 24 * s);
  std::string removeName;
  if (count > 0) {
    ui::BeginScrollArea("##dlc_installed", l0, l1);
    ImGuiWindow* area = ImGui::GetCurrentWindow();
    const float width = (l1.x - l0.x) - (area->ScrollbarY ? 12 * s : 0);
    float y = area->DC.CursorStartPos.y;
    const float x = l0.x;
    for (size_t i = 0; i < count; ++i) {
      const InstalledDlc& dlc = (*dlcInstalled)[i];
      const bool isNew = dlcNewNames.count(dlc.name) > 0;
      const ImVec2 q0(x, y), q1(x + width, y + 68 * s);
      ui::FillRect(q0, q1, isNew ? ui::WithAlpha(kAccent, 0.08f) : 0x0affffff, 10);
      ui::StrokeRect(q0, q1, 0x14ffffff, 10, 1);
      ui::FillRect(ImVec2(x + 14 * s, y + 12 * s), ImVec2(x + 58 * s, y + 56 * s), 0xff18262a, 8);
      ui::DrawSvg("<path d='M9 18V5l11-2v13'/><circle cx='6' cy='18' r='3'/><circle cx='17' cy='16' r='3'/>",
                  ImVec2(x + 25 * s, y + 23 * s), 22, kAccent, 1.8f);
      const bool armed = dlcArmedRemoval == dlc.name;
      const std::string removeLabel = Text(armed ? 313 : 312);
      const float bw = 14 * s + 16 * s + 8 * s + ui::MeasureText(strong14, removeLabel).x + 14 * s;
      const ImVec2 b0(q1.x - 12 * s - bw, y + 14 * s), b1(q1.x - 12 * s, y + 54 * s);
      ImGui::PushID(static_cast<int>(i));
      const ui::Interaction remove = ui::Interact("##remove", b0, b1, job.state != DlcInstallProgress::Running);
      ImGui::PopID();
      const uint32_t buttonFill = armed ? kAccent : 0x99130b06;
      ui::FillRect(b0, b1, remove.hovered ? ui::Brighten(buttonFill) : buttonFill, 8);
      ui::StrokeRect(b0, b1, armed ? kAccent : 0x29ffffff, 8, 1);
      const uint32_t ink = armed ? kDarkText : kBright;
      ui::DrawIcon(29, ImVec2(b0.x + 14 * s, y + 26 * s), 16, ink, 2);
      ui::DrawText(strong14, ImVec2(b0.x + 38 * s, b0.y), ink, removeLabel, 40 * s);
      if (remove.focused) ui::DrawFocusRing(b0, b1, 8);
      if (remove.pressed) {
        if (armed)
          removeName = dlc.name;
        else
          dlcArmedRemoval = dlc.name;
      }
      float nameEnd = b0.x - 14 * s;
      if (isNew) {
        const std::string badgeText = ui::ToUpper(Text(420));
        const float badgeWidth = ui::MeasureText(badge, badgeText).x + 16 * s;
        const ImVec2 g0(b0.x - 14 * s - badgeWidth, y + 24 * s), g1(b0.x - 14 * s, y + 44 * s);
        ui::FillRect(g0, g1, kAccent, 4);
        ui::DrawText(badge, ImVec2(g0.x + 8 * s, g0.y), kDarkText, badgeText, 20 * s);
        nameEnd = g0.x - 14 * s;
      }
      const float blockHeight = ui::LineHeight(strong16) + 2 * s + ui::LineHeight(small13);
      const float ny = y + 34 * s - blockHeight / 2;
      ui::DrawText(strong16, ImVec2(x + 72 * s, ny), kBright, ui::Ellipsize(strong16, dlc.display_name, nameEnd - x - 72 * s));
      ui::DrawText(small13, ImVec2(x + 72 * s, ny + ui::LineHeight(strong16) + 2 * s), kMutedText, DlcSizeText(dlc.size));
      y += 76 * s;
    }
    ImGui::SetCursorScreenPos(ImVec2(x, area->DC.CursorStartPos.y));
    ImGui::Dummy(ImVec2(1, count * 76 * s - 8 * s));
    ui::EndScrollArea();
  } else {
    const bool listing = dlcListingTask.has_value();
    const std::string first = listing ? "\xE2\x80\xA6" : Text(423);
    const float h = ui::LineHeight(strong16) + (listing ? 0 : 6 * s + ui::LineHeight(small14));
    const float ty = (l0.y + l1.y) / 2 - h / 2, mx = (l0.x + l1.x) / 2;
    ui::DrawText(strong16, ImVec2(mx - ui::MeasureText(strong16, first).x / 2, ty), kBodyText, first);
    if (!listing)
      ui::DrawText(small14, ImVec2(mx - ui::MeasureText(small14, Text(424)).x / 2, ty + ui::LineHeight(strong16) + 6 * s),
                   kMutedText, Text(424));
  }
  if (!removeName.empty()) {
    RemoveInstalledDlc(exeFolder, removeName);
    dlcArmedRemoval.clear();
    dlcNewNames.erase(removeName);
    RefreshInstalledDlc();
    if (dlcSearchResults)
      for (DlcPackage& p : *dlcSearchResults)
        if (p.file_name == removeName) p.installed = false;
  }
}

}  // namespace launcher
