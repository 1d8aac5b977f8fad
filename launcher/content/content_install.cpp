#include "content/content_install.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "content/installed_content.h"
#include "platform/platform.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

// Bytes of the regular files below a folder, links not followed; 0 when it is not there yet.
uint64_t InstalledBytes(const fs::path& folder) {
  uint64_t total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code entryError;
    const fs::file_status status = it->symlink_status(entryError);
    if (entryError || !fs::is_regular_file(status)) continue;
    const uint64_t size = it->file_size(entryError);
    if (!entryError) total += size;
  }
  return total;
}

}  // namespace

DlcInstallJob::~DlcInstallJob() {
  cancel_.store(true);
  if (worker_.joinable()) worker_.join();
}

void DlcInstallJob::Start(const fs::path& launcherFolder, std::vector<DlcPackage> packages) {
  if (worker_.joinable()) worker_.join();
  cancel_.store(false);
  {
    std::lock_guard lock(mutex_);
    progress_ = DlcInstallProgress{};
    progress_.state = DlcInstallProgress::Running;
    progress_.count = packages.size();
    for (const auto& p : packages) progress_.bytes_total += p.content_size;
  }
  worker_ = std::thread(&DlcInstallJob::Run, this, launcherFolder, std::move(packages));
}

DlcInstallProgress DlcInstallJob::Progress() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

void DlcInstallJob::ClearFinished() {
  std::lock_guard lock(mutex_);
  if (progress_.state == DlcInstallProgress::Done) progress_ = DlcInstallProgress{};
}

void DlcInstallJob::Run(fs::path launcherFolder, std::vector<DlcPackage> packages) {
  const fs::path exe = program.empty() ? launcherFolder / "VeskaraRecomp" : program;
  uint64_t before = 0;
  bool cancelled = false;
  for (size_t i = 0; i < packages.size(); ++i) {
    const DlcPackage& package = packages[i];
    if (cancel_.load()) {
      cancelled = true;
      break;
    }
    {
      std::lock_guard lock(mutex_);
      progress_.index = i;
      progress_.name = package.display_name;
      progress_.bytes_done = before;
    }
    const std::string fileName = package.path.filename().string();
    const fs::path header = ContentHeaderPath(launcherFolder, fileName);
    std::error_code ec;
    fs::remove(header, ec);

    bool installed = false;
    platform::ChildProcess child;
    int error = 0;
    // The flag and the package's path travel as one argument, whatever the path holds.
    if (platform::SpawnProcess(exe, {"--install_content=" + package.path.string()}, launcherFolder, child, error)) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
      const fs::path folder = ContentFolder(launcherFolder) / fileName;
      for (;;) {
        if (platform::WaitForExit(child, 250)) break;
        if (std::chrono::steady_clock::now() > deadline) {
          platform::KillProcess(child);
          platform::WaitForExit(child, 5000);
          break;
        }
        const uint64_t done = std::min(InstalledBytes(folder), package.content_size);
        std::lock_guard lock(mutex_);
        progress_.bytes_done = before + done;
      }
      const bool ended = child.reaped;
      const uint32_t code = ended ? child.exitCode : 1;
      platform::CloseProcess(child);
      installed = code == 0 && fs::exists(header, ec);
    }
    before += package.content_size;
    std::lock_guard lock(mutex_);
    progress_.bytes_done = before;
    if (installed)
      ++progress_.installed;
    else
      progress_.failed.push_back(package.display_name);
  }
  std::lock_guard lock(mutex_);
  progress_.cancelled = cancelled;
  progress_.state = DlcInstallProgress::Done;
}

}  // namespace launcher
