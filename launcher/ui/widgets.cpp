// The kit's logical buttons, controller glyphs and small widgets: text links, icon buttons,
// switches, text fields and the page frame's pill buttons.
#include <SDL.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ui/kit.h"

namespace launcher::ui {

namespace {

int32_t g_family = kXbox;
const char* g_backLabel = "View";

constexpr SDL_GameControllerButton kPadButtons[7] = {
    SDL_CONTROLLER_BUTTON_A,           SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,           SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK};
constexpr SDL_Scancode kKeys[7] = {SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_F, SDL_SCANCODE_R,
                                   SDL_SCANCODE_Q,      SDL_SCANCODE_E,      SDL_SCANCODE_P};

const char* GlyphLabel(int button) {
  static const char* const xbox[7] = {"A", "B", "X", "Y", "LB", "RB", nullptr};
  static const char* const playStation[7] = {nullptr, nullptr, nullptr, nullptr, "L1", "R1", nullptr};
  static const char* const nintendo[7] = {"B", "A", "Y", "X", "L", "R", "\xE2\x88\x92"};
  static const char* const keys[7] = {"Enter", "Esc", "F", "R", "Q", "E", "P"};
  if (button < 0 || button > 6) return "";
  switch (g_family) {
    case kPlayStation: return button == 6 ? g_backLabel : playStation[button];
    case kNintendo: return nintendo[button];
    case kKeyboard: return keys[button];
    default: return button == 6 ? g_backLabel : xbox[button];
  }
}

TextStyle GlyphStyle(float size) { return TextStyle{3, std::round(0.46f * size), 0}; }

bool RoundGlyph(int button) { return g_family != kKeyboard && button >= 0 && button <= 3; }

struct IconButtonColours {
  uint32_t fill, outline, label, icon;
};
IconButtonColours ColoursOf(int kind, bool enabled) {
  if (!enabled) kind = 4;
  switch (kind) {
    case 0: return {0xff4bb0e8, 0, 0xff03121a, 0xff03121a};
    case 1: return {0, 0xff503a2b, 0xfff7f2ee, 0xffc4b4a9};
    case 2: return {0, 0x8c6b7bf0, 0xff6b7bf0, 0xff6b7bf0};
    case 3: return {0xff5874ef, 0, 0xff090d1a, 0xff090d1a};
    case 4: return {0xff443022, 0, 0xffc4b4a9, 0xffc4b4a9};
    default: return {0, 0, 0, 0};
  }
}

void Ring(ImVec2 min, ImVec2 max, float radius) {
  const float o = 5.5f * Scale();
  ImGui::GetWindowDrawList()->AddRect(ImVec2(Snap(min.x - o), Snap(min.y - o)), ImVec2(Snap(max.x + o), Snap(max.y + o)),
                                      0xffffffff, radius + o, ImDrawFlags_RoundCornersAll, 3 * Scale());
}

}  // namespace

bool ButtonPressed(int button) {
  if (button < 0 || button > 6) return false;
  if (GamepadButtonPressed(kPadButtons[button])) return true;
  if (button != 1 && ImGui::GetIO().WantTextInput) return false;
  return ImGui::IsKeyPressed(kKeys[button], false);
}

void SetControllerFamily(int32_t family, const char* backLabel) {
  g_family = family;
  g_backLabel = backLabel ? backLabel : "";
}

int32_t CurrentControllerFamily() { return g_family; }

float ButtonGlyphSize(int button, float size) {
  if (RoundGlyph(button)) return size * Scale();
  return std::max(size * Scale(), MeasureText(GlyphStyle(size), GlyphLabel(button)).x + 0.6f * size * Scale());
}

void DrawButtonGlyph(int button, ImVec2 pos, float size, bool onAccent) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float w = ButtonGlyphSize(button, size), h = size * Scale();
  const ImVec2 min = pos, max(pos.x + w, pos.y + h);
  const TextStyle style = GlyphStyle(size);
  auto label = [&](const char* text, uint32_t colour) {
    if (!text || !*text) return;
    const float tw = MeasureText(style, text).x;
    DrawText(style, ImVec2((min.x + max.x) / 2 - tw / 2, min.y), colour, text, h);
  };
  if (g_family == kKeyboard) {
    FillRect(min, max, onAccent ? 0xff03121a : 0x1fffffff, 0.25f * size);
    StrokeRect(min, max, onAccent ? 0xff03121a : 0x4dffffff, 0.25f * size, 1);
    label(GlyphLabel(button), onAccent ? 0xff4bb0e8 : 0xfff7f2ee);
    return;
  }
  if (!RoundGlyph(button)) {
    draw->AddRectFilled(ImVec2(Snap(min.x), Snap(min.y)), ImVec2(Snap(max.x), Snap(max.y)),
                        onAccent ? 0xff03121a : 0x24ffffff, size * 0.5f * Scale());
    label(GlyphLabel(button), onAccent ? 0xff4bb0e8 : 0xfff2ebe6);
    return;
  }
  const ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
  if (g_family == kXbox) {
    static const uint32_t circles[4] = {0xff89c45b, 0xff6b7bf0, 0xfff2a66a, 0xff47c5e8};
    static const uint32_t labels[4] = {0xff0f2106, 0xff060b2a, 0xff331a06, 0xff05222a};
    draw->AddCircleFilled(centre, h / 2, onAccent ? 0xff03121a : circles[button], 32);
    label(GlyphLabel(button), onAccent ? circles[button] : labels[button]);
  } else if (g_family == kNintendo) {
    draw->AddCircleFilled(centre, h / 2, onAccent ? 0xff03121a : 0xffeae6e6, 32);
    label(GlyphLabel(button), onAccent ? 0xff4bb0e8 : 0xff211c1c);
  } else {
    static const int icons[4] = {24, 25, 26, 27};
    static const uint32_t symbols[4] = {0xffe8b27c, 0xff6b7bf0, 0xffd7a4e6, 0xff89c45b};
    draw->AddCircleFilled(centre, h / 2, onAccent ? 0xff03121a : 0xff362e2e, 32);
    const float icon = 0.52f * size;
    DrawIcon(icons[button], ImVec2(centre.x - icon * Scale() / 2, centre.y - icon * Scale() / 2), icon, symbols[button],
             size < 24 ? 2.8f : 2.4f);
  }
}

