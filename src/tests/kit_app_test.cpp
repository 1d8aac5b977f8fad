// The application frame's start-up sequence and runtime construction, on a context whose loop
// the test runs by hand.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "../../sdk/tests/xex_builder.h"
#include "kit/cvar.h"
#include "kit/logging.h"
#include "kit/memory_regions.h"
#include "kit_app.h"
#include "test_support.h"

namespace {

using namespace veskara::testing;
namespace fs = std::filesystem;

class ManualContext final : public kit::ui::WindowedAppContext {
 public:
  int notified = 0;
  bool quit = false;
  // Runs queued functions as the loop would, until a quit.
  void RunLoop() {
    while (!quit) {
      const int before = notified;
      ExecutePendingFunctionsFromUIThread();
      if (notified == before) break;
    }
  }

 protected:
  void NotifyUILoopOfPendingFunctions() override { ++notified; }
  void PlatformQuitFromUIThread() override { quit = true; }
};

constexpr kit::PPCFuncMapping kTable[] = {{0, nullptr}};
constexpr kit::PPCImageInfo kImageInfo{0x82080000, 0x1000, 0x82000000, 0x10000, kTable, 0, {},
                                       nullptr,    {0, 1, 1, 1, 0, 1, 0, 1}, 1};

// The frame with hooks that record the sequence; every step can be made to fail.
class RecordingApp : public kit::KitApp {
 public:
  RecordingApp(kit::ui::WindowedAppContext& context, const kit::PPCImageInfo& info = kImageInfo)
      : kit::KitApp(context, "kit_app_test", "", info) {}

  using kit::KitApp::ConstructRuntime;
  std::vector<std::string>& positional_names() { return positional_option_names_; }

  std::vector<std::string> steps;
  bool environment_ok = true;
  bool tool_mode = false;
  bool wait_for_paths = false;
  std::string entry_path_override;
  std::function<void(kit::PathConfig)> resume;

 protected:
  bool SetupEnvironment() override {
    steps.push_back("environment");
    return environment_ok && kit::KitApp::SetupEnvironment();
  }
  bool RunToolMode() override {
    steps.push_back("tool mode");
    return tool_mode;
  }
  // Presentation needs a display and the GPU plug-in; its own tests run under a virtual X server.
  bool SetupPresentation() override {
    steps.push_back("presentation");
    return true;
  }
  std::optional<kit::PathConfig> ResolvePathConfig(const kit::PathConfig& paths,
                                                   std::function<void(kit::PathConfig)> callback) override {
    if (!wait_for_paths) return paths;
    resume = std::move(callback);
    return std::nullopt;
  }
  void AdjustEntrypointPath(std::string& path) override {
    if (!entry_path_override.empty()) path = entry_path_override;
  }
  void OnExecutableLoaded() override { steps.push_back("loaded"); }
  // The log file goes to this process's scratch folder, not beside the test program.
  void ConfigureLogging(kit::LogConfig& config) override { config.log_folder = kit::testing::ProcessScratchDir() / "logs"; }
  void InitializeTitleServices() override { steps.push_back("title services"); }
  void LaunchModule() override {
    steps.push_back("launch");
    kit::KitApp::LaunchModule();
  }
};

class KitAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::LinkKitAppFlags();
    root_ = ScratchFolder("game");
    kit::cvar::SetFlagByName("game_data_root", root_.string());
    kit::cvar::SetFlagByName("user_data_root", (root_.parent_path() / "user").string());
  }
  void TearDown() override {
    for (const char* flag : {"game_data_root", "user_data_root", "install_content"}) kit::cvar::SetFlagByName(flag, "");
    kit::cvar::SetFlagByName("achievements_cache_only", "false");
  }
  kit::PathConfig Paths(const fs::path& game) {
    kit::PathConfig paths;
    paths.game_data_root = game;
    paths.user_data_root = root_.parent_path() / "user";
    return paths;
  }
  ManualContext context_;
  fs::path root_;
};

