// The run log: one numbered log file per launcher run, the last 20 runs kept, and the crash,
// stall, hang and closing reports named after the same run.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace launcher {

// The run number of a log or report file name ("launcher_012.log", "launcher_012_hang.dmp"),
// or none when the name is not a run file.
std::optional<int> RunNumberOfFile(const std::string& name);

// Creates `folder`, removes the files of all but the last 19 runs and opens the next run's log.
// Returns the open file (none on failure) and the new run number.
std::FILE* OpenSessionLog(const std::filesystem::path& folder, int& runNumber);

// Opens the run log in "logs" beside the executable, else in Documents/veskara/logs, and installs
// the crash handler. Without a log the launcher runs silently.
void InitLogAndCrashHandler(const std::filesystem::path& exeFolder);

// Writes one line to the run log; any thread. Does nothing when no log is open.
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the report of `kind` ("crash", "stall", "hang", "closing") for this run.
bool WriteMiniDump(const char* kind);

// The open log's folder and run number (empty path and 0 when none is open).
std::filesystem::path RunLogFolder();
int RunLogNumber();

// Closes the run log (the process's end does the same).
void CloseRunLog();

// "launcher_%03d.log" and "launcher_%03d_<kind>.dmp".
std::string RunLogFileName(int run);
std::string ReportFileName(int run, const char* kind);

}  // namespace launcher