bool TextLink(const char* id, ImVec2 pos, std::string_view text, float size) {
  const TextStyle style{2, size, 0};
  const float tw = MeasureText(style, text).x;
  const float a = 0.95f * size;
  const ImVec2 max(pos.x + tw + 4 * Scale() + a * Scale(), pos.y + size * Scale() * 1.424f);
  const Interaction it = Interact(id, pos, max);
  const uint32_t colour = it.hovered ? 0xff7accf4 : 0xff4bb0e8;
  DrawText(style, pos, colour, text);
  DrawIcon(10, ImVec2(pos.x + tw + 4 * Scale(), pos.y + (LineHeight(style) - a * Scale()) / 2 + 0.5f * Scale()), a,
           colour, 2.2f);
  if (it.focused) Ring(pos, max, 4 * Scale());
  return it.pressed;
}

float IconButtonWidth(const IconButtonStyle& s, std::string_view label) {
  float width = 2 * s.padding * Scale() + MeasureText(s.label, label).x;
  if (s.icon) width += s.iconSize * Scale() + (label.empty() ? 0 : s.gap * Scale());
  return width;
}

bool IconButton(const char* id, ImVec2 pos, const IconButtonStyle& s, std::string_view label, bool enabled, float width,
                ImGuiID* itemId) {
  if (width <= 0) width = IconButtonWidth(s, label);
  const float height = s.height * Scale();
  const ImVec2 max(pos.x + width, pos.y + height);
  const bool active = enabled && s.kind != 4;
  if (itemId) *itemId = ImGui::GetID(id);
  const Interaction it = Interact(id, pos, max, active);
  IconButtonColours c = ColoursOf(s.kind, enabled);
  if (it.hovered) c = {Brighten(c.fill), Brighten(c.outline), Brighten(c.label), Brighten(c.icon)};
  if (c.fill) FillRect(pos, max, c.fill, s.rounding);
  if (c.outline) StrokeRect(pos, max, c.outline, s.rounding, 1);
  const float labelWidth = MeasureText(s.label, label).x;
  const float iconWidth = s.icon ? s.iconSize * Scale() + (label.empty() ? 0 : s.gap * Scale()) : 0;
  float x0 = pos.x + (width - labelWidth - iconWidth) / 2;
  const float iconTop = pos.y + (height - s.iconSize * Scale()) / 2;
  if (s.icon && !s.iconAfterLabel) {
    DrawIcon(s.icon, ImVec2(x0, iconTop), s.iconSize, c.icon, s.iconStroke, s.iconFilled);
    x0 += (s.iconSize + s.gap) * Scale();
  }
  DrawText(s.label, ImVec2(x0, pos.y), c.label, label, height);
  if (s.icon && s.iconAfterLabel)
    DrawIcon(s.icon, ImVec2(x0 + s.gap * Scale() + labelWidth, iconTop), s.iconSize, c.icon, s.iconStroke,
             s.iconFilled);
  if (it.focused) Ring(pos, max, s.rounding * Scale());
  return it.pressed;
}

