// Key binding values: slots, modifier prefixes, how a slot is shown, and the capture of a key.
#include <gtest/gtest.h>

#include "app.h"
#include "key_bindings.h"
#include "test_folder.h"
#include "ui_texts.h"

namespace launcher {
namespace {

TEST(KeyBindings, SlotsSplitAtCommasAndJoinWithoutEmptyOnes) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"Q , I", {"Q", "I"}}, {"Q,,I", {"Q", "", "I"}}, {"", {""}}, {"F", {"F"}}, {" \tQ", {"\tQ"}}};
  for (const auto& [value, slots] : cases) EXPECT_EQ(SplitKeyBinding(value), slots) << value;
  EXPECT_EQ(JoinKeyBinding({"", "I"}), "I");
  EXPECT_EQ(JoinKeyBinding({"", ""}), "");
  EXPECT_EQ(JoinKeyBinding({"W", "Up", "X"}), "W,Up,X");
}

TEST(KeyBindings, ModifierPrefixes) {
  struct Case {
    const char* text;
    const char* key;
    uint8_t bits;
  };
  const Case cases[] = {{"Control+Alt+F5", "F5", 6}, {"Shift+Up", "Up", 1}, {"Alt+", "", 4},
                        {"+", "+", 0},               {"Plus", "Plus", 0},  {"Meta+A", "Meta+A", 0},
                        {"shift+A", "shift+A", 0}};
  for (const Case& c : cases) {
    const KeyModifiers m = ParseKeyModifiers(c.text);
    EXPECT_EQ(m.key, c.key) << c.text;
    EXPECT_EQ(m.bits, c.bits) << c.text;
  }
  EXPECT_EQ(FindModifierKey("RCtrl")->side, 1);
  EXPECT_FALSE(FindModifierKey("rctrl"));
}

TEST(KeyBindings, LabelsInEnglish) {
  const char* const* texts = UiTexts(1);
  struct Case {
    const char* slot;
    const char* text;
    int icon;
  };
  const Case cases[] = {
      {"Shift+Up", "Shift + ", 12},  {"Return", "Enter", 0},          {"Control+Alt+F5", "Ctrl + Alt + F5", 0},
      {"Alt+", "Alt + ", 0},         {"RCtrl", "Right Ctrl", 0},     {"Numpad7", "Num 7", 0},
      {"NumpadEnter", "Num Enter", 0}, {"NumpadStar", "Num *", 0},   {"LMB", "Left click", 0},
      {"Tab", "Tab", 0},             {"Escape", "Esc", 0},            {"Something", "Something", 0},
  };
  for (const Case& c : cases) {
    const KeyLabel label = KeyLabelFor(c.slot, texts);
    EXPECT_EQ(label.text, c.text) << c.slot;
    EXPECT_EQ(label.icon, c.icon) << c.slot;
  }
}

class KeyCapture : public ::testing::Test {
 protected:
  KeyCapture() {
    Options o;
    o.path = folder_.path() / "veskara_options.toml";
    o.launcher_check_updates = false;
    o.ResetKeyboardMouse();
    app_ = std::make_unique<App>(std::move(o), 1, std::vector<std::string>{"--game_data_root=/g"});
  }
  void Key(uint32_t type, int scancode) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    EXPECT_TRUE(app_->HandleEvent(e));
  }
  void Mouse(int button) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = static_cast<uint8_t>(button);
    EXPECT_TRUE(app_->HandleEvent(e));
  }
  test::TestFolder folder_;
  std::unique_ptr<App> app_;
};

