// The profiles list: every profile of the shared store as a card in one centred row, the current
// one marked, a card that makes another profile, and the buttons that switch to the chosen
// profile, open the current one's page or edit it.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>

#include "app.h"
#include "profile_style.h"
#include "profile_store/store_text.h"

namespace launcher {

using namespace profile_style;

void App::ProfilesPage(ImVec2 min, ImVec2 max) {
  const float s = ui::Scale();
  const launcher::Profile* current = profileStore.CurrentProfile();
  if (!current) {
    ShowPage(Home, false);
    return;
  }
  if (!profileStore.FindProfile(shownProfileId)) shownProfileId = current->id;
  const std::string currentId = current->id;
  const bool writable = !profileStore.read_only;
  const float cx = (min.x + max.x) / 2;

  const ui::TextStyle titleStyle{6, 44, 0}, subtitleStyle{0, 16, 0}, nameStyle{6, 24, 0}, levelStyle{0, 14, 0},
      badgeStyle{3, 12, 0.08f}, createTitleStyle{6, 22, 0}, hintStyle{0, 13, 0}, footerStyle{0, 14, 0};
  const float titleTop = min.y + 36 * s;
  DrawCentred(titleStyle, cx, titleTop, kText, ui::ToUpper(Text(478)), 44 * s);
  const float subtitleTop = titleTop + 54 * s;
  DrawCentred(subtitleStyle, cx, subtitleTop, kLabel, Text(479));

  const size_t profileCount = profileStore.profiles.size();
  const size_t n = profileCount + (writable ? 1 : 0);
  const float gap = 20 * s;
  const float w = std::min((max.x - min.x - 80 * s - gap * static_cast<float>(n - 1)) / static_cast<float>(n), 220 * s);
  const float a = std::min(w / s - 32, 120.0f);
  const float cardHeight = 290 * s;
  const float cardsTop = subtitleTop + ui::LineHeight(subtitleStyle) + 36 * s;
  const float firstLeft = cx - (static_cast<float>(n) * w + static_cast<float>(n - 1) * gap) / 2;
  const AchievementTotals totals = CountAchievements();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  ImGuiContext& g = *ImGui::GetCurrentContext();

  for (size_t i = 0; i < profileCount; ++i) {
    const launcher::Profile profile = profileStore.profiles[i];  // a switch below rewrites the list's entry
    const bool isCurrent = profile.id == currentId;
    const ImVec2 cardMin(firstLeft + static_cast<float>(i) * (w + gap), cardsTop), cardMax(cardMin.x + w, cardsTop + cardHeight);
    const float cardCx = (cardMin.x + cardMax.x) / 2;
    ImGui::PushID(profile.id.c_str());
    const ImGuiID cardId = ImGui::GetID("##card");
    const ui::Interaction it = ui::Interact("##card", cardMin, cardMax, writable || isCurrent);
    ImGui::PopID();
    if (g.NavId == cardId && !g.NavDisableHighlight) shownProfileId = profile.id;
    if (it.pressed) {
      shownProfileId = profile.id;
      if (isCurrent) {
        profileSection = Summary;
        ShowPage(Profile, false);
      } else {
        UseProfile(profile.id);
      }
    }
    const bool selected = profile.id == shownProfileId;
    uint32_t fill = selected ? ui::WithAlpha(kAccent, 0.14f) : kPanel;
    if (it.hovered) fill = ui::Brighten(fill);
    ui::FillRect(cardMin, cardMax, fill, 16);
    ui::StrokeRect(cardMin, cardMax, 0x1AFFFFFF, 16, 1);
    if (selected)
      ui::StrokeRect(ImVec2(cardMin.x - 4.5f * s, cardMin.y - 4.5f * s), ImVec2(cardMax.x + 4.5f * s, cardMax.y + 4.5f * s),
                     kAccent, 20.5f, 3);
    const float avatarTop = cardMin.y + 24 * s;
    DrawAvatar(ImVec2(cardCx - a * s / 2, avatarTop), a, profile.avatar, AvatarPhoto(profile), profile.color);
    const float nameTop = avatarTop + a * s + 14 * s;
    DrawCentred(nameStyle, cardCx, nameTop, kText, ui::Ellipsize(nameStyle, ui::ToUpper(profile.name), w - 24 * s));

    int64_t gamerscore = 0;
    if (isCurrent) {
      gamerscore = totals.unlocked_gamerscore;
    } else if (auto found = profileGames.gamerscore_by_profile().find(profile.id);
               found != profileGames.gamerscore_by_profile().end()) {
      gamerscore = found->second;
    }
    const std::string level = Utf8BytePrefix(FillNumber(Text(334), gamerscore / 100 + 1), 47);
    const std::string second = CapitalFirst(isCurrent ? std::string(Text(482)) : DaysAgoText(profile.last_used));
    const float levelTop = nameTop + ui::LineHeight(nameStyle) + 6 * s - 8 * s;
    DrawCentred(levelStyle, cardCx, levelTop, kMuted,
                ui::Ellipsize(levelStyle, level + " \xC2\xB7 " + second, w - 24 * s));

    const std::string badge = ui::ToUpper(Text(isCurrent ? 480 : 481));
    const float badgeWidth = ui::MeasureText(badgeStyle, badge).x + 20 * s;
    const float badgeHeight = ui::LineHeight(badgeStyle) + 6 * s;
    const ImVec2 pillMin(cardCx - badgeWidth / 2, cardMax.y - 18 * s - badgeHeight);
    const ImVec2 pillMax(pillMin.x + badgeWidth, pillMin.y + badgeHeight);
    ui::FillRect(pillMin, pillMax, isCurrent ? kAccent : 0x14FFFFFF, 4);
    ui::DrawText(badgeStyle, ImVec2(pillMin.x + 10 * s, pillMin.y), isCurrent ? kOnAccent : kLabel, badge, badgeHeight);
    if (it.focused) ui::DrawFocusRing(cardMin, cardMax, 16);
  }

  if (writable) {
    const ImVec2 cardMin(firstLeft + static_cast<float>(profileCount) * (w + gap), cardsTop),
        cardMax(cardMin.x + w, cardsTop + cardHeight);
    const float cardCx = (cardMin.x + cardMax.x) / 2;
    const ui::Interaction it = ui::Interact("##create", cardMin, cardMax, true);
    uint32_t fill = ui::WithAlpha(kPanel, 0.86f);
    if (it.hovered) fill = ui::Brighten(fill);
    ui::FillRect(cardMin, cardMax, fill, 16);
    ui::DrawDashedOutline(cardMin, cardMax, 0x38FFFFFF, 16, 6, 4);
    const float titleLine = ui::LineHeight(createTitleStyle);
    const float block = a * s + 14 * s + titleLine + 14 * s + 20 * s;
    const float top = cardMin.y + (cardHeight - block) / 2;
    const ImVec2 discCentre(cardCx, top + a * s / 2);
    draw->AddCircleFilled(discCentre, a * s / 2, 0x0FFFFFFF, 64);
    ui::DrawIcon(38, ImVec2(discCentre.x - 20 * s, discCentre.y - 20 * s), 40, kLabel, 1.6f);
    const float titleTopY = top + a * s + 14 * s;
    DrawCentred(createTitleStyle, cardCx, titleTopY, kLabel,
                ui::Ellipsize(createTitleStyle, ui::ToUpper(Text(483)), w - 24 * s));
    const float hintTop = titleTopY + titleLine + 14 * s;
    const float glyph = ui::ButtonGlyphSize(2, 20);
    const float hintWidth = glyph + 6 * s + ui::MeasureText(hintStyle, Text(484)).x;
    const float hintLeft = cardCx - hintWidth / 2;
    ui::DrawButtonGlyph(2, ImVec2(hintLeft, hintTop), 20, false);
    ui::DrawText(hintStyle, ImVec2(hintLeft + glyph + 6 * s, hintTop), kMuted, Text(484), 20 * s);
    if (it.focused) ui::DrawFocusRing(cardMin, cardMax, 16);
    if (it.pressed) OpenNewProfile();
  }

  if (page != Profiles) return;  // a card above opened another page
  const launcher::Profile* selected = profileStore.FindProfile(shownProfileId);
  const bool popupOpen = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  if (selected) {
    const float top = cardsTop + cardHeight + 32 * s;
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
    const ui::ButtonStyle primary = PillButton(0, 'A', ui::TextStyle{6, 20, 0.05f}, 56, 28, 10, 26, 12);
    if (selected->id != currentId) {
      const std::string label = ui::ToUpper(Utf8BytePrefix(FillText(Text(485), selected->name), 127));
      const float width = ui::ButtonWidth(primary, label);
      const std::string id = selected->id;
      if (ui::Button("##use", ImVec2(cx - width / 2, top), primary, label).pressed) UseProfile(id);
    } else {
      const ui::ButtonStyle edit = PillButton(1, 'Y', ui::TextStyle{2, 16, 0}, 56, 22, 10, 24, 10);
      const std::string seeLabel = ui::ToUpper(Text(335));
      const float seeWidth = ui::ButtonWidth(primary, seeLabel), editWidth = ui::ButtonWidth(edit, Text(344));
      const float left = cx - (seeWidth + 14 * s + editWidth) / 2;
      if (ui::Button("##see", ImVec2(left, top), primary, seeLabel).pressed) {
        profileSection = Summary;
        ShowPage(Profile, false);
      }
      const bool editPressed = ui::Button("##edit", ImVec2(left + seeWidth + 14 * s, top), edit, Text(344), writable).pressed;
      if (editPressed || (!popupOpen && writable && ui::ButtonPressed(3))) OpenEditProfile();
    }
    ImGui::PopItemFlag();
  }
  if (!popupOpen && writable && page == Profiles && ui::ButtonPressed(2)) OpenNewProfile();

  const float textHeight = ui::LineHeight(footerStyle);
  const float textTop = max.y - 24 * s - textHeight;
  const float groupWidth = 16 * s + 8 * s + ui::MeasureText(footerStyle, Text(337)).x;
  const float groupLeft = cx - groupWidth / 2;
  ui::DrawIcon(37, ImVec2(groupLeft, textTop + (textHeight - 16 * s) / 2), 16, kMuted, 2);
  ui::DrawText(footerStyle, ImVec2(groupLeft + 24 * s, textTop), kMuted, Text(337));
}

}  // namespace launcher
