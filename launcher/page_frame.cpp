// The frame around every page: the background art, the header with the game's icon and title, the
// tabs (or the first run's steps), the donate button and the avatar, and the footer with the input
// device, the version and the controller hints of the page.
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app.h"
#include "platform/platform.h"
#include "run_log.h"
#include "version.h"

namespace launcher {

namespace {

constexpr uint32_t kAccent = 0xff4bb0e8;
constexpr uint32_t kBand = 0xdb130b06;
constexpr uint32_t kHairline = 0x14ffffff;
constexpr const char* kDonationPage = "https://ko-fi.com/tarvosin";

ImVec2 Add(ImVec2 a, float x, float y) { return ImVec2(a.x + x, a.y + y); }

}  // namespace

void App::DrawBackground(float width, float height, float darkening) {
  const ImVec2 p = ImGui::GetMainViewport()->Pos;
  const ImVec2 q(p.x + width, p.y + height);
  ui::FillRect(p, q, 0xff24140a);
  ui::DrawArt(0, p, q, ImVec2(0.5f, 0.55f));
  if (darkening > 0) ui::FillRect(p, q, ui::WithAlpha(0xdd120a05, darkening));
}

void App::DrawPageFrame(float width, float height) {
  headerIds.clear();
  const float s = ui::Scale();
  const float h = std::floor(72 * s + 0.5f), f = std::floor(52 * s + 0.5f);
  const ImVec2 p = ImGui::GetMainViewport()->Pos;
  ImGui::SetCursorScreenPos(p);
  ImGui::BeginChild("##header", ImVec2(width, h), false,
                    ImGuiWindowFlags_NavFlattened | ImGuiWindowFlags_NoScrollbar |
                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
  DrawHeader(p, ImVec2(p.x + width, p.y + h));
  ImGui::EndChild();
  ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + height - f));
  ImGui::BeginChild("##footer", ImVec2(width, f), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground |
                        ImGuiWindowFlags_NoMouseInputs | ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus);
  DrawFooter(ImVec2(p.x, p.y + height - f), ImVec2(p.x + width, p.y + height), FooterHints());
  ImGui::EndChild();
}