TEST_F(KitAppTest, FailedEnvironmentStopsBeforeAnythingElse) {
  RecordingApp app(context_);
  app.environment_ok = false;
  EXPECT_FALSE(app.OnInitialize());
  EXPECT_EQ(app.steps, (std::vector<std::string>{"environment"}));
  EXPECT_EQ(context_.notified, 0);
}

TEST_F(KitAppTest, ToolModesQuitThroughTheLoopWithoutPresentation) {
  struct Case {
    const char* what;
    bool achievements;
    const char* install;
    bool renderer_tool;
    std::vector<std::string> steps;
  } cases[] = {
      {"achievements cache wins over content installation", true, "/some/package", false, {"environment"}},
      {"content installation", false, "/some/package", false, {"environment"}},
      {"renderer tool mode", false, "", true, {"environment", "tool mode"}},
  };
  for (const auto& c : cases) {
    ManualContext context;
    kit::cvar::SetFlagByName("achievements_cache_only", c.achievements ? "true" : "false");
    kit::cvar::SetFlagByName("install_content", c.install);
    RecordingApp app(context);
    app.tool_mode = c.renderer_tool;
    EXPECT_TRUE(app.OnInitialize()) << c.what;
    EXPECT_EQ(app.steps, c.steps) << c.what;
    EXPECT_FALSE(context.quit) << c.what;  // deferred: only the loop quits
    context.RunLoop();
    EXPECT_TRUE(context.quit) << c.what;
  }
}

TEST_F(KitAppTest, SuccessfulStartLoadsTheImageAndLaunches) {
  const auto xex = kit::testing::BuildXex({});
  WriteText(root_ / "default.xex", std::string(xex.begin(), xex.end()));
  RecordingApp app(context_);
  EXPECT_TRUE(app.OnInitialize());
  EXPECT_EQ(app.steps, (std::vector<std::string>{"environment", "tool mode", "presentation", "loaded",
                                                 "title services", "launch"}));
  ASSERT_NE(app.runtime_ptr(), nullptr);
  EXPECT_EQ(app.runtime_ptr()->loaded_image()->path, "game:\\default.xex");
  EXPECT_EQ(app.paths().game_data_root, root_);
  app.OnDestroy();
  EXPECT_EQ(app.runtime_ptr(), nullptr);
}

TEST_F(KitAppTest, WaitingForPathsResumesLater) {
  const auto xex = kit::testing::BuildXex({});
  WriteText(root_ / "default.xex", std::string(xex.begin(), xex.end()));
  RecordingApp app(context_);
  app.wait_for_paths = true;
  EXPECT_TRUE(app.OnInitialize());
  EXPECT_EQ(app.runtime_ptr(), nullptr);
  ASSERT_TRUE(app.resume);
  app.resume(Paths(root_));
  EXPECT_NE(app.runtime_ptr(), nullptr);
  EXPECT_EQ(app.steps.back(), "launch");
}

TEST_F(KitAppTest, ImageDescriptionIsCopiedByteForByte) {
  RecordingApp app(context_);
  EXPECT_EQ(std::memcmp(&app.image_info_copy(), &kImageInfo, sizeof(kit::PPCImageInfo)), 0);
}

