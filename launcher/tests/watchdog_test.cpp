#include "watchdog.h"

#include <gtest/gtest.h>

#include <vector>

#include "run_log.h"
#include "test_folder.h"

namespace launcher {
namespace {

constexpr int64_t kS = 1'000'000'000;

// Drives the watchdog's judgement with an injected clock, a cycle every half second.
struct Harness {
  std::vector<std::string> lines;
  std::vector<std::string> dumps;
  bool dumpsSucceed = true;
  WatchdogJudge judge{[this](const std::string& l) { lines.push_back(l); },
                      [this](const char* kind) {
                        dumps.push_back(kind);
                        return dumpsSucceed;
                      },
                      7};
  WatchdogView view;

  void RunUntil(int64_t until) {
    while (view.now < until) {
      view.now += kS / 2;
      judge.Cycle(view);
    }
  }
};

TEST(Watchdog, AStallIsReportedOnceWithOneDumpAndItsEndIsMeasured) {
  Harness h;
  h.view.now = 100 * kS;
  h.view.heartbeat = 100 * kS;
  h.RunUntil(104 * kS);  // the loop is blocked for 4 s
  h.view.heartbeat = 104 * kS + kS / 5;
  h.RunUntil(105 * kS);
  h.view.heartbeat = 106 * kS;  // ... a second stall later in the run
  h.RunUntil(110 * kS);
  h.view.heartbeat = 110 * kS;
  h.RunUntil(111 * kS);
  const std::vector<std::string> expected = {
      "watchdog: the main loop has not come round for 3 s; writing a dump",
      "watchdog: launcher_007_stall.dmp written",
      "watchdog: the main loop came round again, after 4.2 s",
      "watchdog: the main loop has not come round for 3 s",
      "watchdog: the main loop came round again, after 4.0 s",
  };
  EXPECT_EQ(h.lines, expected);
  EXPECT_EQ(h.dumps, std::vector<std::string>{"stall"});
}

TEST(Watchdog, NoStallBeforeTheFirstPassOrWhilePaused) {
  for (bool paused : {false, true}) {
    Harness h;
    h.view.now = 50 * kS;
    h.view.heartbeat = paused ? 1 * kS : 0;
    h.view.paused = paused;
    h.RunUntil(80 * kS);
    EXPECT_TRUE(h.lines.empty()) << paused;
  }
}

TEST(Watchdog, AFailedStallDumpIsSaid) {
  Harness h;
  h.dumpsSucceed = false;
  h.view.now = 10 * kS;
  h.view.heartbeat = 10 * kS;
  h.RunUntil(14 * kS);
  ASSERT_EQ(h.lines.size(), 2u);
  EXPECT_EQ(h.lines[1], "watchdog: the dump (launcher_007_stall.dmp) could not be written");
}

TEST(Watchdog, AHungWindowGivesOneLineOneDumpAndARecovery) {
  Harness h;
  h.view.now = 10 * kS;
  h.view.heartbeat = 0;
  h.view.hasWindow = true;
  h.view.windowHung = true;
  h.RunUntil(40 * kS);
  h.view.windowHung = false;
  h.RunUntil(41 * kS);
  ASSERT_EQ(h.lines.size(), 4u);
  EXPECT_EQ(h.lines[0], "watchdog: the window stopped answering Windows (5 s without taking its messages)");
  EXPECT_EQ(h.lines[1], "watchdog: not answering for 10 s; writing launcher_007_hang.dmp");
  EXPECT_EQ(h.lines[2], "watchdog: dump written");
  EXPECT_EQ(h.lines[3], "watchdog: the window answers again, after about 35.0 s");
  EXPECT_EQ(h.dumps, std::vector<std::string>{"hang"});
}

TEST(Watchdog, SlowClosingWritesOneDumpAndSilencesTheOtherChecks) {
  Harness h;
  h.view.now = 10 * kS;
  h.view.heartbeat = 9 * kS;
  h.view.closing = true;
  h.view.closingSince = 10 * kS;
  h.view.hasWindow = true;
  h.view.windowHung = true;
  h.RunUntil(22 * kS);
  const std::vector<std::string> expected = {
      "watchdog: still closing after 10 s; writing launcher_007_closing.dmp",
      "watchdog: dump written",
  };
  EXPECT_EQ(h.lines, expected);
  EXPECT_EQ(h.dumps, std::vector<std::string>{"closing"});
}

TEST(Watchdog, TheThreadStartsAndStopsWithTheLauncher) {
  test::TestFolder dir;
  InitLogAndCrashHandler(dir.path());
  StartWatchdog(nullptr);
  StartWatchdog(nullptr);  // a second start does nothing
  StampHeartbeat();
  SetWatchdogPaused(true);
  EXPECT_TRUE(WatchdogPaused());
  SetWatchdogPaused(false);
  WatchdogBeginClosing();
  StopWatchdog();
  StopWatchdog();
  CloseRunLog();
}

}  // namespace
}  // namespace launcher
