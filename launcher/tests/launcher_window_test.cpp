// The launcher as the player runs it: its own program in a folder with a stand-in game program,
// under a virtual screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <regex>
#include <thread>

#include "option_values.h"
#include "platform/platform.h"
#include "own_screen.h"
#include "profile_store/profile_store.h"
#include "test_folder.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using test::kScreenHeight;
using test::kScreenWidth;
using test::OwnScreen;
using test::ReadFile;
using test::TestFolder;

const fs::path kBin = platform::ExecutablePath().parent_path();

// Waits until the log holds `text`; returns the log.
std::string WaitForLog(const fs::path& log, const std::string& text, int seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::string content;
  while (std::chrono::steady_clock::now() < end) {
    content = ReadFile(log);
    if (content.find(text) != std::string::npos) return content;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ADD_FAILURE() << "no \"" << text << "\" in the log:\n" << content;
  return content;
}

int RunProgram(const std::string& program, const std::vector<std::string>& args) {
  platform::ChildProcess child;
  int error = 0;
  if (!platform::SpawnProcess(program, args, fs::current_path(), child, error)) return -1;
  platform::WaitForExit(child, -1);
  const int code = static_cast<int>(child.exitCode);
  platform::CloseProcess(child);
  return code;
}

class LauncherWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(screen_.display().empty());
    setenv("DISPLAY", screen_.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);  // the desktop's driver, or a clear failure
    fs::copy_file(kBin / "VeskaraLauncher", dir_.path() / "VeskaraLauncher");
    fs::copy_file(kBin / "VeskaraFakeGame", dir_.path() / "VeskaraRecomp");
    // A profile store of the test's own with one profile, so that no create-profile form waits.
    const fs::path store = dir_.path() / "profiles_store";
    launcher::Profile profile;
    profile.id = "P0";
    profile.name = "Player";
    profile.created = 1700000000;
    test::WriteFile(store / "store.toml", IndexFileText("P0", "test"));
    test::WriteFile(store / "profiles" / "P0" / "profile.toml", ProfileFileText(profile));
    setenv("TARVOSIN_RECOMPS_DIR", store.c_str(), 1);
  }
  void TearDown() override {
    if (launcher_.pid > 0 && !launcher_.reaped) platform::KillProcess(launcher_);
    platform::WaitForExit(launcher_, -1);
    platform::CloseProcess(launcher_);
  }
  void Start(const std::vector<std::string>& args) {
    int error = 0;
    ASSERT_TRUE(platform::SpawnProcess(dir_.path() / "VeskaraLauncher", args, dir_.path(), launcher_, error)) << error;
  }
  // Closes the launcher as the desktop does and returns its exit code.
  int Close() {
    kill(launcher_.pid, SIGTERM);
    EXPECT_TRUE(platform::WaitForExit(launcher_, 30000)) << ReadFile(Log());
    return static_cast<int>(launcher_.exitCode);
  }
  fs::path Log() const { return dir_.path() / "logs" / "launcher_001.log"; }

  OwnScreen screen_;
  TestFolder dir_;
  platform::ChildProcess launcher_;
};

