// The settings page: the categories on the left, the rows of the current one in the middle, the
// details of the selected row on the right; every change is saved at once.
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app.h"
#include "settings_row.h"

namespace launcher {

namespace {

constexpr uint32_t kAccent = 0xff4bb0e8, kWhite = 0xfff7f2ee, kMuted = 0xffc4b4a9, kInk = 0xff03121a;
constexpr uint32_t kPanel = 0xbd130b06;

struct Category {
  int32_t page;
  int text;
  const char* icon;
  int description;
};
constexpr Category kCategories[3] = {
    {6, 6, "<path d='M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18M3 12h18M12 3c3 3 3 15 0 18M12 3c-3 3-3 15 0 18'/>", 385},
    {4, 4, "<path d='M3 5h18v12H3zM8 21h8M12 17v4'/>", 386},
    {5, 5, "<path d='M12 3l8 4.5v9L12 21l-8-4.5v-9zM12 12l8-4.5M12 12v9M12 12L4 7.5'/>", 387},
};

int CategoryOf(int32_t page) { return page == 6 ? 0 : page == 4 ? 1 : 2; }

// A round previous or next button of a steppable row: mouse only, never a navigation target.
bool StepButton(const char* id, ImVec2 pos, int icon, bool emphasised) {
  const float s = ui::Scale();
  ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
  const ImVec2 max(pos.x + 40 * s, pos.y + 40 * s);
  const ui::Interaction it = ui::Interact(id, pos, max);
  ImGui::PopItemFlag();
  uint32_t fill = emphasised ? kAccent : 0x1affffff;
  if (it.hovered) fill = ui::Brighten(fill);
  ui::FillRect(pos, max, fill, 20);
  ui::DrawIcon(icon, ImVec2(pos.x + 11 * s, pos.y + 11 * s), 18, emphasised ? kInk : kWhite, 2.2f);
  return it.pressed;
}

bool NavMoveThisFrame(ImGuiDir& dir) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (!g.NavMoveSubmitted) return false;
  dir = g.NavMoveDir;
  return true;
}

}  // namespace