bool ToggleSwitch(const char* id, ImVec2 pos, bool& value, bool enabled, ImGuiID* itemId) {
  const ImVec2 max(pos.x + 52 * Scale(), pos.y + 30 * Scale());
  if (itemId) *itemId = ImGui::GetID(id);
  const Interaction it = Interact(id, pos, max, enabled);
  if (it.pressed) value = !value;
  uint32_t track = value ? 0xff4bb0e8 : 0xff503a2b;
  if (it.hovered) track = Brighten(track);
  if (!enabled) track = (track & 0x00ffffffu) | 0x73000000u;
  FillRect(pos, max, track, 15);
  const float left = value ? max.x - 27 * Scale() : pos.x + 3 * Scale();
  uint32_t knob = value ? 0xff03121a : 0xffc4b4a9;
  if (!enabled) knob = (knob & 0x00ffffffu) | 0x99000000u;
  FillRect(ImVec2(left, pos.y + 3 * Scale()), ImVec2(left + 24 * Scale(), pos.y + 27 * Scale()), knob, 12);
  if (it.focused) Ring(pos, max, 15 * Scale());
  return it.pressed;
}

std::string LimitCodePoints(std::string_view text, int maxLength) {
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (++count > maxLength) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

bool TextField(const char* id, ImVec2 min, ImVec2 max, std::string& value, int maxLength, const char* hint) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiID itemId = ImGui::GetID(id);
  const bool editing = g.ActiveId == itemId;
  const bool hovered = ImGui::IsMouseHoveringRect(min, max);
  FillRect(min, max, 0xff38261a, 8);
  if (editing)
    StrokeRect(min, max, 0xff4bb0e8, 8, 1.5f);
  else
    StrokeRect(min, max, hovered ? 0xff9c8a7e : 0xff4a3527, 8, 1);
  ImFont* font = Face(1);
  ImGui::PushFont(font);
  ImGui::SetWindowFontScale(16 * Scale() * 1.362f / font->FontSize / ImGui::GetIO().FontGlobalScale);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, g.Style.FramePadding.y));
  ImGui::PushStyleColor(ImGuiCol_Text, 0xfff7f2eeu);
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, 0xff9c8a7eu);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, 0u);
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, 0u);
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, 0u);
  ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, 0x594bb0e8u);
  ImGui::PushStyleColor(ImGuiCol_NavHighlight, 0u);
  const float frame = ImGui::GetFrameHeight();
  ImGui::SetCursorScreenPos(ImVec2(Snap(min.x + 14 * Scale()), Snap(min.y + (max.y - min.y - frame) / 2)));
  ImGui::SetNextItemWidth(max.x - min.x - 28 * Scale());
  char buffer[256];
  const size_t n = std::min(value.size(), sizeof buffer - 1);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = 0;
  struct Limit {
    static int Callback(ImGuiInputTextCallbackData* data) {
      const int limit = *static_cast<int*>(data->UserData);
      int count = 0;
      for (int i = 0; i < data->BufTextLen; ++i) {
        if ((static_cast<unsigned char>(data->Buf[i]) & 0xC0) == 0x80) continue;
        if (++count > limit) {
          data->DeleteChars(i, data->BufTextLen - i);
          break;
        }
      }
      return 0;
    }
  };
  int limit = maxLength;
  const bool edited = ImGui::InputTextWithHint(id, hint ? hint : "", buffer, sizeof buffer,
                                               ImGuiInputTextFlags_CallbackEdit, &Limit::Callback, &limit);
  if (g.NavId == itemId && !g.NavDisableHighlight && !editing) Ring(min, max, 8 * Scale());
  ImGui::PopStyleColor(7);
  ImGui::PopStyleVar();
  ImGui::SetWindowFontScale(1);
  ImGui::PopFont();
  if (edited) value = buffer;
  return edited;
}

