// The frame loop's arithmetic: first window size, UI scale, the present watch, page names and tabs.
#include <gtest/gtest.h>

#include "app.h"
#include "graphics_host.h"
#include "main_loop.h"
#include "ui_scale.h"

namespace launcher {
namespace {

TEST(FrameRules, FirstWindowGeometry) {
  struct Case {
    int savedW, savedH, workW, workH;
    double s;
    WindowGeometry expected;
  };
  const Case cases[] = {
      {0, 0, 2560, 1400, 1.0, {1280, 760, 1000, 600}},
      {0, 500, 2560, 1400, 1.0, {1280, 760, 1000, 600}},
      {0, 0, 1280, 800, 1.0, {1177, 699, 1000, 600}},
      {0, 0, 1100, 650, 1.0, {1007, 600, 1000, 600}},
      {0, 0, 900, 500, 1.0, {900, 500, 900, 500}},
      {1400, 820, 3840, 2100, 1.5, {2100, 1230, 1500, 900}},
  };
  for (const auto& c : cases) {
    const WindowGeometry g = FirstWindowGeometry(c.savedW, c.savedH, c.workW, c.workH, c.s);
    EXPECT_EQ(g.width, c.expected.width) << c.workW;
    EXPECT_EQ(g.height, c.expected.height) << c.workW;
    EXPECT_EQ(g.minWidth, c.expected.minWidth) << c.workW;
    EXPECT_EQ(g.minHeight, c.expected.minHeight) << c.workW;
  }
}

TEST(FrameRules, UiScaleInFortieths) {
  EXPECT_FLOAT_EQ(ui::ScaleForWindow(1200, 760), 1.0f);
  EXPECT_FLOAT_EQ(ui::ScaleForWindow(1800, 1000), 1.325f);
  EXPECT_FLOAT_EQ(ui::ScaleForWindow(300, 200), 0.5f);
  EXPECT_FLOAT_EQ(ui::ScaleForWindow(10000, 10000), 4.0f);
  EXPECT_FLOAT_EQ(ui::Snap(2.5f), 3.0f);
  EXPECT_FLOAT_EQ(ui::Snap(2.49f), 2.0f);
}

TEST(FrameRules, EnvironmentFlagIsExactlyOne) {
  setenv("LAUNCHER_TEST_FLAG", "1", 1);
  EXPECT_TRUE(EnvironmentFlag("LAUNCHER_TEST_FLAG"));
  setenv("LAUNCHER_TEST_FLAG", "yes", 1);
  EXPECT_FALSE(EnvironmentFlag("LAUNCHER_TEST_FLAG"));
  unsetenv("LAUNCHER_TEST_FLAG");
  EXPECT_FALSE(EnvironmentFlag("LAUNCHER_TEST_FLAG"));
}

TEST(FrameRules, SlowPresentsAreLoggedOnceASecondAndLongOnesRemakeTheSurface) {
  std::vector<std::string> lines;
  PresentMonitor monitor([&](const std::string& l) { lines.push_back(l); });
  // Ten presents of 150 ms within a second: one line at the first, the next line counts the rest.
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(monitor.OnPresent(150, 1000 + i * 100));
  EXPECT_FALSE(monitor.OnPresent(150, 2100));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "OpenGL: Present took 150 ms (1 over 100 ms since the last line, the longest 150 ms)");
  EXPECT_EQ(lines[1], "OpenGL: Present took 150 ms (10 over 100 ms since the last line, the longest 150 ms)");
  // A present of 600 ms remakes the surface; 3 s later only counts as slow; 6 s later remakes again.
  EXPECT_TRUE(monitor.OnPresent(600, 10000));
  EXPECT_FALSE(monitor.OnPresent(600, 13000));
  EXPECT_TRUE(monitor.OnPresent(600, 16000));
  EXPECT_FALSE(monitor.OnPresent(16, 16100));
}

TEST(FrameRules, PageNames) {
  const std::pair<int, const char*> names[] = {{0, "Play"},     {1, "DLC"},   {5, "Settings: Graphics"},
                                               {7, "Updates"},  {10, "Profile: a game"}, {11, "Profile: edit"},
                                               {12, "?"},       {-1, "?"}};
  for (const auto& [page, name] : names) EXPECT_STREQ(PageName(page), name);
}

class AppPages : public ::testing::Test {
 protected:
  App MakeApp() {
    Options o;
    o.path = "/nonexistent/veskara_options.toml";
    o.launcher_check_updates = false;
    return App(std::move(o), 1, {"--game_data_root=/g"});
  }
};

TEST_F(AppPages, TabsStepOverDlcAndWrap) {
  App app = MakeApp();
  struct Step {
    int from, direction, to;
  };
  const Step steps[] = {{8, +1, 0}, {8, -1, 7}, {0, +1, 2}, {0, -1, 7}, {7, +1, 0},
                        {2, -1, 0}, {5, +1, 7}, {3, -1, 2}, {4, -1, 3}};
  for (const auto& s : steps) {
    app.page = s.from;
    app.StepTab(s.direction);
    EXPECT_EQ(app.page, s.to) << s.from << " " << s.direction;
    EXPECT_TRUE(app.focusIntoPage);
  }
}

TEST_F(AppPages, TabsFoldPagesAndBackGoesToTheParent) {
  App app = MakeApp();
  for (int p : {4, 5, 6}) {
    app.page = p;
    EXPECT_TRUE(app.IsPage(4));
  }
  for (int p : {8, 9, 10, 11}) {
    app.page = p;
    EXPECT_TRUE(app.IsPage(12));
    EXPECT_FALSE(app.IsPage(p));
  }
  const std::pair<int, int> parents[] = {{9, 8}, {10, 9}, {11, 8}, {3, 0}, {0, 0}};
  for (const auto& [page, parent] : parents) {
    app.page = page;
    EXPECT_EQ(app.ParentPage(), parent);
  }
  app.keyCaptureControl = 3;
  app.pageSubState = true;
  app.ShowPage(3, false);
  EXPECT_EQ(app.keyCaptureControl, -1);
  EXPECT_FALSE(app.pageSubState);
}

TEST_F(AppPages, ControllerFamiliesAndBackLabels) {
  App app = MakeApp();
  EXPECT_EQ(app.glyphFamily, kKeyboard);
  EXPECT_EQ(app.backLabel, "View");
  const std::tuple<SDL_GameControllerType, int, const char*> types[] = {
      {SDL_CONTROLLER_TYPE_PS5, kPlayStation, "Create"},
      {SDL_CONTROLLER_TYPE_PS4, kPlayStation, "Share"},
      {SDL_CONTROLLER_TYPE_PS3, kPlayStation, "Select"},
      {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, kNintendo, "\xE2\x88\x92"},
      {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT, kNintendo, "\xE2\x88\x92"},
      {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT, kNintendo, "\xE2\x88\x92"},
      {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR, kNintendo, "\xE2\x88\x92"},
      {SDL_CONTROLLER_TYPE_XBOXONE, kXbox, "View"},
      {SDL_CONTROLLER_TYPE_XBOX360, kXbox, "Back"},
      {SDL_CONTROLLER_TYPE_UNKNOWN, kXbox, "Back"},
  };
  for (const auto& [type, family, label] : types) {
    app.glyphFamilyFromInput = false;
    app.SetControllerType(type);
    EXPECT_EQ(app.glyphFamily, family);
    EXPECT_EQ(app.backLabel, label);
    EXPECT_TRUE(app.glyphFamilyFromInput);
  }
}

TEST_F(AppPages, KeyboardAndMouseInputSwitchTheGlyphsToTheKeyboard) {
  App app = MakeApp();
  for (Uint32 type : {SDL_KEYDOWN, SDL_MOUSEBUTTONDOWN, SDL_MOUSEWHEEL}) {
    app.glyphFamily = kXbox;
    app.lastInputController = true;
    app.glyphFamilyFromInput = false;
    SDL_Event e{};
    e.type = type;
    EXPECT_FALSE(app.HandleEvent(e));
    EXPECT_EQ(app.glyphFamily, kKeyboard);
    EXPECT_FALSE(app.lastInputController);
    EXPECT_TRUE(app.glyphFamilyFromInput);
  }
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  EXPECT_TRUE(app.HandleEvent(drop));
}

TEST_F(AppPages, GameRunsAndEnds) {
  App app = MakeApp();
  app.request = App::Request::Play;
  app.homeNotice = "old";
  app.page = 3;
  app.OnGameStarted();
  EXPECT_EQ(app.request, App::Request::None);
  EXPECT_TRUE(app.gameRunning);
  EXPECT_TRUE(app.homeNotice.empty());
  EXPECT_TRUE(app.IsBusy());
  EXPECT_NE(app.BusyReason().find("the game"), std::string::npos);
  app.OnGameEnded(0xC0000005u);
  EXPECT_FALSE(app.gameRunning);
  EXPECT_EQ(app.gameExitCode, 0xC0000005u);
  EXPECT_EQ(app.page, 0);
  EXPECT_TRUE(app.focusIntoPage);
  app.WaitForTasks();
}

TEST_F(AppPages, ArgumentsChooseTheReleaseListAndTheFirstRun) {
  Options o;
  o.path = "/nonexistent/veskara_options.toml";
  o.launcher_check_updates = false;
  App app(std::move(o), 3, {"--launcher_update_url=https://example.invalid/list", "--launcher_first_run",
                            "--launcher_updated_from=0.3.9"});
  EXPECT_EQ(app.releaseListUrl, "https://example.invalid/list");
  EXPECT_EQ(app.updatedFromVersion, "0.3.9");
  EXPECT_TRUE(app.firstRun);
  EXPECT_STREQ(app.Text(0), "Spielen");
  app.SetLanguage(5);
  EXPECT_STREQ(app.Text(0), "Jugar");
  Options d;
  d.path = "/nonexistent/veskara_options.toml";
  d.launcher_check_updates = false;
  App plain(std::move(d), 1, {});
  EXPECT_EQ(plain.releaseListUrl, "https://api.github.com/repos/Tarvosin/VeskaraRecomp/releases?per_page=20");
  EXPECT_TRUE(plain.firstRun);  // no game files and no game data folder
  // An empty address turns checking off.
  Options e;
  e.path = "/nonexistent/veskara_options.toml";
  e.launcher_check_updates = true;
  App off(std::move(e), 1, {"--game_data_root=/nonexistent", "--launcher_update_url="});
  EXPECT_EQ(off.releaseListUrl, "");
  EXPECT_FALSE(off.updateCheckTask.has_value());
  off.WaitForTasks();
}

}  // namespace
}  // namespace launcher
