// The game program's application in a real window: the GPU plug-in's frame, the title, the
// debug overlay on F3, and the end of the game's main thread. Runs under a virtual X server.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stdlib.h>

#include <atomic>
#include <future>
#include <thread>

#include "../../sdk/src/tests_present/window_fixture.h"
#include "../../sdk/src/tests_present/xdbf_fixture.h"
#include "../../sdk/src/tests_present/xex_fixture.h"
#include "../../sdk/tests/xex_builder.h"
#include "kit/cvar.h"
#include "kit/ppc/image_info.h"
#include "kit/ui/message_box.h"
#include "kit/ui/sdl_windowed_app_context.h"
#include "program_runner.h"
#include "veskara_app/veskara_app.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEntry = 0x82000100;
std::atomic<bool> g_release{false};
std::atomic<bool> g_entered{false};

// The test image's entry point: runs until the test lets it return.
void GameEntry(kit::PPCContext& ctx, uint8_t*) {
  g_entered = true;
  while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ctx.r3.u64 = 0;
}

const kit::PPCFuncMapping kFunctions[] = {{kEntry, &GameEntry}, {0, nullptr}};

kit::PPCImageInfo TestImageInfo() {
  kit::PPCImageInfo info{};
  info.code_base = 0x82000000;
  info.code_size = 0x1000;
  info.image_base = 0x82000000;
  info.image_size = 0x3000;
  info.function_mappings = kFunctions;
  return info;
}

class AppWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::path(::testing::TempDir()) / ("veskara_present_app." + std::to_string(getpid())) / info->name();
    fs::remove_all(folder_);
    WriteImage(0x4D5307E6);
    setenv("KIT_MESSAGE_BOX_ANSWER", "yes", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string game = "--game_data_root=" + (folder_ / "assets").string();
    const std::string user = "--user_data_root=" + (folder_ / "ud").string();
    const char* argv[] = {"VeskaraRecomp", game.c_str(), user.c_str()};
    kit::cvar::Init(3, argv);
    g_release = false;
    g_entered = false;
  }
  void TearDown() override {
    fs::remove_all(folder_);
    std::error_code ec;
    fs::remove(folder_.parent_path(), ec);  // the process's folder, once empty
  }

  // The game's image, with one achievement (id 1, "First Steps") as its title resource.
  void WriteImage(uint32_t title_id) {
    kit::test::XdbfBuilder xdbf;
    xdbf.AddAchievement({1, 10, 11, 12, 0, 20, 8});
    xdbf.AddString(1, 10, "First Steps");
    kit::testing::XexLayout image;
    image.title_id = title_id;
    veskara::present_test::WriteFile(folder_ / "assets" / "default.xex",
                                     kit::test::BuildXexWithAchievements(image, xdbf.Build()));
  }

  // Runs the program's start-up and loop on this thread while script runs on another.
  int RunApp(const std::function<void(kit::ui::SDLWindowedAppContext&, veskara::VeskaraApp&)>& script) {
    kit::ui::SDLWindowedAppContext context;
    EXPECT_TRUE(context.Initialize());
    // In place of the context's dialogs: the texts are kept and every question is answered yes.
    message_boxes_.clear();
    kit::ui::SetMessageBoxHandler([this](const kit::ui::MessageBoxRequest& request) {
      message_boxes_.push_back(request.text);
      return request.buttons == kit::ui::MessageBoxButtons::kYesNo ? kit::ui::MessageBoxAnswer::kYes
                                                                   : kit::ui::MessageBoxAnswer::kOk;
    });
    auto app = std::make_unique<veskara::VeskaraApp>(context, TestImageInfo());
    int exit_code = 1;
    std::thread driver;
    if (app->OnInitialize()) {
      driver = std::thread([&] { script(context, *app); });
      exit_code = context.RunMainMessageLoop();
    } else if (app->main_window()) {
      failed_start_title_ = app->main_window()->title();
    }
    if (driver.joinable()) driver.join();
    context.ExecutePendingFunctionsFromUIThread(false);
    sink_ = app->capture_sink();
    app->OnDestroy();
    app.reset();
    return exit_code;
  }

  // Runs fn on the UI thread and waits for it.
  static void OnUi(kit::ui::WindowedAppContext& context, const std::function<void()>& fn) {
    std::promise<void> done;
    context.CallInUIThread([&] {
      fn();
      done.set_value();
    });
    done.get_future().wait();
  }

  // Polls a condition on the UI thread (up to ten seconds).
  static bool WaitOnUi(kit::ui::WindowedAppContext& context, const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {
      bool met = false;
      OnUi(context, [&] { met = condition(); });
      if (met) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::vector<std::string> LogLines() {
    return sink_ ? kit::ui::ConsoleDialog::CapturedLines(*sink_) : std::vector<std::string>{};
  }

  fs::path folder_;
  std::shared_ptr<kit::LogCaptureSink> sink_;
  std::string failed_start_title_;  // the window's title when start-up failed after opening it
  std::vector<std::string> message_boxes_;
};


bool HasLine(const std::vector<std::string>& lines, const std::string& part, size_t* at = nullptr) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(part) != std::string::npos) {
      if (at) *at = i;
      return true;
    }
  }
  return false;
}