TEST_F(KeyCapture, LoneModifiersCombinationsAndMouseButtons) {
  // Scancodes: 225 left Shift, 224 left Ctrl, 226 left Alt, 229 right Shift, 4 A, 82 Up.
  struct Step {
    uint32_t type;
    int code;  // scancode, or a mouse button for SDL_MOUSEBUTTONDOWN
  };
  struct Case {
    std::vector<Step> steps;
    const char* slot0;
  };
  const Case cases[] = {
      {{{SDL_KEYDOWN, 225}, {SDL_KEYUP, 225}}, "LShift"},
      {{{SDL_KEYDOWN, 224}, {SDL_KEYDOWN, 226}, {SDL_KEYUP, 226}, {SDL_KEYUP, 224}}, "LCtrl"},
      {{{SDL_KEYDOWN, 229}, {SDL_KEYDOWN, 4}}, "Shift+A"},
      {{{SDL_KEYDOWN, 226}, {SDL_MOUSEBUTTONDOWN, 1}}, "Alt+LMB"},
      {{{SDL_KEYDOWN, 225}, {SDL_KEYDOWN, 229}, {SDL_KEYUP, 225}}, "LShift"},
  };
  for (const Case& c : cases) {
    app_->options.keybinds[0] = "W";
    app_->StartKeyCapture(0, 0);
    for (const Step& s : c.steps) s.type == SDL_MOUSEBUTTONDOWN ? Mouse(s.code) : Key(s.type, s.code);
    EXPECT_EQ(app_->keyCaptureControl, -1) << c.slot0;
    EXPECT_EQ(app_->options.keybinds[0], c.slot0);
  }
  // Into slot 1 of W, and of an empty value.
  app_->options.keybinds[1] = "W";
  app_->StartKeyCapture(1, 1);
  Key(SDL_KEYDOWN, 82);
  EXPECT_EQ(app_->options.keybinds[1], "W,Up");
  app_->options.keybinds[1] = "";
  app_->StartKeyCapture(1, 1);
  Key(SDL_KEYDOWN, 82);
  EXPECT_EQ(app_->options.keybinds[1], "Up");
  EXPECT_NE(test::ReadFile(folder_.path() / "veskara_options.toml").find("keybind_lstick_down = \"Up\""),
            std::string::npos);
}

TEST_F(KeyCapture, EscapeAndTheEastButtonCancelRepeatsAndOtherButtonsAreSwallowed) {
  app_->options.keybinds[2] = "A";
  app_->StartKeyCapture(2, 0);
  SDL_Event repeat{};
  repeat.type = SDL_KEYDOWN;
  repeat.key.repeat = 1;
  repeat.key.keysym.scancode = SDL_SCANCODE_B;
  EXPECT_TRUE(app_->HandleEvent(repeat));
  Mouse(4);
  EXPECT_EQ(app_->keyCaptureControl, 2);
  Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(app_->keyCaptureControl, -1);
  app_->StartKeyCapture(2, 0);
  SDL_Event pad{};
  pad.type = SDL_CONTROLLERBUTTONDOWN;
  pad.cbutton.button = SDL_CONTROLLER_BUTTON_Y;
  EXPECT_TRUE(app_->HandleEvent(pad));
  EXPECT_EQ(app_->keyCaptureControl, 2);
  pad.cbutton.button = SDL_CONTROLLER_BUTTON_B;
  EXPECT_TRUE(app_->HandleEvent(pad));
  EXPECT_EQ(app_->keyCaptureControl, -1);
  EXPECT_EQ(app_->options.keybinds[2], "A");
}

TEST_F(KeyCapture, NoticesForSharedModifiersDebugKeysAndTheAchievementsKey) {
  app_->options.keybinds[5] = "Alt+X";
  app_->StartKeyCapture(0, 0);
  Key(SDL_KEYDOWN, 226);
  Key(SDL_KEYUP, 226);
  EXPECT_EQ(app_->keyNotice, "Left Alt is a button now. Combinations with Alt work with the key on the other side.");
  app_->keyNotice.clear();
  app_->options.debug_hotkeys = false;
  app_->StartKeyCapture(0, 0);
  Key(SDL_KEYDOWN, SDL_SCANCODE_F3);
  EXPECT_EQ(app_->keyNotice, "");
  app_->StartKeyCapture(0, 0);
  Key(SDL_KEYDOWN, SDL_SCANCODE_F7);
  EXPECT_EQ(app_->keyNotice, "F7 shows the achievements: here it only presses this control.");
  // The debug keys bound as controls, listed for the settings page only with keyboard play on.
  app_->options.keybinds[10] = "Ctrl+F3";
  app_->options.mnk_mode = false;
  EXPECT_EQ(app_->BoundDebugKeys(), "");
  app_->options.mnk_mode = true;
  EXPECT_EQ(app_->BoundDebugKeys(), "F3 (A button)");
}

}  // namespace
}  // namespace launcher
