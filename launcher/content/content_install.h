// Installation of content packages by the game program's content tool mode, one package after
// the other on a worker, with the bytes done estimated from the folder the game program fills.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "content/content_package.h"

namespace launcher {

struct DlcInstallProgress {
  enum State : int32_t { Idle = 0, Running = 1, Done = 2 };
  State state = Idle;
  uint64_t index = 0;  // the package in hand, from 0
  uint64_t count = 0;
  std::string name;  // its display name
  uint64_t bytes_done = 0;
  uint64_t bytes_total = 0;
  uint64_t installed = 0;
  std::vector<std::string> failed;  // display names, in run order
  bool cancelled = false;           // the run stopped before its last package
};

class DlcInstallJob {
 public:
  DlcInstallJob() = default;
  // Stops the run after the package in hand and waits for it.
  ~DlcInstallJob();
  DlcInstallJob(const DlcInstallJob&) = delete;
  DlcInstallJob& operator=(const DlcInstallJob&) = delete;

  void Start(const std::filesystem::path& launcherFolder, std::vector<DlcPackage> packages);
  DlcInstallProgress Progress() const;
  void ClearFinished();
  // Stops the run once the package in hand is done; the packages after it are not installed.
  void Cancel() { cancel_.store(true); }

  // The program to run: empty for the game program beside the launcher (tests run a stand-in);
  // and the limit of one package's run.
  std::filesystem::path program;
  int limitSeconds = 1800;

 private:
  void Run(std::filesystem::path launcherFolder, std::vector<DlcPackage> packages);

  std::thread worker_;
  mutable std::mutex mutex_;
  DlcInstallProgress progress_;
  std::atomic<bool> cancel_{false};
};

}  // namespace launcher
