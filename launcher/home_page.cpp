// The home page: the game's title, Play and Quit, a notice strip, the last session, and the
// achievements, settings and update cards.
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app.h"
#include "platform/platform.h"
#include "version.h"

namespace launcher {

namespace {

constexpr uint32_t kWhite = 0xfff7f2ee, kMuted = 0xffc4b4a9, kAccent = 0xff4bb0e8, kInk = 0xff03121a;
constexpr uint32_t kCardFill = 0xbd130b06, kCardOutline = 0x14ffffff;

const ui::TextStyle kCardTitle{3, 12, 0.12f};
const ui::TextStyle kCount{6, 30, 0};
const ui::TextStyle kGamerscore{3, 14, 0};
const ui::TextStyle kEmpty{0, 14, 0};
const ui::TextStyle kChip{2, 13, 0};
const ui::TextStyle kUpdateFirst{2, 15, 0};
const ui::TextStyle kSmall{0, 13, 0};
const ui::TextStyle kTitleFirst{3, 14, 0.24f};
const ui::TextStyle kTitleSecond{6, 96, 0.01f};
const ui::TextStyle kSubtitle{0, 16, 0};
const ui::TextStyle kPlay{6, 28, 0.06f};
const ui::TextStyle kQuit{2, 16, 0};
const ui::TextStyle kNoticeText{1, 14, 0};

// The two parts of the game's title as the home page shows them.
constexpr const char* kTitleFirstWords = "Veskara";
constexpr const char* kTitleRest = "Veskara";

float LH(const ui::TextStyle& s) { return ui::LineHeight(s); }

}  // namespace

// One card of the right column; true when it was pressed.
bool HomeCard(const char* id, ImVec2 min, ImVec2 max, const char* title, bool interactive) {
  const float s = ui::Scale();
  ui::Interaction it;
  if (interactive) it = ui::Interact(id, min, max);
  ui::FillRect(min, max, it.hovered ? ui::Brighten(kCardFill) : kCardFill, 12);
  ui::StrokeRect(min, max, kCardOutline, 12, 1);
  if (title) {
    ui::DrawText(kCardTitle, ImVec2(min.x + 20 * s, min.y + 18 * s), kMuted, title);
    if (interactive)
      ui::DrawIcon(41, ImVec2(max.x - 36 * s, min.y + 18 * s + (LH(kCardTitle) - 16 * s) / 2), 16, kMuted, 2);
  }
  if (it.focused) ui::DrawFocusRing(min, max, 12);
  return it.pressed;
}

void App::HomeNotice(ImVec2 min, ImVec2 max, bool error, const std::string& message, const char* link, int action) {
  const float s = ui::Scale();
  const uint32_t fill = error ? 0xff1c1f3a : 0xff1f2817, accent = error ? 0xff6b7bf0 : 0xff89c45b;
  ui::FillRect(min, max, fill, 10);
  ui::StrokeRect(min, max, ui::WithAlpha(accent, 0.55f), 10, 1);
  const float cy = (min.y + max.y) / 2;
  ui::DrawIcon(error ? 21 : 9, ImVec2(min.x + 16 * s, cy - 10 * s), 20, accent, 2);
  ui::DrawText(kNoticeText, ImVec2(min.x + 48 * s, min.y), kWhite, message, max.y - min.y);
  if (!link || !*link) return;
  const ui::TextStyle linkStyle{2, 14, 0};
  const float linkWidth = ui::MeasureText(linkStyle, link).x;
  const float x = std::max(max.x - 16 * s - (linkWidth + 20 * s),
                           min.x + 48 * s + ui::MeasureText(kNoticeText, message).x + 24 * s);
  if (ui::TextLink("notice", ImVec2(x, cy - LH(linkStyle) / 2), link, 14)) {
    if (action == 12)
      platform::OpenWithDesktop((exeFolder / "logs").string());
    else
      ShowPage(action, false);
  }
}

void App::HomePage(ImVec2 min, ImVec2 max) {
  const float s = ui::Scale();
  // Right column.
  const float cardRight = max.x - 32 * s, cardLeft = cardRight - 340 * s;
  float top = min.y + 28 * s;
  float bottom = top + (18 + 10 + 10 + 8 + 8 + 18) * s + LH(kCardTitle) + LH(kCount);
  if (HomeCard("##achievements", ImVec2(cardLeft, top), ImVec2(cardRight, bottom), Text(19), true))
    ShowPage(Achievements, false);
  const float contentLeft = cardLeft + 20 * s, contentRight = cardRight - 20 * s;
  const float lineTop = top + 18 * s + LH(kCardTitle) + 10 * s;
  if (!achievements || achievements->achievements.empty()) {
    ui::DrawWrappedText(kEmpty, ImVec2(contentLeft, lineTop), contentRight - contentLeft, 1.4f, kMuted, Text(21));
  } else {
    const auto& list = achievements->achievements;
    int unlocked = 0;
    int64_t earned = 0, total = 0;
    for (const auto& a : list) {
      unlocked += a.unlocked_at != 0;
      total += a.gamerscore;
      if (a.unlocked_at != 0) earned += a.gamerscore;
    }
    char count[64], score[96];
    std::snprintf(count, sizeof count, "%d / %d", unlocked, static_cast<int>(list.size()));
    std::snprintf(score, sizeof score, "%lld / %lld G", static_cast<long long>(earned), static_cast<long long>(total));
    ui::DrawText(kCount, ImVec2(contentLeft, lineTop), kWhite, count);
    ui::DrawText(kGamerscore,
                 ImVec2(contentRight - ui::MeasureText(kGamerscore, score).x, lineTop + (30 * 1.193f - 14 * 1.024f) * s),
                 kAccent, score);
    const float barTop = lineTop + LH(kCount) + 10 * s;
    ui::DrawProgressBar(ImVec2(contentLeft, barTop), ImVec2(contentRight, barTop + 8 * s),
                        list.empty() ? 0.0f : static_cast<float>(unlocked) / list.size(), 0x1fffffff, kAccent);
  }

  // Settings card: chips of the chosen settings.
  top = bottom + 12 * s;
  std::vector<std::string> chips;
  const Size screen = options.GameScreenSize();
  chips.push_back(std::to_string(screen.width) + " \xC3\x97 " + std::to_string(screen.height));
  chips.push_back(Text(options.display_mode == 0 ? 27 : options.display_mode == 1 ? 28 : 29));
  chips.push_back(options.brevane ? "Brevane" : "Xenos");
  for (const auto& [value, fps] : FrameRateChoices(options.SelectedMonitor(), options.any_frame_rate))
    if (value == options.frame_rate) {
      chips.push_back(std::to_string(fps) + " FPS");
      break;
    }
  if (options.brevane) {
    if (options.scaling == 3) {
      chips.push_back("FSR 3.1");
    } else if (options.scaling == 4) {
      chips.push_back(options.upscaling_quality == 0 ? "DLAA" : "DLSS");
    } else {
      if (options.scaling == 1) chips.push_back("FSR 1");
      if (options.scaling == 2) chips.push_back("NIS");
      if (options.antialiasing == 0) chips.push_back("SMAA");
      if (options.antialiasing == 1) chips.push_back("FXAA");
    }
  } else if (!options.no_msaa) {
    chips.push_back("2\xC3\x97 MSAA");
  }
  struct Placed {
    ImVec2 min, max;
  };
  std::vector<Placed> placed;
  const float chipHeight = LH(kChip) + 10 * s;
  float x = cardLeft + 20 * s, y = top + 18 * s + LH(kCardTitle) + 12 * s;
  for (size_t i = 0; i < chips.size(); ++i) {
    const float w = ui::MeasureText(kChip, chips[i]).x + 20 * s;
    if (i > 0 && x + w > cardRight - 20 * s) {
      x = cardLeft + 20 * s;
      y += chipHeight + 6 * s;
    }
    placed.push_back({ImVec2(x, y), ImVec2(x + w, y + chipHeight)});
    x += w + 6 * s;
  }
  bottom = y + chipHeight + 18 * s;
  if (HomeCard("##settings", ImVec2(cardLeft, top), ImVec2(cardRight, bottom), Text(380), true))
    ShowPage(SettingsVideo, false);
  for (size_t i = 0; i < chips.size(); ++i) {
    ui::FillRect(placed[i].min, placed[i].max, 0x1affffff, 4);
    ui::DrawText(kChip, ImVec2(placed[i].min.x + 10 * s, placed[i].min.y), kWhite, chips[i],
                 placed[i].max.y - placed[i].min.y);
  }

  // Update card.
  top = bottom + 12 * s;
  bottom = top + 32 * s + LH(kUpdateFirst) + 2 * s + LH(kSmall);
  const bool updatesKnown = !releaseListUrl.empty();
  if (HomeCard("##updates", ImVec2(cardLeft, top), ImVec2(cardRight, bottom), nullptr, updatesKnown) && updatesKnown)
    ShowPage(Updates, false);
  const Release* newer = updateCheck ? updateCheck->NewerRelease(ParseVersion(kReleaseVersion)) : nullptr;
  const float cy = (top + bottom) / 2;
  ui::FillRect(ImVec2(cardLeft + 20 * s, cy - 5 * s), ImVec2(cardLeft + 30 * s, cy + 5 * s),
               newer ? kAccent : 0xff89c45b, 5);
  char first[128], second[192];
  if (newer) {
    std::string tag = newer->tag;
    if (tag.size() > 1 && (tag[0] == 'v' || tag[0] == 'V')) tag.erase(0, 1);
    std::snprintf(first, sizeof first, Text(233), tag.c_str());
  } else {
    std::snprintf(first, sizeof first, "%s", Text(381));
  }
  if (updatesKnown)
    std::snprintf(second, sizeof second, Text(382), kReleaseVersion, LastCheckText().c_str());
  else
    std::snprintf(second, sizeof second, "%s", Text(217));
  const float textLeft = cardLeft + 44 * s, textWidth = cardRight - 20 * s - textLeft;
  ui::DrawText(kUpdateFirst, ImVec2(textLeft, top + 16 * s), kWhite, ui::Ellipsize(kUpdateFirst, first, textWidth));
  ui::DrawText(kSmall, ImVec2(textLeft, top + 16 * s + LH(kUpdateFirst) + 2 * s), kMuted,
               ui::Ellipsize(kSmall, second, textWidth));

  // Left side.
  const float left = min.x + 56 * s;
  const ImVec2 noticeMin(left, min.y + 28 * s), noticeMax(left + 620 * s, min.y + 80 * s);
  if (gameExitCode != 0) {
    char code[16], message[256];
    if (gameExitCode < 0x10000)
      std::snprintf(code, sizeof code, "%u", gameExitCode);
    else
      std::snprintf(code, sizeof code, "0x%08X", gameExitCode);
    std::snprintf(message, sizeof message, Text(299), code);
    HomeNotice(noticeMin, noticeMax, true, message, Text(300), 12);
  } else if (!homeNotice.empty()) {
    HomeNotice(noticeMin, noticeMax, homeNoticeError, homeNotice, nullptr, 0);
  } else if (!updatedFromVersion.empty()) {
    char message[128];
    std::snprintf(message, sizeof message, Text(232), kReleaseVersion);
    HomeNotice(noticeMin, noticeMax, false, message, Text(234), Updates);
  }

  const float sessionTop = max.y - 44 * s - LH(kSmall);
  const float buttonTop = sessionTop - 18 * s - 68 * s;
  const float subtitleTop = buttonTop - 28 * s - LH(kSubtitle);
  const float titleBox = 96 * 0.95f * s;
  const float titleTop = subtitleTop - 14 * s - titleBox;
  const float firstTop = titleTop - 4 * s - LH(kTitleFirst);
  ui::DrawText(kTitleFirst, ImVec2(left, firstTop), kAccent, ui::ToUpper(kTitleFirstWords));
  ui::DrawText(kTitleSecond, ImVec2(left, titleTop), kWhite, ui::ToUpper(kTitleRest), titleBox);
  ui::DrawText(kSubtitle, ImVec2(left, subtitleTop), 0xffded1c8, Text(16));

  // Play and Quit.
  const std::string play = ui::ToUpper(Text(18));
  const float glyph = ui::ButtonGlyphSize(0, 30);
  const float playWidth = (44 + 14 + 44) * s + glyph + ui::MeasureText(kPlay, play).x;
  const ImVec2 playMin(left, buttonTop), playMax(left + playWidth, buttonTop + 68 * s);
  const ImGuiID playId = ImGui::GetID("##play");
  const ui::Interaction playIt = ui::InteractId(playId, playMin, playMax);
  firstFocusId = playId;
  ui::FillRect(playMin, playMax, playIt.hovered ? ui::Brighten(kAccent) : kAccent, 10);
  const float buttonCentre = buttonTop + 34 * s;
  ui::DrawButtonGlyph(0, ImVec2(left + 44 * s, buttonCentre - 15 * s), 30, true);
  ui::DrawText(kPlay, ImVec2(left + 44 * s + glyph + 14 * s, buttonTop), kInk, play, 68 * s);
  if (playIt.focused) ui::DrawFocusRing(playMin, playMax, 10);
  if (playIt.pressed) request = Request::Play;

  const char* quit = Text(17);
  const float quitLeft = playMax.x + 14 * s;
  const ImVec2 quitMin(quitLeft, buttonTop),
      quitMax(quitLeft + 52 * s + ui::MeasureText(kQuit, quit).x, buttonTop + 68 * s);
  const ui::Interaction quitIt = ui::Interact("##quit", quitMin, quitMax);
  ui::FillRect(quitMin, quitMax, quitIt.hovered ? ui::Brighten(0x99130b06) : 0x99130b06, 10);
  ui::StrokeRect(quitMin, quitMax, 0x2effffff, 10, 1);
  ui::DrawText(kQuit, ImVec2(quitLeft + 26 * s, buttonTop), kWhite, quit, 68 * s);
  if (quitIt.focused) ui::DrawFocusRing(quitMin, quitMax, 10);
  if (quitIt.pressed) request = Request::Close;

  ui::DrawText(kSmall, ImVec2(left, sessionTop), kMuted, LastSessionText());
}

std::string App::LastCheckText() const {
  if (options.launcher_last_update_check <= 0) return Text(22);
  if (options.launcher_last_update_check > 253402300799LL) return {};  // past the year 9999
  const int64_t fileTime = options.launcher_last_update_check * 10000000LL + 116444736000000000LL;
  std::string text = FormatDate(fileTime, language);
  const std::time_t seconds = static_cast<std::time_t>(options.launcher_last_update_check);
  std::tm local{};
  if (localtime_r(&seconds, &local)) {
    char time[16];
    std::snprintf(time, sizeof time, " %02d:%02d", local.tm_hour, local.tm_min);
    text += time;
  }
  return text;
}

}  // namespace launcher
