// The kit's shapes, the one way controls become interactive, focus requests and scroll areas.
#include <SDL.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/kit.h"

namespace launcher::ui {

namespace {

ImVec2 SnapV(ImVec2 v) { return ImVec2(Snap(v.x), Snap(v.y)); }

struct FocusRequest {
  ImGuiID pending = 0;
  bool showCursor = false;
  uint32_t age = 0;
  bool recording = false;
  ImGuiID first = 0;
};
FocusRequest g_focus;

uint32_t g_padHeld = 0, g_padBefore = 0;

struct FrameItems {
  int frame = -1;
  std::vector<ImGuiID> ids;
};
FrameItems g_items;

}  // namespace

// --- Gamepad buttons ---------------------------------------------------------------------------

void SetGamepadButtons(uint32_t heldMask) {
  g_padBefore = g_padHeld;
  g_padHeld = heldMask;
}
void PrepareNavigationInput(uint32_t heldMask, const float* gamepadNavInputs) {
  SetGamepadButtons(heldMask);
  ImGuiIO& io = ImGui::GetIO();
  if (gamepadNavInputs && (io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad))
    std::copy(gamepadNavInputs, gamepadNavInputs + ImGuiNavInput_COUNT, io.NavInputs);
  // Enter activates the focused control, as Space does (this ImGui gives Enter another meaning).
  if (!io.WantTextInput && (io.KeysDown[SDL_SCANCODE_RETURN] || io.KeysDown[SDL_SCANCODE_KP_ENTER]))
    io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
  io.NavInputs[ImGuiNavInput_Menu] = 0;
  // B and Escape are the pages' own (they close a sub-state, move the focus back, leave the page):
  // ImGui's cancel would also leave child regions on its own.
  io.NavInputs[ImGuiNavInput_Cancel] = 0;
  io.KeyMap[ImGuiKey_Escape] = -1;
  io.NavInputs[ImGuiNavInput_FocusPrev] = io.NavInputs[ImGuiNavInput_FocusNext] = 0;
  io.NavInputs[ImGuiNavInput_TweakSlow] = io.NavInputs[ImGuiNavInput_TweakFast] = 0;
}

bool GamepadButtonHeld(int b) { return b >= 0 && b < 32 && (g_padHeld >> b) & 1u; }
bool GamepadButtonPressed(int b) { return GamepadButtonHeld(b) && !((g_padBefore >> b) & 1u); }

bool AnyGamepadButtonDown() {
  constexpr int kButtons[] = {SDL_CONTROLLER_BUTTON_START,         SDL_CONTROLLER_BUTTON_BACK,
                              SDL_CONTROLLER_BUTTON_A,             SDL_CONTROLLER_BUTTON_B,
                              SDL_CONTROLLER_BUTTON_X,             SDL_CONTROLLER_BUTTON_Y,
                              SDL_CONTROLLER_BUTTON_DPAD_UP,       SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                              SDL_CONTROLLER_BUTTON_DPAD_LEFT,     SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                              SDL_CONTROLLER_BUTTON_LEFTSHOULDER,  SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                              SDL_CONTROLLER_BUTTON_LEFTSTICK,     SDL_CONTROLLER_BUTTON_RIGHTSTICK};
  return std::any_of(std::begin(kButtons), std::end(kButtons), [](int b) { return GamepadButtonHeld(b); });
}

// --- Shapes ------------------------------------------------------------------------------------

void FillRect(ImVec2 min, ImVec2 max, uint32_t colour, float rounding, ImDrawFlags corners) {
  ImGui::GetWindowDrawList()->AddRectFilled(SnapV(min), SnapV(max), colour, rounding * Scale(), corners);
}

void StrokeRect(ImVec2 min, ImVec2 max, uint32_t colour, float rounding, float thickness) {
  const float t = std::max(1.0f, std::floor(thickness * Scale() + 0.5f));
  const float h = t / 2 - 0.5f;
  const ImVec2 a = SnapV(min), b = SnapV(max);
  // ImGui strokes half a pixel inside the corners it is given: these keep the whole line inside the
  // filled rectangle of the same corners.
  ImGui::GetWindowDrawList()->AddRect(ImVec2(a.x + h, a.y + h), ImVec2(b.x - h - 1, b.y - h - 1),
                                      colour, std::max(0.0f, rounding * Scale() - h), ImDrawFlags_RoundCornersAll, t);
}

void DrawFocusRing(ImVec2 min, ImVec2 max, float rounding) {
  const float o = 5.5f * Scale();
  ImGui::GetWindowDrawList()->AddRect(SnapV(ImVec2(min.x - o, min.y - o)), SnapV(ImVec2(max.x + o, max.y + o)),
                                      0xffffffff, rounding * Scale() + o, ImDrawFlags_RoundCornersAll, 3 * Scale());
}

void DrawDashedOutline(ImVec2 min, ImVec2 max, uint32_t colour, float rounding, float dashLength, float gapLength) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 a(Snap(min.x) + 0.5f, Snap(min.y) + 0.5f), b(Snap(max.x) - 0.5f, Snap(max.y) - 0.5f);
  draw->PathRect(a, b, rounding * Scale(), ImDrawFlags_RoundCornersAll);
  std::vector<ImVec2> points(draw->_Path.Data, draw->_Path.Data + draw->_Path.Size);
  draw->PathClear();
  if (points.size() < 2) return;
  points.push_back(points.front());
  const float dash = dashLength * Scale();
  const float period = dash + gapLength * Scale();
  const float thickness = std::max(1.0f, std::floor(Scale() + 0.5f));
  float walked = 0;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const ImVec2 p = points[i], q = points[i + 1];
    const float m = std::hypot(q.x - p.x, q.y - p.y);
    for (float t = 0; t < m;) {
      const float w = period > 0 ? std::fmod(walked + t, period) : 0;
      float o;
      if (w < dash) {
        o = std::min(m - t, dash - w);
        const ImVec2 from(p.x + (q.x - p.x) * t / m, p.y + (q.y - p.y) * t / m);
        const ImVec2 to(p.x + (q.x - p.x) * (t + o) / m, p.y + (q.y - p.y) * (t + o) / m);
        draw->AddLine(from, to, colour, thickness);
      } else {
        o = std::min(m - t, period - w);
      }
      t += std::max(o, 0.01f);
    }
    walked += m;
  }
}