void App::DrawHeader(ImVec2 min, ImVec2 max) {
  const float s = ui::Scale();
  const float cy = (min.y + max.y) / 2;
  ui::FillRect(min, max, kBand);
  ui::FillRect(ImVec2(min.x, max.y - std::floor(s + 0.5f)), max, kHairline);
  DrawGameIcon(ImVec2(min.x + 28 * s, cy - 18 * s), ImVec2(min.x + 64 * s, cy + 18 * s), 20);
  const ui::TextStyle title{6, 17, 0.02f};
  ui::DrawText(title, ImVec2(min.x + 76 * s, cy - 8.925f * s), 0xfff7f2ee,
               ui::Ellipsize(title, ui::ToUpper(kGameShortTitle), 182 * s), 17.85f * s);
  const float r = max.x - 28 * s;
  float e = r;
  const launcher::Profile* profile = firstRun ? nullptr : profileStore.CurrentProfile();
  if (profile) {
    const ImVec2 a(r - 42 * s, cy - 21 * s), b(r, cy + 21 * s);
    const ImGuiID id = ImGui::GetID("##avatar");
    const ui::Interaction it = ui::InteractId(id, a, b);
    headerIds.push_back(id);
    const bool profilePage = page >= Profiles && page <= ProfileEdit;
    if (profilePage) headerFocusId = id;
    DrawAvatar(a, 42, profile->avatar, AvatarPhoto(*profile), profile->color);
    const ImVec2 c((a.x + b.x) / 2, (a.y + b.y) / 2);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (profilePage) draw->AddCircle(c, (21 + 4.5f) * s, kAccent, 64, 3 * s);
    if (it.focused) draw->AddCircle(c, (21 + 5.5f) * s, 0xffffffff, 64, 3 * s);
    if (it.pressed) {
      shownProfileId = profile->id;
      ShowPage(Profiles, ui::PressedWithoutMouse());
    }
    e = r - 56 * s;
  }
  ui::IconButtonStyle donate;
  donate.kind = 3;
  donate.label = ui::TextStyle{3, 14, 0};
  donate.height = 40;
  donate.padding = 14;
  donate.rounding = 20;
  donate.icon = 7;
  donate.iconSize = 16;
  donate.iconStroke = 0;
  donate.iconFilled = true;
  donate.gap = 8;
  const float dw = ui::IconButtonWidth(donate, Text(8));
  ImGuiID donateId = 0;
  if (ui::IconButton("##donate", ImVec2(e - dw, cy - 20 * s), donate, Text(8), true, 0, &donateId)) OpenDonationPage();
  headerIds.push_back(donateId);

  const float left = min.x + 282 * s, right = max.x - 282 * s;
  if (firstRun) {
    DrawFirstRunSteps(min, max, left, right);
    return;
  }
  struct Tab {
    int text;
    int32_t page;
  };
  static constexpr Tab kTabs[] = {{0, 0}, {303, 1}, {1, 2}, {2, 3}, {3, 4}, {7, 7}};
  const ui::TextStyle label{5, 16, 0.04f};
  const float gL = ui::ButtonGlyphSize(4, 24), gR = ui::ButtonGlyphSize(5, 24);
  float total = gL + gR + 48 * s;
  std::string labels[6];
  float widths[6] = {};
  for (int i = 0; i < 6; ++i) {
    if (i == 1) continue;
    labels[i] = ui::ToUpper(Text(kTabs[i].text));
    widths[i] = ui::MeasureText(label, labels[i]).x + 26 * s;
    total += widths[i];
  }
  float x = std::floor(std::max(left, (left + right - total) / 2) + 0.5f);
  ui::DrawButtonGlyph(4, ImVec2(x, cy - 12 * s), 24, false);
  float tx = x + gL + 12 * s;
  Version running = ParseVersion(kReleaseVersion);
  const bool newer = updateCheck && updateCheck->NewerRelease(running);
  for (int i = 0; i < 6; ++i) {
    if (i == 1) continue;
    const float tw = widths[i];
    const ImVec2 a(tx, min.y), b(tx + tw, max.y);
    ImGui::PushID(i);
    const ImGuiID id = ImGui::GetID("##tab");
    const ui::Interaction it = ui::InteractId(id, a, b);
    ImGui::PopID();
    headerIds.push_back(id);
    const bool selected = IsPage(kTabs[i].page);
    if (selected) headerFocusId = id;
    uint32_t colour = selected ? 0xffffffff : (it.hovered ? ui::Brighten(0xffc4b4a9) : 0xffc4b4a9);
    ui::DrawText(label, ImVec2(tx + 13 * s, min.y), colour, labels[i], max.y - min.y);
    if (selected) ui::FillRect(ImVec2(tx, max.y - 3 * s), ImVec2(tx + tw, max.y), kAccent);
    if (kTabs[i].page == Updates && newer) {
      const ImVec2 c(tx + tw - 6 * s, cy - 12 * s);
      ui::FillRect(Add(c, -3.5f * s, -3.5f * s), Add(c, 3.5f * s, 3.5f * s), kAccent, 4);
    }
    if (it.focused) ui::DrawFocusRing(ImVec2(a.x, a.y + 16 * s), ImVec2(b.x, b.y - 16 * s), 4);
    if (it.pressed) ShowPage(kTabs[i].page, ui::PressedWithoutMouse());
    tx += tw + 6 * s;
  }
  ui::DrawButtonGlyph(5, ImVec2(tx, cy - 12 * s), 24, false);
}

void App::DrawGameIcon(ImVec2 min, ImVec2 max, float size) {
  if (gameIcon) {
    ui::DrawRoundedImage(gameIcon, min, max, 8);
    ui::StrokeRect(min, max, ui::WithAlpha(0xfff7f2ee, 0.08f), 8, 1);
    return;
  }
  ui::FillRect(min, max, kAccent, 8);
  const float p = size * ui::Scale();
  ui::DrawIcon(8, ImVec2((min.x + max.x - p) / 2, (min.y + max.y - p) / 2), size, 0xff03121a, 2);
}

