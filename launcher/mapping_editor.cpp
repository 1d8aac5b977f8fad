// The controller mapping editor of the controls page: one row per controller function with a chip
// naming the button that plays it, in the controller's own labels; a chip is reassigned by pressing
// the new button and cleared with Delete, X or a right click. The row label and the chip serve the
// keyboard section too.
#include <imgui_internal.h>

#include <cmath>

#include "app.h"
#include "controls_widgets.h"
#include "gamepads.h"

namespace launcher {

namespace {

constexpr uint32_t kWhite = 0xfff7f2ee, kMuted = 0xffc4b4a9, kAccent = 0xff4bb0e8;

struct EditorRow {
  int function;  // -1 for the d-pad, which cannot be reassigned
  int text;
  uint32_t dot;
};
constexpr EditorRow kRows[14] = {
    {0, 185, 0xff89c45b}, {1, 186, 0xff6b7bf0}, {2, 187, 0xfff2a66a}, {3, 188, 0xff47c5e8}, {4, 189, 0},
    {5, 190, 0},          {6, 191, 0},          {7, 192, 0},          {8, 193, 0},          {9, 194, 0},
    {10, 195, 0},         {11, 196, 0},         {-1, 197, 0},         {12, 198, 0},
};

}  // namespace

int ChipFamily(SDL_GameControllerType type) {
  switch (type) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5: return ui::kPlayStation;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return ui::kNintendo;
    default: return ui::kXbox;
  }
}

AssignmentChip SourceChip(int bit, SDL_GameControllerType type) {
  AssignmentChip chip;
  chip.iconColour = kWhite;
  const int family = ChipFamily(type);
  auto pick = [&](const char* xbox, const char* playStation, const char* nintendo) {
    chip.text = family == ui::kPlayStation ? playStation : family == ui::kNintendo ? nintendo : xbox;
  };
  switch (bit) {
    case 0:
    case 1:
    case 2:
    case 3: {
      if (family == ui::kPlayStation) {
        static const uint32_t colours[4] = {0xffe8b27c, 0xff6b7bf0, 0xffd7a4e6, 0xff89c45b};
        chip.icon = 24 + bit;
        chip.iconColour = colours[bit];
      } else {
        static const char* const xbox[4] = {"A", "B", "X", "Y"};
        static const char* const nintendo[4] = {"B", "A", "Y", "X"};
        chip.text = family == ui::kNintendo ? nintendo[bit] : xbox[bit];
      }
      break;
    }
    case 4:
      pick(type == SDL_CONTROLLER_TYPE_XBOXONE ? "View" : "Back",
           type == SDL_CONTROLLER_TYPE_PS5   ? "Create"
           : type == SDL_CONTROLLER_TYPE_PS4 ? "Share"
                                             : "Select",
           "\xE2\x88\x92");
      break;
    case 5: pick("Xbox", "PS", "Home"); break;
    case 6:
      pick(type == SDL_CONTROLLER_TYPE_XBOXONE ? "Menu" : "Start",
           type == SDL_CONTROLLER_TYPE_PS3 ? "Start" : "Options", "+");
      break;
    case 7: pick("LS", "L3", "LS"); break;
    case 8: pick("RS", "R3", "RS"); break;
    case 9: pick("LB", "L1", "L"); break;
    case 10: pick("RB", "R1", "R"); break;
    case 32: pick("LT", "L2", "ZL"); break;
    case 33: pick("RT", "R2", "ZR"); break;
    case 15: pick("Share", "Mic", "Capture"); break;
    case 11: chip.icon = 12; break;
    case 12: chip.icon = 13; break;
    case 13: chip.icon = 11; break;
    case 14: chip.icon = 10; break;
    case 16: chip.text = "P1"; break;
    case 17: chip.text = "P3"; break;
    case 18: chip.text = "P2"; break;
    case 19: chip.text = "P4"; break;
    case 20: chip.text = "Touchpad"; break;
    case 21:
    case 22:
    case 23:
    case 24:
    case 25: chip.text = "M" + std::to_string(bit - 19); break;
    default: chip.text = "\xE2\x80\x94"; break;
  }
  return chip;
}

void DrawControlRowLabel(ImVec2 min, ImVec2 max, uint32_t dot, const std::string& label, float right,
                         bool highlighted) {
  const float s = ui::Scale();
  ui::FillRect(min, max, highlighted ? ui::WithAlpha(kAccent, 0.12f) : 0x08ffffff, 8);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 centre(min.x + 21 * s, (min.y + max.y) / 2);
  if (dot)
    draw->AddCircleFilled(centre, 7 * s, dot, 24);
  else
    draw->AddCircle(centre, 6 * s, 0x2effffff, 24, 2 * s);
  const ui::TextStyle style{2, 15, 0};
  ui::DrawText(style, ImVec2(min.x + 42 * s, min.y), kWhite, ui::Ellipsize(style, label, right - (min.x + 42 * s)),
               max.y - min.y);
}

