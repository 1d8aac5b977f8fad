// The controls page: the connected devices and the keyboard on the left, the chosen one's mapping
// in the middle, help and the reset on the right.
#include <imgui_internal.h>

#include <chrono>
#include <cstdio>

#include "app.h"
#include "gamepads.h"

namespace launcher {

namespace {

constexpr uint32_t kWhite = 0xfff7f2ee, kMuted = 0xffc4b4a9, kAccent = 0xff4bb0e8, kPanel = 0xbd130b06;

const char* FamilyName(SDL_GameControllerType type) {
  switch (type) {
    case SDL_CONTROLLER_TYPE_XBOX360: return "Xbox 360";
    case SDL_CONTROLLER_TYPE_XBOXONE: return "Xbox One / Series";
    case SDL_CONTROLLER_TYPE_PS3: return "PlayStation 3";
    case SDL_CONTROLLER_TYPE_PS4: return "PlayStation 4";
    case SDL_CONTROLLER_TYPE_PS5: return "PlayStation 5";
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO: return "Nintendo Switch Pro";
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return "Joy-Con";
    default: return nullptr;
  }
}

struct Look {
  int icon;
  uint32_t tile, ink, accent;
  int heading, headline, body;
  std::vector<int> bullets;
};

Look LookOf(bool keyboard, SDL_JoystickType type) {
  if (keyboard) return {23, 0xff38261a, 0xffded1c8, 0xffded1c8, 451, 452, 453, {125, 469, 470}};
  if (type == SDL_JOYSTICK_TYPE_GUITAR) return {30, 0xff2a3a1b, 0xff89c45b, 0xff89c45b, 442, 443, 444, {454, 468}};
  if (type == SDL_JOYSTICK_TYPE_DRUM_KIT) return {31, 0xff1c1f3a, 0xff6b7bf0, 0xff6b7bf0, 445, 446, 447, {454, 468}};
  return {3, 0xff38261a, 0xffded1c8, 0xffded1c8, 448, 449, 450, {454, 468}};
}

std::vector<ControlsDevice> ListDevices() {
  std::vector<ControlsDevice> devices;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    ControlsDevice d;
    d.id = SDL_JoystickGetDeviceInstanceID(i);
    if (const char* name = SDL_GameControllerNameForIndex(i)) d.name = name;
    d.type = SDL_GameControllerTypeForIndex(i);
    d.joystickType = SDL_JoystickGetDeviceType(i);
    devices.push_back(std::move(d));
  }
  return devices;
}

}  // namespace

std::string App::DeviceDisplayName(const ControlsDevice& d) const {
  if (!d.name.empty()) return d.name;
  const char* family = FamilyName(d.type);
  return family ? family : Text(200);
}