TEST_F(KitAppTest, ConstructionFailuresAreLoggedAndShown) {
  const fs::path a_file = root_ / "a_file";
  WriteText(a_file, "x");
  fs::create_directories(root_ / "Data");
  WriteText(root_ / "Data" / "alt.xex", "not an image");
  // A link to itself cannot be inspected at all: an error other than "not found".
  const fs::path loop = root_ / "loop";
  fs::create_symlink(loop, loop);
  struct Case {
    const char* what;
    fs::path game;
    std::string entry_override;
    std::string message;  // also the box's text
  } cases[] = {
      {"no root", "", "", "--game_data_root was not provided."},
      {"root is a file", a_file, "", "--game_data_root does not exist: " + a_file.string()},
      {"root cannot be inspected", loop, "",
       "--game_data_root cannot be read: " + loop.string() + " (" + std::make_error_code(std::errc::too_many_symbolic_link_levels).message() + ")"},
      {"no image", root_, "", "Entrypoint XEX not found: " + (root_ / "default.xex").string()},
      {"d-drive path missing", root_, "d:\\Data\\none.xex", "Entrypoint XEX not found: " + (root_ / "Data/none.xex").string()},
      {"d-drive path, bad image", root_, "d:\\Data\\alt.xex", "Failed to load XEX (d:\\Data\\alt.xex): C000007B"},
  };
  for (const auto& c : cases) {
    AnsweringMessageBoxes boxes(kit::ui::MessageBoxAnswer::kOk);
    RecordingApp app(context_);
    app.entry_path_override = c.entry_override;
    EXPECT_FALSE(app.ConstructRuntime(Paths(c.game))) << c.what;
    ASSERT_EQ(boxes.shown.size(), 1u) << c.what;
    EXPECT_EQ(boxes.shown[0].text, c.message) << c.what;
    EXPECT_EQ(boxes.shown[0].icon, kit::ui::MessageBoxIcon::kError) << c.what;
  }
}

TEST_F(KitAppTest, RuntimeSetupFailureIsOnlyLogged) {
  kit::PPCImageInfo no_table = kImageInfo;
  no_table.function_mappings = nullptr;
  AnsweringMessageBoxes boxes(kit::ui::MessageBoxAnswer::kOk);
  auto sink = std::make_shared<kit::LogCaptureSink>();
  sink->set_pattern("%v");
  kit::AddSink(sink);
  RecordingApp app(context_, no_table);
  EXPECT_FALSE(app.ConstructRuntime(Paths(root_)));
  EXPECT_TRUE(boxes.shown.empty());
  std::lock_guard lock(sink->lines_mutex);
  ASSERT_GE(sink->line_count, 1u);
  EXPECT_EQ(sink->lines[sink->line_count - 1].text, "Runtime setup failed: C0000001");
}

TEST_F(KitAppTest, GuestCRuntimeHeapIsSetUpWhenTheImageAsksForIt) {
  const auto xex = kit::testing::BuildXex({});
  WriteText(root_ / "default.xex", std::string(xex.begin(), xex.end()));
  kit::PPCImageInfo with_heap = kImageInfo;
  with_heap.init_crt_heap = 1;
  struct Case {
    const char* size_mb;
    bool built;
  } cases[] = {{"16", true}, {"0", false}, {"257", false}};  // the heap's range holds 256 MB
  for (const auto& c : cases) {
    ASSERT_TRUE(kit::cvar::SetFlagByName("kitcrt_heap_size_mb", c.size_mb));
    AnsweringMessageBoxes boxes(kit::ui::MessageBoxAnswer::kOk);
    auto sink = std::make_shared<kit::LogCaptureSink>();
    sink->set_pattern("%v");
    kit::AddSink(sink);
    RecordingApp app(context_, with_heap);
    EXPECT_EQ(app.ConstructRuntime(Paths(root_)), c.built) << c.size_mb;
    EXPECT_TRUE(boxes.shown.empty()) << c.size_mb;
    if (c.built) {
      ASSERT_NE(kit::kernel::crt::Heap(), nullptr);
      const uint32_t block = kit::kernel::crt::Heap()->Allocate(app.runtime_ptr()->guest_base(), 64 << 10, 16);
      EXPECT_GE(block, kit::kernel::crt::kHeapStart);
      EXPECT_LT(block, kit::kernel::crt::kHeapStart + (16u << 20));
      EXPECT_EQ(app.steps, (std::vector<std::string>{"loaded", "title services"}));
    } else {
      EXPECT_EQ(kit::kernel::crt::Heap(), nullptr);
      std::lock_guard lock(sink->lines_mutex);
      ASSERT_GE(sink->line_count, 1u);
      EXPECT_EQ(sink->lines[sink->line_count - 1].text, "Failed to initialize kitcrt heap") << c.size_mb;
      EXPECT_EQ(app.steps, (std::vector<std::string>{"loaded"})) << c.size_mb;
    }
    app.OnDestroy();
    EXPECT_EQ(kit::kernel::crt::Heap(), nullptr);  // it went with the runtime's guest memory
  }
  kit::cvar::SetFlagByName("kitcrt_heap_size_mb", "256");
}

