#include "run_log.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/platform.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

struct RunLog {
  std::mutex mutex;
  std::FILE* file = nullptr;
  fs::path folder;
  int run = 0;
};

RunLog& Log() {
  static RunLog* log = new RunLog;  // outlives every thread that may still log at exit
  return *log;
}

std::atomic<bool> g_crashHandled{false};

// Room for the crash report's path, made before any crash so that the handler allocates nothing.
char g_crashReportPath[4096];

void FormatPrefix(char* out, size_t size) {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  std::snprintf(out, size, "[%04u-%02u-%02u %02u:%02u:%02u.%03u] [t%lu] ", unsigned(tm.tm_year + 1900),
                unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday), unsigned(tm.tm_hour), unsigned(tm.tm_min),
                unsigned(tm.tm_sec), unsigned(ms), platform::CurrentThreadId());
}

void CrashHandler(const platform::FaultInfo& fault) {
  if (g_crashHandled.exchange(true)) return;  // only the first crash of a run is reported
  RunLog& log = Log();
  if (log.mutex.try_lock()) {
    if (log.file) {
      char prefix[96];
      FormatPrefix(prefix, sizeof prefix);
      std::fprintf(log.file, "%scrashed: exception 0x%08lX at %p; writing launcher_%03d_crash.dmp\n", prefix,
                   static_cast<unsigned long>(fault.signal), fault.address, log.run);
      std::fflush(log.file);
    }
    log.mutex.unlock();
  }
  if (g_crashReportPath[0]) platform::WriteReport(g_crashReportPath, "crash", &fault);
}

}  // namespace

std::string RunLogFileName(int run) {
  char name[64];
  std::snprintf(name, sizeof name, "launcher_%03d.log", run);
  return name;
}

std::string ReportFileName(int run, const char* kind) {
  char name[64];
  std::snprintf(name, sizeof name, "launcher_%03d_%.16s.dmp", run, kind);
  return name;
}

std::optional<int> RunNumberOfFile(const std::string& name) {
  const std::string prefix = "launcher_";
  if (name.rfind(prefix, 0) != 0) return std::nullopt;
  size_t i = prefix.size();
  int number = 0;
  size_t digits = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
    if (digits < 9) number = number * 10 + (name[i] - '0');  // longer runs of digits are no run file
    ++i;
    ++digits;
  }
  if (digits < 1 || digits > 9 || i >= name.size() || (name[i] != '_' && name[i] != '.')) return std::nullopt;
  return number;
}

std::FILE* OpenSessionLog(const fs::path& folder, int& runNumber) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  std::vector<std::pair<int, fs::path>> runFiles;
  int max = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    auto number = RunNumberOfFile(it->path().filename().string());
    if (!number) continue;
    runFiles.emplace_back(*number, it->path());
    if (*number > max) max = *number;
  }
  for (const auto& [number, path] : runFiles) {
    if (number <= max - 19) fs::remove(path, ec);
  }
  runNumber = max + 1;
  return std::fopen((folder / RunLogFileName(runNumber)).c_str(), "wbe");
}

void InitLogAndCrashHandler(const fs::path& exeFolder) {
  int run = 0;
  fs::path folder = exeFolder / "logs";
  std::FILE* file = OpenSessionLog(folder, run);
  if (!file) {
    if (auto documents = platform::DocumentsFolder()) {
      folder = *documents / "veskara" / "logs";
      file = OpenSessionLog(folder, run);
    }
  }
  if (!file) return;
  {
    RunLog& log = Log();
    std::lock_guard lock(log.mutex);
    if (log.file) std::fclose(log.file);
    log.file = file;
    log.folder = folder;
    log.run = run;
    std::snprintf(g_crashReportPath, sizeof g_crashReportPath, "%s",
                  (folder / ReportFileName(run, "crash")).c_str());
  }
  platform::PrepareReports();
  platform::InstallFaultHandler(CrashHandler);
}

void LogLine(const char* format, ...) {
  RunLog& log = Log();
  std::lock_guard lock(log.mutex);
  if (!log.file) return;
  char prefix[96];
  FormatPrefix(prefix, sizeof prefix);
  std::fputs(prefix, log.file);
  va_list args;
  va_start(args, format);
  std::vfprintf(log.file, format, args);
  va_end(args);
  std::fputc('\n', log.file);
  std::fflush(log.file);
}

bool WriteMiniDump(const char* kind) {
  fs::path path;
  {
    RunLog& log = Log();
    std::lock_guard lock(log.mutex);
    if (log.folder.empty()) return false;
    path = log.folder / ReportFileName(log.run, kind);
  }
  return platform::WriteReport(path.c_str(), kind, nullptr);
}

fs::path RunLogFolder() {
  RunLog& log = Log();
  std::lock_guard lock(log.mutex);
  return log.folder;
}

int RunLogNumber() {
  RunLog& log = Log();
  std::lock_guard lock(log.mutex);
  return log.run;
}

void CloseRunLog() {
  RunLog& log = Log();
  std::lock_guard lock(log.mutex);
  if (log.file) std::fclose(log.file);
  log.file = nullptr;
  log.folder.clear();
  log.run = 0;
  g_crashReportPath[0] = 0;
}

}  // namespace launcher