TEST_F(AppWindow, AGameWhoseEntryReturnsQuitsWithZeroAfterLoggingItsEnd) {
  const int exit_code = RunApp([](auto& context, veskara::VeskaraApp& app) {
    EXPECT_TRUE(WaitOnUi(context, [&] { return g_entered.load(); }));
    OnUi(context, [&] {
      ASSERT_NE(app.main_window(), nullptr);
      EXPECT_EQ(app.main_window()->title(), "Veskara");
      EXPECT_TRUE(app.main_window()->is_open());
    });
    g_release = true;
  });
  EXPECT_EQ(exit_code, 0);
  const auto lines = LogLines();
  size_t exited = 0, complete = 0;
  ASSERT_TRUE(HasLine(lines, "[veskara] Title exited. launch_path='' flags=0x0 launch_data=0 bytes", &exited));
  ASSERT_TRUE(HasLine(lines, "Execution complete", &complete));
  EXPECT_LT(exited, complete);
  EXPECT_TRUE(HasLine(lines, "Initializing shader storage for title 4D5307E6..."));
  EXPECT_TRUE(HasLine(lines, "[brevane] profile: Veskara (5E31A0C4) (XDK 2.0.5426)"));
}

TEST_F(AppWindow, APluginThatCannotBeLoadedEndsStartUpWithItsMessage) {
  struct Case {
    std::vector<std::string> flags;  // on the command line, which wins over the launcher's options
    const char* message;
  };
  // The first case names no plug-in: the program's own choice is "xenos". The native renderer
  // would ask for Vulkan, so it is off there.
  const Case cases[] = {
      {{"--gpu_backend=d3d12", "--brevane=false"}, "Failed to load GPU plugin 'xenos' (backend 'd3d12'). See log for details."},
      {{"--gpu_plugin=nosuch", "--gpu_backend=any"},
       "Failed to load GPU plugin 'nosuch' (backend 'any'). See log for details."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"VeskaraRecomp", "--game_data_root=" + (folder_ / "assets").string(),
                                     "--user_data_root=" + (folder_ / "ud").string()};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    kit::cvar::Init(int(argv.size()), argv.data());
    bool launched = false;
    EXPECT_EQ(RunApp([&](auto&, veskara::VeskaraApp&) {
                launched = true;
                g_release = true;
              }),
              1)
        << c.message;
    EXPECT_FALSE(launched) << c.message;
    EXPECT_TRUE(HasLine(LogLines(), c.message)) << c.message;
    ASSERT_FALSE(message_boxes_.empty()) << c.message;
    EXPECT_EQ(message_boxes_.back(), c.message);
    EXPECT_TRUE(failed_start_title_.empty()) << "no window is created without a graphics system";
  }
}

TEST_F(AppWindow, TheWindowShowsTheVersionTagUntilTheRuntimeIsSetUp) {
  // An image that cannot be loaded ends start-up after the window opened, before the title's
  // services start.
  veskara::present_test::WriteFile(folder_ / "assets" / "default.xex", {'n', 'o', 't', ' ', 'x', 'e', 'x'});
  EXPECT_EQ(RunApp([](auto&, veskara::VeskaraApp&) {}), 1);
  EXPECT_EQ(failed_start_title_, "veskara [virarud-v0.10.0.105-dev.g8ce8a24-Release]");
}

TEST_F(AppWindow, ATitleIdOfZeroSkipsTheShaderStorageAndStillRuns) {
  WriteImage(0);
  const int exit_code = RunApp([](auto& context, veskara::VeskaraApp&) {
    EXPECT_TRUE(WaitOnUi(context, [&] { return g_entered.load(); }));
    g_release = true;
  });
  EXPECT_EQ(exit_code, 0);
  const auto lines = LogLines();
  EXPECT_TRUE(HasLine(lines, "Execution complete"));
  EXPECT_FALSE(HasLine(lines, "Initializing shader storage"));
}

