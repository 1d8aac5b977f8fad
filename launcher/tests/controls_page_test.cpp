// The controls page in a window: a controller's button reassigned by pressing the new one, a key
// bound by pressing it, and the page drawn for both.
#include <gtest/gtest.h>

#include "ui_harness.h"

namespace launcher {
namespace {

using test::CountPixels;
using test::RingAround;
using test::UiHarness;

TEST(ControlsPage, AControllerButtonIsCapturedInTheMappingEditor) {
  UiHarness h(1200, 760);
  ASSERT_TRUE(h.ready());
  ASSERT_TRUE(h.AttachPad());
  h.app().ShowPage(App::Controls, true);
  h.Frames(4);
  // The focus enters the editor's first chip, the A button's.
  ImRect chip;
  ASSERT_TRUE(h.FocusedRect(chip));
  EXPECT_TRUE(RingAround(h, chip));
  h.SaveScreenshot("controls_controller");
  h.PadButton(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(h.app().mappingCaptureFunction, 0);
  EXPECT_EQ(h.app().mappingCaptureController, h.PadId());
  h.Frames(2);
  h.SaveScreenshot("controls_capturing");
  h.PadButton(SDL_CONTROLLER_BUTTON_B);  // the east button now plays A; B takes A's south button
  EXPECT_EQ(h.app().mappingCaptureFunction, -1);
  const std::string identity = ControllerKey(h.app(), h.PadId());
  EXPECT_EQ(h.app().options.gamepad_device_remap, identity + ":a=east,b=south|paddle2");
  EXPECT_NE(h.OptionsFile().find("gamepad_device_remap = \"" + identity + ":a=east,b=south|paddle2\""),
            std::string::npos);
  // Capturing a on south again gives back the defaults: the entry goes.
  h.PadButton(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(h.app().mappingCaptureFunction, 0);
  h.PadButton(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(h.app().options.gamepad_device_remap, "");
  // Y resets the controller, X clears the focused function.
  h.PadButton(SDL_CONTROLLER_BUTTON_X);
  EXPECT_EQ(h.app().options.gamepad_device_remap, identity + ":a=");
  h.PadButton(SDL_CONTROLLER_BUTTON_Y);
  EXPECT_EQ(h.app().options.gamepad_device_remap, "");
}

TEST(ControlsPage, AKeyIsBoundToAControlsSlot) {
  UiHarness h(1200, 760);
  ASSERT_TRUE(h.ready());
  h.app().ShowPage(App::Controls, true);
  h.Frames(4);
  h.SaveScreenshot("controls_keyboard");
  // The section's first control is the keyboard play switch; Down reaches the first binding row.
  h.Key(SDL_SCANCODE_RETURN);
  EXPECT_TRUE(h.app().options.mnk_mode);
  h.Key(SDL_SCANCODE_DOWN);
  h.Key(SDL_SCANCODE_RETURN);
  EXPECT_EQ(h.app().keyCaptureControl, 0);
  EXPECT_EQ(h.app().keyCaptureSlot, 0);
  h.Key(SDL_SCANCODE_K);
  EXPECT_EQ(h.app().keyCaptureControl, -1);
  EXPECT_EQ(h.app().options.keybinds[0], "K");
  EXPECT_NE(h.OptionsFile().find("keybind_lstick_up = \"K\""), std::string::npos);
  EXPECT_NE(h.OptionsFile().find("mnk_mode = true"), std::string::npos);
  // Right reaches the second slot, Delete clears it.
  h.Key(SDL_SCANCODE_DOWN);  // left stick down: S
  h.Key(SDL_SCANCODE_RIGHT);
  h.Key(SDL_SCANCODE_RETURN);
  EXPECT_EQ(h.app().keyCaptureSlot, 1);
  h.KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
  h.Frames(2);
  h.SaveScreenshot("controls_key_capture");
  h.KeyEvent(SDL_KEYUP, SDL_SCANCODE_LSHIFT);
  h.Frames(2);
  EXPECT_EQ(h.app().options.keybinds[1], "S,LShift");
  h.Key(SDL_SCANCODE_DELETE);
  EXPECT_EQ(h.app().options.keybinds[1], "S");
  // R resets the keyboard: the default bindings, keyboard play left as it is.
  h.Key(SDL_SCANCODE_R);
  EXPECT_EQ(h.app().options.keybinds[0], "W");
  EXPECT_TRUE(h.app().options.mnk_mode);
  // The placeholder for a missing controller is drawn above the keyboard entry.
  EXPECT_GT(CountPixels(h, ImRect(40, 200, 320, 260), 0xffc4b4a9, 30), 20);
}

}  // namespace
}  // namespace launcher
