#include "store_platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

extern char** environ;

namespace launcher::platform {
namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

std::optional<fs::path> HomeFolder() {
  if (auto home = EnvironmentText("HOME"); home && !home->empty()) return fs::path(*home);
  struct passwd entry {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] != '\0') {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// A name that no other writer (thread or program) picks: process id, a counter and random bits.
std::string UniqueSuffix() {
  static std::atomic<uint64_t> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, ".%d.%llu.%016llx.tmp", static_cast<int>(getpid()),
                static_cast<unsigned long long>(counter.fetch_add(1)),
                static_cast<unsigned long long>(random()));
  return buffer;
}

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

std::string PercentEncode(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool MakeFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0) return true;
  struct stat info {};
  return errno == EEXIST && ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Moves `item` into the trash folder `trash`; errno-style result (0 on success).
int TrashInto(const fs::path& trash, const fs::path& item) {
  std::error_code ec;
  fs::create_directories(trash.parent_path(), ec);
  if (!MakeFolder(trash) || !MakeFolder(trash / "files") || !MakeFolder(trash / "info")) return errno ? errno : EIO;
  const std::string name = item.filename().string();
  for (int attempt = 0; attempt < 10000; ++attempt) {
    const std::string candidate = attempt == 0 ? name : name + "." + std::to_string(attempt + 1);
    const fs::path info = trash / "info" / (candidate + ".trashinfo");
    // Creating the info file exclusively reserves the name against other programs.
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    struct stat existing {};
    const fs::path destination = trash / "files" / candidate;
    if (::lstat(destination.c_str(), &existing) == 0) {
      ::close(fd);
      ::unlink(info.c_str());
      continue;
    }
    char date[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (localtime_r(&now, &local)) std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string text = "[Trash Info]\nPath=" + PercentEncode(item.string()) + "\nDeletionDate=" + date + "\n";
    const bool written = WriteAll(fd, text);
    ::close(fd);
    if (!written) {
      const int error = errno ? errno : EIO;
      ::unlink(info.c_str());
      return error;
    }
    if (::rename(item.c_str(), destination.c_str()) != 0) {
      const int error = errno;
      ::unlink(info.c_str());
      return error;
    }
    return 0;
  }
  return EEXIST;
}

// The top folder of the file system that holds `item`.
fs::path MountTop(const fs::path& item) {
  struct stat own {};
  fs::path top = item.parent_path();
  if (::stat(top.c_str(), &own) != 0) return top;
  while (top.has_parent_path() && top.parent_path() != top) {
    struct stat parent {};
    if (::stat(top.parent_path().c_str(), &parent) != 0 || parent.st_dev != own.st_dev) break;
    top = top.parent_path();
  }
  return top;
}

}  // namespace

std::optional<std::string> EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<fs::path> UserConfigFolder() {
  if (auto config = EnvironmentText("XDG_CONFIG_HOME"); config && fs::path(*config).is_absolute()) {
    return fs::path(*config);
  }
  if (auto home = HomeFolder()) return *home / ".config";
  return std::nullopt;
}

namespace {

// Writes a uniquely named temporary file beside `target` through `fill`, flushes it and renames it
// over the target. Returns 0 or the errno value of the failed step; the target is untouched then.
template <typename Fill>
int ReplaceThrough(const fs::path& target, Fill fill) {
  const fs::path temporary = target.string() + UniqueSuffix();
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  // A file that is replaced keeps its permissions.
  struct stat old {};
  int error = 0;
  if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  if (error == 0) error = fill(fd);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return error;
  }
  SyncFolder(target.has_parent_path() ? target.parent_path() : fs::path("."));
  return 0;
}

}  // namespace

bool ReplaceFileContents(const fs::path& target, std::string_view bytes) {
  return ReplaceThrough(target, [&](int fd) { return WriteAll(fd, bytes) ? 0 : (errno ? errno : EIO); }) == 0;
}

int CopyFileReplacing(const fs::path& from, const fs::path& to) {
  const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return errno;
  const int result = ReplaceThrough(to, [&](int fd) {
    char buffer[65536];
    for (;;) {
      const ssize_t count = ::read(source, buffer, sizeof buffer);
      if (count < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (count == 0) return 0;
      if (!WriteAll(fd, std::string_view(buffer, static_cast<size_t>(count)))) return errno ? errno : EIO;
    }
  });
  ::close(source);
  return result;
}

bool MoveToTrash(const fs::path& item, std::string& error) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(item, ec).lexically_normal();
  struct stat info {};
  if (ec || ::lstat(absolute.c_str(), &info) != 0) {
    error = absolute.string() + ": " + ErrnoText(ec ? ec.value() : errno);
    return false;
  }
  fs::path home_trash;
  if (auto data = EnvironmentText("XDG_DATA_HOME"); data && fs::path(*data).is_absolute()) {
    home_trash = fs::path(*data) / "Trash";
  } else if (auto home = HomeFolder()) {
    home_trash = *home / ".local" / "share" / "Trash";
  }
  int result = home_trash.empty() ? EXDEV : TrashInto(home_trash, absolute);
  if (result == EXDEV) {
    // Another file system: its own trash at its top folder, as the desktop trash rules ask.
    const fs::path top_trash = MountTop(absolute) / (".Trash-" + std::to_string(getuid()));
    result = TrashInto(top_trash, absolute);
  }
  if (result != 0) {
    error = absolute.string() + ": " + ErrnoText(result);
    return false;
  }
  return true;
}

int64_t MonotonicTicks() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 10'000'000 + now.tv_nsec / 100;
}

int64_t UnixTimeNow() { return static_cast<int64_t>(std::time(nullptr)); }

std::optional<std::tm> LocalCalendarTime(int64_t unix_seconds) {
  const std::time_t time = static_cast<std::time_t>(unix_seconds);
  std::tm local {};
  if (!localtime_r(&time, &local)) return std::nullopt;
  return local;
}

std::optional<int64_t> LocalCalendarToUnix(std::tm fields) {
  const std::time_t time = std::mktime(&fields);
  if (time == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<int64_t>(time);
}

bool IsStartableProgram(const fs::path& program) {
  struct stat info {};
  // Only a full path: a relative one would be looked up again from the program's own folder when
  // it starts, so the file checked here would not be the file started.
  if (!program.is_absolute() || ::lstat(program.c_str(), &info) != 0) return false;
  return S_ISREG(info.st_mode) && ::access(program.c_str(), X_OK) == 0;
}

int StartDetachedProgram(const fs::path& program, const std::vector<std::string>& args,
                         const fs::path& working_folder, std::string& error) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int result = 0;
  // First in a session of its own, so that it outlives this program; then as a plain child.
  for (const short flags : {static_cast<short>(POSIX_SPAWN_SETSID), static_cast<short>(0)}) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    if (!working_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
    // The other program inherits none of this one's open files beyond the standard three.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid = -1;
    result = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result == 0) return pid;
  }
  error = program.string() + ": " + ErrnoText(result);
  return -1;
}

}  // namespace launcher::platform
