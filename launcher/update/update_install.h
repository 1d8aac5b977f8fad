// The launcher's self-update: a release's archive downloaded into the update folder, checked
// against its published SHA-256, staged, and put in place of the installed files with a backup of
// each, so that any failure puts the installation back as it was.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "update/release_list.h"

namespace launcher {

struct UpdateProgress {
  enum State : int32_t { Idle = 0, Downloading = 1, Verifying = 2, Installing = 3, Done = 4, Failed = 5, Cancelled = 6 };
  enum Failure : int32_t { Other = 0, NoChecksum = 1, ChecksumMismatch = 2, FileInUse = 3 };

  State state = Idle;
  uint64_t bytesDone = 0;
  uint64_t bytesTotal = 0;
  std::string message;  // English; Failed only
  Failure failure = Other;
  std::string file;  // FileInUse: the relative name of the installed file that could not be set aside
};

// The file operations of the replacement, each returning 0 or an errno value. The tests put
// failures in their way; the launcher uses the system's.
struct UpdateFileOperations {
  // Renames `from` to `to`; fails when `to` exists.
  std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> moveAside;
  // Renames `from` to `to`, replacing `to`.
  std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> moveInto;
  // Deletes a file or an empty folder.
  std::function<int(const std::filesystem::path& path)> remove;

  static UpdateFileOperations System();
};

class Update {
 public:
  Update();
  ~Update();
  Update(const Update&) = delete;
  Update& operator=(const Update&) = delete;

  // Installs `release` into `folder` (the launcher's folder) on a worker thread. A run already
  // under way is cancelled (a download) or finished (an installation) first.
  void Start(const Release& release, const std::filesystem::path& folder);
  UpdateProgress Progress() const;
  // Stops a download; an installation always runs to its end.
  void Cancel() { cancel_.exchange(true); }
  // Waits for the worker to end.
  void Wait();

  void SetFileOperations(UpdateFileOperations operations) { files_ = std::move(operations); }

 private:
  void Run(Release release, std::filesystem::path folder);
  void Fail(UpdateProgress::Failure failure, const std::string& message, const std::string& file = {});
  void SetState(UpdateProgress::State state);

  std::thread worker_;
  std::atomic<bool> cancel_{false};
  mutable std::mutex mutex_;
  UpdateProgress progress_;
  UpdateFileOperations files_ = UpdateFileOperations::System();
};

// At every start: removes the update folder and the backups that an earlier run could not delete.
void RemoveUpdateLeftovers(const std::filesystem::path& folder);

// A relative name with slash separators that stays inside its folder: not empty, no leading
// separator, no colon, no empty, "." or ".." component, no backslash or control character.
bool IsSafeRelativePath(const std::string& name);

// The largest archive the update takes: a zip without ZIP64 ends within 4 GiB.
inline constexpr uint64_t kLargestReleaseArchive = (uint64_t{1} << 32) - 1;
// The most an archive may unpack to.
inline constexpr uint64_t kLargestReleaseContent = uint64_t{8} << 30;

}  // namespace launcher