float ButtonWidth(const ButtonStyle& s, std::string_view label) {
  float width = 2 * s.padding * Scale() + MeasureText(s.label, label).x;
  if (s.glyph) width += ButtonGlyphSize(s.glyph == 'A' ? 0 : s.glyph == 'B' ? 1 : s.glyph == 'X' ? 2 : 3, s.glyphSize) +
                        s.glyphGap * Scale();
  return width;
}

Interaction Button(const char* id, ImVec2 pos, const ButtonStyle& s, std::string_view label, bool enabled) {
  const ImVec2 max(pos.x + ButtonWidth(s, label), pos.y + s.height * Scale());
  const Interaction it = Interact(id, pos, max, enabled);
  uint32_t labelColour;
  if (!enabled) {
    FillRect(pos, max, 0x14ffffff, s.rounding);
    labelColour = 0xff9c8a7e;
  } else if (s.kind == 0) {
    FillRect(pos, max, it.hovered ? Brighten(0xff4bb0e8) : 0xff4bb0e8, s.rounding);
    labelColour = 0xff03121a;
  } else {
    FillRect(pos, max, it.hovered ? Brighten(0x99130b06) : 0x99130b06, s.rounding);
    StrokeRect(pos, max, s.kind == 1 ? 0x2effffff : WithAlpha(0xff6b7bf0, 0.45f), s.rounding, 1);
    labelColour = s.kind == 1 ? 0xfff7f2ee : 0xff6b7bf0;
  }
  float x = pos.x + s.padding * Scale();
  if (s.glyph) {
    const int button = s.glyph == 'A' ? 0 : s.glyph == 'B' ? 1 : s.glyph == 'X' ? 2 : 3;
    const float gw = ButtonGlyphSize(button, s.glyphSize);
    if (enabled) {
      DrawButtonGlyph(button, ImVec2(x, (pos.y + max.y) / 2 - s.glyphSize * Scale() / 2), s.glyphSize, s.kind == 0);
      x += gw + s.glyphGap * Scale();
    } else {
      x += (gw + s.glyphGap * Scale()) / 2;
    }
  }
  DrawText(s.label, ImVec2(x, pos.y), labelColour, label, max.y - pos.y);
  if (it.focused) DrawFocusRing(pos, max, s.rounding);
  return it;
}

}  // namespace launcher::ui
