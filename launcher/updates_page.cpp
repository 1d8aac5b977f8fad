// The updates page: the installed version, the last check and what it found, the button that
// checks or installs, the update's progress, the check-on-start choice, and the release notes.
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>

#include "app.h"
#include "platform/platform.h"
#include "release_notes.h"
#include "version.h"

namespace launcher {

namespace {

constexpr uint32_t kLight = 0xFFF7F2EE, kMuted = 0xFFC4B4A9, kBody = 0xFFDED1C8, kAccent = 0xFF4BB0E8,
                   kGreen = 0xFF89C45B, kRed = 0xFF6B7BF0, kInk = 0xFF03121A, kCard = 0xBD130B06;
constexpr double kMebibyte = 1048576.0;

// The date of a release's "published" text in the launcher language; its first ten characters
// when it is not a full date and time.
std::string PublishedDate(const std::string& published, int language) {
  int year, month, day, hour, minute, second;
  if (std::sscanf(published.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute, &second) == 6) {
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    const int64_t seconds = timegm(&utc);
    if (seconds >= 0) return FormatDate(static_cast<uint64_t>(seconds) * 10000000ULL + 116444736000000000ULL, language);
  }
  return published.substr(0, 10);
}

// A tag as a version to show: "v1.0.0" reads 1.0.0; a lone "v" stays.
std::string ShownVersion(const std::string& tag) {
  if (tag.size() > 1 && (tag[0] == 'v' || tag[0] == 'V')) return tag.substr(1);
  return tag;
}

}  // namespace

void App::UpdatesPage(ImVec2 min, ImVec2 max) {
  const float s = ui::Scale();
  const Version running = ParseVersion(kReleaseVersion);
  const bool enabled = !releaseListUrl.empty();
  const bool checking = updateCheckTask.has_value();
  const Release* newer = updateCheck ? updateCheck->NewerRelease(running) : nullptr;
  const bool failed = updateCheck && !updateCheck->ok && !checking;
  const UpdateProgress job = update.Progress();
  const bool jobBusy = job.state >= UpdateProgress::Downloading && job.state <= UpdateProgress::Done;
  const bool jobShown = job.state >= UpdateProgress::Downloading && job.state <= UpdateProgress::Failed;

  ui::DrawText({6, 40, 0}, ImVec2(min.x + 40 * s, min.y + 24 * s), kLight, ui::ToUpper(Text(212)), 40 * s);

  // What the status card says.
  char title[96], description[512];
  uint32_t tile = 0, iconColour = 0, descriptionColour = kMuted;
  int icon = 0;
  bool spinner = false;
  if (!enabled) {
    std::snprintf(title, sizeof title, Text(9), kReleaseVersion);
    std::snprintf(description, sizeof description, "%s", Text(217));
    tile = ui::WithAlpha(kGreen, 0.16f), icon = 9, iconColour = kGreen;
  } else if (checking) {
    std::snprintf(title, sizeof title, "%s", Text(426));
    std::snprintf(description, sizeof description, "%s", Text(427));
    tile = ui::WithAlpha(kAccent, 0.14f), spinner = true;
  } else if (newer) {
    std::snprintf(title, sizeof title, Text(233), ShownVersion(newer->tag).c_str());
    char size[32];
    std::snprintf(size, sizeof size, "%.1f", static_cast<double>(newer->archiveSize) / kMebibyte);
    char published[160];
    std::snprintf(published, sizeof published, Text(226), PublishedDate(newer->published, language).c_str(), size);
    std::snprintf(description, sizeof description, "%s", published);
    tile = kAccent, icon = 13, iconColour = kInk;
  } else if (failed) {
    std::snprintf(title, sizeof title, "%s", Text(428));
    if (updateCheck->rateLimited)
      std::snprintf(description, sizeof description, "%s", Text(225));
    else
      std::snprintf(description, sizeof description, Text(224), updateCheck->error.c_str());
    tile = ui::WithAlpha(kRed, 0.16f), icon = 21, iconColour = kRed, descriptionColour = kRed;
  } else if (updateCheck) {
    std::snprintf(title, sizeof title, "%s", Text(381));
    std::snprintf(description, sizeof description, "%s", Text(214));
    tile = ui::WithAlpha(kGreen, 0.16f), icon = 9, iconColour = kGreen;
  } else {
    std::snprintf(title, sizeof title, Text(9), kReleaseVersion);
    std::snprintf(description, sizeof description, "%s", Text(219));
    tile = ui::WithAlpha(kAccent, 0.14f), icon = 5, iconColour = kAccent;
  }

  // Status card: measured first, then drawn behind its contents.
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float cardLeft = min.x + 40 * s, cardRight = min.x + 560 * s, cardTop = min.y + 80 * s;
  const float contentLeft = cardLeft + 24 * s, contentWidth = 472 * s;
  const ui::TextStyle titleStyle{6, 26, 0}, descriptionStyle{0, 14, 0};
  const float textLeft = contentLeft + 56 * s + 16 * s, textWidth = cardRight - 24 * s - textLeft;
  const float titleBox = 26 * s * 1.1f;
  const float descriptionHeight =
      ui::DrawWrappedText(descriptionStyle, ImVec2(textLeft, 0), textWidth, 1.35f, descriptionColour, description, false);
  const float textHeight = titleBox + 4 * s + descriptionHeight;
  const float rowHeight = std::max(56 * s, textHeight);
  const float rowTop = cardTop + 24 * s;
  const float tilesTop = rowTop + rowHeight + 18 * s;
  const float tileHeight = 12 * s + ui::LineHeight({3, 12, 0.1f}) + 4 * s + ui::LineHeight({5, 20, 0}) + 12 * s;
  float bottom = tilesTop + tileHeight;
  const float buttonTop = bottom + 18 * s;
  if (enabled) bottom = buttonTop + 56 * s;
  const ui::TextStyle lineStyle{0, 13, 0};
  const float lineTop = bottom + 14 * s;
  if (jobShown) bottom = lineTop + ui::LineHeight(lineStyle) + (job.state == UpdateProgress::Failed ? 0 : 8 * s + 6 * s);
  const float cardBottom = bottom + 24 * s;
  ui::FillRect(ImVec2(cardLeft, cardTop), ImVec2(cardRight, cardBottom), kCard, 14);
  ui::StrokeRect(ImVec2(cardLeft, cardTop), ImVec2(cardRight, cardBottom), 0x1AFFFFFF, 14, 1);

  // Icon tile and text.
  const float tileTop = rowTop + (rowHeight - 56 * s) / 2;
  ui::FillRect(ImVec2(contentLeft, tileTop), ImVec2(contentLeft + 56 * s, tileTop + 56 * s), tile, 12);
  if (spinner) {
    const ImVec2 centre(contentLeft + 28 * s, tileTop + 28 * s);
    const float t = static_cast<float>(ImGui::GetTime());
    draw->PathArcTo(centre, 10.5f * s, 5 * t, 5 * t + 4.7f, 32);
    draw->PathStroke(kAccent, 0, 2.4f * s);
  } else {
    ui::DrawIcon(icon, ImVec2(contentLeft + 14 * s, tileTop + 14 * s), 28, iconColour, 2.4f);
  }
  const float textTop = rowTop + (rowHeight - textHeight) / 2;
  ui::DrawText(titleStyle, ImVec2(textLeft, textTop), kLight, ui::Ellipsize(titleStyle, title, textWidth), titleBox);
  ui::DrawWrappedText(descriptionStyle, ImVec2(textLeft, textTop + titleBox + 4 * s), textWidth, 1.35f,
                      descriptionColour, description);

  // The two tiles: installed version and last check.
  const float tileWidth = (contentWidth - 10 * s) / 2;
  const ui::TextStyle labelStyle{3, 12, 0.1f}, valueStyle{5, 20, 0};
  const std::string lastCheck = options.launcher_last_update_check < 1 ? Text(22) : LastCheckText();
  const char* labels[2] = {Text(430), Text(429)};
  const std::string values[2] = {kReleaseVersion, lastCheck};
  for (int i = 0; i < 2; ++i) {
    const float left = contentLeft + i * (tileWidth + 10 * s);
    ui::FillRect(ImVec2(left, tilesTop), ImVec2(left + tileWidth, tilesTop + tileHeight), 0x0DFFFFFF, 8);
    const float inner = tileWidth - 28 * s;
    ui::DrawText(labelStyle, ImVec2(left + 14 * s, tilesTop + 12 * s), kMuted,
                 ui::Ellipsize(labelStyle, ui::ToUpper(labels[i]), inner));
    const float valueTop = tilesTop + 12 * s + ui::LineHeight(labelStyle) + 4 * s;
    const std::string value = ui::Ellipsize(valueStyle, values[i], inner);
    ui::DrawText(valueStyle, ImVec2(left + 14 * s, valueTop), kLight, value);
    if (i == 0) {
      char note[64];
      std::snprintf(note, sizeof note, Text(10), kLauncherVersion);
      const ui::TextStyle noteStyle{0, 13, 0};
      const float noteLeft = left + 14 * s + ui::MeasureText(valueStyle, value).x + 10 * s;
      if (noteLeft + ui::MeasureText(noteStyle, note).x <= left + tileWidth - 12 * s)
        ui::DrawText(noteStyle, ImVec2(noteLeft, valueTop + 20 * s * 1.193f - 13 * s * 1.024f), kMuted, note);
    }
  }

  // The action button: install the newer release, or check.
  if (enabled) {
    const ImVec2 b0(contentLeft, buttonTop), b1(contentLeft + contentWidth, buttonTop + 56 * s);
    const bool buttonEnabled = !jobBusy && !checking;
    const ImGuiID id = ImGui::GetID("##update_button");
    const ui::Interaction button = ui::Interact("##update_button", b0, b1, buttonEnabled);
    firstFocusId = id;
    uint32_t fill = button.hovered ? ui::Brighten(kAccent) : kAccent;
    if (!buttonEnabled) fill = ui::WithAlpha(fill, 0.6f);
    ui::FillRect(b0, b1, fill, 10);
    const char* label = newer ? Text(227) : checking ? Text(426) : updateCheck ? Text(432) : Text(213);
    const ui::TextStyle labelStyle2{6, 20, 0.05f};
    const std::string upper = ui::ToUpper(label);
    const float glyph = ui::ButtonGlyphSize(0, 26);
    const float contentsWidth = glyph + 12 * s + ui::MeasureText(labelStyle2, upper).x;
    const float x = (b0.x + b1.x - contentsWidth) / 2, centreY = (b0.y + b1.y) / 2;
    ui::DrawButtonGlyph(0, ImVec2(x, centreY - 13 * s), 26, true);
    ui::DrawText(labelStyle2, ImVec2(x + glyph + 12 * s, b0.y), kInk, upper, 56 * s);
    if (button.focused) ui::DrawFocusRing(b0, b1, 10);
    if (button.pressed) {
      if (newer)
        update.Start(*newer, exeFolder);
      else
        CheckForUpdatesNow();
    }
  }

  // The update's progress.
  if (jobShown) {
    char line[512];
    uint32_t colour = kBody;
    if (job.state == UpdateProgress::Failed) {
      char reason[384];
      switch (job.failure) {
        case UpdateProgress::FileInUse: std::snprintf(reason, sizeof reason, Text(238), job.file.c_str()); break;
        case UpdateProgress::ChecksumMismatch: std::snprintf(reason, sizeof reason, "%s", Text(237)); break;
        case UpdateProgress::NoChecksum: std::snprintf(reason, sizeof reason, "%s", Text(236)); break;
        default: std::snprintf(reason, sizeof reason, "%s", job.message.c_str()); break;
      }
      std::snprintf(line, sizeof line, Text(231), reason);
      colour = kRed;
    } else if (job.state == UpdateProgress::Downloading) {
      char done[32], total[32];
      std::snprintf(done, sizeof done, "%.1f", static_cast<double>(job.bytesDone) / kMebibyte);
      std::snprintf(total, sizeof total, "%.1f", static_cast<double>(job.bytesTotal) / kMebibyte);
      std::snprintf(line, sizeof line, Text(228), done, total);
    } else {
      std::snprintf(line, sizeof line, "%s", job.state == UpdateProgress::Verifying ? Text(229) : Text(230));
    }
    ui::DrawText(lineStyle, ImVec2(contentLeft, lineTop), colour, ui::Ellipsize(lineStyle, line, contentWidth));
    if (job.state != UpdateProgress::Failed) {
      const float barTop = lineTop + ui::LineHeight(lineStyle) + 8 * s;
      const float fraction = job.state == UpdateProgress::Downloading && job.bytesTotal > 0
                                 ? static_cast<float>(static_cast<double>(job.bytesDone) / job.bytesTotal)
                                 : 1.0f;
      ui::DrawProgressBar(ImVec2(contentLeft, barTop), ImVec2(contentLeft + contentWidth, barTop + 6 * s), fraction,
                          0x1FFFFFFF, kAccent);
    }
  }

  // Options card: check on start, and the full history.
  if (enabled) {
    const float top = cardBottom + 16 * s;
    const ui::TextStyle firstStyle{3, 15, 0}, secondStyle{0, 13, 0};
    const float rowH = ui::LineHeight(firstStyle) + 2 * s + ui::LineHeight(secondStyle);
    const float linkHeight = 14 * s * 1.424f;
    const float optionsBottom = top + 18 * s + rowH + 14 * s + linkHeight + 18 * s;
    ui::FillRect(ImVec2(cardLeft, top), ImVec2(cardRight, optionsBottom), kCard, 14);
    ui::StrokeRect(ImVec2(cardLeft, top), ImVec2(cardRight, optionsBottom), 0x14FFFFFF, 14, 1);
    const ImVec2 r0(cardLeft + 20 * s, top + 18 * s), r1(cardRight - 20 * s, top + 18 * s + rowH);
    const ui::Interaction row = ui::Interact("##check_on_start", r0, r1);
    if (row.pressed) {
      options.launcher_check_updates = !options.launcher_check_updates;
      SaveOptionsOrWarn();
    }
    ui::DrawText(firstStyle, r0, kLight, Text(218));
    ui::DrawText(secondStyle, ImVec2(r0.x, r0.y + ui::LineHeight(firstStyle) + 2 * s), kMuted, Text(219));
    const ImVec2 box0(r1.x - 22 * s, (r0.y + r1.y) / 2 - 11 * s), box1(r1.x, (r0.y + r1.y) / 2 + 11 * s);
    if (options.launcher_check_updates) {
      ui::FillRect(box0, box1, kAccent, 4);
      ui::DrawIcon(9, ImVec2(box0.x + 3 * s, box0.y + 3 * s), 16, kInk, 3);
    } else {
      ui::FillRect(box0, box1, 0x99130B06, 4);
      ui::StrokeRect(box0, box1, 0x5AFFFFFF, 4, 1.5f);
    }
    if (row.focused) ui::DrawFocusRing(r0, r1, 6);
    if (ui::TextLink("##history", ImVec2(r0.x, r1.y + 14 * s), Text(239), 14))
      platform::OpenWithDesktop(ReleasesWebPageUrl());
  }

  // Notes card.
  const ImVec2 n0(min.x + 584 * s, min.y + 24 * s), n1(max.x - 40 * s, max.y - 20 * s);
  if (n1.x - n0.x < 100 * s || n1.y - n0.y < 100 * s) return;
  ui::FillRect(n0, n1, kCard, 14);
  ui::StrokeRect(n0, n1, 0x14FFFFFF, 14, 1);
  const ui::TextStyle notesTitle{6, 24, 0};
  ui::DrawText(notesTitle, ImVec2(n0.x + 24 * s, n0.y + 24 * s), kLight, ui::ToUpper(Text(431)));
  std::vector<const Release*> shown;
  if (updateCheck && updateCheck->ok) {
    for (const Release& release : updateCheck->releases)
      if (running < release.version) shown.push_back(&release);
    if (shown.empty())
      if (const Release* current = updateCheck->FindRelease(running)) shown.push_back(current);
  }
  if (!shown.empty()) {
    const std::string when = shown[0]->tag + " \xC2\xB7 " + PublishedDate(shown[0]->published, language);
    const ui::TextStyle whenStyle{0, 13, 0};
    ui::DrawText(whenStyle,
                 ImVec2(n1.x - 24 * s - ui::MeasureText(whenStyle, when).x, n0.y + 24 * s + 24 * s * 1.193f - 13 * s * 1.024f),
                 kMuted, when);
  }
  const ImVec2 a0(n0.x + 24 * s, n0.y + 24 * s + ui::LineHeight(notesTitle) + 16 * s), a1(n1.x - 16 * s, n1.y - 24 * s);
  if (shown.empty()) {
    const char* text = !enabled ? Text(217) : checking ? Text(223) : Text(221);
    ui::DrawWrappedText({0, 15, 0}, a0, (n1.x - n0.x) - 48 * s, 1.5f, kBody, text);
    return;
  }
  ui::BeginScrollArea("##notes", a0, a1);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x - 16 * s;
  const ui::TextStyle headerStyle{3, 12, 0.1f};
  float y = origin.y;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown.size() > 1) {
      if (y > origin.y) y += 18 * s;
      char header[96];
      std::snprintf(header, sizeof header, running < shown[i]->version ? Text(222) : Text(220), shown[i]->tag.c_str());
      ui::DrawText(headerStyle, ImVec2(origin.x, y), kMuted, header);
      y += ui::LineHeight(headerStyle) + 12 * s;
    }
    y += DrawReleaseNotes(shown[i]->body, ImVec2(origin.x, y), width, true);
  }
  ImGui::Dummy(ImVec2(width, y - origin.y));
  ui::EndScrollArea();
}

}  // namespace launcher