TEST_F(LauncherWindow, PlayStartsTheGameHidesWhileItsWindowIsUpAndLogsItsEnd) {
  const fs::path argsFile = dir_.path() / "game_args.txt";
  Start({"--game_data_root=" + dir_.path().string(), "--launcher_update_url=http://127.0.0.1:9/none",
         "--fake_exit_code=5", "--fake_wait_ms=1500", "--fake_args_file=" + argsFile.string()});
  EXPECT_NE(WaitForLog(Log(), "page: Play").find(" work area"), std::string::npos);
  // Play: Enter on the home page, pressed again should the first press come before the window
  // takes keys.
  const std::string pid = std::to_string(launcher_.pid);
  for (int attempt = 0; attempt < 4 && ReadFile(Log()).find("Play: starting") == std::string::npos; ++attempt) {
    ASSERT_FALSE(platform::WaitForExit(launcher_, 0)) << "the launcher ended: " << launcher_.exitCode << "\n"
                                                      << ReadFile(Log());
    RunProgram("/usr/bin/timeout", {"15", "/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--pid", pid,
                                    "--name", "Veskara Launcher", "windowfocus", "--sync", "key", "Return"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  std::string log = WaitForLog(Log(), "the game exited");
  EXPECT_NE(log.find("Play: starting " + (dir_.path() / "VeskaraRecomp").string() + " --game_data_root="),
            std::string::npos);
  EXPECT_NE(log.find("the game runs (process "), std::string::npos);
  EXPECT_NE(log.find("the game's window is on screen: the launcher hides"), std::string::npos);
  EXPECT_NE(log.find("the game exited (code 0x00000005) after "), std::string::npos);
  WaitForLog(Log(), "controllers after the game: ");
  EXPECT_EQ(ReadFile(argsFile), "--game_data_root=" + dir_.path().string() +
                                    "\n--fake_exit_code=5\n--fake_wait_ms=1500\n--fake_args_file=" +
                                    argsFile.string() + "\n");
  // The options file was written before the game started.
  EXPECT_NE(ReadFile(dir_.path() / "veskara_options.toml").find("launcher_ui_fullscreen = true\n"), std::string::npos);

  // Back from the game, the first key is noted; F11 leaves full screen and the choice is kept.
  RunProgram("/usr/bin/timeout", {"20", "/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--pid", pid, "--name",
                                  "Veskara Launcher", "windowfocus", "--sync", "key", "F11"});
  log = WaitForLog(Log(), "fullscreen off");
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(first input after the game, \d+\.\d s after it: a key, the window )")))
      << log;

  EXPECT_EQ(Close(), 0);
  EXPECT_NE(ReadFile(dir_.path() / "veskara_options.toml").find("launcher_ui_fullscreen = false\n"), std::string::npos);
  log = ReadFile(Log());
  const size_t closing = log.find("closing: the desktop asked");
  ASSERT_NE(closing, std::string::npos) << log;
  EXPECT_NE(log.find("options saved", closing), std::string::npos);
  EXPECT_NE(log.find("closed\n", closing), std::string::npos);
}

TEST_F(LauncherWindow, ALostDisplayClosesTheLauncherInOrder) {
  Start({"--game_data_root=" + dir_.path().string(), "--launcher_update_url=http://127.0.0.1:9/none"});
  WaitForLog(Log(), "page: Play");
  screen_.Stop();
  ASSERT_TRUE(platform::WaitForExit(launcher_, 30000)) << ReadFile(Log());
  EXPECT_EQ(launcher_.exitCode, 1u) << ReadFile(Log());  // not ended by a signal (abort)
  const std::string log = ReadFile(Log());
  const size_t closing = log.find("closing: the connection to the display was lost");
  ASSERT_NE(closing, std::string::npos) << log;
  EXPECT_NE(log.find("options saved", closing), std::string::npos) << log;
  EXPECT_NE(log.find("closed (exit code 1)", closing), std::string::npos) << log;
  EXPECT_EQ(log.find("terminate called"), std::string::npos) << log;
}

TEST(Desktop, MonitorsAndTheGamesWindowAreSeen) {
  OwnScreen screen;
  ASSERT_FALSE(screen.display().empty());
  setenv("DISPLAY", screen.display().c_str(), 1);

  const std::vector<Monitor> monitors = ListMonitors();
  ASSERT_FALSE(monitors.empty());
  EXPECT_TRUE(monitors.front().primary);
  EXPECT_EQ(monitors.front().width, kScreenWidth);
  EXPECT_EQ(monitors.front().height, kScreenHeight);
  EXPECT_EQ(monitors.front().workRight - monitors.front().workLeft, kScreenWidth);

  // A program with a window is seen once its window is up; one without is never seen. A start
  // whose program could not reach the screen (it then ends at once) is tried again.
  setenv("SDL_VIDEODRIVER", "x11", 1);
  for (bool withWindow : {true, false}) {
    bool seen = false;
    for (int attempt = 0; attempt < 3 && !seen; ++attempt) {
      platform::ChildProcess game;
      int error = 0;
      std::vector<std::string> args = {"--fake_wait_ms=3000"};
      if (!withWindow) args.push_back("--fake_no_window");
      ASSERT_TRUE(platform::SpawnProcess(kBin / "VeskaraFakeGame", args, kBin, game, error));
      for (int i = 0; i < 200 && !seen && !platform::WaitForExit(game, 0); ++i) {
        seen = platform::ProcessHasVisibleWindow(game.pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      platform::KillProcess(game);
      platform::WaitForExit(game, -1);
      platform::CloseProcess(game);
      if (!withWindow) break;
    }
    EXPECT_EQ(seen, withWindow);
  }
  EXPECT_FALSE(platform::ProcessHasVisibleWindow(0));
}

}  // namespace
}  // namespace launcher