void App::DrawFirstRunSteps(ImVec2 min, ImVec2 max, float left, float right) {
  const float s = ui::Scale();
  const float cy = (min.y + max.y) / 2;
  const ui::TextStyle label{5, 16, 0.04f}, number{6, 15, 0};
  std::string labels[4];
  float total = 3 * 64 * s;
  for (int i = 0; i < 4; ++i) {
    labels[i] = ui::ToUpper(Text(240 + i));
    total += 40 * s + ui::MeasureText(label, labels[i]).x;
  }
  float x = std::floor(std::max(left, (left + right - total) / 2) + 0.5f);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (int i = 0; i < 4; ++i) {
    const ImVec2 c(x + 15 * s, cy);
    uint32_t labelColour;
    if (i < wizardStep) {
      draw->AddCircleFilled(c, 15 * s, kAccent, 32);
      ui::DrawIcon(9, ImVec2(c.x - 7 * s, c.y - 7 * s), 14, 0xff03121a, 3);
      labelColour = 0xffded1c8;
    } else {
      const bool current = i == wizardStep;
      if (current) draw->AddCircleFilled(c, 15 * s, 0xff18262a, 32);
      draw->AddCircle(c, 14 * s, current ? kAccent : 0x2effffff, 32, 2 * s);
      char digit[8];
      std::snprintf(digit, sizeof digit, "%d", i + 1);
      const float w = ui::MeasureText(number, digit).x;
      ui::DrawText(number, ImVec2(c.x - w / 2, c.y - 15 * s), current ? 0xff7accf4 : 0xff9c8a7e, digit, 30 * s);
      labelColour = current ? 0xffffffff : 0xff9c8a7e;
    }
    ui::DrawText(label, ImVec2(x + 40 * s, min.y), labelColour, labels[i], max.y - min.y);
    x += 40 * s + ui::MeasureText(label, labels[i]).x;
    if (i < 3) {
      x += 14 * s;
      ui::FillRect(ImVec2(x, cy - 1 * s), ImVec2(x + 36 * s, cy + 1 * s), i < wizardStep ? kAccent : 0x24ffffff);
      x += 50 * s;
    }
  }
}

std::vector<FooterHint> App::FooterHints() const {
  if (firstRun && wizardStep >= 0 && wizardStep <= 3) {
    switch (wizardStep) {
      case 0: return {{0, 283}, {3, 8}, {1, 17}};
      case 1: return {{0, 283}, {2, 476}, {3, 8}, {1, 260}};
      case 2:
        switch (extractJob.Progress().state) {
          case ExtractProgress::Done: return {{0, 283}, {3, 8}};
          case ExtractProgress::Running: return {{3, 8}, {1, 282}};
          default: return {{3, 8}, {1, 260}};
        }
      default: return {{0, 18}, {2, 289}, {3, 8}};
    }
  }
  switch (page) {
    case Home: return {{0, 13}, {3, 8}, {6, 509}, {7, 373}, {1, 17}};
    case Dlc: return {{0, 425}, {7, 373}, {1, 12}};
    case Achievements: return {{0, 407}, {3, 408}, {2, 409}, {7, 373}, {1, 12}};
    case Controls: return {{0, 440}, {2, 441}, {3, 375}, {7, 373}, {1, 12}};
    case SettingsVideo:
    case SettingsGraphics:
    case SettingsGame:
      if (pageSubState || settingsEditing) return {{8, 374}, {0, 508}, {3, 375}};
      return {{0, 507}, {3, 375}, {7, 373}, {1, 12}};
    case Updates: return {{0, 213}, {7, 373}, {1, 12}};
    case Profiles: return {{0, 486}, {3, 336}, {2, 483}, {1, 12}};
    case Profile: return {{0, 11}, {3, 344}, {7, 487}, {1, 12}};
    case ProfileGame: return {{0, 488}, {2, 409}, {1, 347}};
    case ProfileEdit: return {{0, 505}, {8, 489}, {1, 235}};
    default: return {{0, 11}, {7, 373}, {1, 12}};
  }
}

