// Prompt styles, the button_prompts flag, the device-in-hand rule and the START word.

#include "button_prompts/prompt_styles.h"

#include <cctype>

#include "kit/cvar.h"
#include "kit/input/active_device.h"
#include "patch_support/patch_support.h"

namespace veskara {
namespace {

constexpr std::string_view kStyleNames[kPromptStyleCount] = {"Xbox 360", "Xbox One", "PS3", "PS4", "PS5", "keyboard"};

constexpr std::string_view kBindingVariables[kBindingCount] = {
    "keybind_a",           "keybind_b",           "keybind_x",           "keybind_y",
    "keybind_left_shoulder", "keybind_right_shoulder", "keybind_left_trigger", "keybind_right_trigger",
    "keybind_start",       "keybind_back",        "keybind_guide",       "keybind_dpad_up",
    "keybind_dpad_down",   "keybind_dpad_left",   "keybind_dpad_right",  "keybind_lstick_up",
    "keybind_lstick_down", "keybind_lstick_left", "keybind_lstick_right", "keybind_rstick_up",
    "keybind_rstick_down", "keybind_rstick_left", "keybind_rstick_right",
};

struct Spelling {
  std::string_view text;
  PromptStyle style;
};
constexpr Spelling kSpellings[] = {
    {"xbox", kXbox360}, {"xbox360", kXbox360}, {"xboxone", kXboxOne}, {"xboxseries", kXboxOne},
    {"ps3", kPs3},      {"playstation", kPs3}, {"ps4", kPs4},         {"ps5", kPs5},
    {"keyboard", kKeyboard},
};

std::string& ButtonPromptsText() {
  static std::string value = "auto";
  return value;
}
const kit::cvar::FlagRegistrar button_prompts_flag(kit::cvar::TextFlag(
    "veskara_button_prompts", kPatchFlagCategory,
    "The buttons the game shows: auto (for the controller in hand: a PlayStation's or an Xbox One's and Series' "
    "with one of those, the keys bound with the keyboard, the original Xbox 360's otherwise), xbox (or xbox360), "
    "xboxone (or xboxseries), ps3 (or playstation), ps4, ps5 or keyboard",
    ButtonPromptsText));

std::u16string current_start_word;
// Only WantedStyle reads and writes it (under the frame hook's lock).
std::string last_report;

std::string_view GamepadTypeName(uint8_t type) {
  static constexpr std::string_view kNames[] = {"standard", "Xbox 360", "Xbox One", "PS3",     "PS4",     "PS5",
                                                "Switch Pro", "Joy-Con", "Joy-Con", "Joy-Con", "GameCube"};
  return type >= 1 && type <= 11 ? kNames[type - 1] : "unknown";
}

bool NamedKeyboard(const std::string& name) { return name.size() >= 8 && name.compare(0, 8, "Keyboard") == 0; }

std::u16string Widen(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string StyleStartWord(PromptStyle style) {
  switch (style) {
    case kXboxOne: return u"MENU";
    case kPs4:
    case kPs5: return u"OPTIONS";
    case kKeyboard: return KeyboardStartWord();
    default: return {};
  }
}

}  // namespace

std::string_view PromptStyleName(uint32_t style) {
  return style < kPromptStyleCount ? kStyleNames[style] : std::string_view("unknown");
}

std::string_view BindingVariable(uint32_t binding) {
  return binding < kBindingCount ? kBindingVariables[binding] : std::string_view();
}

const std::array<ButtonGlyph, 28> kButtonGlyphs = {{
    {0x13, {0, 0}},  {0x14, {0, 1}},  {0x15, {0, 2}},  {0x16, {0, 3}},  {0x18, {0, 4}},  {0x1A, {0, 5}},
    {0x19, {0, 6}},  {0x1B, {0, 7}},  {0x1C, {0, 8}},  {0x11, {0, 9}},  {0x12, {0, 10}}, {0x10, {2, 15}},
    {0x1D, {2, 19}}, {0x17, {2, 11}}, {0x0C, {0, 11}}, {0x0E, {0, 12}}, {0x0F, {0, 13}}, {0x1E, {0, 14}},
    {0x01, {0, 15}}, {0x02, {0, 16}}, {0x03, {0, 17}}, {0x04, {0, 18}}, {0x05, {1, 15}}, {0x06, {0, 19}},
    {0x07, {0, 20}}, {0x08, {0, 21}}, {0x09, {0, 22}}, {0x0B, {1, 19}},
}};

const std::array<uint16_t, 28> kFontGlyphCodes = {1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 14, 15, 16,
                                                  17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};

std::mutex& StartWordLock() {
  static std::mutex lock;
  return lock;
}

const std::u16string& CurrentStartWordLocked() { return current_start_word; }

std::u16string KeyboardStartWord() {
  std::string key = kit::cvar::GetFlagByName("keybind_start");
  key = key.substr(0, key.find(','));
  if (key == "Enter" || key == "Return") key = "ENTER";
  for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (key.empty() || key.size() > 16) return {};
  return Widen(key);
}

void SetStartWord(const std::u16string& word) {
  std::lock_guard lock(StartWordLock());
  if (word == current_start_word) return;
  current_start_word = word;
  std::string narrow;
  for (char16_t unit : word) narrow.push_back(char(unit & 0xFF));
  PatchLog(spdlog::level::info, "[prompts] START reads {} in the texts set up from now on",
           narrow.empty() ? std::string("START") : narrow);
}

PromptStyle WantedStyle() {
  const std::string text = ButtonPromptsText();
  PromptStyle style = kXbox360;
  std::string reason;
  const Spelling* spelled = nullptr;
  for (const Spelling& spelling : kSpellings) {
    if (spelling.text == text) spelled = &spelling;
  }
  if (spelled) {
    style = spelled->style;
    SetStartWord(StyleStartWord(style));
    reason = "veskara_button_prompts = " + text;
  } else {
    const kit::input::ActiveDevice device = kit::input::GetActiveDevice(0);
    const bool in_hand = device.handle != 0;
    std::u16string word;
    if (in_hand) {
      if (device.kind == kit::input::kDeviceKindKeyboardMouse) {
        if (NamedKeyboard(device.name)) word = KeyboardStartWord();
      } else if (device.gamepad_type == 5 || device.gamepad_type == 6) {
        word = u"OPTIONS";
      } else if (device.gamepad_type == 3) {
        word = u"MENU";
      } else if (device.gamepad_type >= 7 && device.gamepad_type <= 10) {
        word = u"+";
      }
    }
    SetStartWord(word);
    switch (device.gamepad_type) {
      case 3: style = kXboxOne; break;
      case 4: style = kPs3; break;
      case 5: style = kPs4; break;
      case 6: style = kPs5; break;
      default: style = kXbox360; break;
    }
    if (in_hand && device.kind != kit::input::kDeviceKindGamepad && NamedKeyboard(device.name)) style = kKeyboard;
    if (!in_hand) {
      reason = "no controller";
    } else if (device.kind == kit::input::kDeviceKindKeyboardMouse) {
      reason = device.name;
    } else {
      reason = device.name + ", " + std::string(GamepadTypeName(device.gamepad_type));
    }
  }
  const std::string report = std::string(PromptStyleName(style)) + " (" + reason + ")";
  if (report != last_report) {
    PatchLog(spdlog::level::info, "[prompts] {} button prompts", report);
    last_report = report;
  }
  return style;
}

}  // namespace veskara
