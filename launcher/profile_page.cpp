// The current profile's page: a header card with the avatar, name, motto, level and the progress
// to the next level, the Edit profile button, the Summary and My games tabs, and the games list.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "app.h"
#include "profile_style.h"
#include "profile_store/store_text.h"

namespace launcher {

using namespace profile_style;

void App::ProfilePage(ImVec2 min, ImVec2 max) {
  const float s = ui::Scale();
  const launcher::Profile* profile = profileStore.CurrentProfile();
  if (!profile) {
    ShowPage(Home, false);
    return;
  }
  const uint32_t G = static_cast<uint32_t>(CountAchievements().unlocked_gamerscore);
  const bool writable = !profileStore.read_only;
  const ImVec2 cardMin(min.x + 40 * s, min.y + 24 * s), cardMax(max.x - 40 * s, min.y + 136 * s);
  ui::FillRect(cardMin, cardMax, kPanel, 14);
  ui::StrokeRect(cardMin, cardMax, kPanelOutline, 14, 1);
  const float CL = cardMin.x, CR = cardMax.x, CM = (cardMin.y + cardMax.y) / 2;
  DrawAvatar(ImVec2(CL + 20 * s, CM - 40 * s), 80, profile->avatar, AvatarPhoto(*profile), profile->color);

  const ui::ButtonStyle edit = PillButton(1, 'Y', ui::TextStyle{2, 15, 0}, 46, 16, 23, 22, 8);
  const float editWidth = ui::ButtonWidth(edit, Text(344));
  const float editLeft = CR - 24 * s - editWidth;
  const bool popupOpen = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  const bool editPressed = ui::Button("##profile_edit", ImVec2(editLeft, CM - 23 * s), edit, Text(344), writable).pressed;

  // The two section tabs, right-aligned to the left of the button: My games, then Summary.
  const ui::TextStyle tabStyle{5, 17, 0.04f};
  float tabRight = editLeft - 20 * s;
  float summaryLeft = tabRight;
  for (const int32_t section : {MyGames, Summary}) {
    const std::string label = ui::ToUpper(Text(section == MyGames ? 343 : 342));
    const float tabWidth = ui::MeasureText(tabStyle, label).x + 40 * s;
    const ImVec2 tabMin(tabRight - tabWidth, CM - 23 * s), tabMax(tabRight, CM + 23 * s);
    ImGui::PushID(section);
    const ui::Interaction it = ui::Interact("##section", tabMin, tabMax, true);
    ImGui::PopID();
    const bool shown = profileSection == section;
    if (shown) {
      ui::FillRect(tabMin, tabMax, it.hovered ? ui::Brighten(kAccent) : kAccent, 23);
    } else {
      ui::FillRect(tabMin, tabMax, it.hovered ? ui::Brighten(kQuiet) : kQuiet, 23);
      ui::StrokeRect(tabMin, tabMax, kQuietOutline, 23, 1);
    }
    ui::DrawText(tabStyle, ImVec2(tabMin.x + 20 * s, tabMin.y), shown ? kOnAccent : kText, label, 46 * s);
    if (it.focused) ui::DrawFocusRing(tabMin, tabMax, 23);
    if (it.pressed) profileSection = section;
    summaryLeft = tabMin.x;
    tabRight = tabMin.x - 8 * s;
  }
  if (!popupOpen && (ui::ButtonPressed(4) || ui::ButtonPressed(5))) profileSection = profileSection == Summary ? MyGames : Summary;

  // Name, motto and the level row, as one block centred on the card's middle.
  const ui::TextStyle nameStyle{6, 34, 0}, mottoStyle{0, 14, 0}, pillStyle{3, 13, 0.06f}, xpStyle{0, 13, 0};
  const float NX = CL + 120 * s;
  const float room = summaryLeft - 24 * s - NX;
  const float nameLine = ui::LineHeight(nameStyle);
  const float blockTop = CM - (nameLine + 20 * s) / 2;
  const std::string name = ui::Ellipsize(nameStyle, ui::ToUpper(profile->name), room);
  ui::DrawText(nameStyle, ImVec2(NX, blockTop - 4 * s), kText, name);
  const float nameWidth = ui::MeasureText(nameStyle, name).x;
  if (!profile->motto.empty() && nameWidth + 12 * s < room) {
    const float baseline = blockTop - 4 * s + ui::BaselineOffset(nameStyle);
    ui::DrawText(mottoStyle, ImVec2(NX + nameWidth + 12 * s, baseline - ui::BaselineOffset(mottoStyle)), kMuted,
                 ui::Ellipsize(mottoStyle, profile->motto, room - nameWidth - 12 * s));
  }
  const float rowTop = blockTop + nameLine - 4 * s;
  const std::string level = ui::ToUpper(FillNumber(Text(334), G / 100 + 1));
  const float pillWidth = ui::MeasureText(pillStyle, level).x + 20 * s;
  ui::FillRect(ImVec2(NX, rowTop), ImVec2(NX + pillWidth, rowTop + 24 * s), kAccent, 4);
  ui::DrawText(pillStyle, ImVec2(NX + 10 * s, rowTop), kOnAccent, level, 24 * s);
  const float barLeft = NX + pillWidth + 12 * s;
  const float barWidth = std::clamp(room - pillWidth - 120 * s, 60 * s, 220 * s);
  const float rowMiddle = rowTop + 12 * s;
  ui::DrawProgressBar(ImVec2(barLeft, rowMiddle - 4 * s), ImVec2(barLeft + barWidth, rowMiddle + 4 * s),
                      static_cast<float>(G % 100) / 100.0f, kTrack, kAccent);
  ui::DrawText(xpStyle, ImVec2(barLeft + barWidth + 12 * s, rowTop), kMuted, std::to_string(G % 100) + " / 100 XP",
               24 * s);

  const ImVec2 areaMin(CL, min.y + 152 * s), areaMax(CR, max.y - 20 * s);
  if (profileSection == Summary)
    ProfileSummary(areaMin, areaMax);
  else
    ProfileGamesList(areaMin, areaMax);

  if (writable && (editPressed || (!popupOpen && ui::ButtonPressed(3)))) OpenEditProfile();
}

void App::ProfileGamesList(ImVec2 min, ImVec2 max) {
  const float s = ui::Scale();
  const std::vector<launcher::ProfileGame>& games = profileGames.games();
  if (games.empty()) {
    ui::DrawWrappedText(ui::TextStyle{0, 15, 0}, min, max.x - min.x, 1.5f, kMuted, Text(355));
    return;
  }
  ui::BeginScrollArea("##profile_games", min, max);
  const ImVec2 O = ImGui::GetCursorScreenPos();
  ImGuiWindow* region = ImGui::GetCurrentWindow();
  const float RW = (max.x - min.x) - (region->ScrollbarY ? 14 * s : 0);
  const float gap = 16 * s;
  const float CW = (RW - 2 * gap) / 3;
  const float CH = std::max(max.y - min.y, 400 * s);
  const ui::TextStyle badgeStyle{3, 11, 0.08f}, titleStyle{6, 22, 0.02f}, lineStyle{0, 13, 0}, ringStyle{3, 14, 0},
      labelStyle{0, 14, 0}, valueStyle{3, 14, 0}, buttonStyle{3, 15, 0};
  int requested = -1;  // the card whose button asks for its launcher, served after drawing
  for (size_t i = 0; i < games.size(); ++i) {
    const launcher::ProfileGame& game = games[i];
    const float x = O.x + static_cast<float>(i % 3) * (CW + gap), y = O.y + static_cast<float>(i / 3) * (CH + gap);
    const uint32_t A = TileColors(game.accent).accent;
    const ImVec2 cardMin(x, y), cardMax(x + CW, y + CH);
    ui::FillRect(cardMin, cardMax, kPanel, 14);
    ui::StrokeRect(cardMin, cardMax, game.this_game ? ui::WithAlpha(A, 0.5f) : kPanelOutline, 14, 1);
    ui::FillRect(cardMin, ImVec2(cardMax.x, y + 132 * s), ui::WithAlpha(A, 0.18f), 14, ImDrawFlags_RoundCornersTop);
    DrawGameTile(ImVec2(x + (CW - 72 * s) / 2, y + (132 * s - 72 * s) / 2), 72, game);
    if (game.this_game) {
      const std::string badge = ui::ToUpper(Text(494));
      const float bw = ui::MeasureText(badgeStyle, badge).x + 16 * s, bh = ui::LineHeight(badgeStyle) + 6 * s;
      ui::FillRect(ImVec2(x + 12 * s, y + 12 * s), ImVec2(x + 12 * s + bw, y + 12 * s + bh), A, 4);
      ui::DrawText(badgeStyle, ImVec2(x + 20 * s, y + 12 * s), kOnAccent, badge, bh);
    }
    const float TH =
        ui::DrawWrappedText(titleStyle, ImVec2(x + 20 * s, y + 150 * s), CW - 40 * s, 1.1f, kText, ui::ToUpper(game.name));
    const float lineTop = y + 150 * s + TH + 4 * s;
    const std::string played = FillText(Text(371), PlayTimeText(game.play.seconds));
    const std::string last = FillText(Text(348), CapitalFirst(DaysAgoText(game.play.last != 0 ? game.play.last : game.seen)));
    ui::DrawText(lineStyle, ImVec2(x + 20 * s, lineTop), kMuted,
                 ui::Ellipsize(lineStyle, played + " \xC2\xB7 " + last, CW - 40 * s));

    const float RT = lineTop + ui::LineHeight(lineStyle) + 16 * s;
    const auto& info = game.achievements;
    const int32_t earned = info ? info->unlocked_gamerscore : 0, total = info ? info->total_gamerscore : 0;
    const int32_t unlocked = info ? info->unlocked_count : 0;
    const size_t count = info ? info->achievements.size() : 0;
    const int percent = total > 0 ? static_cast<int>(std::lround(static_cast<double>(earned) * 100.0 / total)) : 0;
    const ImVec2 ringCentre(x + 50 * s, RT + 30 * s);
    ui::DrawProgressRing(ringCentre, 28, 5, static_cast<float>(percent) / 100.0f, kTrack, A);
    const std::string percentText = std::to_string(percent) + "%";
    const ImVec2 percentSize = ui::MeasureText(ringStyle, percentText);
    ui::DrawText(ringStyle, ImVec2(ringCentre.x - percentSize.x / 2, ringCentre.y - percentSize.y / 2), kText, percentText);

    const float right = x + CW - 20 * s;
    ui::DrawText(labelStyle, ImVec2(x + 100 * s, RT - 4 * s), kLabel, Text(1));
    const std::string achievedText = std::to_string(unlocked) + " / " + std::to_string(count);
    ui::DrawText(valueStyle, ImVec2(right - ui::MeasureText(valueStyle, achievedText).x, RT - 4 * s), kText, achievedText);
    const float barTop = RT - 4 * s + ui::LineHeight(labelStyle) + 4 * s;
    ui::DrawProgressBar(ImVec2(x + 100 * s, barTop), ImVec2(right, barTop + 6 * s),
                        count > 0 ? static_cast<float>(unlocked) / static_cast<float>(count) : 0.0f, kTrack, A);
    const float scoreTop = RT + ui::LineHeight(labelStyle) + 16 * s;
    ui::DrawText(labelStyle, ImVec2(x + 100 * s, scoreTop), kLabel, "Gamerscore");
    const std::string scoreText = std::to_string(earned) + " / " + std::to_string(total) + " G";
    ui::DrawText(valueStyle, ImVec2(right - ui::MeasureText(valueStyle, scoreText).x, scoreTop), A, scoreText);

    ImGui::PushID(static_cast<int>(i));
    const float HW = (CW - 50 * s) / 2, buttonTop = y + CH - 66 * s;
    const auto button = [&](const char* id, float left, const std::string& label, bool enabled, bool primary) {
      const ImVec2 bMin(left, buttonTop), bMax(left + HW, buttonTop + 46 * s);
      const ui::Interaction it = ui::Interact(id, bMin, bMax, enabled);
      if (primary) {
        ui::FillRect(bMin, bMax, it.hovered ? ui::Brighten(kAccent) : kAccent, 10);
      } else {
        ui::FillRect(bMin, bMax, it.hovered ? ui::Brighten(kQuiet) : kQuiet, 10);
        ui::StrokeRect(bMin, bMax, kQuietOutline, 10, 1);
      }
      const std::string shown = ui::Ellipsize(buttonStyle, label, HW - 16 * s);
      const uint32_t colour = primary ? kOnAccent : enabled ? kText : kDisabled;
      ui::DrawText(buttonStyle, ImVec2(left + (HW - ui::MeasureText(buttonStyle, shown).x) / 2, buttonTop), colour, shown,
                   46 * s);
      if (it.focused) ui::DrawFocusRing(bMin, bMax, 10);
      return it.pressed;
    };
    if (button("##see", x + 20 * s, Text(20), info.has_value(), false)) {
      profileGameIndex = i;
      ShowPage(ProfileGame, false);
    }
    const bool playable = game.this_game || game.launcher_available;
    const std::string playLabel = game.this_game ? Text(370) : playable ? Text(495) : Text(496);
    if (button("##play", x + 30 * s + HW, playLabel, playable, game.this_game)) requested = static_cast<int>(i);
    ImGui::PopID();
  }
  ImGui::SetCursorScreenPos(O);
  const size_t n = games.size();
  ImGui::Dummy(ImVec2(RW, static_cast<float>((n + 2) / 3) * (CH + gap) - gap));
  ui::EndScrollArea();
  if (requested >= 0) OpenGameLauncher(games[static_cast<size_t>(requested)]);
}

}  // namespace launcher
