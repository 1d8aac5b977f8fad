// The watchdog: a thread that notices when the main loop stops coming round (a stall), when the
// window stops taking its events (a hang) and when closing takes too long, logs it and writes one
// report of each kind per run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace launcher {

// What the watchdog sees in one cycle. Times are steady-clock nanoseconds.
struct WatchdogView {
  int64_t now = 0;
  int64_t heartbeat = 0;  // 0 until the main loop made its first pass
  bool paused = false;
  bool closing = false;
  int64_t closingSince = 0;
  bool hasWindow = false;
  bool windowHung = false;
};

// The watchdog's judgement, one cycle at a time; kept apart from the thread so that it can be
// driven with any clock.
class WatchdogJudge {
 public:
  using LogFn = std::function<void(const std::string&)>;
  using DumpFn = std::function<bool(const char* kind)>;

  WatchdogJudge(LogFn log, DumpFn dump, int runNumber);
  void Cycle(const WatchdogView& view);

 private:
  LogFn log_;
  DumpFn dump_;
  int run_;
  bool stallReported_ = false;
  int64_t stalledHeartbeat_ = 0;
  bool stallDumpWritten_ = false;
  bool hangReported_ = false;
  int64_t hangNoticedAt_ = 0;
  bool hangDumpWritten_ = false;
  bool closingDumpWritten_ = false;
};

// The steady clock the heartbeat and the watchdog read, in nanoseconds.
int64_t SteadyNowNs();

// Starts the watchdog thread; `windowHung` tells whether the window stopped taking its events
// (null: no window to watch). Does nothing when a watchdog runs.
void StartWatchdog(std::function<bool()> windowHung);
void StampHeartbeat();
void SetWatchdogPaused(bool paused);
bool WatchdogPaused();
void WatchdogBeginClosing();
void StopWatchdog();

}  // namespace launcher
