// The profile page's Summary: five statistic tiles over all the profile's games, then the week's
// play by day, the newest unlocked achievements, and the showcase the player pinned.
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app.h"
#include "profile_style.h"

namespace launcher {

using namespace profile_style;

namespace {

void DrawSummaryTile(const SummaryTile& tile, ImVec2 min, float width) {
  const float s = ui::Scale();
  const ui::TextStyle labelStyle{3, 12, 0.12f}, valueStyle{6, 30, 0}, noteStyle{0, 13, 0};
  const ImVec2 max(min.x + width, min.y + 88 * s);
  ui::FillRect(min, max, kPanel, 12);
  ui::StrokeRect(min, max, kPanelOutline, 12, 1);
  const float inner = width - 36 * s;
  ui::DrawText(labelStyle, ImVec2(min.x + 18 * s, min.y + 14 * s), kMuted,
               ui::Ellipsize(labelStyle, ui::ToUpper(tile.label), inner));
  const float valueTop = min.y + 14 * s + ui::LineHeight(labelStyle) + 2 * s;
  const std::string value = ui::Ellipsize(valueStyle, tile.value, inner);
  ui::DrawText(valueStyle, ImVec2(min.x + 18 * s, valueTop), tile.accent ? kAccent : kText, value);
  const float valueWidth = ui::MeasureText(valueStyle, value).x;
  if (valueWidth + 10 * s >= inner) return;
  const float baseline = valueTop + ui::BaselineOffset(valueStyle);
  ui::DrawText(noteStyle, ImVec2(min.x + 18 * s + valueWidth + 10 * s, baseline - ui::BaselineOffset(noteStyle)), kMuted,
               ui::Ellipsize(noteStyle, tile.note, inner - valueWidth - 10 * s));
}

// One achievement row of the recent and showcase cards: the name and the line under it centred
// together, the gamerscore at the right.
void DrawAchievementRowTexts(float left, float right, float middle, const std::string& name, const std::string& under,
                             uint32_t underColour, uint32_t accent, int32_t gamerscore) {
  const float s = ui::Scale();
  const ui::TextStyle scoreStyle{6, 18, 0}, nameStyle{3, 15, 0}, underStyle{0, 13, 0};
  const std::string score = std::to_string(gamerscore) + " G";
  const ImVec2 scoreSize = ui::MeasureText(scoreStyle, score);
  ui::DrawText(scoreStyle, ImVec2(right - 14 * s - scoreSize.x, middle - scoreSize.y / 2), accent, score);
  const float room = right - (28 * s + scoreSize.x) - left;
  const float nameLine = ui::LineHeight(nameStyle), underLine = ui::LineHeight(underStyle);
  const float top = middle - (nameLine + underLine) / 2;
  ui::DrawText(nameStyle, ImVec2(left, top), kText, ui::Ellipsize(nameStyle, name, room));
  ui::DrawText(underStyle, ImVec2(left, top + nameLine), underColour, ui::Ellipsize(underStyle, under, room));
}

}  // namespace

float DrawSummaryCard(ImVec2 min, ImVec2 max, const std::string& title) {
  const float s = ui::Scale();
  const ui::TextStyle style{6, 20, 0.02f};
  ui::FillRect(min, max, kPanel, 14);
  ui::StrokeRect(min, max, kPanelOutline, 14, 1);
  ui::DrawText(style, ImVec2(min.x + 22 * s, min.y + 22 * s), kText, ui::ToUpper(title));
  return ui::LineHeight(style);
}

void App::ProfileSummary(ImVec2 min, ImVec2 max) {
  const float s = ui::Scale();
  const float L = min.x, T = min.y, R = max.x, B = max.y;
  const AchievementTotals totals = CountAchievements();
  const ProfileActivity& activity = profileGames.activity();
  const std::vector<launcher::ProfileGame>& games = profileGames.games();

  // Completion: the average of each game's rounded percentage of its gamerscore.
  int64_t percentSum = 0, percentGames = 0;
  for (const launcher::ProfileGame& game : games) {
    if (!game.achievements || game.achievements->total_gamerscore <= 0) continue;
    percentSum += std::lround(static_cast<double>(game.achievements->unlocked_gamerscore) * 100.0 /
                              game.achievements->total_gamerscore);
    ++percentGames;
  }
  const int64_t completion = percentGames > 0 ? percentSum / percentGames : 0;
  const SummaryTile tiles[5] = {
      {Text(345), std::to_string(totals.unlocked), false, "/ " + std::to_string(totals.achievements)},
      {Text(346), std::to_string(totals.unlocked_gamerscore) + " G", true, "/ " + std::to_string(totals.total_gamerscore)},
      {Text(362), PlayTimeText(activity.total_seconds), false,
       activity.games_played == 1 ? std::string(Text(363)) : FillNumber(Text(364), activity.games_played)},
      {Text(490), std::to_string(completion) + " %", false, Text(491)},
      {Text(492), DaysCountText(activity.current_streak), false, FillText(Text(493), DaysCountText(activity.best_streak))},
  };
  const float TW = ((R - L) - 48 * s) / 5;
  for (int k = 0; k < 5; ++k) DrawSummaryTile(tiles[k], ImVec2(L + static_cast<float>(k) * (TW + 12 * s), T), TW);

  const float cardsTop = T + 104 * s;
  const float I = (R - L) - 32 * s;
  const ImVec2 weekMin(L, cardsTop), weekMax(L + 0.3f * I, B);
  const ImVec2 recentMin(weekMax.x + 16 * s, cardsTop), recentMax(recentMin.x + 0.43f * I, B);
  const ImVec2 showcaseMin(recentMax.x + 16 * s, cardsTop), showcaseMax(R, B);

  // Weekly activity.
  {
    const float LT = DrawSummaryCard(weekMin, weekMax, Text(367));
    const ui::TextStyle boldSmall{3, 13, 0}, small{0, 13, 0}, tiny{0, 12, 0};
    const std::string words = FillText(Text(368), "");
    const float lineY = weekMin.y + 22 * s + (LT - ui::LineHeight(boldSmall)) / 2;
    const float wordsWidth = ui::MeasureText(small, words).x;
    ui::DrawText(small, ImVec2(weekMax.x - 22 * s - wordsWidth, lineY), kLabel, words);
    const std::string total = PlayTimeText(activity.week_total);
    ui::DrawText(boldSmall, ImVec2(weekMax.x - 22 * s - wordsWidth - ui::MeasureText(boldSmall, total).x, lineY), kText,
                 total);
    std::string names[7];
    {
      const std::string list = Text(369);
      size_t start = 0;
      for (int k = 0; k < 7 && start <= list.size(); ++k) {
        const size_t comma = std::min(list.find(',', start), list.size());
        names[k] = list.substr(start, comma - start);
        start = comma + 1;
      }
    }
    const float left = weekMin.x + 22 * s, right = weekMax.x - 22 * s;
    const float CW = (right - left) / 7;
    const float YB = weekMax.y - 22 * s - ui::LineHeight(boldSmall) - 6 * s;
    const float YT = weekMin.y + 22 * s + LT + 24 * s + ui::LineHeight(tiny);
    const float H = YB - YT - 6 * s;
    const int64_t M = std::max<int64_t>(1, *std::max_element(activity.week.begin(), activity.week.end()));
    for (int k = 0; k < 7; ++k) {
      const int64_t S = activity.week[static_cast<size_t>(k)];
      const float barLeft = left + static_cast<float>(k) * CW + 4 * s, barRight = barLeft + CW - 8 * s;
      const float centre = (barLeft + barRight) / 2;
      const bool today = k == activity.today_weekday;
      if (S < 1) {
        ui::FillRect(ImVec2(barLeft, YB - 4 * s), ImVec2(barRight, YB), 0x1AFFFFFF, 2);
        const std::string dash = "\xE2\x80\x93";
        ui::DrawText(tiny, ImVec2(centre - ui::MeasureText(tiny, dash).x / 2, YB - 10 * s - ui::LineHeight(tiny)), kMuted,
                     dash);
      } else {
        const float height = std::max(static_cast<float>(static_cast<double>(S) * H / static_cast<double>(M)), 6 * s);
        ui::FillRect(ImVec2(barLeft, YB - height), ImVec2(barRight, YB), today ? kHighlight : kAccent, 3,
                     ImDrawFlags_RoundCornersTop);
        const std::string played = PlayTimeText(S);
        ui::DrawText(tiny, ImVec2(centre - ui::MeasureText(tiny, played).x / 2, YB - height - 4 * s - ui::LineHeight(tiny)),
                     kMuted, played);
      }
      ui::DrawText(boldSmall, ImVec2(centre - ui::MeasureText(boldSmall, names[k]).x / 2, YB + 6 * s),
                   today ? kText : kMuted, names[k]);
    }
  }

  // Recent achievements: every unlocked one, newest first.
  {
    const float LT = DrawSummaryCard(recentMin, recentMax, Text(353));
    std::vector<std::pair<size_t, size_t>> unlocked;
    for (size_t g = 0; g < games.size(); ++g) {
      if (!games[g].achievements) continue;
      const auto& list = games[g].achievements->achievements;
      for (size_t a = 0; a < list.size(); ++a)
        if (list[a].unlocked_at != 0) unlocked.emplace_back(g, a);
    }
    std::sort(unlocked.begin(), unlocked.end(), [&](const auto& x, const auto& y) {
      return games[x.first].achievements->achievements[x.second].unlocked_at >
             games[y.first].achievements->achievements[y.second].unlocked_at;
    });
    const float X = recentMin.x + 22 * s;
    float Y = recentMin.y + 22 * s + LT + 16 * s;
    const float CWR = (recentMax.x - recentMin.x) - 44 * s;
    if (unlocked.empty())
      ui::DrawWrappedText(ui::TextStyle{0, 13, 0}, ImVec2(X, Y), CWR, 1.5f, kMuted, Text(354));
    for (const auto& [g, a] : unlocked) {
      if (Y + 56 * s > recentMax.y - 18 * s) break;
      const launcher::ProfileGame& game = games[g];
      const Achievement& achievement = game.achievements->achievements[a];
      const uint32_t A = TileColors(game.accent).accent;
      const float YM = Y + 28 * s;
      ui::FillRect(ImVec2(X, Y), ImVec2(X + CWR, Y + 56 * s), 0x0AFFFFFF, 10);
      DrawAchievementIcon(GameAchievementIcon(g, a), ImVec2(X + 10 * s, YM - 20 * s), ImVec2(X + 50 * s, YM + 20 * s), true,
                          false);
      const int64_t seconds = achievement.unlocked_at > kFiletimeUnixEpoch
                                  ? (achievement.unlocked_at - kFiletimeUnixEpoch) / 10'000'000
                                  : 0;
      DrawAchievementRowTexts(X + 62 * s, X + CWR, YM, achievement.label,
                              game.name + " \xC2\xB7 " + CapitalFirst(DaysAgoText(seconds)), kMuted, A,
                              achievement.gamerscore);
      Y += 64 * s;
    }
  }

  // Showcase: the pinned achievements, whatever their state.
  {
    const float LT = DrawSummaryCard(showcaseMin, showcaseMax, Text(351));
    const ui::TextStyle linkStyle{3, 14, 0}, hintStyle{0, 13, 0};
    const ImVec2 linkSize = ui::MeasureText(linkStyle, Text(336));
    const ImVec2 linkMin(showcaseMax.x - 22 * s - linkSize.x, showcaseMin.y + 22 * s);
    const ImVec2 linkMax(showcaseMax.x - 22 * s, linkMin.y + LT);
    const ui::Interaction link = ui::Interact("##showcase_change", linkMin, linkMax, !games.empty());
    ui::DrawText(linkStyle, linkMin, link.hovered ? kHighlight : kAccent, Text(336), LT);
    if (link.focused) ui::DrawFocusRing(linkMin, linkMax, 4);
    const float X = showcaseMin.x + 22 * s;
    const float SW = (showcaseMax.x - showcaseMin.x) - 44 * s;
    float Y = showcaseMin.y + 22 * s + LT + 16 * s;
    if (const launcher::Profile* profile = profileStore.CurrentProfile()) {
      for (const std::string& entry : profile->showcase) {
        unsigned title = 0, id = 0;
        if (std::sscanf(entry.c_str(), "%x:%u", &title, &id) != 2) continue;
        for (const launcher::ProfileGame& game : games) {
          if (game.title_id != title || !game.achievements) continue;
          const uint32_t A = TileColors(game.accent).accent;
          for (const Achievement& achievement : game.achievements->achievements) {
            if (achievement.id != id) continue;
            const ImVec2 rowMin(X, Y), rowMax(X + SW, Y + 60 * s);
            const float YM = Y + 30 * s;
            ui::FillRect(rowMin, rowMax, ui::WithAlpha(A, 0.15f), 10);
            ui::StrokeRect(rowMin, rowMax, ui::WithAlpha(A, 0.35f), 10, 1);
            ui::DrawIcon(2, ImVec2(X + 14 * s, YM - 11 * s), 22, A, 1.8f);
            DrawAchievementRowTexts(X + 50 * s, X + SW, YM, achievement.label, game.name, kLabel, A,
                                    achievement.gamerscore);
            Y += 70 * s;
          }
        }
      }
    }
    const float hintHeight = ui::DrawWrappedText(hintStyle, ImVec2(0, 0), SW, 1.5f, kMuted, Text(352), false);
    ui::DrawWrappedText(hintStyle, ImVec2(X, showcaseMax.y - 22 * s - hintHeight), SW, 1.5f, kMuted, Text(352));
    if (link.pressed) {
      profileGameIndex = 0;
      ShowPage(ProfileGame, false);
    }
  }
}

}  // namespace launcher