TEST_F(AppWindow, EachBindTogglesItsOverlay) {
  const int exit_code = RunApp([](auto& context, veskara::VeskaraApp& app) {
    EXPECT_TRUE(WaitOnUi(context, [&] { return g_entered.load(); }));
    struct Case {
      SDL_Scancode key;
      const char* overlay;
      std::function<bool()> shown;
    };
    const Case cases[] = {
        {SDL_SCANCODE_F3, "debug", [&] { return app.debug_overlay_shown(); }},
        {SDL_SCANCODE_GRAVE, "console", [&] { return app.console_shown(); }},
        {SDL_SCANCODE_F4, "settings", [&] { return app.settings_shown(); }},
        {SDL_SCANCODE_F7, "achievements", [&] { return app.achievements_overlay_shown(); }},
    };
    for (const Case& c : cases) {
      for (const bool shown : {true, false}) {
        OnUi(context, [&] { kit::test::PressKey(*app.main_window(), c.key); });
        EXPECT_TRUE(WaitOnUi(context, [&] { return c.shown() == shown; })) << c.overlay << " " << shown;
      }
    }
    g_release = true;
  });
  EXPECT_EQ(exit_code, 0);
}

TEST_F(AppWindow, FullScreenFollowsItsSettingComparedExactly) {
  const int exit_code = RunApp([](auto& context, veskara::VeskaraApp& app) {
    EXPECT_TRUE(WaitOnUi(context, [&] { return g_entered.load(); }));
    struct Case {
      const char* value;
      bool fullscreen;
    };
    for (const Case& c : {Case{"yes", true}, Case{"YES", false}, Case{"1", true}, Case{"false", false}}) {
      kit::cvar::SetFlagByName("fullscreen", c.value);
      EXPECT_TRUE(WaitOnUi(context, [&] { return app.main_window()->is_fullscreen() == c.fullscreen; }))
          << c.value;
    }
    g_release = true;
  });
  EXPECT_EQ(exit_code, 0);
}

TEST_F(AppWindow, AnUnlockedAchievementShowsItsToast) {
  const int exit_code = RunApp([](auto& context, veskara::VeskaraApp& app) {
    EXPECT_TRUE(WaitOnUi(context, [&] { return g_entered.load(); }));
    kit::system::AchievementManager* manager = app.achievement_manager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->ListAchievements().size(), 1u);
    EXPECT_TRUE(manager->Unlock(1));  // on this thread, as the game's threads unlock
    EXPECT_TRUE(WaitOnUi(context, [&] {
      ImGuiContext* previous = ImGui::GetCurrentContext();
      ImGui::SetCurrentContext(app.imgui()->context());
      ImGuiWindow* w = ImGui::FindWindowByName(kit::ui::AchievementToastDialog::kWindowName);
      const bool drawn = w && w->WasActive;
      ImGui::SetCurrentContext(previous);
      return drawn;
    }));
    g_release = true;
  });
  EXPECT_EQ(exit_code, 0);
}

TEST_F(AppWindow, ShowsThePluginsFrameAndF3TogglesTheDebugOverlay) {
  const int exit_code = RunApp([this](auto& context, veskara::VeskaraApp& app) {
    EXPECT_TRUE(WaitOnUi(context, [&] { return g_entered.load(); }));
    auto frames = [&] {
      uint64_t n = 0;
      OnUi(context, [&] { n = app.main_window()->presenter()->frames_presented(); });
      return n;
    };
    auto wait_frames = [&](uint64_t more) {
      const uint64_t target = frames() + more;
      return WaitOnUi(context, [&] { return app.main_window()->presenter()->frames_presented() >= target; });
    };
    ASSERT_TRUE(wait_frames(3));
    const auto rgb = kit::test::ScreenshotRgb(folder_);
    ASSERT_FALSE(rgb.empty());
    EXPECT_GE(kit::test::DistinctColours(rgb), 10u) << "the plug-in's frame is on screen";

    auto overlay_drawn = [&] {
      bool drawn = false;
      OnUi(context, [&] {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(app.imgui()->context());
        ImGuiWindow* w = ImGui::FindWindowByName(kit::ui::DebugOverlayDialog::kWindowName);
        drawn = w && w->WasActive;
        ImGui::SetCurrentContext(previous);
      });
      return drawn;
    };
    for (const bool shown : {true, false}) {
      OnUi(context, [&] { kit::test::PressKey(*app.main_window(), SDL_SCANCODE_F3); });
      EXPECT_TRUE(WaitOnUi(context, [&] { return app.debug_overlay_shown() == shown; }));
      ASSERT_TRUE(wait_frames(2));
      EXPECT_EQ(overlay_drawn(), shown);
    }
    g_release = true;
  });
  EXPECT_EQ(exit_code, 0);
}

}  // namespace
