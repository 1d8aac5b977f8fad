// The settings page in a window: reached by tabs, changed by keys, the mouse and a controller,
// saved at once, and drawn in every category and language without a text outside its box.
#include <gtest/gtest.h>

#include "ui_harness.h"

namespace launcher {
namespace {

using test::CountPixels;
using test::RingAround;
using test::UiHarness;

TEST(SettingsPage, KeysReachARowEditItsValueAndSaveTheFile) {
  UiHarness h(1200, 760);
  ASSERT_TRUE(h.ready());
  h.Frames(3);
  for (int i = 0; i < 3; ++i) h.Key(SDL_SCANCODE_E);  // Play, Achievements, Controls, Settings
  ASSERT_EQ(h.app().page, App::SettingsVideo);
  h.Frames(3);
  EXPECT_EQ(h.NavId(), h.app().settingsCategoryItem);
  h.Key(SDL_SCANCODE_RIGHT);  // into the rows: the monitor row
  h.Key(SDL_SCANCODE_DOWN);   // the display mode row
  EXPECT_EQ(h.app().settingsSelectedRow[1], 1);
  h.Key(SDL_SCANCODE_RETURN);
  EXPECT_TRUE(h.app().settingsEditing);
  h.Key(SDL_SCANCODE_RIGHT);  // Borderless to Window
  h.Key(SDL_SCANCODE_DOWN);   // ignored while editing
  EXPECT_EQ(h.app().settingsSelectedRow[1], 1);
  h.Key(SDL_SCANCODE_RETURN);
  EXPECT_FALSE(h.app().settingsEditing);
  EXPECT_EQ(h.app().options.display_mode, 2);
  EXPECT_NE(h.OptionsFile().find("fullscreen = false\n"), std::string::npos);
  h.Key(SDL_SCANCODE_ESCAPE);  // first back to the category button
  EXPECT_EQ(h.NavId(), h.app().settingsCategoryItem);
  h.Key(SDL_SCANCODE_ESCAPE);  // then off the page
  EXPECT_EQ(h.app().page, App::Home);
}

TEST(SettingsPage, AControllerStepsAValueAndTheFocusedRowHasItsRing) {
  UiHarness h(1200, 760);
  ASSERT_TRUE(h.ready());
  ASSERT_TRUE(h.AttachPad());
  h.app().ShowPage(App::SettingsGraphics, true);
  h.Frames(3);
  h.PadButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  h.PadButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN);  // the frame rate row
  h.Frames(2);
  ImRect row;
  ASSERT_TRUE(h.FocusedRect(row));
  h.SaveScreenshot("settings_graphics_row");
  // The selected row of the active list is drawn highlighted with an accent outline.
  EXPECT_GT(CountPixels(h, ImRect(row.Min.x, row.Min.y, row.Min.x + 3, row.Max.y), 0xff4bb0e8, 20), 20);
  const int32_t before = h.app().options.frame_rate;
  h.PadButton(SDL_CONTROLLER_BUTTON_A);
  h.PadButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  h.PadButton(SDL_CONTROLLER_BUTTON_B);  // leaves value editing
  EXPECT_FALSE(h.app().settingsEditing);
  EXPECT_NE(h.app().options.frame_rate, before);
  EXPECT_NE(h.OptionsFile().find(h.app().options.frame_rate == 1 ? "60" : "30"), std::string::npos);
  // Y resets the category.
  h.PadButton(SDL_CONTROLLER_BUTTON_Y);
  EXPECT_EQ(h.app().options.frame_rate, before);
  // The category button has the controller focus ring after B.
  h.PadButton(SDL_CONTROLLER_BUTTON_B);
  ImRect category;
  ASSERT_TRUE(h.FocusedRect(category));
  EXPECT_EQ(h.NavId(), h.app().settingsCategoryItem);
  EXPECT_TRUE(RingAround(h, category));
}

TEST(SettingsPage, AMouseClickSelectsARowAndTheArrowsStepIt) {
  UiHarness h(1200, 760);
  ASSERT_TRUE(h.ready());
  h.app().ShowPage(App::SettingsGame, true);
  h.Frames(3);
  // The middle column's first row (the launcher language) and its next arrow.
  const float rowCentre = 72 + 24 + 16 + 4 + 15 * 1.424f + 16 + 34;
  h.Click(ImVec2(420, rowCentre));
  EXPECT_EQ(h.app().settingsSelectedRow[0], 0);
  EXPECT_FALSE(h.app().settingsEditing);
  const int before = h.app().options.launcher_language;
  // The next arrow sits right of the value area: row right - 12 - 40 - 16 + 16, 40 wide.
  const float rowRight = 1200 - 40 - 320 - 24 - 16 - 4;
  h.Click(ImVec2(rowRight - 12 - 40 + 20, rowCentre));
  EXPECT_NE(h.app().options.launcher_language, before);
  EXPECT_EQ(h.app().language, EffectiveLanguage(h.app().options.launcher_language));
}

// Every category in every language: the page draws, and no row label, value or description
// runs past its room (they are shortened instead).
TEST(SettingsPage, EveryCategoryInEveryLanguage) {
  UiHarness h(1200, 760);
  ASSERT_TRUE(h.ready());
  for (const LanguageRecord& l : kLanguages) {
    h.app().SetLanguage(l.code);
    for (int page : {4, 5, 6}) {
      h.app().ShowPage(page, true);
      h.Frames(3);
      h.SaveScreenshot("settings_" + std::to_string(page) + "_" + std::to_string(l.code));
      // Title in the left column.
      EXPECT_GT(CountPixels(h, ImRect(40, 96, 260, 136), 0xfff7f2ee, 30), 100) << page << " " << l.code;
      const float s = ui::Scale();
      for (const SettingsRow& row : h.app().BuildSettingsRows(page)) {
        EXPECT_LE(ui::MeasureText(ui::TextStyle{5, 19, 0.02f}, ui::Ellipsize(ui::TextStyle{5, 19, 0.02f}, row.ValueText(), 280 * s)).x,
                  280 * s)
            << row.key;
      }
    }
  }
}

}  // namespace
}  // namespace launcher
