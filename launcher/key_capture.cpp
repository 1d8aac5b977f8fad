// The capture of a key, a key combination or a mouse button for a control's slot, and the one
// operation that ends every capture of the controls page.
#include <chrono>
#include <cstdio>

#include "app.h"
#include "key_bindings.h"
#include "key_names.h"

namespace launcher {

namespace {

struct ModifierScancode {
  int scancode;
  uint8_t bit;
  const char* name;
};
constexpr ModifierScancode kModifierScancodes[] = {
    {224, 2, "LCtrl"}, {225, 1, "LShift"}, {226, 4, "LAlt"}, {228, 2, "RCtrl"}, {229, 1, "RShift"}, {230, 4, "RAlt"},
};

const ModifierScancode* FindModifierScancode(int scancode) {
  for (const auto& m : kModifierScancodes)
    if (m.scancode == scancode) return &m;
  return nullptr;
}

int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void App::StartKeyCapture(int32_t control, int32_t slot) {
  keyCaptureControl = control;
  keyCaptureSlot = slot;
  heldModifiers = 0;
  onlyModifiersPressed = false;
  firstModifierScancode = 0;
}

void App::CancelControlCapture() {
  keyCaptureControl = -1;
  mappingCaptureFunction = -1;
  heldModifiers = 0;
  onlyModifiersPressed = false;
  firstModifierScancode = 0;
}

std::string App::HeldModifierPrefix() const {
  std::string prefix;
  if (heldModifiers & 1) prefix += "Shift+";
  if (heldModifiers & 2) prefix += "Ctrl+";
  if (heldModifiers & 4) prefix += "Alt+";
  return prefix;
}

bool App::HandleKeyCapture(const SDL_Event& e) {
  if (keyCaptureControl < 0) return false;
  switch (e.type) {
    case SDL_KEYDOWN: {
      if (e.key.repeat) return true;
      const int scancode = e.key.keysym.scancode;
      if (const ModifierScancode* m = FindModifierScancode(scancode)) {
        if (heldModifiers == 0) firstModifierScancode = scancode;
        heldModifiers |= m->bit;
        onlyModifiersPressed = true;
        return true;
      }
      if (scancode == SDL_SCANCODE_ESCAPE) {
        CancelControlCapture();
        return true;
      }
      if (const auto name = KeyName(scancode)) CommitKeyCapture(HeldModifierPrefix() + *name);
      return true;
    }
    case SDL_KEYUP: {
      if (const ModifierScancode* m = FindModifierScancode(e.key.keysym.scancode)) {
        heldModifiers &= static_cast<uint8_t>(~m->bit);
        if (heldModifiers == 0 && onlyModifiersPressed) {
          onlyModifiersPressed = false;
          const ModifierScancode* first = FindModifierScancode(firstModifierScancode);
          if (first) CommitKeyCapture(first->name);
        }
      }
      return true;
    }
    case SDL_MOUSEBUTTONDOWN: {
      static const char* const names[] = {nullptr, "LMB", "MMB", "RMB"};
      if (e.button.button >= 1 && e.button.button <= 3) CommitKeyCapture(HeldModifierPrefix() + names[e.button.button]);
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) CancelControlCapture();
      return true;
    case SDL_TEXTINPUT:
    case SDL_MOUSEBUTTONUP:
    case SDL_CONTROLLERBUTTONUP: return true;
    default: return false;
  }
}

void App::CommitKeyCapture(std::string key) {
  if (keyCaptureControl < 0 || keyCaptureControl >= kControlCount) return;
  std::string& value = options.keybinds[keyCaptureControl];
  std::vector<std::string> slots = SplitKeyBinding(value);
  while (static_cast<int32_t>(slots.size()) <= keyCaptureSlot) slots.emplace_back();
  slots[keyCaptureSlot] = key;
  value = JoinKeyBinding(slots);
  CancelControlCapture();
  SaveOptionsOrWarn();

  const KeyModifiers parsed = ParseKeyModifiers(key);
  const std::string shown = KeyLabelFor(parsed.key, texts.data()).text;
  char notice[320] = {};
  if (const auto modifier = FindModifierKey(parsed.key)) {
    bool used = false;
    for (const std::string& binding : options.keybinds)
      for (const std::string& slot : SplitKeyBinding(binding))
        if (ParseKeyModifiers(slot).bits & modifier->bit) used = true;
    if (used)
      std::snprintf(notice, sizeof notice, Text(157), shown.c_str(),
                    Text(modifier->bit == 1 ? 177 : modifier->bit == 2 ? 178 : 179));
  } else if (options.debug_hotkeys && (parsed.key == "F3" || parsed.key == "F4" || parsed.key == "Backtick")) {
    std::snprintf(notice, sizeof notice, Text(158), shown.c_str());
  } else if (parsed.key == "F7") {
    std::snprintf(notice, sizeof notice, Text(159), shown.c_str());
  }
  if (notice[0]) {
    keyNotice = notice;
    keyNoticeUntil = SteadyNanoseconds() + 6'000'000'000LL;
  }
}

std::string App::ControlLabel(int control) const { return ControlFunctionName(texts.data(), language, control); }

std::string App::BoundDebugKeys() const {
  if (!options.mnk_mode) return {};
  std::string list;
  for (int control = 0; control < kControlCount; ++control) {
    for (const std::string& slot : SplitKeyBinding(options.keybinds[control])) {
      if (slot.empty()) continue;
      const KeyModifiers parsed = ParseKeyModifiers(slot);
      if (!slot.empty() && slot.back() == '+' && parsed.key.empty()) continue;
      if (parsed.key != "Backtick" && parsed.key != "F3" && parsed.key != "F4") continue;
      if (!list.empty()) list += ", ";
      list += KeyLabelFor(parsed.key, texts.data()).text + " (" + ControlLabel(control) + ")";
    }
  }
  return list;
}

}  // namespace launcher
