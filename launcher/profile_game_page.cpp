// One game of the current profile: a header band with the way back, the share of the game's
// gamerscore earned, its title and totals and three filters, and its achievements as cards on
// which an unlocked achievement is pinned to the profile's showcase or unpinned.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app.h"
#include "profile_style.h"

namespace launcher {

using namespace profile_style;

namespace {

// The showcase's name of an achievement: the title id in eight upper-case digits, a colon, the id.
std::string ShowcaseKey(uint32_t titleId, uint32_t achievementId) {
  char key[32];
  std::snprintf(key, sizeof key, "%08X:%u", titleId, achievementId);
  return key;
}

}  // namespace

void App::ProfileGamePage(ImVec2 min, ImVec2 max) {
  const float s = ui::Scale();
  launcher::Profile* profile = profileStore.FindProfile(profileStore.current);
  if (!profile) {
    ShowPage(Home, false);
    return;
  }
  const std::vector<launcher::ProfileGame>& games = profileGames.games();
  if (games.empty()) {
    ShowPage(Profile, false);
    return;
  }
  if (profileGameIndex >= games.size()) profileGameIndex = 0;
  const size_t gameIndex = static_cast<size_t>(profileGameIndex);
  const launcher::ProfileGame& game = games[gameIndex];
  const uint32_t accent = TileColors(game.accent).accent;
  const auto& info = game.achievements;
  const int32_t U = info ? info->unlocked_count : 0;
  const int32_t T = info ? static_cast<int32_t>(info->achievements.size()) : 0;
  const int32_t E = info ? info->unlocked_gamerscore : 0;
  const int32_t G = info ? info->total_gamerscore : 0;
  const bool popupOpen = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);

