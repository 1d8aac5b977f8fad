// The game's files beside the launcher: where the game data root is, whether game files are
// present, the free space on a drive, and the extraction of a checked disc image into "assets"
// on a worker thread (progress, cancellation, and removal of whatever a stopped run produced).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "content/disc_image.h"

namespace launcher {

// "assets" beside the launcher when it holds default.xex, else the build's development data
// folder when the launcher runs below its parent folder and it holds default.xex; else empty.
std::filesystem::path GameDataRoot(const std::filesystem::path& launcherFolder);
std::filesystem::path GameDataRoot(const std::filesystem::path& launcherFolder,
                                   const std::filesystem::path& developmentFolder);

// True when a game data root is found, or an argument names one ("--game_data_root").
bool GameFilesPresent(const std::filesystem::path& launcherFolder, const std::vector<std::string>& args);

// Bytes free for this user on the folder's drive; 0 when the query fails.
uint64_t FreeDiskSpace(const std::filesystem::path& folder);

// The order files are extracted in: by their data's place in the image, the executable last.
void SortForExtraction(std::vector<XdvdfsFile>& files);

struct ExtractProgress {
  enum State : int32_t { Idle = 0, Running = 1, Done = 2, Failed = 3, Cancelled = 4 };
  State state = Idle;
  uint64_t bytesDone = 0;
  uint64_t bytesTotal = 0;
  std::string currentFile;   // listed path of the file in hand
  std::string errorMessage;  // Failed only
  std::string errorPath;     // Failed only: the image or the destination file
};

class ExtractJob {
 public:
  ExtractJob() = default;
  ~ExtractJob();
  ExtractJob(const ExtractJob&) = delete;
  ExtractJob& operator=(const ExtractJob&) = delete;

  // Starts a run (ending one still going first). The executable's bytes as written must have
  // the CRC-32 the check read from the image; `executableCrc` none skips that comparison.
  void Start(const std::filesystem::path& image, const XdvdfsListing& listing, const std::filesystem::path& destination,
             std::optional<uint32_t> executableCrc = std::nullopt);
  // Asks the run to stop and waits for the worker to end.
  void Cancel();
  ExtractProgress Progress() const;
  // Asks the run to stop without waiting; the worker sees it before its next chunk.
  void RequestCancel() { cancel_.exchange(true); }
  // Called on the worker after every chunk copied (the tests step a run through it); set it
  // only while no run is going.
  void SetChunkHook(std::function<void()> hook) { chunkHook_ = std::move(hook); }
  // Off: every byte passes through a buffer of the worker's, as where the kernel cannot copy
  // between the two files (the tests cover both ways through it).
  void SetKernelCopy(bool on) { kernelCopy_ = on; }

 private:
  void Run(std::filesystem::path image, XdvdfsListing listing, std::filesystem::path destination,
           std::optional<uint32_t> executableCrc);
  void ReportError(const std::filesystem::path& path, int error);
  void ReportError(const std::filesystem::path& path, const std::string& message);
  void Stop();

  std::thread worker_;
  mutable std::mutex mutex_;
  ExtractProgress progress_;
  std::atomic<bool> cancel_{false};
  std::function<void()> chunkHook_;
  bool kernelCopy_ = true;
};

// The system's text for an errno value without trailing line breaks and full stops; "Error "
// and the number when the system has none. 0 stands for reaching the end of a file early.
std::string SystemErrorText(int error);

}  // namespace launcher
