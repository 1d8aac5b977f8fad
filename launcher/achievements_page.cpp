// The achievements page: the totals, three filters, a grid of cards and the detail of the
// selected achievement; secret achievements stay hidden until unlocked or revealed here.
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app.h"

namespace launcher {

namespace {

constexpr uint32_t kBright = 0xfff7f2ee, kSecondary = 0xffded1c8, kMuted = 0xffc4b4a9, kDim = 0xff9c8a7e,
                   kAccent = 0xff4bb0e8, kGreen = 0xff89c45b, kPanel = 0xbd130b06, kSecretFill = 0x29e8a8b8,
                   kSecretText = 0xfff2c3cf;

std::string Formatted(const char* pattern, int value) {
  char text[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(text, sizeof text, pattern, value);
#pragma GCC diagnostic pop
  return text;
}

// The secret badge on a line centred at `cy`, from `x`.
void SecretBadge(float x, float cy, const std::string& text) {
  const float s = ui::Scale();
  const ui::TextStyle style{3, 11, 0.06f};
  const std::string upper = ui::ToUpper(text);
  const float w = ui::MeasureText(style, upper).x + 14 * s;
  ui::FillRect(ImVec2(x, cy - 9.5f * s), ImVec2(x + w, cy + 9.5f * s), kSecretFill, 4);
  ui::DrawText(style, ImVec2(x + 7 * s, cy - 9.5f * s), kSecretText, upper, 19 * s);
}

}  // namespace

void DrawAchievementIcon(TextureHandle texture, ImVec2 min, ImVec2 max, bool unlocked, bool hidden) {
  const float s = ui::Scale();
  if (!texture || hidden) {
    ui::FillRect(min, max, 0xff3e2b1e, 8);
    const ui::TextStyle letter{6, 26, 0};
    const char* text = hidden ? "?" : "G";
    const ImVec2 size = ui::MeasureText(letter, text);
    ui::DrawText(letter, ImVec2((min.x + max.x - size.x) / 2, (min.y + max.y - size.y) / 2), kDim, text);
  } else {
    ImGui::GetWindowDrawList()->AddImageRounded(reinterpret_cast<ImTextureID>(texture), min, max, ImVec2(0, 0),
                                                ImVec2(1, 1), unlocked ? 0xffffffff : 0xff68605c, 8 * s);
  }
  ui::StrokeRect(min, max, ui::WithAlpha(kBright, 0.08f), 8, 1);
  if (!unlocked && !hidden) {
    const ImVec2 c(max.x - 7 * s, max.y - 7 * s);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddCircleFilled(c, 10 * s, 0xff2a1a0f, 24);
    draw->AddCircleFilled(c, 8.5f * s, 0xff38261a, 24);
    ui::DrawIcon(15, ImVec2(c.x - 6 * s, c.y - 6 * s), 12, kMuted, 2);
  }
}

std::vector<size_t> App::ShownAchievements() const {
  std::vector<size_t> shown;
  if (!achievements) return shown;
  const auto& list = achievements->achievements;
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < list.size(); ++i) {
      const bool unlocked = list[i].unlocked_at != 0;
      if ((pass == 0) != unlocked) continue;
      if ((achievementFilter == 1 && !unlocked) || (achievementFilter == 2 && unlocked)) continue;
      shown.push_back(i);
    }
  return shown;
}

void App::AchievementsPage(ImVec2 min, ImVec2 max) {
  const float s = ui::Scale();
  const float L0 = min.x + 40 * s, R0 = max.x - 40 * s, T = min.y + 24 * s, mid = T + 20 * s;
  const ui::TextStyle title{6, 40, 0}, number{6, 22, 0}, small{0, 14, 0}, chip{3, 14, 0};
  const std::string titleText = ui::ToUpper(Text(201));
  ui::DrawText(title, ImVec2(L0, T), kBright, titleText, 40 * s);

  if (!achievements || achievements->achievements.empty()) {
    const ui::TextStyle heading{2, 18, 0}, body{0, 15, 0};
    const float h = ui::DrawWrappedText(body, ImVec2(0, 0), 520 * s, 1.5f, kMuted, Text(208), false);
    const float top = T + 58 * s;
    const float bottom = top + 48 * s + 64 * s + 20 * s + ui::LineHeight(heading) + 8 * s + h + 48 * s;
    ui::FillRect(ImVec2(L0, top), ImVec2(R0, bottom), kPanel, 14);
    ui::StrokeRect(ImVec2(L0, top), ImVec2(R0, bottom), 0x14ffffff, 14, 1);
    const float cx = (L0 + R0) / 2;
    ui::FillRect(ImVec2(cx - 32 * s, top + 48 * s), ImVec2(cx + 32 * s, top + 112 * s), 0xff18262a, 12);
    ui::DrawIcon(2, ImVec2(cx - 15 * s, top + 65 * s), 30, kAccent, 1.8f);
    const float hy = top + 132 * s;
    ui::DrawText(heading, ImVec2(cx - ui::MeasureText(heading, Text(207)).x / 2, hy), kBright, Text(207));
    ui::DrawWrappedText(body, ImVec2(cx - 260 * s, hy + ui::LineHeight(heading) + 8 * s), 520 * s, 1.5f, kMuted,
                        Text(208), true, 0.5f);
    return;
  }
  const AchievementsInfo& info = *achievements;
  const auto& list = info.achievements;

  // Totals on the title row.
  float x = L0 + ui::MeasureText(title, titleText).x + 28 * s;
  const float numberTop = mid - ui::LineHeight(number) / 2;
  const float smallTop = numberTop + (1.193f * 22 - 1.024f * 14) * s;
  const auto pair = [&](uint32_t first, uint32_t colour, const std::string& rest) {
    const std::string a = std::to_string(first);
    ui::DrawText(number, ImVec2(x, numberTop), colour, a);
    x += ui::MeasureText(number, a).x;
    ui::DrawText(small, ImVec2(x, smallTop), kSecondary, rest);
    x += ui::MeasureText(small, rest).x + 16 * s;
  };
  pair(static_cast<uint32_t>(info.unlocked_count), kBright, " / " + std::to_string(list.size()));
  pair(static_cast<uint32_t>(info.unlocked_gamerscore), kAccent, " / " + std::to_string(info.total_gamerscore) + " G");
  const double fraction = info.total_gamerscore ? static_cast<double>(info.unlocked_gamerscore) / info.total_gamerscore : 0.0;
  ui::DrawProgressBar(ImVec2(x, mid - 4 * s), ImVec2(x + 180 * s, mid + 4 * s), static_cast<float>(fraction), 0x1fffffff, kAccent);
  x += 196 * s;
  ui::DrawText(small, ImVec2(x, mid - ui::LineHeight(small) / 2), kSecondary,
               std::to_string(static_cast<int>(std::lround(fraction * 100))) + " %");

  // Filter chips, right-aligned; X steps through them.
  const bool popupOpen = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  if (!popupOpen && ui::ButtonPressed(2)) achievementFilter = (achievementFilter + 1) % 3;
  const std::string labels[3] = {Text(410), Formatted(Text(202), info.unlocked_count),
                                 Formatted(Text(203), static_cast<int>(list.size()) - info.unlocked_count)};
  float chipsWidth = 12 * s;
  for (const auto& label : labels) chipsWidth += ui::MeasureText(chip, label).x + 32 * s;
  float cx = R0 - chipsWidth;
  ui::DrawButtonGlyph(2, ImVec2(cx - 10 * s - ui::ButtonGlyphSize(2, 24), mid - 12 * s), 24, false);
  for (int i = 0; i < 3; ++i) {
    const float w = ui::MeasureText(chip, labels[i]).x + 32 * s;
    const ImVec2 a(cx, T), b(cx + w, T + 40 * s);
    ImGui::PushID(i);
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
    const ui::Interaction it = ui::Interact("##filter", a, b);
    ImGui::PopItemFlag();
    ImGui::PopID();
    const bool chosen = achievementFilter == i;
    const uint32_t fill = chosen ? kAccent : 0x99130b06;
    ui::FillRect(a, b, it.hovered ? ui::Brighten(fill) : fill, 20);
    ui::StrokeRect(a, b, chosen ? kAccent : 0x24ffffff, 20, 1);
    ui::DrawText(chip, ImVec2(cx + 16 * s, T), chosen ? 0xff03121a : kSecondary, labels[i], 40 * s);
    if (it.pressed) achievementFilter = i;
    cx += w + 6 * s;
  }

  const float B = T + 58 * s, E = max.y - 20 * s;
  const std::vector<size_t> shown = ShownAchievements();
  if (std::find(shown.begin(), shown.end(), selectedAchievement) == shown.end())
    selectedAchievement = shown.empty() ? 0 : shown.front();

  // The grid.
  const ImVec2 g0(L0, B), g1(R0 - 384 * s, E);
  const ui::TextStyle name{2, 15, 0}, score{6, 17, 0};
  if (shown.empty()) {
    const ui::TextStyle body{0, 15, 0};
    ui::DrawText(body, ImVec2((g0.x + g1.x - ui::MeasureText(body, Text(211)).x) / 2, B + 40 * s), kMuted, Text(211));
  } else {
    ui::BeginScrollArea("##achievements", g0, g1);
    ImGuiWindow* area = ImGui::GetCurrentWindow();
    const float inner = (g1.x - g0.x) - 8 * s - (area->ScrollbarY ? 12 * s : 0);
    const float cardWidth = std::floor((inner - 36 * s) / 4), cardHeight = 150 * s;
    const ImVec2 origin(area->DC.CursorStartPos.x + 4 * s, area->DC.CursorStartPos.y + 4 * s);
    for (size_t j = 0; j < shown.size(); ++j) {
      const size_t index = shown[j];
      const Achievement& a = list[index];
      const bool unlocked = a.unlocked_at != 0, secret = !(a.flags & kAchievementShownFlag);
      const bool hidden = !unlocked && secret && !revealedSecretIds.count(a.id);
      const ImVec2 c0(origin.x + (j % 4) * (cardWidth + 12 * s), origin.y + (j / 4) * (cardHeight + 12 * s));
      const ImVec2 c1(c0.x + cardWidth, c0.y + cardHeight);
      ImGui::PushID(static_cast<int>(a.id));
      const ImGuiID id = ImGui::GetID("##card");
      const ui::Interaction it = ui::InteractId(id, c0, c1);
      ImGui::PopID();
      if (it.pressed || it.focused) selectedAchievement = index;
      const bool selected = selectedAchievement == index;
      if (selected) firstFocusId = id;
      ui::FillRect(c0, c1, selected ? ui::WithAlpha(kAccent, 0.14f) : (it.hovered ? ui::Brighten(kPanel) : kPanel), 10);
      ui::StrokeRect(c0, c1, 0x14ffffff, 10, 1);
      if (selected)
        ImGui::GetWindowDrawList()->AddRect(ImVec2(c0.x - 3.5f * s, c0.y - 3.5f * s), ImVec2(c1.x + 3.5f * s, c1.y + 3.5f * s),
                                            kAccent, 10 * s + 3.5f * s, 0, 3 * s);
      DrawAchievementIcon(hidden ? nullptr : AchievementIcon(index), ImVec2(c0.x + 14 * s, c0.y + 14 * s),
                          ImVec2(c0.x + 58 * s, c0.y + 58 * s), unlocked, hidden);
      ImGui::PushClipRect(ImVec2(c0.x, c0.y + 68 * s), ImVec2(c1.x, c1.y - 40 * s), true);
      ui::DrawWrappedText(name, ImVec2(c0.x + 14 * s, c0.y + 68 * s), cardWidth - 28 * s, 1.25f, unlocked ? kBright : kMuted,
                          hidden ? Text(209) : a.label);
      ImGui::PopClipRect();
      const float lineTop = c1.y - 14 * s - ui::LineHeight(score), lineMid = lineTop + ui::LineHeight(score) / 2;
      const std::string points = std::to_string(a.gamerscore) + " G";
      ui::DrawText(score, ImVec2(c0.x + 14 * s, lineTop), unlocked ? kAccent : kDim, points);
      if (secret) SecretBadge(c0.x + 14 * s + ui::MeasureText(score, points).x + 8 * s, lineMid, Text(399));
      if (unlocked) ui::DrawIcon(9, ImVec2(c1.x - 30 * s, lineMid - 8 * s), 16, kGreen, 2.6f);
    }
    ImGui::SetCursorScreenPos(area->DC.CursorStartPos);
    ImGui::Dummy(ImVec2(inner, std::ceil(shown.size() / 4.0f) * 162 * s + 8 * s));
    ui::EndScrollArea();
  }

  // The detail panel.
  const ImVec2 p0(R0 - 360 * s, B), p1(R0, E);
  ui::FillRect(p0, p1, kPanel, 14);
  ui::StrokeRect(p0, p1, 0x1affffff, 14, 1);
  if (selectedAchievement >= list.size()) return;
  const Achievement& a = list[selectedAchievement];
  const bool unlocked = a.unlocked_at != 0, secret = !(a.flags & kAchievementShownFlag);
  const bool revealed = revealedSecretIds.count(a.id) > 0, hidden = !unlocked && secret && !revealed;
  const float P = p0.x + 24 * s, W = (p1.x - p0.x) - 48 * s;
  float y = p0.y + 24 * s;
  DrawAchievementIcon(hidden ? nullptr : AchievementIcon(selectedAchievement), ImVec2(P, y), ImVec2(P + 96 * s, y + 96 * s),
                      unlocked, hidden);
  y += 112 * s;
  const ui::TextStyle status{3, 12, 0.12f}, detailName{6, 28, 0}, description{0, 16, 0}, date{3, 14, 0}, points{6, 30, 0};
  const std::string statusText = ui::ToUpper(Text(hidden ? 399 : unlocked ? 205 : 206));
  ui::DrawText(status, ImVec2(P, y), hidden ? kSecretText : unlocked ? kGreen : kMuted, statusText);
  if (secret && !hidden)
    SecretBadge(P + ui::MeasureText(status, statusText).x + 8 * s, y + ui::LineHeight(status) / 2, Text(revealed ? 400 : 399));
  y += ui::LineHeight(status) + 6 * s;
  y += ui::DrawWrappedText(detailName, ImVec2(P, y), W, 1.1f, kBright, hidden ? Text(209) : a.label) + 16 * s;
  const std::string descriptionText = hidden                  ? std::string(Text(405))
                                      : unlocked || revealed ? a.description
                                      : a.unachieved_description.empty() ? a.description
                                                                         : a.unachieved_description;
  y += ui::DrawWrappedText(description, ImVec2(P, y), W, 1.5f, kSecondary, descriptionText);
  if (!unlocked && secret) {
    y += 16 * s;
    const ImVec2 b0(P, y), b1(P + W, y + 46 * s);
    const ui::Interaction it = ui::Interact("##reveal", b0, b1);
    const uint32_t fill = revealed ? 0x99130b06 : 0xffe8a8b8;
    ui::FillRect(b0, b1, it.hovered ? ui::Brighten(fill) : fill, 10);
    ui::StrokeRect(b0, b1, revealed ? 0x2effffff : 0xffe8a8b8, 10, 1);
    const ui::TextStyle label{3, 15, 0};
    const std::string labelText = Text(revealed ? 402 : 401);
    const float gw = ui::ButtonGlyphSize(3, 24);
    const float total = gw + 10 * s + ui::MeasureText(label, labelText).x;
    const float bx = (b0.x + b1.x - total) / 2, by = (b0.y + b1.y) / 2;
    ui::DrawButtonGlyph(3, ImVec2(bx, by - 12 * s), 24, false);
    ui::DrawText(label, ImVec2(bx + gw + 10 * s, b0.y), revealed ? kBright : 0xff30141b, labelText, 46 * s);
    if (it.focused) ui::DrawFocusRing(b0, b1, 10);
    if (it.pressed || (!popupOpen && ui::ButtonPressed(3))) {
      if (revealed)
        revealedSecretIds.erase(a.id);
      else
        revealedSecretIds.insert(a.id);
    }
    y = b1.y + 10 * s;
    ui::DrawWrappedText(ui::TextStyle{0, 13, 0}, ImVec2(P, y), W, 1.4f, kMuted, Text(403));
  }
  const float F = p1.y - 24 * s - ui::LineHeight(points);
  ui::FillRect(ImVec2(P, F - 16 * s), ImVec2(P + W, F - 16 * s + std::floor(s + 0.5f)), 0x1affffff);
  std::string dateText = Text(406);
  if (unlocked) {
    const std::string when = FormatDate(static_cast<uint64_t>(a.unlocked_at), language);
    dateText = when.empty() ? std::string(Text(205)) : FormatStrings(Text(356), when, "");
  }
  ui::DrawText(date, ImVec2(P, F + (ui::LineHeight(points) - ui::LineHeight(date)) / 2), unlocked ? kGreen : kMuted,
               ui::Ellipsize(date, dateText, W - 90 * s));
  const std::string pointsText = std::to_string(a.gamerscore) + " G";
  ui::DrawText(points, ImVec2(P + W - ui::MeasureText(points, pointsText).x, F), unlocked ? kAccent : kDim, pointsText);
}

}  // namespace launcher
