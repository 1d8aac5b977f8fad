// The renderer's pipelines, prepared ahead of a start: whether the game program's preparation
// stamp still fits this machine and the files it was made from, and a run of the game program's
// preparation tool mode on a worker, with its progress, a skip and a time limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace launcher {

// The user data folder beside the launcher ("userdata") when it can be written, else the
// Documents folder's "veskara"; probed afresh on every call.
std::filesystem::path UserDataFolder(const std::filesystem::path& launcherFolder);

// The renderer's cache folder and the pipeline list beside the game program.
std::filesystem::path PipelineCacheFolder(const std::filesystem::path& launcherFolder);
std::filesystem::path PipelineListPath(const std::filesystem::path& launcherFolder);

// The identities of the graphics devices present ("vendor device driver " in hexadecimal and
// the pipeline cache's UUID); probed through the Vulkan loader once per run.
const std::vector<std::string>& GpuIdentities();
// One device's identity text.
std::string GpuIdentity(uint32_t vendor, uint32_t device, uint32_t driver, const uint8_t (&cacheUuid)[16]);

// A file's size and last-write time as the stamp records them: "<bytes> <100 ns since 1601>";
// empty when either cannot be read.
std::string FileStampText(const std::filesystem::path& path);

// True when the pipelines must be prepared before the game starts; says why in the log.
bool PipelinesNeedPreparing(const std::filesystem::path& launcherFolder);
// The same with the devices given (none: probed when a stamp names a driver).
bool PipelinesNeedPreparing(const std::filesystem::path& launcherFolder, const std::vector<std::string>* identities);

struct PipelineProgress {
  enum State : int32_t { Idle = 0, Running = 1, Compiled = 2, Failed = 3, Skipped = 4 };
  State state = Idle;
  uint64_t done = 0;
  uint64_t total = 0;
  std::string message;  // the ended run's detail
};

class PipelineJob {
 public:
  PipelineJob() = default;
  ~PipelineJob();
  PipelineJob(const PipelineJob&) = delete;
  PipelineJob& operator=(const PipelineJob&) = delete;

  // Runs the game program beside the launcher in its preparation tool mode with the
  // pass-through arguments; a run still going is waited for first.
  void Start(const std::filesystem::path& launcherFolder, const std::vector<std::string>& args);
  void RequestSkip();
  PipelineProgress Progress() const;
  // Back to Idle once a run has ended.
  void ClearResult();

  // The program to run: empty for the game program beside the launcher (tests run a stand-in);
  // and the run's limit.
  std::filesystem::path program;
  int limitSeconds = 900;

 private:
  void Run(std::filesystem::path launcherFolder, std::vector<std::string> args);

  std::thread worker_;
  mutable std::mutex mutex_;
  PipelineProgress progress_;
  bool skipRequested_ = false;
};

}  // namespace launcher
