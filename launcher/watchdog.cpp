#include "watchdog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "run_log.h"

namespace launcher {

namespace {

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kStallAfter = 3 * kSecond;
constexpr int64_t kHangDumpAfter = 5 * kSecond;
constexpr int64_t kClosingDumpAfter = 10 * kSecond;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::atomic<int64_t> g_heartbeat{0};
std::atomic<bool> g_paused{false};

struct Watchdog {
  std::mutex mutex;
  std::condition_variable wake;
  std::thread thread;
  std::function<bool()> windowHung;
  bool stop = false;
  bool closing = false;
  int64_t closingSince = 0;
};

std::mutex g_watchdogOwner;  // guards the pointer below, not the record's fields
std::unique_ptr<Watchdog> g_watchdog;

void Run(Watchdog* w) {
  WatchdogJudge judge([](const std::string& line) { LogLine("%s", line.c_str()); }, WriteMiniDump,
                      RunLogNumber());
  std::unique_lock lock(w->mutex);
  for (;;) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    w->wake.wait_until(lock, deadline, [w] { return w->stop; });
    if (w->stop) return;
    WatchdogView view;
    view.now = SteadyNowNs();
    view.closing = w->closing;
    view.closingSince = w->closingSince;
    std::function<bool()> hung = w->windowHung;
    lock.unlock();  // never hold the watchdog mutex while logging or writing a report
    view.heartbeat = g_heartbeat.load();
    view.paused = g_paused.load();
    view.hasWindow = static_cast<bool>(hung);
    view.windowHung = !view.closing && hung && hung();
    judge.Cycle(view);
    lock.lock();
  }
}

}  // namespace

WatchdogJudge::WatchdogJudge(LogFn log, DumpFn dump, int runNumber)
    : log_(std::move(log)), dump_(std::move(dump)), run_(runNumber) {}

void WatchdogJudge::Cycle(const WatchdogView& v) {
  if (v.closing) {
    if (!closingDumpWritten_ && v.now - v.closingSince >= kClosingDumpAfter) {
      log_(Format("watchdog: still closing after %lld s; writing launcher_%03d_closing.dmp", 10LL, run_));
      log_(dump_("closing") ? "watchdog: dump written" : "watchdog: the dump could not be written");
      closingDumpWritten_ = true;
    }
    return;
  }
  const int64_t hb = v.heartbeat;
  if (hb != 0 && !v.paused && !stallReported_ && v.now - hb > kStallAfter) {
    log_(Format("watchdog: the main loop has not come round for %lld s%s", 3LL,
                stallDumpWritten_ ? "" : "; writing a dump"));
    if (!stallDumpWritten_) {
      if (dump_("stall"))
        log_(Format("watchdog: launcher_%03d_stall.dmp written", run_));
      else
        log_(Format("watchdog: the dump (launcher_%03d_stall.dmp) could not be written", run_));
      stallDumpWritten_ = true;
    }
    stalledHeartbeat_ = hb;
    stallReported_ = true;
  } else if (stallReported_ && hb != stalledHeartbeat_) {
    log_(Format("watchdog: the main loop came round again, after %.1f s",
                static_cast<double>(hb - stalledHeartbeat_) / 1e9));
    stallReported_ = false;
  }
  if (v.hasWindow && v.windowHung) {
    if (!hangReported_) {
      log_("watchdog: the window stopped answering Windows (5 s without taking its messages)");
      hangNoticedAt_ = v.now;
      hangReported_ = true;
      return;
    }
    if (!hangDumpWritten_ && v.now - hangNoticedAt_ >= kHangDumpAfter) {
      log_(Format("watchdog: not answering for %lld s; writing launcher_%03d_hang.dmp", 10LL, run_));
      log_(dump_("hang") ? "watchdog: dump written" : "watchdog: the dump could not be written");
      hangDumpWritten_ = true;
    }
    return;
  }
  if (hangReported_) {
    log_(Format("watchdog: the window answers again, after about %.1f s",
                static_cast<double>(v.now - hangNoticedAt_) / 1e9 + 5));
    hangReported_ = false;
  }
}

int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void StartWatchdog(std::function<bool()> windowHung) {
  std::lock_guard owner(g_watchdogOwner);
  if (g_watchdog) return;
  auto w = std::make_unique<Watchdog>();
  w->windowHung = std::move(windowHung);
  try {
    w->thread = std::thread(Run, w.get());
  } catch (const std::system_error&) {
    return;  // the launcher works on without a watchdog
  }
  g_watchdog = std::move(w);
}

void StampHeartbeat() { g_heartbeat.store(SteadyNowNs()); }
void SetWatchdogPaused(bool paused) { g_paused.store(paused); }
bool WatchdogPaused() { return g_paused.load(); }

void WatchdogBeginClosing() {
  std::lock_guard owner(g_watchdogOwner);
  if (!g_watchdog) return;
  std::lock_guard lock(g_watchdog->mutex);
  g_watchdog->closing = true;
  g_watchdog->closingSince = SteadyNowNs();
}

void StopWatchdog() {
  std::unique_ptr<Watchdog> w;
  {
    std::lock_guard owner(g_watchdogOwner);
    w = std::move(g_watchdog);
  }
  if (!w) return;
  {
    std::lock_guard lock(w->mutex);
    w->stop = true;
  }
  w->wake.notify_all();
  w->thread.join();
  g_heartbeat.store(0);  // a later watchdog starts from a clean slate
}

}  // namespace launcher
