// The page frame and the home page in a window, driven by keys, the mouse and a virtual gamepad.
#include <gtest/gtest.h>

#include "ui_harness.h"

namespace launcher {
namespace {

using test::CountPixels;
using test::RingAround;
using test::UiHarness;

ImGuiID ItemId(const char* label) {
  ImGuiWindow* window = ImGui::FindWindowByName("##launcher");
  return window ? window->GetID(label) : 0;
}

TEST(HomePage, FocusEntersOnPlayAndEnterPlaysWhileTheCursorIsHidden) {
  UiHarness h(1200, 760);
  ASSERT_TRUE(h.ready());
  h.Frames(4);
  h.SaveScreenshot("home_keyboard");
  EXPECT_EQ(h.NavId(), ItemId("##play"));
  EXPECT_FALSE(h.NavCursorShown());  // keyboard and mouse only: no navigation cursor
  EXPECT_FALSE(h.app().focusIntoPage);
  // The title's second line in white.
  EXPECT_GT(CountPixels(h, ImRect(56, 400, 500, 560), 0xfff7f2ee, 30), 2000);
  h.Key(SDL_SCANCODE_RETURN);
  EXPECT_EQ(h.app().request, App::Request::Play);
}

TEST(HomePage, AControllerShowsTheCursorMovesBetweenButtonsAndChangesTabs) {
  UiHarness h(1200, 760);
  ASSERT_TRUE(h.ready());
  ASSERT_TRUE(h.AttachPad()) << SDL_GetError();
  h.app().ShowPage(App::Home, true);
  h.Frames(4);
  EXPECT_TRUE(h.NavCursorShown());
  ImRect play;
  ASSERT_TRUE(h.FocusedRect(play));
  EXPECT_TRUE(RingAround(h, play));
  h.SaveScreenshot("home_controller");
  h.PadButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(h.NavId(), ItemId("##quit"));
  h.PadButton(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  EXPECT_EQ(h.app().page, App::Achievements);
  h.PadButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  EXPECT_EQ(h.app().page, App::Home);
  h.Frames(3);
  EXPECT_EQ(h.NavId(), ItemId("##play"));
  h.PadButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  h.PadButton(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(h.app().request, App::Request::Close);
}

TEST(HomePage, TheControllerPressedLastDrivesTheNavigation) {
  UiHarness h(1200, 760);
  ASSERT_TRUE(h.ready());
  ASSERT_TRUE(h.AttachPad());
  ASSERT_TRUE(h.AttachPad());  // the second one, not in use until one of its buttons is pressed
  h.app().ShowPage(App::Home, true);
  h.Frames(4);
  ASSERT_EQ(h.NavId(), ItemId("##play"));
  h.PadTap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(h.NavId(), ItemId("##quit"));
}

TEST(HomePage, BackFromTheGameTheFocusReturnsToPlayAndAFailedRunIsShown) {
  UiHarness h(1200, 760);
  ASSERT_TRUE(h.ready());
  h.Frames(3);
  h.app().page = App::Controls;
  h.app().OnGameStarted();
  h.Frames(2);
  h.app().OnGameEnded(0xC0000005u);
  EXPECT_TRUE(h.app().focusIntoPage);
  h.Frames(3);
  EXPECT_FALSE(h.app().focusIntoPage);
  EXPECT_EQ(h.app().page, App::Home);
  EXPECT_EQ(h.NavId(), ItemId("##play"));
  h.SaveScreenshot("home_game_error");
  // The error notice's strip at the upper left.
  EXPECT_GT(CountPixels(h, ImRect(60, 102, 600, 150), 0xff1c1f3a, 6), 5000);
}

TEST(HomePage, APageWithoutItemsStopsAskingForTheFocusAfterThirtyFrames) {
  UiHarness h(1200, 760);
  ASSERT_TRUE(h.ready());
  h.Frames(2);
  h.app().releaseListUrl.clear();  // the updates page of a build that does not look for updates
  h.app().ShowPage(App::Updates, true);
  h.Frames(30);
  EXPECT_TRUE(h.app().focusIntoPage);
  EXPECT_EQ(h.app().focusRetries, 30);
  h.Frame();
  EXPECT_FALSE(h.app().focusIntoPage);
  EXPECT_EQ(h.app().focusRetries, 0);
}

TEST(HomePage, TheFrameScalesWithTheWindow) {
  for (const auto& [w, h, scale] : {std::tuple{1200, 760, 1.0f}, {1800, 1140, 1.5f}, {2400, 1520, 2.0f}}) {
    UiHarness ui(w, h);
    ASSERT_TRUE(ui.ready());
    ui.Frames(3);
    EXPECT_FLOAT_EQ(ui::Scale(), scale);
    ui.SaveScreenshot("home_" + std::to_string(static_cast<int>(scale * 100)));
    // The selected tab's accent underline ends the 72-point header; the footer's device icon sits
    // in the middle of the 52-point footer, 28 points from the left.
    const int header = static_cast<int>(std::floor(72 * scale + 0.5f));
    const int footer = static_cast<int>(std::floor(52 * scale + 0.5f));
    EXPECT_GT(CountPixels(ui, ImRect(0, header - 2, w, header), 0xff4bb0e8, 8), 40 * scale);
    EXPECT_EQ(CountPixels(ui, ImRect(0, header + 1, w, header + 3), 0xff4bb0e8, 8), 0);
    const float cy = h - footer / 2.0f;
    EXPECT_GT(CountPixels(ui, ImRect(28 * scale, cy - 10 * scale, 48 * scale, cy + 10 * scale), 0xffc4b4a9, 30),
              10 * scale);
  }
}

}  // namespace
}  // namespace launcher