void App::DrawFooter(ImVec2 min, ImVec2 max, const std::vector<FooterHint>& hints) {
  const float s = ui::Scale();
  const float cy = (min.y + max.y) / 2;
  const ui::TextStyle text{0, 14, 0};
  ui::FillRect(min, max, kBand);
  ui::FillRect(min, ImVec2(max.x, min.y + std::floor(s + 0.5f)), kHairline);
  int device = 0;
  bool anyGamepad = false;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    anyGamepad = true;
    const SDL_JoystickType type = SDL_JoystickGetDeviceType(i);
    const int kind = type == SDL_JOYSTICK_TYPE_GUITAR ? 1 : type == SDL_JOYSTICK_TYPE_DRUM_KIT ? 2 : 3;
    device = device == 0 ? kind : std::min(device, kind);
  }
  static constexpr int kIcons[4] = {23, 30, 31, 3};
  ui::DrawIcon(kIcons[device], ImVec2(min.x + 28 * s, cy - 10 * s), 20, anyGamepad ? 0xff89c45b : 0xffc4b4a9, 1.6f);
  const char* deviceText = Text(376 + device);
  ui::DrawText(text, ImVec2(min.x + 56 * s, min.y), 0xffded1c8, deviceText, max.y - min.y);
  char version[64];
  std::snprintf(version, sizeof version, Text(9), kReleaseVersion);
  ui::DrawText(text, ImVec2(min.x + 56 * s + ui::MeasureText(text, deviceText).x + 16 * s, min.y), 0xff9c8a7e, version,
               max.y - min.y);

  const float gL = ui::ButtonGlyphSize(4, 24), gR = ui::ButtonGlyphSize(5, 24);
  auto glyphWidth = [&](int button) {
    return button == 8 ? 32 * s : button == 7 ? gL + 4 * s + gR : ui::ButtonGlyphSize(button, 24);
  };
  float total = 0;
  for (size_t i = 0; i < hints.size(); ++i)
    total += glyphWidth(hints[i].button) + 8 * s + ui::MeasureText(text, Text(hints[i].text)).x + (i ? 20 * s : 0);
  float gx = max.x - 28 * s - total;
  const float gy = cy - 12 * s;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (const FooterHint& hint : hints) {
    if (hint.button == 8) {
      ui::FillRect(ImVec2(gx, gy), ImVec2(gx + 32 * s, gy + 24 * s), 0x24ffffff, 12);
      const ImVec2 c(gx + 16 * s, gy + 12 * s);
      draw->AddTriangleFilled(Add(c, -7 * s, 0), Add(c, -1.5f * s, -4 * s), Add(c, -1.5f * s, 4 * s), 0xfff2ebe6);
      draw->AddTriangleFilled(Add(c, 7 * s, 0), Add(c, 1.5f * s, 4 * s), Add(c, 1.5f * s, -4 * s), 0xfff2ebe6);
    } else if (hint.button == 7) {
      ui::DrawButtonGlyph(4, ImVec2(gx, gy), 24, false);
      ui::DrawButtonGlyph(5, ImVec2(gx + gL + 4 * s, gy), 24, false);
    } else {
      ui::DrawButtonGlyph(hint.button, ImVec2(gx, gy), 24, false);
    }
    const float tx = gx + glyphWidth(hint.button) + 8 * s;
    ui::DrawText(text, ImVec2(tx, min.y), 0xffded1c8, Text(hint.text), max.y - min.y);
    gx = tx + ui::MeasureText(text, Text(hint.text)).x + 20 * s;
  }
}

void App::OpenDonationPage() {
  LogLine("opening the donation page");
  platform::OpenWithDesktop(kDonationPage);
}

bool App::MoveFocusInGrid(const std::vector<std::pair<ImGuiID, ImGuiID>>& rows) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (!g.NavMoveSubmitted || (g.NavMoveDir != ImGuiDir_Up && g.NavMoveDir != ImGuiDir_Down) || rows.empty())
    return false;
  size_t row = rows.size();
  bool left = true;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].first == g.NavId) {
      row = i;
      left = true;
      break;
    }
    if (rows[i].second == g.NavId) {
      row = i;
      left = false;
      break;
    }
  }
  if (row == rows.size()) return false;
  if (g.NavMoveDir == ImGuiDir_Up) {
    if (row == 0) {
      if (headerFocusId != 0) ui::RequestFocus(headerFocusId, true);
    } else {
      ui::RequestFocus(left ? rows[row - 1].first : rows[row - 1].second, true);
    }
  } else if (row + 1 < rows.size()) {
    ui::RequestFocus(left ? rows[row + 1].first : rows[row + 1].second, true);
  }
  ImGui::NavMoveRequestCancel();
  return true;
}

}  // namespace launcher
