#include "run_log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <regex>
#include <thread>
#include <set>

#include "test_folder.h"

namespace launcher {
namespace {

using test::ReadFile;
using test::TestFolder;
using test::WriteFile;

std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(RunLog, RecognisesRunFileNames) {
  const std::pair<const char*, int> runs[] = {
      {"launcher_001.log", 1}, {"launcher_012_hang.dmp", 12}, {"launcher_7.log", 7}, {"launcher_1000.log", 1000},
      {"launcher_123456789.log", 123456789},
  };
  for (const auto& [name, number] : runs) EXPECT_EQ(RunNumberOfFile(name), number) << name;
  for (const char* name : {"launcher_x.log", "launcher_12", "launcher_1234567890.log", "launcher_.log",
                           "launcher_99999999999_hang.dmp", "Launcher_001.log", "game_001.log"})
    EXPECT_FALSE(RunNumberOfFile(name).has_value()) << name;
}

TEST(RunLog, AnEmptyOrMissingFolderStartsAtRunOne) {
  TestFolder dir;
  int run = 0;
  std::FILE* f = OpenSessionLog(dir.path() / "logs" / "deeper", run);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(run, 1);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "logs" / "deeper" / "launcher_001.log"));
}

TEST(RunLog, KeepsTheFilesOfTheLastTwentyRuns) {
  TestFolder dir;
  for (int i = 1; i <= 25; ++i) WriteFile(dir.path() / RunLogFileName(i), "old");
  WriteFile(dir.path() / ReportFileName(3, "crash"), "dump");
  WriteFile(dir.path() / ReportFileName(7, "stall"), "dump");
  for (const char* other : {"launcher_x.log", "launcher_12", "launcher_1234567890.log", "launcher_.log", "notes.txt"})
    WriteFile(dir.path() / other, "keep");

  int run = 0;
  std::FILE* f = OpenSessionLog(dir.path(), run);
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(run, 26);

  std::set<std::string> expected = {"launcher_x.log", "launcher_12", "launcher_1234567890.log", "launcher_.log",
                                    "notes.txt", "launcher_007_stall.dmp"};
  for (int i = 7; i <= 26; ++i) expected.insert(RunLogFileName(i));
  EXPECT_EQ(Names(dir.path()), expected);
  EXPECT_EQ(ReadFile(dir.path() / RunLogFileName(26)), "");
}

TEST(RunLog, NamesRunsPastNineHundredNinetyNine) {
  EXPECT_EQ(RunLogFileName(1000), "launcher_1000.log");
  EXPECT_EQ(ReportFileName(1000, "hang"), "launcher_1000_hang.dmp");
  EXPECT_EQ(ReportFileName(7, "stall"), "launcher_007_stall.dmp");
}

TEST(RunLog, LinesCarryTimeAndThreadAndReportsFollowTheLog) {
  TestFolder dir;
  InitLogAndCrashHandler(dir.path());
  LogLine("hello %s %d", "world", 3);
  EXPECT_TRUE(WriteMiniDump("stall"));
  const auto folder = RunLogFolder();
  CloseRunLog();
  EXPECT_EQ(folder, dir.path() / "logs");
  const std::string log = ReadFile(folder / "launcher_001.log");
  EXPECT_TRUE(std::regex_match(
      log, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[t\d+\] hello world 3\n)")))
      << log;
  const std::string report = ReadFile(folder / "launcher_001_stall.dmp");
  EXPECT_NE(report.find("report: stall"), std::string::npos);
  EXPECT_NE(report.find("memory map:"), std::string::npos);
  // Without an open log nothing is written anywhere.
  LogLine("lost");
  EXPECT_FALSE(WriteMiniDump("hang"));
}

TEST(RunLog, FallsBackToDocumentsWhenTheExecutableFolderIsNotWritable) {
  TestFolder dir;
  WriteFile(dir.path() / "exe", "a file where the folder should be");
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", dir.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  InitLogAndCrashHandler(dir.path() / "exe");  // "exe/logs" cannot be made: "exe" is a file
  const auto folder = RunLogFolder();
  CloseRunLog();
  setenv("HOME", savedHome.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(folder, dir.path() / "Documents" / "veskara" / "logs");
  EXPECT_TRUE(std::filesystem::exists(folder / "launcher_001.log"));
}

TEST(RunLog, AReportFromAnotherThreadShowsTheMainThreadsStack) {
  TestFolder dir;
  InitLogAndCrashHandler(dir.path());
  bool written = false;
  std::thread([&] { written = WriteMiniDump("hang"); }).join();
  const auto folder = RunLogFolder();
  CloseRunLog();
  ASSERT_TRUE(written);
  const std::string report = ReadFile(folder / "launcher_001_hang.dmp");
  const size_t own = report.find("stack of the reporting thread:");
  const size_t main = report.find("stack of the main thread:");
  ASSERT_NE(own, std::string::npos);
  ASSERT_NE(main, std::string::npos) << report;
  // The main thread's stack has frames of its own (it was waiting in the join above).
  EXPECT_NE(report.find("launcher_unit_tests", main), std::string::npos);
}

// A crash in a child process writes its line and its report, and the process still dies of it.
TEST(RunLog, ACrashWritesTheCrashLineAndReport) {
  TestFolder dir;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    InitLogAndCrashHandler(dir.path());
    LogLine("about to crash");
    volatile uintptr_t address = 16;  // not null, so the sanitizers let the fault happen
    *reinterpret_cast<volatile int*>(address) = 1;
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string log = ReadFile(dir.path() / "logs" / "launcher_001.log");
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(about to crash\n.*\] crashed: exception 0x0000000B at 0x10; )"
                                                R"(writing launcher_001_crash\.dmp\n)")))
      << log;
  const std::string report = ReadFile(dir.path() / "logs" / "launcher_001_crash.dmp");
  EXPECT_NE(report.find("report: crash"), std::string::npos) << report;
  EXPECT_NE(report.find("signal 11"), std::string::npos);
  EXPECT_NE(report.find("stack of the reporting thread"), std::string::npos);
  EXPECT_NE(report.find("memory map:"), std::string::npos);
}

}  // namespace
}  // namespace launcher