  const ImVec2 bandMin(min.x + 40 * s, min.y + 24 * s), bandMax(max.x - 40 * s, min.y + 24 * s + 96 * s);
  const float middle = (bandMin.y + bandMax.y) / 2;
  ui::FillRect(bandMin, bandMax, kPanel, 14);
  ui::StrokeRect(bandMin, bandMax, kPanelOutline, 14, 1);
  ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);

  const ui::ButtonStyle back = PillButton(1, 'B', ui::TextStyle{3, 15, 0}, 44, 16, 22, 22, 8);
  const float backWidth = ui::ButtonWidth(back, Text(347));
  const float backLeft = bandMin.x + 20 * s;
  const bool backPressed = ui::Button("##back", ImVec2(backLeft, middle - 22 * s), back, Text(347)).pressed;

  const float ringLeft = backLeft + backWidth + 24 * s;
  const ImVec2 ringCentre(ringLeft + 30 * s, middle);
  const double share = G > 0 ? static_cast<double>(E) * 100.0 / G : 0.0;
  const int percent = static_cast<int>(std::round(share));
  ui::DrawProgressRing(ringCentre, 28, 5, static_cast<float>(percent) / 100.0f, 0x1FFFFFFF, accent);
  const ui::TextStyle percentStyle{3, 14, 0};
  const std::string percentText = std::to_string(percent) + "%";
  const ImVec2 percentSize = ui::MeasureText(percentStyle, percentText);
  ui::DrawText(percentStyle, ImVec2(ringCentre.x - percentSize.x / 2, ringCentre.y - percentSize.y / 2), kText, percentText);

  // Filter chips from the right: All, Locked, Unlocked.
  const ui::TextStyle chipStyle{3, 14, 0};
  float chipRight = bandMax.x - 20 * s;
  for (const int chip : {2, 1, 0}) {
    const std::string label = chip == 2 ? std::string(Text(410)) : FillNumber(Text(chip == 1 ? 203 : 202), chip == 1 ? T - U : U);
    const float chipWidth = ui::MeasureText(chipStyle, label).x + 32 * s;
    const ImVec2 chipMin(chipRight - chipWidth, middle - 20 * s), chipMax(chipRight, middle + 20 * s);
    ImGui::PushID(chip);
    const ui::Interaction it = ui::Interact("##filter", chipMin, chipMax, true);
    ImGui::PopID();
    const bool chosen = profileGameFilter == chip;
    if (chosen) {
      ui::FillRect(chipMin, chipMax, kAccent, 20);
    } else {
      ui::FillRect(chipMin, chipMax, it.hovered ? ui::Brighten(kQuiet) : kQuiet, 20);
      ui::StrokeRect(chipMin, chipMax, kQuietOutline, 20, 1);
    }
    ui::DrawText(chipStyle, ImVec2(chipMin.x + 16 * s, chipMin.y), chosen ? kOnAccent : kText, label, 40 * s);
    if (it.pressed) profileGameFilter = chip;
    chipRight = chipMin.x - 8 * s;
  }
  const float glyphWidth = ui::ButtonGlyphSize(2, 24);
  const float glyphLeft = chipRight + 8 * s - 8 * s - glyphWidth;
  ui::DrawButtonGlyph(2, ImVec2(glyphLeft, middle - 12 * s), 24, false);
  if (!popupOpen && ui::ButtonPressed(2)) profileGameFilter = (profileGameFilter + 1) % 3;
  ImGui::PopItemFlag();

  // Title and totals.
  const ui::TextStyle titleStyle{6, 34, 0}, summaryStyle{0, 13, 0};
  const float textLeft = ringLeft + 82 * s;
  const float room = glyphLeft - 20 * s - textLeft;
  const float L34 = ui::LineHeight(titleStyle), L13 = ui::LineHeight(summaryStyle);
  const float titleTop = middle - (L34 - 6 * s + L13) / 2 - 3 * s;
  ui::DrawText(titleStyle, ImVec2(textLeft, titleTop), kText, ui::Ellipsize(titleStyle, ui::ToUpper(game.name), room));
  std::string totals = Text(497);
  for (const int32_t value : {U, T, E, G}) totals = FillNumber(totals, value);
  totals += " \xC2\xB7 " + FillNumber(Text(498), static_cast<int64_t>(profile->showcase.size()));
  ui::DrawText(summaryStyle, ImVec2(textLeft, titleTop + L34 - 6 * s), kMuted, ui::Ellipsize(summaryStyle, totals, room));

  if (backPressed) {
    profileSection = MyGames;
    ShowPage(Profile, false);
    return;
  }
  if (!info) return;

  std::vector<size_t> shown;
  for (size_t i = 0; i < info->achievements.size(); ++i) {
    const bool unlocked = info->achievements[i].unlocked_at != 0;
    if (profileGameFilter == 2 || (profileGameFilter == 0) == unlocked) shown.push_back(i);
  }
  std::stable_partition(shown.begin(), shown.end(), [&](size_t i) { return info->achievements[i].unlocked_at != 0; });
  const ImVec2 listMin(bandMin.x, bandMax.y + 16 * s), listMax(bandMax.x, max.y - 20 * s);
  if (shown.empty()) {
    const ui::TextStyle empty{0, 15, 0};
    ui::DrawText(empty, ImVec2((listMin.x + listMax.x - ui::MeasureText(empty, Text(211)).x) / 2, listMin.y + 40 * s),
                 kMuted, Text(211));
    return;
  }

  ui::BeginScrollArea("##profile_game_list", listMin, listMax);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float K = (listMax.x - listMin.x) - 8 * s - (ImGui::GetCurrentWindow()->ScrollbarY ? 14 * s : 0);
  const int columns = K >= 900 * s ? 2 : 1;
  const float W = std::floor((K - 12 * s * static_cast<float>(columns - 1)) / static_cast<float>(columns));
  int toggled = -1;
  for (size_t j = 0; j < shown.size(); ++j) {
    const size_t index = shown[j];
    const Achievement& achievement = info->achievements[index];
    const size_t column = columns == 2 ? j % 2 : 0, row = columns == 2 ? j / 2 : j;
    const ImVec2 cardMin(origin.x + 4 * s + static_cast<float>(column) * (W + 12 * s),
                         origin.y + 4 * s + static_cast<float>(row) * 92 * s);
    const ImVec2 cardMax(cardMin.x + W, cardMin.y + 82 * s);
    const std::string key = ShowcaseKey(game.title_id, achievement.id);
    const bool pinned = std::find(profile->showcase.begin(), profile->showcase.end(), key) != profile->showcase.end();
    const bool starEnabled = !profileStore.read_only && (pinned || profile->showcase.size() <= 2);
    if (AchievementCard(cardMin, cardMax, achievement, GameAchievementIcon(gameIndex, index), pinned, starEnabled))
      toggled = static_cast<int>(index);
  }
  const size_t rows = (shown.size() + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns);
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(K, static_cast<float>(rows) * 92 * s + 8 * s - 10 * s));
  ui::EndScrollArea();

  if (toggled < 0) return;
  const std::string key = ShowcaseKey(game.title_id, info->achievements[static_cast<size_t>(toggled)].id);
  auto found = std::find(profile->showcase.begin(), profile->showcase.end(), key);
  if (found != profile->showcase.end())
    profile->showcase.erase(found);
  else
    profile->showcase.push_back(key);
  profileStore.WriteProfile(*profile);
}