ui::Interaction DrawAssignmentChip(const char* id, ImVec2 min, ImVec2 max, const AssignmentChip& chip,
                                   ImGuiID* itemId) {
  const float s = ui::Scale();
  if (itemId) *itemId = ImGui::GetID(id);
  const ui::Interaction it = ui::Interact(id, min, max, chip.assignable);
  uint32_t text;
  if (chip.capturing) {
    const float pulse = 0.725f + 0.275f * std::cos(2 * 3.14159265f * static_cast<float>(ImGui::GetTime()));
    ui::FillRect(min, max, ui::WithAlpha(kAccent, pulse), 6);
    text = ui::WithAlpha(0xff03121a, pulse);
  } else if (chip.unassigned) {
    ui::DrawDashedOutline(min, max, it.hovered ? 0x66ffffff : 0x40ffffff, 6, 4, 3);
    text = kMuted;
  } else if (chip.assignable) {
    ui::FillRect(min, max, it.hovered ? ui::Brighten(0x1affffff) : 0x1affffff, 6);
    ui::StrokeRect(min, max, 0x1fffffff, 6, 1);
    text = kWhite;
  } else {
    ui::StrokeRect(min, max, 0x14ffffff, 6, 1);
    text = kMuted;
  }
  const ui::TextStyle style{3, 14, 0};
  const float icon = chip.icon ? 16 * s + (chip.text.empty() ? 0 : 4 * s) : 0;
  const std::string label = ui::Ellipsize(style, chip.text, (max.x - min.x) - 28 * s - icon);
  const float width = ui::MeasureText(style, label).x + icon;
  const float x = (min.x + max.x) / 2 - width / 2;
  const float cy = (min.y + max.y) / 2;
  ui::DrawText(style, ImVec2(x, min.y), text, label, max.y - min.y);
  if (chip.icon) {
    const float ix = x + ui::MeasureText(style, label).x + (chip.text.empty() ? 0 : 4 * s);
    ui::DrawIcon(chip.icon, ImVec2(ix, cy - 8 * s), 16, chip.assignable && !chip.capturing ? chip.iconColour : text,
                 2.2f);
  }
  if (it.focused) ui::DrawFocusRing(min, max, 6);
  return it;
}

bool ChipClearRequested(const ui::Interaction& it) {
  if (it.focused && (ImGui::IsKeyPressed(SDL_SCANCODE_DELETE, true) || ImGui::IsKeyPressed(SDL_SCANCODE_BACKSPACE, true) ||
                     ui::ButtonPressed(2)))
    return true;
  return it.hovered && ImGui::IsMouseClicked(1);
}

float App::GamepadMappingEditor(ImVec2 origin, float width, SDL_JoystickID id, SDL_GameControllerType type) {
  const float s = ui::Scale();
  const std::string typeName = GamepadTypeName(type);
  const std::string identity = ControllerKey(*this, id);
  GamepadMapping mapping =
      EffectiveGamepadMapping(options.gamepad_remap, options.gamepad_device_remap, typeName, identity);
  float y = origin.y;
  for (int r = 0; r < 14; ++r) {
    const EditorRow& row = kRows[r];
    const ImVec2 a(origin.x, y), b(origin.x + width, y + 44 * s);
    const ImVec2 ca(b.x - 196 * s, y + 4 * s), cb(b.x - 6 * s, y + 40 * s);
    const bool capturing = row.function >= 0 && row.function == mappingCaptureFunction;
    DrawControlRowLabel(a, b, row.dot, Text(row.text), ca.x - 14 * s, capturing);
    AssignmentChip chip;
    if (capturing) {
      chip.text = Text(199);
      chip.capturing = true;
    } else if (row.function < 0) {
      chip.text = Text(197);
      chip.assignable = false;
    } else if (PrimarySource(mapping[row.function]) < 0) {
      chip.text = Text(155);
      chip.unassigned = true;
    } else {
      chip = SourceChip(PrimarySource(mapping[row.function]), type);
    }
    ImGui::PushID(r);
    ImGuiID chipId = 0;
    const ui::Interaction it = DrawAssignmentChip("##chip", ca, cb, chip, &chipId);
    ImGui::PopID();
    if (chip.assignable) {
      if (controlsFirstItemId == 0) controlsFirstItemId = chipId;
      controlsRowIds.emplace_back(chipId, chipId);
    }
    if (it.pressed) {
      CancelControlCapture();
      if (!capturing) {
        mappingCaptureFunction = row.function;
        mappingCaptureController = id;
        triggerArmed = {false, false};
        if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(id)) {
          triggerArmed[0] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) < 3277;
          triggerArmed[1] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) < 3277;
        }
      }
    } else if (row.function >= 0 && PrimarySource(mapping[row.function]) >= 0 && !capturing &&
               ChipClearRequested(it)) {
      mapping[row.function] = 0;
      const GamepadMapping reference = ParseGamepadRemap(options.gamepad_remap, typeName, true);
      options.gamepad_device_remap = BuildDeviceRemap(options.gamepad_device_remap, identity, mapping, reference);
      SaveOptionsOrWarn();
    }
    y += 50 * s;
  }
  return (14 * 44 + 13 * 6) * s;
}

}  // namespace launcher