TEST_F(KitAppTest, ClosingTheWindowEndsTheProcessAtOnceWithZero) {
  const auto xex = kit::testing::BuildXex({});
  WriteText(root_ / "default.xex", std::string(xex.begin(), xex.end()));
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The window system is up whenever a window can close.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::_Exit(2);
        RecordingApp app(context_);
        if (!app.ConstructRuntime(Paths(root_))) std::_Exit(2);
        kit::ui::UIEvent event;
        app.OnClosing(event);
        std::_Exit(3);  // not reached: closing never returns
      },
      ::testing::ExitedWithCode(0), "Window closing, shutting down\\.\\.\\..*Title terminated; hard-exiting process\\.");
}

TEST_F(KitAppTest, PositionalArgumentsFillOnlyTheNamedOptions) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> expected;
  } cases[] = {
      {{}, {"stray"}, {}},  // this program names none: positional arguments have no effect
      {{"target", "mode"}, {"a"}, {{"target", "a"}}},
      {{"target"}, {"a", "b"}, {{"target", "a"}}},
  };
  for (const auto& c : cases) {
    RecordingApp app(context_);
    app.positional_names() = c.names;
    app.SetPositionalOptions(c.arguments);
    EXPECT_EQ(app.positional_options(), c.expected);
  }
}

TEST_F(KitAppTest, VerboseTurnsOnlyTheInfoLevelIntoTrace) {
  const std::pair<const char*, spdlog::level::level_enum> cases[] = {{"info", spdlog::level::trace},
                                                                     {"warn", spdlog::level::warn}};
  for (const auto& [level, expected] : cases) {
    ASSERT_TRUE(kit::cvar::SetFlagByName("log_level", level));
    ASSERT_TRUE(kit::cvar::SetFlagByName("log_verbose", "true"));
    RecordingApp app(context_);
    app.tool_mode = true;
    ASSERT_TRUE(app.OnInitialize());
    EXPECT_EQ(kit::CategoryLevel("core"), expected) << level;
    EXPECT_NE(app.capture_sink(), nullptr);
  }
  kit::cvar::SetFlagByName("log_verbose", "false");
  kit::cvar::SetFlagByName("log_level", "info");
}

}  // namespace

namespace {

TEST(WindowSizes, ScaledToTheMediumDpiRoundingUp) {
  struct Case {
    bool shown;
    uint32_t width, height, dpi;
    kit::WindowSizes expected;
  } cases[] = {
      {true, 1280, 720, 96, {1280, 720, 1280, 720}},
      {true, 1920, 1080, 144, {1920, 1080, 1280, 720}},
      {true, 1001, 3, 192, {1001, 3, 501, 2}},  // ceilings
      {true, 800, 600, 0, {800, 600, 800, 600}},  // no DPI: the medium one
      {false, 1280, 720, 96, {0, 0, 0, 0}},       // not shown: nothing
      {true, 0xFFFFFFFF, 1, 97, {0xFFFFFFFF, 1, 4250689282u, 1}},  // no overflow in between
  };
  for (const auto& c : cases) {
    const kit::WindowSizes s = kit::SizesAtResize(c.shown, c.width, c.height, c.dpi, 96);
    EXPECT_EQ(s.client_width, c.expected.client_width);
    EXPECT_EQ(s.client_height, c.expected.client_height);
    EXPECT_EQ(s.scaled_width, c.expected.scaled_width) << c.width << "@" << c.dpi;
    EXPECT_EQ(s.scaled_height, c.expected.scaled_height) << c.height << "@" << c.dpi;
  }
}

TEST(WindowSizes, DpiScaleFallsBackToOne) {
  EXPECT_FLOAT_EQ(kit::DpiScale(0, 96), 1.0f);
  EXPECT_FLOAT_EQ(kit::DpiScale(144, 96), 1.5f);
}

}  // namespace
