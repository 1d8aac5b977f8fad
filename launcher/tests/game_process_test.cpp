#include "game_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "test_folder.h"

namespace launcher {
namespace {

const std::filesystem::path kFakeGame = platform::ExecutablePath().parent_path() / "VeskaraFakeGame";

TEST(GameProcess, TheGameGetsItsArgumentsAndItsExitCodeComesBack) {
  test::TestFolder dir;
  const auto argsFile = dir.path() / "args.txt";
  for (int code : {0, 5, 200}) {
    GameProcess game;
    ASSERT_TRUE(StartGameProcess(game, kFakeGame,
                                 {"--fake_no_window", "--fake_exit_code=" + std::to_string(code),
                                  "--fake_args_file=" + argsFile.string(), "a b \"c\""},
                                 nullptr));
    EXPECT_GT(game.ProcessId(), 0);
    uint32_t exitCode = 99;
    ASSERT_TRUE(game.HasEnded(20000, exitCode));
    EXPECT_EQ(exitCode, static_cast<uint32_t>(code));
    EXPECT_EQ(test::ReadFile(argsFile), "--fake_no_window\n--fake_exit_code=" + std::to_string(code) +
                                            "\n--fake_args_file=" + argsFile.string() + "\na b \"c\"\n");
  }
}

TEST(GameProcess, AProgramThatCannotStartIsReported) {
  test::TestFolder dir;
  std::vector<std::string> errors;
  GameProcess game;
  EXPECT_FALSE(StartGameProcess(game, dir.path() / "missing", {}, [&](const std::string& m) { errors.push_back(m); }));
  EXPECT_EQ(errors, std::vector<std::string>{"CreateProcess: 2"});
  EXPECT_FALSE(game.Started());
  test::WriteFile(dir.path() / "not_a_program", "text");
  EXPECT_FALSE(StartGameProcess(game, dir.path() / "not_a_program", {}, [&](const std::string& m) { errors.push_back(m); }));
  EXPECT_EQ(errors.back(), "CreateProcess: 13");
}

TEST(GameProcess, ClosingTheRecordEndsAProgramThatStillRuns) {
  GameProcess game;
  ASSERT_TRUE(StartGameProcess(game, "/bin/sleep", {"30"}, nullptr));
  uint32_t exitCode = 0;
  EXPECT_FALSE(game.HasEnded(0, exitCode));
  const int pid = game.ProcessId();
  game.Close();
  EXPECT_FALSE(game.Started());
  EXPECT_NE(kill(pid, 0), 0);  // gone, and reaped
}

TEST(GameProcess, ASignalEndsWithItsNumberInTheCode) {
  GameProcess game;
  ASSERT_TRUE(StartGameProcess(game, "/bin/sh", {"-c", "kill -9 $$"}, nullptr));
  uint32_t exitCode = 0;
  ASSERT_TRUE(game.HasEnded(20000, exitCode));
  EXPECT_EQ(exitCode, 128u + 9u);
}

// The launcher of a new version runs in a session of its own, so that it neither dies with nor is
// waited for by the launcher that started it.
TEST(GameProcess, TheNewLauncherRunsOnItsOwn) {
  test::TestFolder dir;
  const auto file = dir.path() / "session.txt";
  ASSERT_TRUE(StartNewLauncher("/bin/sh", {"-c", "echo $$ $(cut -d' ' -f6 /proc/$$/stat) > " + file.string() + ".part && mv " +
                                                   file.string() + ".part " + file.string()},
                               nullptr));
  for (int i = 0; i < 2000 && !std::filesystem::exists(file); ++i) usleep(10000);
  int pid = 0, session = 0;
  ASSERT_EQ(std::sscanf(test::ReadFile(file).c_str(), "%d %d", &pid, &session), 2);
  EXPECT_EQ(session, pid);
  EXPECT_NE(session, getsid(0));
  std::vector<std::string> errors;
  EXPECT_FALSE(StartNewLauncher(dir.path() / "missing", {}, [&](const std::string& m) { errors.push_back(m); }));
  EXPECT_EQ(errors, std::vector<std::string>{"CreateProcess: 2"});
}

}  // namespace
}  // namespace launcher