void App::ControlsPage(ImVec2 min, ImVec2 max) {
  const float s = ui::Scale();
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const std::vector<ControlsDevice> devices = ListDevices();

  // The entry in effect.
  const ControlsDevice* chosen = nullptr;
  for (const auto& d : devices)
    if (d.id == selectedDeviceId) chosen = &d;
  if (!chosen)
    for (SDL_JoystickType wanted : {SDL_JOYSTICK_TYPE_GUITAR, SDL_JOYSTICK_TYPE_DRUM_KIT})
      for (const auto& d : devices)
        if (!chosen && d.joystickType == wanted) chosen = &d;
  if (!chosen && !devices.empty()) chosen = &devices.front();
  const bool keyboard = devices.empty() || keyboardSelected;
  const int32_t family = keyboard ? 0 : chosen->type;
  if (family != selectedFamily && mappingCaptureFunction >= 0) CancelControlCapture();
  selectedFamily = family;

  const float top = min.y + 24 * s, bottom = max.y - 20 * s;
  const float L = min.x + 40 * s, R = L + 280 * s;
  const ImVec2 panelMin(R + 20 * s, top), panelMax(max.x - 360 * s, bottom);
  const ImVec2 helpMin(max.x - 340 * s, top), helpMax(max.x - 40 * s, bottom);

  bool takeFocus = false;
  if (focusIntoPage && g.ActiveId == 0) {
    focusIntoPage = false;
    focusRetries = 0;
    takeFocus = true;
  }
  controlsFirstItemId = 0;
  controlsRowIds.clear();

  ui::DrawText(ui::TextStyle{6, 40, 0}, ImVec2(L, top), kWhite,
               ui::Ellipsize(ui::TextStyle{6, 40, 0}, ui::ToUpper(Text(2)), R - L), 40 * s);
  const ui::TextStyle heading{3, 12, 0.12f};
  ui::DrawText(heading, ImVec2(L, top + 62 * s), kMuted, ui::ToUpper(Text(433)));
  float y = top + 62 * s + ui::LineHeight(heading) + 10 * s;

  // Entries.
  const ui::TextStyle nameStyle{3, 15, 0}, lineStyle{0, 13, 0};
  if (devices.empty()) {
    const ImVec2 a(L, y), b(R, y + 66 * s);
    ui::DrawDashedOutline(a, b, 0x2effffff, 10, 4, 3);
    const float tw = ui::MeasureText(lineStyle, Text(471)).x;
    ui::DrawText(lineStyle, ImVec2((L + R) / 2 - tw / 2, a.y), kMuted, Text(471), b.y - a.y);
    y += 76 * s;
  }
  std::vector<std::pair<ImGuiID, ImGuiID>> entryIds;
  ImGuiID selectedEntry = 0;
  struct Entry {
    const ControlsDevice* device;  // null for the keyboard
    ImGuiID id;
  };
  std::vector<Entry> entries;
  for (size_t i = 0; i <= devices.size(); ++i) {
    const ControlsDevice* d = i < devices.size() ? &devices[i] : nullptr;
    const ImVec2 a(L, y), b(R, y + 66 * s);
    ImGui::PushID(d ? static_cast<int>(d->id) : -1);
    const ImGuiID id = ImGui::GetID("##device");
    const ui::Interaction it = ui::InteractId(id, a, b);
    ImGui::PopID();
    const bool selected = d ? (!keyboard && d == chosen) : keyboard;
    if (selected) selectedEntry = id;
    if (it.pressed) {
      if (!selected) {
        CancelControlCapture();
        keyboardSelected = d == nullptr;
        if (d) selectedDeviceId = d->id;
      }
      focusIntoPage = ui::PressedWithoutMouse();
    }
    uint32_t fill = selected ? ui::WithAlpha(kAccent, 0.14f) : kPanel;
    if (it.hovered) fill = ui::Brighten(fill);
    ui::FillRect(a, b, fill, 10);
    ui::StrokeRect(a, b, 0x14ffffff, 10, 1);
    if (selected)
      ImGui::GetWindowDrawList()->AddRect(ImVec2(a.x - 3.5f * s, a.y - 3.5f * s), ImVec2(b.x + 3.5f * s, b.y + 3.5f * s),
                                          kAccent, 13.5f * s, ImDrawFlags_RoundCornersAll, 3 * s);
    const Look look = LookOf(d == nullptr, d ? d->joystickType : SDL_JOYSTICK_TYPE_UNKNOWN);
    const float cy = (a.y + b.y) / 2;
    ui::FillRect(ImVec2(L + 14 * s, cy - 20 * s), ImVec2(L + 54 * s, cy + 20 * s), look.tile, 8);
    ui::DrawIcon(look.icon, ImVec2(L + 22 * s, cy - 12 * s), 24, look.ink, 1.6f);
    const float tx = L + 66 * s, tw = (R - 14 * s) - tx;
    const float pair = ui::LineHeight(nameStyle) + 2 * s + ui::LineHeight(lineStyle);
    std::string name, second;
    uint32_t dot = 0xff89c45b;
    if (!d) {
      name = Text(376);
      second = Text(options.mnk_mode ? 434 : 435);
      dot = options.mnk_mode ? 0xff89c45b : 0xff9c8a7e;
    } else {
      name = DeviceDisplayName(*d);
      second = Text(d->joystickType == SDL_JOYSTICK_TYPE_GUITAR     ? 442
                    : d->joystickType == SDL_JOYSTICK_TYPE_DRUM_KIT ? 445
                                                                    : 448);
      if (const char* f = FamilyName(d->type)) second += std::string(" \xC2\xB7 ") + f;
    }
    ui::DrawText(nameStyle, ImVec2(tx, cy - pair / 2), kWhite, ui::Ellipsize(nameStyle, name, tw));
    const float lineTop = cy - pair / 2 + ui::LineHeight(nameStyle) + 2 * s;
    const float lineMid = lineTop + ui::LineHeight(lineStyle) / 2;
    ui::FillRect(ImVec2(tx, lineMid - 4 * s), ImVec2(tx + 8 * s, lineMid + 4 * s), dot, 4);
    ui::DrawText(lineStyle, ImVec2(tx + 14 * s, lineTop), kMuted, ui::Ellipsize(lineStyle, second, tw - 14 * s));
    if (it.focused) ui::DrawFocusRing(a, b, 10);
    entryIds.emplace_back(id, id);
    entries.push_back({d, id});
    y += 76 * s;
  }
  firstFocusId = selectedEntry;
  MoveFocusInGrid(entryIds);
  if (g.NavMoveSubmitted && g.NavMoveDir == ImGuiDir_Right) {
    for (const Entry& e : entries) {
      if (e.id != g.NavId) continue;
      const bool isSelection = e.device ? (!keyboardSelected && e.device->id == selectedDeviceId) : keyboardSelected;
      if (!isSelection) {
        CancelControlCapture();
        keyboardSelected = e.device == nullptr;
        if (e.device) selectedDeviceId = e.device->id;
      }
      focusIntoPage = true;
      ImGui::NavMoveRequestCancel();
    }
  }

  // The card at the foot of the device column.
  const float cardText = ui::DrawWrappedText(lineStyle, ImVec2(0, 0), (R - L) - 28 * s, 1.45f, kMuted, Text(436), false);
  const ImVec2 ca(L, bottom - cardText - 24 * s), cb(R, bottom);
  ui::FillRect(ca, cb, kPanel, 10);
  ui::StrokeRect(ca, cb, 0x14ffffff, 10, 1);
  ui::DrawWrappedText(lineStyle, ImVec2(L + 14 * s, ca.y + 12 * s), (R - L) - 28 * s, 1.45f, kMuted, Text(436));

  // Middle panel.
  ui::FillRect(panelMin, panelMax, kPanel, 14);
  ui::StrokeRect(panelMin, panelMax, 0x14ffffff, 14, 1);
  const float x = panelMin.x + 20 * s, w = panelMax.x - panelMin.x - 40 * s;
  char title[192];
  std::snprintf(title, sizeof title, Text(437), keyboard ? Text(376) : DeviceDisplayName(*chosen).c_str());
  const ui::TextStyle titleStyle{6, 24, 0};
  ui::DrawText(titleStyle, ImVec2(x, panelMin.y + 20 * s), kWhite, ui::Ellipsize(titleStyle, ui::ToUpper(title), w));
  const float statusTop = panelMin.y + 20 * s + ui::LineHeight(titleStyle);
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  if (keyboard && now < keyNoticeUntil)
    ui::DrawText(lineStyle, ImVec2(x, statusTop), 0xff7accf4, ui::Ellipsize(lineStyle, keyNotice, w));
  else
    ui::DrawText(lineStyle, ImVec2(x, statusTop), kMuted, ui::Ellipsize(lineStyle, Text(keyboard ? 472 : 438), w));
  const ImVec2 areaMin(panelMin.x + 17 * s, statusTop + ui::LineHeight(lineStyle) + 12 * s);
  const ImVec2 areaMax(panelMax.x - 17 * s, panelMax.y - 17 * s);
  ui::BeginScrollArea("##mapping", areaMin, areaMax);
  ImGuiWindow* region = ImGui::GetCurrentWindow();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const ImVec2 origin(start.x + 3 * s, start.y + 3 * s);
  const float width = region->Size.x - 6 * s - (region->ScrollbarY ? 12 * s : 0);
  const float height = keyboard ? KeyboardMouseSection(origin, width)
                                : GamepadMappingEditor(origin, width, chosen->id, chosen->type);
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(region->Size.x, height + 6 * s));
  MoveFocusInGrid(controlsRowIds);
  if (g.NavWindow == region) {
    backFocusId = selectedEntry;
    if (g.NavMoveSubmitted && g.NavMoveDir == ImGuiDir_Left)
      for (const auto& [left, right] : controlsRowIds)
        if (left == g.NavId) {
          ui::RequestFocus(selectedEntry, true);
          ImGui::NavMoveRequestCancel();
          break;
        }
  }
  ui::EndScrollArea();
  if (takeFocus && controlsFirstItemId != 0) ui::RequestFocus(controlsFirstItemId, true);

  // Help column.
  ui::FillRect(helpMin, helpMax, kPanel, 14);
  ui::StrokeRect(helpMin, helpMax, 0x1affffff, 14, 1);
  const Look look = LookOf(keyboard, keyboard ? SDL_JOYSTICK_TYPE_UNKNOWN : chosen->joystickType);
  const float hx = helpMin.x + 22 * s, W = helpMax.x - helpMin.x - 44 * s;
  float hy = helpMin.y + 22 * s;
  ui::DrawText(heading, ImVec2(hx, hy), look.accent, ui::ToUpper(Text(look.heading)));
  hy += ui::LineHeight(heading) + 8 * s;
  hy += ui::DrawWrappedText(ui::TextStyle{6, 26, 0}, ImVec2(hx, hy), W, 1.1f, kWhite, Text(look.headline)) + 14 * s;
  hy += ui::DrawWrappedText(ui::TextStyle{0, 15, 0}, ImVec2(hx, hy), W, 1.5f, 0xffded1c8, Text(look.body)) + 14 * s;
  for (int bullet : look.bullets) {
    const float mid = hy + 14 * s * 1.4f / 2;
    ui::FillRect(ImVec2(hx, mid - 4 * s), ImVec2(hx + 8 * s, mid + 4 * s), kAccent);
    hy += ui::DrawWrappedText(ui::TextStyle{0, 14, 0}, ImVec2(hx + 16 * s, hy), W - 16 * s, 1.4f, 0xffded1c8,
                              Text(bullet)) +
          8 * s;
  }
  // Foot: the saved note and the reset button.
  const float noteTop = helpMax.y - 22 * s - ui::LineHeight(lineStyle);
  const float nw = ui::MeasureText(lineStyle, Text(439)).x;
  ui::DrawText(lineStyle, ImVec2((helpMin.x + helpMax.x) / 2 - nw / 2, noteTop), kMuted, Text(439));
  const ImVec2 ra(hx, noteTop - 54 * s), rb(hx + W, noteTop - 8 * s);
  ImGui::PushItemFlag(ImGuiItemFlags_NoNav, true);
  const ui::Interaction reset = ui::Interact("##reset", ra, rb);
  ImGui::PopItemFlag();
  ui::FillRect(ra, rb, reset.hovered ? ui::Brighten(0x99130b06) : 0x99130b06, 10);
  ui::StrokeRect(ra, rb, 0x2effffff, 10, 1);
  const ui::TextStyle resetStyle{3, 15, 0};
  const std::string resetText = ui::Ellipsize(resetStyle, Text(15), W - 40 * s - ui::ButtonGlyphSize(3, 24));
  const float glyph = ui::ButtonGlyphSize(3, 24);
  const float content = glyph + 10 * s + ui::MeasureText(resetStyle, resetText).x;
  const float rx = (ra.x + rb.x) / 2 - content / 2, rcy = (ra.y + rb.y) / 2;
  ui::DrawButtonGlyph(3, ImVec2(rx, rcy - 12 * s), 24, false);
  ui::DrawText(resetStyle, ImVec2(rx + glyph + 10 * s, ra.y), kWhite, resetText, rb.y - ra.y);
  const bool popupOpen = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  if (reset.pressed ||
      (ui::ButtonPressed(3) && keyCaptureControl < 0 && mappingCaptureFunction < 0 && !popupOpen)) {
    CancelControlCapture();
    if (keyboard) {
      options.ResetKeyboardMouse();
    } else {
      const std::string type = GamepadTypeName(chosen->type);
      const GamepadMapping mapping = ParseGamepadRemap(options.gamepad_remap, type, false);
      const GamepadMapping reference = ParseGamepadRemap(options.gamepad_remap, type, true);
      options.gamepad_device_remap =
          BuildDeviceRemap(options.gamepad_device_remap, ControllerKey(*this, chosen->id), mapping, reference);
    }
    SaveOptionsOrWarn();
  }
}

}  // namespace launcher
