#include "game_process.h"

#include <gtest/gtest.h>
#include <signal.h>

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

}  // namespace
}  // namespace launcher
