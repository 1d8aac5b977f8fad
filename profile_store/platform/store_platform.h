// What the profile store needs of the operating system, behind one small interface: the
// environment, the per-user configuration folder, whole-file replacement, the desktop trash, clocks,
// local calendar time and starting another program. Linux implementation in linux_store_platform.cpp.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::platform {

// The value of an environment variable; none when it is not set.
std::optional<std::string> EnvironmentText(const char* name);

// The per-user configuration folder ($XDG_CONFIG_HOME, else ~/.config); none without a home.
std::optional<std::filesystem::path> UserConfigFolder();

// Replaces `target` with `bytes` so that readers see either the old or the new file whole: the
// bytes go to a temporary file of a unique name in the same folder, are flushed to disk, and the
// file is renamed over the target. The folder must exist. On failure the target is untouched.
bool ReplaceFileContents(const std::filesystem::path& target, std::string_view bytes);

// Copies the file `from` over `to` the same way: the copy appears whole or not at all. Returns 0, or
// the errno value of the step that failed.
int CopyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves a file or folder to the desktop trash (the freedesktop.org trash rules), where the
// player can restore it. Never deletes. On failure sets `error` and leaves the item where it was.
bool MoveToTrash(const std::filesystem::path& item, std::string& error);

// A clock in 100-nanosecond units that only moves forward and does not count suspended time.
int64_t MonotonicTicks();

// The wall clock in whole seconds since 1970-01-01 UTC.
int64_t UnixTimeNow();

// Local calendar time of a Unix time; none when it cannot be converted.
std::optional<std::tm> LocalCalendarTime(int64_t unix_seconds);

// The Unix time of local calendar fields (normalised like mktime; tm_isdst is taken as given).
std::optional<int64_t> LocalCalendarToUnix(std::tm fields);

// True when `program` is a full path of a regular file (not a link) that this user may execute.
bool IsStartableProgram(const std::filesystem::path& program);

// Starts `program` with `args` (the program's path goes first as its argument zero) in
// `working_folder`, detached from this process's session so that it outlives it. No shell is
// involved, and no open file but the standard three is handed on. Returns the child's process id, or -1 with `error` set.
int StartDetachedProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& working_folder, std::string& error);

}  // namespace launcher::platform
