// The first-run flow's disc image step: the drop zone and the file chooser, the check in the
// background, its outcome, and the start of the extraction when the drive has room.
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>

#include "app.h"
#include "first_run_style.h"
#include "platform/file_chooser.h"
#include "run_log.h"
#include "version.h"

namespace launcher {

using namespace first_run;

void App::StartIsoCheck(const std::string& path) {
  if (isoCheckTask) return;
  firstRunError.clear();
  lastIsoCheck.reset();
  chosenImageText = path;
  const std::filesystem::path image(path);
  isoCheckTask = std::async(std::launch::async, [image] { return CheckIso(image); });
}

void App::ChooseIsoFile() {
  std::shared_ptr<DialogResult> answer = imageDialog;
  platform::ShowOpenFileDialog(Text(290), "iso", [answer](std::optional<std::string> path) {
    if (!path) return;
    std::lock_guard lock(answer->lock);
    answer->path = std::move(path);
  });
}

void App::PollIsoCheck() {
  std::optional<std::string> chosen;
  {
    std::lock_guard lock(imageDialog->lock);
    chosen.swap(imageDialog->path);
  }
  if (chosen && wizardStep == 1) StartIsoCheck(*chosen);
  if (isoCheckTask && isoCheckTask->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    lastIsoCheck = isoCheckTask->get();
    isoCheckTask.reset();
    const IsoCheck& check = *lastIsoCheck;
    LogLine("disc image %s: %s, title %08X, CRC-32 %08X%s%s%s", check.imagePath.string().c_str(),
            IsoStateName(check.state), check.titleId, check.crc,
            check.state == IsoCheck::Ok && !check.versionChecked ? " (the version was not checked: this build has no expected checksum)" : "",
            check.listing.fault.empty() ? "" : "; ", check.listing.fault.c_str());
    firstRunFocusPending = true;
  }
}

namespace {

// The card heading, description and "Game detected" value of a failed check.
struct FailureTexts {
  int heading;
  int description;
  std::string detected;
};

}  // namespace

void App::ImageStep(StepCursor& c, float buttonTop, bool b, bool x) {
  const float s = ui::Scale();
  const bool checking = isoCheckTask.has_value();
  const bool ok = !checking && lastIsoCheck && lastIsoCheck->state == IsoCheck::Ok;
  const bool failed = !checking && lastIsoCheck && lastIsoCheck->state != IsoCheck::Ok;
  char step[64];
  std::snprintf(step, sizeof step, Text(474), 2, 4);
  DrawStepHeading(c, step, Text(254), FormatStrings(Text(255), kGameShortTitle, ""), 52, kTitle, 14);
  c.y += 22 * s;
  bool choose = x;

  if (failed) {
    const IsoCheck& check = *lastIsoCheck;
    FailureTexts texts{262, 263, Text(270)};
    char detected[96];
    switch (check.state) {
      case IsoCheck::Unreadable: texts = {266, 267, Text(270)}; break;
      case IsoCheck::NoExecutable: texts.detected = Text(271); break;
      case IsoCheck::WrongTitle:
        std::snprintf(detected, sizeof detected, "Title ID %08X", check.titleId);
        texts.detected = detected;
        break;
      case IsoCheck::WrongVersion:
        std::snprintf(detected, sizeof detected, "%s (CRC %08X)", kGameShortTitle, check.crc);
        texts = {264, 265, detected};
        break;
      default: break;
    }
    const std::string description = FormatStrings(Text(texts.description), kGameShortTitle, kReleaseRegion);
    const ui::TextStyle heading{6, 22, 0}, body{0, 15, 0}, label{0, 14, 0}, value{3, 14, 0};
    const float tx = c.x + 74 * s, tw = c.x + c.width - 20 * s - tx;
    const std::string headingText = ui::ToUpper(Text(texts.heading));
    const float hh = ui::DrawWrappedText(heading, ImVec2(tx, 0), tw, 1.2f, kTitle, headingText, false);
    const float dh = ui::DrawWrappedText(body, ImVec2(tx, 0), tw, 1.45f, 0xffc4c9e3, description, false);
    const float lh = ui::LineHeight(label);
    const float height = 18 * s + hh + 4 * s + dh + 14 * s + 2 * lh + 6 * s + 18 * s;
    const ImVec2 a(c.x, c.y), z(c.x + c.width, c.y + height);
    ui::FillRect(a, z, ui::WithAlpha(0xff2b33b8, 0.16f), 12);
    ui::StrokeRect(a, z, ui::WithAlpha(kRed, 0.55f), 12, 1);
    const ImVec2 centre(c.x + 40 * s, c.y + 38 * s);
    ImGui::GetWindowDrawList()->AddCircleFilled(centre, 20 * s, 0xff2b33b8, 32);
    ui::DrawIcon(33, ImVec2(centre.x - 10 * s, centre.y - 10 * s), 20, 0xffffffff, 2.6f);
    ui::DrawWrappedText(heading, ImVec2(tx, c.y + 18 * s), tw, 1.2f, kTitle, headingText);
    ui::DrawWrappedText(body, ImVec2(tx, c.y + 18 * s + hh + 4 * s), tw, 1.45f, 0xffc4c9e3, description);
    float ry = c.y + 18 * s + hh + 4 * s + dh + 14 * s;
    const std::pair<int, std::string> rows[2] = {{268, check.imagePath.filename().string()}, {269, texts.detected}};
    for (const auto& [text, shown] : rows) {
      ui::DrawText(label, ImVec2(tx, ry), kMuted, Text(text));
      ui::DrawText(value, ImVec2(tx + 142 * s, ry), kTitle, ui::Ellipsize(value, shown, z.x - 20 * s - (tx + 142 * s)));
      ry += lh + 6 * s;
    }
    c.y = z.y + 14 * s;
    const ui::ButtonStyle other = SmallButton(15, 44, 18);
    if (ui::Button("##other", ImVec2(c.x, c.y), other, Text(272)).pressed) choose = true;
    MainButtonFocus(ImGui::GetItemID());
    const ui::TextStyle hint{0, 14, 0};
    ui::DrawText(hint, ImVec2(c.x + ui::ButtonWidth(other, Text(272)) + 12 * s, c.y), kMuted, Text(273), 44 * s);
  } else {
    const ImVec2 a(c.x, c.y), z(c.x + c.width, c.y + 150 * s);
    ui::FillRect(a, z, 0x08ffffff, 12);
    ui::DrawDashedOutline(a, z, 0x33ffffff, 12, 6, 4);
    const ui::TextStyle line{3, 15, 0};
    const float top = (a.y + z.y) / 2 - (30 * s + 10 * s + ui::LineHeight(line) + 10 * s + 40 * s) / 2;
    const float cx = (a.x + z.x) / 2;
    ui::DrawIcon(20, ImVec2(cx - 15 * s, top), 30, kMuted, 1.6f);
    ui::DrawText(line, ImVec2(cx - ui::MeasureText(line, Text(256)).x / 2, top + 40 * s), kTitle, Text(256));
    const ui::ButtonStyle browse = SmallButton(14, 40, 16);
    const float bw = ui::ButtonWidth(browse, Text(476));
    if (ui::Button("##browse", ImVec2(cx - bw / 2, top + 40 * s + ui::LineHeight(line) + 10 * s), browse, Text(476)).pressed)
      choose = true;
    if (!lastIsoCheck) MainButtonFocus(ImGui::GetItemID());
    c.y = z.y;
    if (checking || ok) ImageStatusRow(c, checking);
    if (!firstRunError.empty())
      ui::DrawWrappedText(ui::TextStyle{0, 14, 0}, ImVec2(c.x, c.y + 12 * s), c.width, 1.4f, kRed, firstRunError);
  }
  if (choose) ChooseIsoFile();

  const ui::ButtonStyle extract = [] {
    ui::ButtonStyle style = PrimaryButton();
    style.padding = 30;
    return style;
  }();
  const std::string label = ui::ToUpper(Text(261));
  if (ui::Button("##extract", ImVec2(c.x, buttonTop), extract, label, ok).pressed && ok) {
    const uint64_t needed = lastIsoCheck->listing.totalBytes + 0x4000000;
    const uint64_t free = FreeDiskSpace(exeFolder);
    if (free != 0 && free < needed) {
      firstRunError = FormatStrings(Text(274), GigabytesText(needed), GigabytesText(free));
    } else {
      firstRunError.clear();
      extractionRate = 0;
      rateSampleTime = 0;
      extractJob.Start(lastIsoCheck->imagePath, lastIsoCheck->listing, exeFolder / "assets", lastIsoCheck->crc);
      SetFirstRunStep(2);
    }
  }
  if (ok) MainButtonFocus(ImGui::GetItemID());
  if (ui::Button("##back", ImVec2(c.x + ui::ButtonWidth(extract, label) + 14 * s, buttonTop), SecondaryButton(), Text(260))
          .pressed ||
      b)
    SetFirstRunStep(0);
}

void App::ImageStatusRow(StepCursor& c, bool checking) {
  const float s = ui::Scale();
  c.y += 12 * s;
  const ui::TextStyle name{3, 15, 0}, detail{0, 13, 0}, status{3, 14, 0};
  const float block = ui::LineHeight(name) + 2 * s + ui::LineHeight(detail);
  const float height = 28 * s + std::max(block, 42 * s);
  const ImVec2 a(c.x, c.y), z(c.x + c.width, c.y + height);
  const float mid = (a.y + z.y) / 2;
  ui::FillRect(a, z, 0x0dffffff, 10);
  ui::StrokeRect(a, z, checking ? 0x14ffffff : ui::WithAlpha(kGreen, 0.45f), 10, 1);
  ui::FillRect(ImVec2(c.x + 16 * s, mid - 21 * s), ImVec2(c.x + 58 * s, mid + 21 * s), 0x14ffffff, 8);
  ui::DrawIcon(17, ImVec2(c.x + 26 * s, mid - 11 * s), 22, kBody, 1.8f);

  const std::string statusText = Text(checking ? 257 : 258);
  const float statusWidth = ui::MeasureText(status, statusText).x + (checking ? 0 : 22 * s);
  const float statusLeft = z.x - 16 * s - statusWidth;
  if (!checking) ui::DrawIcon(9, ImVec2(statusLeft, mid - 8 * s), 16, kGreen, 2.6f);
  ui::DrawText(status, ImVec2(statusLeft + (checking ? 0 : 22 * s), mid - ui::LineHeight(status) / 2),
               checking ? 0xff7accf4 : kGreen, statusText);

  const float column = statusLeft - 14 * s - (c.x + 72 * s);
  if (checking) {
    ui::DrawText(name, ImVec2(c.x + 72 * s, mid - ui::LineHeight(name) / 2), kTitle,
                 ui::Ellipsize(name, chosenImageText, column));
  } else {
    const IsoCheck& check = *lastIsoCheck;
    const float top = mid - block / 2;
    ui::DrawText(name, ImVec2(c.x + 72 * s, top), kTitle, ui::Ellipsize(name, check.imagePath.filename().string(), column));
    const std::string details = FormatStrings(Text(259), kGameShortTitle, kReleaseRegion) + " \xC2\xB7 " +
                                GigabytesText(check.imageSize) + " GB";
    ui::DrawText(detail, ImVec2(c.x + 72 * s, top + ui::LineHeight(name) + 2 * s), kMuted,
                 ui::Ellipsize(detail, details, column));
  }
  c.y = z.y;
}

}  // namespace launcher