void App::SettingsPage(const ImVec2& min, const ImVec2& max) {
  const float s = ui::Scale();
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const int32_t p = page;
  const int c = CategoryOf(p);
  std::vector<SettingsRow> rows = BuildSettingsRows(p);
  bool changed = false;

  const float x0 = min.x, y0 = min.y, x1 = max.x, y1 = max.y;
  const ImVec2 detailMin(x1 - 40 * s - 320 * s, y0 + 24 * s), detailMax(x1 - 40 * s, y1 - 20 * s);
  const ImVec2 panelMin(x0 + (40 + 220 + 24) * s, y0 + 24 * s), panelMax(x1 - (40 + 320 + 24) * s, y1 - 20 * s);

  // Title, shrunk to the column when a language makes it wider.
  ui::TextStyle title{6, 40, 0};
  const std::string titleText = ui::ToUpper(Text(3));
  const float titleWidth = ui::MeasureText(title, titleText).x;
  if (titleWidth > 220 * s) title.size *= 220 * s / titleWidth;
  ui::DrawText(title, ImVec2(x0 + 40 * s, y0 + 24 * s), kWhite, titleText, 40 * s);

  // Category buttons.
  std::vector<std::pair<ImGuiID, ImGuiID>> categoryIds;
  float by = y0 + (24 + 40 + 12 + 8) * s;
  for (int i = 0; i < 3; ++i) {
    const Category& cat = kCategories[i];
    const ImVec2 a(x0 + 40 * s, by), b(x0 + 260 * s, by + 56 * s);
    ImGui::PushID(cat.page);
    const ImGuiID id = ImGui::GetID("##category");
    const ui::Interaction it = ui::InteractId(id, a, b);
    ImGui::PopID();
    const bool current = i == c;
    uint32_t fill = current ? kAccent : 0x99130b06;
    if (it.hovered) fill = ui::Brighten(fill);
    ui::FillRect(a, b, fill, 10);
    ui::StrokeRect(a, b, current ? kAccent : 0x1fffffff, 10, 1);
    const uint32_t ink = current ? kInk : 0xffded1c8;
    ui::DrawSvg(cat.icon, ImVec2(a.x + 16 * s, (a.y + b.y) / 2 - 10 * s), 20, ink, 1.8f);
    ui::DrawText(ui::TextStyle{5, 19, 0.04f}, ImVec2(a.x + (16 + 20 + 12) * s, a.y), ink, ui::ToUpper(Text(cat.text)),
                 b.y - a.y);
    if (it.focused) ui::DrawFocusRing(a, b, 10);
    if (it.pressed && !current) ShowPage(cat.page, false);
    if (current) settingsCategoryItem = id;
    categoryIds.emplace_back(id, id);
    ImGuiDir dir;
    if (g.NavId == id && NavMoveThisFrame(dir) && dir == ImGuiDir_Right && settingsRowItem != 0) {
      ui::RequestFocus(settingsRowItem, true);
      ImGui::NavMoveRequestCancel();
    }
    by += 64 * s;
  }
  firstFocusId = settingsCategoryItem;
  MoveFocusInGrid(categoryIds);

  // Footnote at the bottom of the left column.
  const ui::TextStyle footnote{0, 13, 0};
  const float noteHeight = ui::DrawWrappedText(footnote, ImVec2(0, 0), 220 * s, 1.5f, kMuted, Text(388), false);
  ui::DrawWrappedText(footnote, ImVec2(x0 + 40 * s, y1 - 20 * s - noteHeight), 220 * s, 1.5f, kMuted, Text(388));

  // Middle panel.
  ui::FillRect(panelMin, panelMax, kPanel, 14);
  ui::StrokeRect(panelMin, panelMax, 0x14ffffff, 14, 1);
  const float L = panelMin.x + 16 * s, R = panelMax.x - 16 * s, T = panelMin.y + 16 * s;
  const ui::TextStyle description{0, 15, 0};
  ui::DrawText(description, ImVec2(L + 8 * s, T + 4 * s), kMuted,
               ui::Ellipsize(description, Text(kCategories[c].description), R - L - 16 * s));
  if (p == SettingsGraphics) {
    const ui::TextStyle pillLabel{0, 13, 0}, pillValue{3, 13, 0};
    const std::string label = std::string(Text(46)) + ": ";
    const char* value = options.brevane || options.vulkan ? "Vulkan" : "DirectX 12";
    const float lw = ui::MeasureText(pillLabel, label).x, vw = ui::MeasureText(pillValue, value).x;
    const float ph = ui::LineHeight(pillLabel) + 10 * s;
    const float cy = T + 4 * s + ui::LineHeight(description) / 2;
    const ImVec2 a(R - 8 * s - (lw + vw + 20 * s), cy - ph / 2), b(R - 8 * s, cy + ph / 2);
    ui::FillRect(a, b, 0x14ffffff, 6);
    ui::DrawText(pillLabel, ImVec2(a.x + 10 * s, a.y), kMuted, label, ph);
    ui::DrawText(pillValue, ImVec2(a.x + 10 * s + lw, a.y), kWhite, value, ph);
  }

  // Rows.
  const float B = panelMax.y - (16 + 12 + 38) * s;
  const ImVec2 areaMin(L, T + 4 * s + ui::LineHeight(description) + 16 * s), areaMax(R, B - 8 * s);
  int32_t& selected = settingsSelectedRow[c];
  selected = rows.empty() ? 0 : std::clamp<int32_t>(selected, 0, static_cast<int32_t>(rows.size()) - 1);
  ui::BeginScrollArea("##settings_rows", areaMin, areaMax);
  ImGuiWindow* region = ImGui::GetCurrentWindow();
  const bool listActive = (g.NavWindow == region && !g.NavDisableHighlight) ||
                          (!lastInputController && ImGui::IsWindowHovered());
  const float rowLeft = region->Pos.x + 4 * s;
  const float rowRight = region->Pos.x + region->Size.x - 4 * s - (region->ScrollbarY ? 12 * s : 0);
  float y = region->Pos.y - region->Scroll.y;
  const float contentTop = y;
  bool editingKept = false;
  std::vector<std::pair<ImGuiID, ImGuiID>> rowIds;
  const ui::TextStyle valueStyle{5, 19, 0.02f}, noteStyle{3, 10, 0.08f}, headingStyle{3, 12, 0.14f};
  const ui::TextStyle labelStyle{2, 17, 0}, lineStyle{0, 13, 0};
  for (size_t r = 0; r < rows.size(); ++r) {
    SettingsRow& row = rows[r];
    if (!row.heading.empty()) {
      y += 10 * s;
      ui::DrawText(headingStyle, ImVec2(rowLeft + 16 * s, y), kAccent, row.heading);
      y += ui::LineHeight(headingStyle) + 8 * s;
    }
    const ImVec2 a(rowLeft, y), b(rowRight, y + 68 * s);
    const float cy = y + 34 * s;
    ImGui::PushID(row.key.c_str());
    const ImGuiID id = ImGui::GetID("##row");
    const ui::Interaction it = ui::InteractId(id, a, b);
    ImGui::SetItemAllowOverlap();
    const bool focused = g.NavId == id && g.NavWindow == region;
    if (static_cast<int32_t>(r) == selected) settingsRowItem = id;
    rowIds.emplace_back(id, id);
    if (focused || (it.hovered && ImGui::IsMouseClicked(0))) selected = static_cast<int32_t>(r);
    const bool highlighted = static_cast<int32_t>(r) == selected && listActive;
    if (highlighted) {
      ui::FillRect(a, b, ui::WithAlpha(kAccent, 0.14f), 10);
      ui::StrokeRect(a, b, kAccent, 10, 3);
    } else if (it.hovered) {
      ui::FillRect(a, b, 0x14ffffff, 10);
    }
    const int32_t n = static_cast<int32_t>(row.choices.size());
    auto apply = [&](int32_t index) {
      row.index = index;
      if (row.setter) row.setter(index);
      selected = static_cast<int32_t>(r);
      changed = true;
    };
    bool emphasised = false;
    if (settingsEditing && g.NavId == id) {
      editingKept = true;
      emphasised = true;
      ImGuiDir dir;
      if (NavMoveThisFrame(dir)) {
        if (row.CanStep() && dir == ImGuiDir_Left) apply((n + row.index - 1) % n);
        if (row.CanStep() && dir == ImGuiDir_Right) apply((n + row.index + 1) % n);
        ImGui::NavMoveRequestCancel();
      }
    }
    if (it.pressed && ui::PressedWithoutMouse() && row.CanStep()) {
      settingsEditing = !settingsEditing;
      if (settingsEditing) editingKept = emphasised = true;
    }
    const float areaRight = b.x - 12 * s - (row.fixed ? 96 : 40) * s - 16 * s;
    const float areaLeft = areaRight - 280 * s;
    if (row.fixed) {
      ui::DrawIcon(15, ImVec2(b.x - (12 + 48 + 9) * s, cy - 9 * s), 18, 0xff9c8a7e, 2);
    } else if (row.CanStep()) {
      const int32_t index = ((row.index % n) + n) % n;
      if (StepButton("##prev", ImVec2(areaLeft - 56 * s, cy - 20 * s), 42, emphasised)) apply((n + index - 1) % n);
      if (StepButton("##next", ImVec2(areaRight + 16 * s, cy - 20 * s), 41, emphasised)) apply((n + index + 1) % n);
    }
    // Value, its tag and the dots.
    const std::string note = ui::ToUpper(row.NoteText());
    const float reserve = note.empty() ? 0 : ui::MeasureText(noteStyle, note).x + 20 * s;
    const std::string value = ui::Ellipsize(valueStyle, row.ValueText(), 280 * s - reserve);
    const float valueWidth = ui::MeasureText(valueStyle, value).x;
    const float blockHeight = ui::LineHeight(valueStyle) + (row.fixed ? 0 : 9 * s);
    const float valueTop = cy - blockHeight / 2;
    const float valueLeft = (areaLeft + areaRight) / 2 - (valueWidth + reserve) / 2;
    ui::DrawText(valueStyle, ImVec2(valueLeft, valueTop), row.fixed ? kMuted : highlighted ? 0xff7accf4 : kWhite, value);
    if (!note.empty()) {
      const float tagLeft = valueLeft + valueWidth + 8 * s;
      const float tagMid = valueTop + ui::LineHeight(valueStyle) / 2;
      const bool accent = row.NoteEmphasised();
      const ImVec2 ta(tagLeft, tagMid - 9 * s), tb(tagLeft + ui::MeasureText(noteStyle, note).x + 12 * s, tagMid + 9 * s);
      ui::FillRect(ta, tb, accent ? kAccent : ui::WithAlpha(0xff47c5e8, 0.18f), 4);
      ui::DrawText(noteStyle, ImVec2(ta.x + 6 * s, ta.y), accent ? kInk : 0xff47c5e8, note, 18 * s);
    }
    if (row.CanStep()) {
      const float dotsWidth = n * 18 * s + (n - 1) * 5 * s;
      float dx = (areaLeft + areaRight) / 2 - dotsWidth / 2;
      const float dy = valueTop + ui::LineHeight(valueStyle) + 6 * s;
      for (int32_t i = 0; i < n; ++i, dx += 23 * s)
        ui::FillRect(ImVec2(dx, dy), ImVec2(dx + 18 * s, dy + 3 * s), i == row.index ? kAccent : 0x2effffff, 2);
    }
    // Label and description.
    const float lx = a.x + 20 * s;
    const float limit = row.fixed ? areaLeft : areaLeft - 56 * s;
    const float width = std::max(40 * s, limit - 16 * s - lx);
    const float pair = ui::LineHeight(labelStyle) + 2 * s + ui::LineHeight(lineStyle);
    ui::DrawText(labelStyle, ImVec2(lx, cy - pair / 2), row.fixed ? kMuted : kWhite,
                 ui::Ellipsize(labelStyle, row.label, width));
    ui::DrawText(lineStyle, ImVec2(lx, cy - pair / 2 + ui::LineHeight(labelStyle) + 2 * s), kMuted,
                 ui::Ellipsize(lineStyle, row.DescriptionText(), width));
    if (it.focused && !highlighted) ui::DrawFocusRing(a, b, 10);
    ImGui::PopID();
    y += 76 * s;
  }
  ImGui::SetCursorScreenPos(ImVec2(region->Pos.x, contentTop));
  ImGui::Dummy(ImVec2(1, std::max(0.0f, y - contentTop - 8 * s)));
  MoveFocusInGrid(rowIds);
  if (!editingKept) settingsEditing = false;
  if (g.NavWindow == region) {
    backFocusId = settingsCategoryItem;
    ImGuiDir dir;
    if (NavMoveThisFrame(dir) && dir == ImGuiDir_Left) {
      ui::RequestFocus(settingsCategoryItem, true);
      ImGui::NavMoveRequestCancel();
    }
  }
  ui::EndScrollArea();

  // Bottom bar: the hint and the reset button.
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(ImVec2(L, B - 12 * s), ImVec2(R, B - 12 * s + std::floor(s + 0.5f)), 0x14ffffff);
  char resetLabel[96];
  std::snprintf(resetLabel, sizeof resetLabel, Text(390), Text(kCategories[c].text));
  const ui::TextStyle resetStyle{2, 14, 0};
  const float glyph = ui::ButtonGlyphSize(3, 20);
  const float resetWidth = 28 * s + glyph + 8 * s + ui::MeasureText(resetStyle, resetLabel).x;
  const ImVec2 ra(R - 8 * s - resetWidth, B), rb(R - 8 * s, B + 38 * s);
  const ui::TextStyle hintStyle{0, 14, 0};
  const float hintWidth = (R - L - 8 * s - 24 * s) - resetWidth - 16 * s - 8 * s;
  const float hintHeight = ui::DrawWrappedText(hintStyle, ImVec2(0, 0), hintWidth, 1.3f, kMuted, Text(14), false);
  const float hintTop = B + (38 * s - hintHeight) / 2;
  ui::DrawIcon(9, ImVec2(L + 8 * s, hintTop + (14 * 1.3f * s - 16 * s) / 2), 16, 0xff89c45b, 2.4f);
  ui::DrawWrappedText(hintStyle, ImVec2(L + 32 * s, hintTop), hintWidth, 1.3f, kMuted, Text(14));
  ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
  const ui::Interaction reset = ui::Interact("##reset", ra, rb);
  ImGui::PopItemFlag();
  if (reset.hovered) ui::FillRect(ra, rb, 0x14ffffff, 19);
  ui::StrokeRect(ra, rb, 0x29ffffff, 19, 1);
  ui::DrawButtonGlyph(3, ImVec2(ra.x + 14 * s, (ra.y + rb.y) / 2 - 10 * s), 20, false);
  ui::DrawText(resetStyle, ImVec2(ra.x + 14 * s + glyph + 8 * s, ra.y), kWhite, resetLabel, rb.y - ra.y);
  const bool popupOpen = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  if (reset.pressed || (!popupOpen && ui::ButtonPressed(3))) {
    if (p == SettingsGame) {
      options.ResetGame();
    } else if (p == SettingsVideo) {
      options.ResetVideo();
      options.MonitorChanged();
    } else {
      options.ResetGraphics();
      options.brevane = options.brevane && options.vulkan_available;
    }
    changed = true;
  }

  // Detail panel.
  ui::FillRect(detailMin, detailMax, kPanel, 14);
  ui::StrokeRect(detailMin, detailMax, 0x1affffff, 14, 1);
  if (!rows.empty()) {
    const SettingsRow& row = rows[std::clamp<int32_t>(selected, 0, static_cast<int32_t>(rows.size()) - 1)];
    const float wrap = detailMax.x - detailMin.x - 48 * s;
    float dy = detailMin.y + 24 * s;
    ui::DrawText(headingStyle, ImVec2(detailMin.x + 24 * s, dy), kAccent, ui::ToUpper(Text(kCategories[c].text)));
    dy += ui::LineHeight(headingStyle) + 14 * s;
    dy += ui::DrawWrappedText(ui::TextStyle{6, 28, 0}, ImVec2(detailMin.x + 24 * s, dy), wrap, 1.1f, kWhite, row.label) +
          14 * s;
    ui::DrawWrappedText(ui::TextStyle{0, 16, 0}, ImVec2(detailMin.x + 24 * s, dy), wrap, 1.5f, 0xffded1c8, row.detail);
    const ui::TextStyle currentStyle{5, 20, 0};
    const float boxHeight = 28 * s + ui::LineHeight(lineStyle) + 4 * s + ui::LineHeight(currentStyle);
    const ImVec2 ba(detailMin.x + 24 * s, detailMax.y - 24 * s - boxHeight), bb(detailMax.x - 24 * s, detailMax.y - 24 * s);
    ui::FillRect(ba, bb, 0x0fffffff, 10);
    ui::DrawText(lineStyle, ImVec2(ba.x + 16 * s, ba.y + 14 * s), kMuted, Text(389));
    std::string current = row.ValueText();
    if (!row.NoteText().empty()) current += " \xC2\xB7 " + row.NoteText();
    ui::DrawText(currentStyle, ImVec2(ba.x + 16 * s, ba.y + 14 * s + ui::LineHeight(lineStyle) + 4 * s), kWhite,
                 ui::Ellipsize(currentStyle, current, bb.x - ba.x - 32 * s));
  }

  if (changed) {
    const int32_t effective = EffectiveLanguage(options.launcher_language);
    if (effective != language) SetLanguage(effective);
    SaveOptionsOrWarn();
  }
}

}  // namespace launcher
