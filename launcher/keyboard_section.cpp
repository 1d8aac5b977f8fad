// The keyboard and mouse section of the controls page: keyboard play, two key slots for each of
// the 24 controls in four groups, the mouse camera and its sensitivity.
#include <imgui_internal.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "app.h"
#include "controls_widgets.h"
#include "key_bindings.h"

namespace launcher {

namespace {

struct Group {
  int heading;
  int first, last;
};
constexpr Group kGroups[4] = {{126, 0, 4}, {127, 5, 9}, {128, 10, 17}, {129, 18, 23}};

uint32_t DotOf(int control) {
  switch (control) {
    case 10: return 0xff89c45b;
    case 11: return 0xff6b7bf0;
    case 12: return 0xfff2a66a;
    case 13: return 0xff47c5e8;
    default: return 0;
  }
}

}  // namespace

float App::KeyboardMouseSection(ImVec2 origin, float w) {
  const float s = ui::Scale();
  const float x = origin.x;
  float y = origin.y;
  bool changed = false;
  ImGuiContext& g = *ImGui::GetCurrentContext();

  auto heading = [&](const char* text) {
    y += 10 * s;
    const ui::TextStyle style{3, 12, 0.14f};
    ui::DrawText(style, ImVec2(x + 14 * s, y), 0xff4bb0e8, ui::ToUpper(text));
    y += ui::LineHeight(style) + 8 * s;
  };
  auto toggleRow = [&](const char* id, const char* label, bool& value) {
    const ImVec2 a(x, y), b(x + w, y + 44 * s);
    const ImVec2 knob(x + w - 6 * s - 52 * s, (a.y + b.y) / 2 - 15 * s);
    DrawControlRowLabel(a, b, 0, label, knob.x - 14 * s, false);
    ImGuiID itemId = 0;
    if (ui::ToggleSwitch(id, knob, value, true, &itemId)) changed = true;
    if (controlsFirstItemId == 0) controlsFirstItemId = itemId;
    controlsRowIds.emplace_back(itemId, itemId);
    y += 50 * s;
  };

  toggleRow("mnk", Text(124), options.mnk_mode);
  for (const Group& group : kGroups) {
    heading(Text(group.heading));
    for (int i = group.first; i <= group.last; ++i) {
      const ImVec2 a(x, y), b(x + w, y + 44 * s);
      const float slot1Right = b.x - 6 * s, slot0Right = slot1Right - 150 * s - 6 * s;
      DrawControlRowLabel(a, b, DotOf(i), ControlLabel(i), slot0Right - 150 * s - 14 * s, keyCaptureControl == i);
      std::vector<std::string> slots = SplitKeyBinding(options.keybinds[i]);
      ImGuiID ids[2] = {};
      for (int slot = 0; slot < 2; ++slot) {
        const float right = slot == 0 ? slot0Right : slot1Right;
        const ImVec2 ca(right - 150 * s, y + 4 * s), cb(right, y + 40 * s);
        const bool waiting = keyCaptureControl == i && keyCaptureSlot == slot;
        const std::string text = slot < static_cast<int>(slots.size()) ? slots[slot] : std::string();
        AssignmentChip chip;
        if (waiting) {
          chip.capturing = true;
          if (heldModifiers) {
            for (uint8_t bit : {uint8_t{1}, uint8_t{2}, uint8_t{4}})
              if (heldModifiers & bit) chip.text += std::string(Text(bit == 1 ? 177 : bit == 2 ? 178 : 179)) + " + ";
            chip.text += "\xE2\x80\xA6";
          } else {
            chip.text = Text(156);
          }
        } else if (text.empty()) {
          chip.unassigned = true;
          chip.text = Text(155);
        } else {
          const KeyLabel label = KeyLabelFor(text, texts.data());
          chip.text = label.text;
          chip.icon = label.icon;
        }
        ImGui::PushID(2 * i + slot);
        const ui::Interaction it = DrawAssignmentChip("##slot", ca, cb, chip, &ids[slot]);
        ImGui::PopID();
        if (it.pressed) {
          if (waiting)
            CancelControlCapture();
          else
            StartKeyCapture(i, slot);
        } else if (!text.empty() && !waiting && ChipClearRequested(it)) {
          while (slots.size() < 2) slots.emplace_back();
          slots[slot].clear();
          options.keybinds[i] = JoinKeyBinding(slots);
          changed = true;
        }
      }
      controlsRowIds.emplace_back(ids[0], ids[1]);
      y += 50 * s;
    }
  }
  heading(Text(130));
  toggleRow("mouse", Text(160), options.mnk_mouse);

  // Sensitivity.
  const ImVec2 a(x, y), b(x + w, y + 44 * s);
  const ImVec2 ca(b.x - 6 * s - 190 * s, y + 4 * s), cb(b.x - 6 * s, y + 40 * s);
  DrawControlRowLabel(a, b, 0, Text(161), ca.x - 14 * s, false);
  AssignmentChip chip;
  char value[32];
  std::snprintf(value, sizeof value, "%.1f\xC3\x97", options.mnk_sensitivity);
  chip.text = value;
  chip.assignable = options.mnk_mouse;
  ImGuiID chipId = 0;
  const ui::Interaction it = DrawAssignmentChip("##sensitivity", ca, cb, chip, &chipId);
  auto step = [&](float by) {
    options.mnk_sensitivity =
        std::clamp(static_cast<float>(std::round((options.mnk_sensitivity + by) * 10) / 10.0), 0.1f, 5.0f);
    changed = true;
  };
  if (options.mnk_mouse) {
    controlsRowIds.emplace_back(chipId, chipId);
    if (g.NavMoveSubmitted && g.NavId == chipId &&
        (g.NavMoveDir == ImGuiDir_Left || g.NavMoveDir == ImGuiDir_Right)) {
      step(g.NavMoveDir == ImGuiDir_Left ? -0.1f : 0.1f);
      ImGui::NavMoveRequestCancel();
    }
  }
  if (it.pressed) {
    if (ui::PressedWithoutMouse())
      step(0.1f);
    else
      step(ImGui::GetIO().MousePos.x < (ca.x + cb.x) / 2 ? -0.1f : 0.1f);
  }
  const uint32_t arrows = options.mnk_mouse ? 0xffded1c8 : 0xff9c8a7e;
  const float cy = (ca.y + cb.y) / 2;
  ui::DrawIcon(42, ImVec2(ca.x + 8 * s, cy - 8 * s), 16, arrows, 2.2f);
  ui::DrawIcon(41, ImVec2(cb.x - 24 * s, cy - 8 * s), 16, arrows, 2.2f);
  y += 44 * s;

  if (changed) SaveOptionsOrWarn();
  return y - origin.y;
}

}  // namespace launcher