void DrawProgressBar(ImVec2 min, ImVec2 max, float fraction, uint32_t track, uint32_t fill) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float r = (max.y - min.y) / 2;
  draw->AddRectFilled(SnapV(min), SnapV(max), track, r, ImDrawFlags_RoundCornersAll);
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  if (fraction <= 0) return;
  const ImVec2 end(std::floor(min.x + (max.x - min.x) * fraction + 0.5f), std::floor(max.y + 0.5f));
  draw->AddRectFilled(SnapV(min), end, fill, r,
                      fraction >= 0.999f ? ImDrawFlags_RoundCornersAll : ImDrawFlags_RoundCornersLeft);
}

void DrawProgressRing(ImVec2 centre, float radius, float thickness, float fraction, uint32_t track, uint32_t fill) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float r = radius * Scale(), t = thickness * Scale();
  constexpr float kPi = 3.14159265358979f;
  draw->PathArcTo(centre, r, 0, 2 * kPi, 64);
  draw->PathStroke(track, ImDrawFlags_Closed, t);
  fraction = std::clamp(fraction, 0.0f, 1.0f);
  if (fraction <= 0) return;
  draw->PathArcTo(centre, r, -kPi / 2, -kPi / 2 + fraction * 2 * kPi, std::max(8, static_cast<int>(64 * fraction)));
  draw->PathStroke(fill, ImDrawFlags_None, t);
}

// --- Interaction and focus ---------------------------------------------------------------------

Interaction InteractId(ImGuiID id, ImVec2 min, ImVec2 max, bool enabled) {
  Interaction result;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImRect rect(min, max);
  if (!enabled) {
    ImGui::ItemAdd(rect, 0);
    return result;
  }
  const bool navigable = !(g.CurrentItemFlags & ImGuiItemFlags_NoNav);
  if (g_focus.recording && g_focus.first == 0 && navigable) g_focus.first = id;
  if (navigable) {
    if (g_items.frame != g.FrameCount) g_items = FrameItems{g.FrameCount, {}};
    g_items.ids.push_back(id);
  }
  const bool visible = ImGui::ItemAdd(rect, id);
  if (g_focus.pending == id && (g.ActiveId == 0 || g.ActiveId == id)) {
    g_focus.pending = 0;
    ImGui::SetFocusID(id, window);
    if (g_focus.showCursor) {
      g.NavDisableHighlight = false;
      g.NavDisableMouseHover = true;
    }
    ImGui::ScrollToRect(window, rect, ImGuiScrollFlags_KeepVisibleEdgeY);
  }
  if (!visible) return result;
  result.pressed = ImGui::ButtonBehavior(rect, id, &result.hovered, &result.held);
  if (result.pressed && (GamepadButtonHeld(SDL_CONTROLLER_BUTTON_Y) || GamepadButtonHeld(SDL_CONTROLLER_BUTTON_X)) &&
      !GamepadButtonHeld(SDL_CONTROLLER_BUTTON_A))
    result.pressed = false;
  result.focused = g.NavId == id && !g.NavDisableHighlight && g.NavWindow &&
                   (g.NavWindow == window || g.NavWindow->RootWindowForNav == window->RootWindowForNav);
  if (result.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return result;
}

Interaction Interact(const char* label, ImVec2 min, ImVec2 max, bool enabled) {
  return InteractId(ImGui::GetID(label), min, max, enabled);
}

bool PressedWithoutMouse() { return !ImGui::IsMouseClicked(0) && !ImGui::IsMouseReleased(0); }

const std::vector<ImGuiID>& NavigableItems() {
  static const std::vector<ImGuiID> none;
  return g_items.frame == ImGui::GetFrameCount() ? g_items.ids : none;
}

void RequestFocus(ImGuiID id, bool showCursor) {
  g_focus.pending = id;
  g_focus.showCursor = showCursor;
  g_focus.age = 0;
}

bool FocusRequested() { return g_focus.pending != 0; }

void BeginFocusFrame() {
  if (g_focus.pending != 0 && ImGui::GetCurrentContext()->ActiveId == 0 && ++g_focus.age >= 4) g_focus.pending = 0;
  g_focus.recording = true;
  g_focus.first = 0;
}

ImGuiID EndFocusFrame() {
  g_focus.recording = false;
  return g_focus.first;
}

// --- Scroll areas ------------------------------------------------------------------------------

void BeginScrollArea(const char* label, ImVec2 min, ImVec2 max) {
  ImGui::SetCursorScreenPos(min);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, 10 * Scale());
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarRounding, 5 * Scale());
  ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, 0u);
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrab, 0xff503a2bu);
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabHovered, 0xff664c3bu);
  ImGui::PushStyleColor(ImGuiCol_ScrollbarGrabActive, 0xff785a46u);
  ImGui::BeginChild(label, ImVec2(max.x - min.x, max.y - min.y), false,
                    ImGuiWindowFlags_NavFlattened | ImGuiWindowFlags_NoBackground);
}

void EndScrollArea() {
  ImGui::EndChild();
  ImGui::PopStyleColor(4);
  ImGui::PopStyleVar(4);
}

}  // namespace launcher::ui