bool App::AchievementCard(ImVec2 min, ImVec2 max, const Achievement& achievement, TextureHandle icon, bool pinned,
                          bool starEnabled) {
  const float s = ui::Scale();
  ImGui::PushID(static_cast<int>(achievement.id));
  const bool unlocked = achievement.unlocked_at != 0;
  const bool hidden = !unlocked && (achievement.flags & kAchievementShownFlag) == 0;
  const float middle = (min.y + max.y) / 2;
  const ImVec2 pinMin(max.x - 14 * s - 38 * s, middle - 19 * s), pinMax(max.x - 14 * s, middle + 19 * s);
  const bool pinActive = starEnabled && unlocked;
  ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
  const ui::Interaction star = ui::Interact("star", pinMin, pinMax, pinActive);
  ImGui::PopItemFlag();
  const ui::Interaction card = ui::Interact("card", min, max, true);
  const bool toggle = star.pressed || (card.pressed && ui::PressedWithoutMouse() && pinActive);

  ui::FillRect(min, max, card.hovered ? ui::Brighten(kPanel) : kPanel, 10);
  ui::StrokeRect(min, max, kPanelOutline, 10, 1);
  DrawAchievementIcon(icon, ImVec2(min.x + 14 * s, middle - 24 * s), ImVec2(min.x + 62 * s, middle + 24 * s), unlocked,
                      hidden);

  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 pinCentre((pinMin.x + pinMax.x) / 2, middle);
  uint32_t starColour;
  float stroke;
  if (pinned) {
    draw->AddCircleFilled(pinCentre, 19 * s, ui::WithAlpha(kAccent, 0.15f), 32);
    draw->AddCircle(pinCentre, 18.5f * s, kAccent, 32, 1 * s);
    starColour = kAccent;
    stroke = 3;
  } else {
    draw->AddCircleFilled(pinCentre, 19 * s, star.hovered ? ui::Brighten(kQuiet) : kQuiet, 32);
    draw->AddCircle(pinCentre, 18.5f * s, kQuietOutline, 32, 1 * s);
    starColour = pinActive ? 0xFFDED1C8 : ui::WithAlpha(kDisabled, 0.5f);
    stroke = 1.8f;
  }
  ui::DrawSvg("<path d='M12 3.2l2.7 5.6 6.1.8-4.5 4.2 1.1 6.1L12 17l-5.4 2.9 1.1-6.1-4.5-4.2 6.1-.8z'/>",
              ImVec2(pinCentre.x - 9 * s, pinCentre.y - 9 * s), 18, starColour, stroke);

  const ui::TextStyle scoreStyle{6, 20, 0};
  const std::string score = std::to_string(achievement.gamerscore) + " G";
  const ImVec2 scoreSize = ui::MeasureText(scoreStyle, score);
  const float scoreLeft = pinMin.x - 14 * s - scoreSize.x;
  ui::DrawText(scoreStyle, ImVec2(scoreLeft, min.y), unlocked ? kAccent : kDisabled, score, max.y - min.y);

  const ui::TextStyle titleStyle{3, 15, 0}, lineStyle{0, 13, 0}, statusStyle{3, 12, 0}, tagStyle{3, 10, 0.08f};
  const float left = min.x + 76 * s, limit = scoreLeft - 14 * s, width = limit - left;
  const float L15 = ui::LineHeight(titleStyle), L13 = ui::LineHeight(lineStyle), L12 = ui::LineHeight(statusStyle);
  const float top = middle - (L15 + L13 + L12) / 2;
  const std::string title = ui::Ellipsize(titleStyle, hidden ? std::string(Text(209)) : achievement.label, width);
  ui::DrawText(titleStyle, ImVec2(left, top), kText, title);
  if (unlocked && (achievement.flags & kAchievementShownFlag) == 0) {
    const std::string tag = ui::ToUpper(Text(399));
    const float pillLeft = left + ui::MeasureText(titleStyle, title).x + 8 * s;
    const float pillRight = pillLeft + ui::MeasureText(tagStyle, tag).x + 12 * s;
    if (pillRight < limit) {
      const float pillTop = top + (L15 - 16 * s) / 2;
      ui::FillRect(ImVec2(pillLeft, pillTop), ImVec2(pillRight, pillTop + 16 * s), 0xFF40282C, 4);
      ui::DrawText(tagStyle, ImVec2(pillLeft + 6 * s, pillTop), 0xFFF2C0C9, tag, 16 * s);
    }
  }
  const std::string second =
      hidden ? std::string(Text(210)) : unlocked ? achievement.description : achievement.unachieved_description;
  ui::DrawText(lineStyle, ImVec2(left, top + L15), kMuted, ui::Ellipsize(lineStyle, second, width));
  std::string status;
  uint32_t statusColour = kMuted;
  if (unlocked) {
    const std::string date = FormatDate(static_cast<uint64_t>(achievement.unlocked_at), language);
    status = date.empty() ? std::string(Text(205)) : FillText(Text(356), date);
    statusColour = 0xFF89C45B;
  } else {
    status = Text(206);
  }
  ui::DrawText(statusStyle, ImVec2(left, top + L15 + L13), statusColour, ui::Ellipsize(statusStyle, status, width));
  if (card.focused) ui::DrawFocusRing(min, max, 10);
  ImGui::PopID();
  return toggle;
}

}  // namespace launcher
