#include "content/extraction.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "arguments.h"
#include "content/image_file.h"

#ifndef VESKARA_SOURCE_ASSETS_DIR
#define VESKARA_SOURCE_ASSETS_DIR ""
#endif

namespace launcher {
namespace {

constexpr size_t kChunkSize = 0x800000;

bool HasExecutable(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::exists(folder / "default.xex", ec);
}

// A path's weakly canonical form with forward slashes, lower-cased, ending in a slash; empty
// when it cannot be formed.
std::string ComparablePath(const std::filesystem::path& path) {
  std::error_code ec;
  std::string text = std::filesystem::weakly_canonical(path, ec).generic_string();
  if (ec || text.empty()) return {};
  std::replace(text.begin(), text.end(), '\\', '/');
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (text.back() != '/') text.push_back('/');
  return text;
}

// A file written by the worker: closed with the object.
class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  ~OutputFile() { Close(); }
  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // False with errno set when not every byte was written.
  bool Write(const uint8_t* data, size_t length) {
    while (length > 0) {
      const ssize_t n = ::write(fd_, data, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = ENOSPC;
        return false;
      }
      data += n;
      length -= static_cast<size_t>(n);
    }
    return true;
  }
  // False with errno set when the system reports a late write failure.
  bool Close() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

// The CRC-32 of a file as it lies on the disk; false when it cannot be read whole.
bool FileCrc32(const std::filesystem::path& path, std::vector<uint8_t>& buffer, uint32_t& crc) {
  ImageFile file(path, ImageFile::Access::Sequential);
  if (!file.IsOpen()) return false;
  crc = 0;
  for (uint64_t at = 0; at < file.Size();) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), file.Size() - at));
    if (!file.ReadAt(at, buffer.data(), n)) return false;
    crc = Crc32(buffer.data(), n, crc);
    at += n;
  }
  return true;
}

// Removes what a stopped run produced: the file in hand, every completed file, and the listed
// folders that became empty (deepest first).
void RemovePartialExtraction(const std::filesystem::path& temporary, const std::vector<std::filesystem::path>& completed,
                             const XdvdfsListing& listing, const std::filesystem::path& destination) {
  std::error_code ec;
  if (!temporary.empty()) std::filesystem::remove(temporary, ec);
  for (const auto& path : completed) std::filesystem::remove(path, ec);
  for (auto it = listing.directories.rbegin(); it != listing.directories.rend(); ++it) {
    const auto folder = destination / *it;
    if (std::filesystem::is_directory(folder, ec) && std::filesystem::is_empty(folder, ec))
      std::filesystem::remove(folder, ec);
  }
}

}  // namespace

std::filesystem::path GameDataRoot(const std::filesystem::path& launcherFolder) {
  return GameDataRoot(launcherFolder, VESKARA_SOURCE_ASSETS_DIR);
}

std::filesystem::path GameDataRoot(const std::filesystem::path& launcherFolder,
                                   const std::filesystem::path& developmentFolder) {
  if (HasExecutable(launcherFolder / "assets")) return launcherFolder / "assets";
  if (!developmentFolder.empty() && developmentFolder.is_absolute()) {
    const std::string parent = ComparablePath(developmentFolder.parent_path());
    const std::string here = ComparablePath(launcherFolder);
    if (parent.size() >= 2 && here.compare(0, parent.size(), parent) == 0 && HasExecutable(developmentFolder))
      return developmentFolder;
  }
  return {};
}

bool GameFilesPresent(const std::filesystem::path& launcherFolder, const std::vector<std::string>& args) {
  if (!GameDataRoot(launcherFolder).empty()) return true;
  for (const auto& arg : args)
    if (arg.find("--game_data_root") != std::string::npos) return true;
  return false;
}

uint64_t FreeDiskSpace(const std::filesystem::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return 0;
  return uint64_t(info.f_bavail) * info.f_frsize;
}

void SortForExtraction(std::vector<XdvdfsFile>& files) {
  std::stable_sort(files.begin(), files.end(), [](const XdvdfsFile& a, const XdvdfsFile& b) {
    const bool aExe = IsExecutablePath(a.path), bExe = IsExecutablePath(b.path);
    if (aExe != bExe) return bExe;
    return a.offset < b.offset;
  });
}

std::string SystemErrorText(int error) {
  if (error == 0) return "Reached the end of the file";
  std::string text = std::system_category().message(error);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  if (text.empty() || text.rfind("Unknown error", 0) == 0) return "Error " + std::to_string(unsigned(error));
  return text;
}

ExtractJob::~ExtractJob() { Stop(); }

void ExtractJob::Stop() {
  cancel_.exchange(true);
  if (worker_.joinable()) worker_.join();
}

void ExtractJob::Start(const std::filesystem::path& image, const XdvdfsListing& listing,
                       const std::filesystem::path& destination, std::optional<uint32_t> executableCrc) {
  Stop();
  cancel_.exchange(false);
  {
    std::lock_guard lock(mutex_);
    progress_ = ExtractProgress{};
    progress_.state = ExtractProgress::Running;
    progress_.bytesTotal = listing.totalBytes;
  }
  worker_ = std::thread(&ExtractJob::Run, this, image, listing, destination, executableCrc);
}

void ExtractJob::Cancel() { Stop(); }

ExtractProgress ExtractJob::Progress() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

void ExtractJob::ReportError(const std::filesystem::path& path, int error) { ReportError(path, SystemErrorText(error)); }

void ExtractJob::ReportError(const std::filesystem::path& path, const std::string& message) {
  std::lock_guard lock(mutex_);
  progress_.state = ExtractProgress::Failed;
  progress_.errorPath = path.string();
  progress_.errorMessage = message;
}

void ExtractJob::Run(std::filesystem::path imagePath, XdvdfsListing listing, std::filesystem::path destination,
                     std::optional<uint32_t> executableCrc) {
  std::vector<XdvdfsFile> files = listing.files;
  SortForExtraction(files);
  ImageFile image(imagePath, ImageFile::Access::Sequential);
  if (!image.IsOpen()) return ReportError(imagePath, image.Error());

  std::error_code ec;
  std::filesystem::create_directories(destination, ec);
  for (const auto& folder : listing.directories) std::filesystem::create_directories(destination / folder, ec);

  std::vector<uint8_t> buffer(kChunkSize);
  bool kernelCopy = kernelCopy_;
  std::vector<std::filesystem::path> completed;
  std::filesystem::path temporary;
  const auto fail = [&](const std::filesystem::path& path, auto reason) {
    ReportError(path, reason);
    RemovePartialExtraction(temporary, completed, listing, destination);
  };

  for (const XdvdfsFile& file : files) {
    const std::filesystem::path final = destination / file.path;
    temporary = final;
    temporary += ".part";
    {
      std::lock_guard lock(mutex_);
      progress_.currentFile = file.path;
    }
    std::filesystem::create_directories(final.parent_path(), ec);
    OutputFile out(temporary);
    if (!out.IsOpen()) {
      const int error = errno;
      temporary.clear();  // a file of that name that could not be opened is not this run's
      return fail(final, error);
    }
    uint64_t offset = file.offset;
    for (uint64_t remaining = file.size; remaining > 0;) {
      if (cancel_.load()) {
        out.Close();
        RemovePartialExtraction(temporary, completed, listing, destination);
        std::lock_guard lock(mutex_);
        progress_.state = ExtractProgress::Cancelled;
        return;
      }
      const size_t n = static_cast<size_t>(std::min<uint64_t>(remaining, kChunkSize));
      // The kernel copies from file to file where it can; what it leaves goes through the buffer,
      // whose read or write then says which side failed.
      size_t copied = 0;
      if (kernelCopy) {
        bool unsupported = false;
        copied = image.CopyTo(offset, out.Descriptor(), n, unsupported);
        if (unsupported) kernelCopy = false;
      }
      if (copied < n) {
        const size_t rest = n - copied;
        if (!image.ReadAt(offset + copied, buffer.data(), rest)) {
          out.Close();
          return fail(imagePath, image.Error());
        }
        if (!out.Write(buffer.data(), rest)) {
          const int error = errno;
          out.Close();
          return fail(final, error);
        }
      }
      {
        std::lock_guard lock(mutex_);
        progress_.bytesDone += n;
      }
      offset += n;
      remaining -= n;
      if (chunkHook_) chunkHook_();
    }
    if (!out.Close()) return fail(final, errno);
    // The executable is checked as it lies on the disk, so that what the game loads is what the
    // check accepted.
    if (executableCrc && IsExecutablePath(file.path)) {
      uint32_t written = 0;
      if (!FileCrc32(temporary, buffer, written)) return fail(final, errno);
      if (written != *executableCrc) {
        char text[160];
        std::snprintf(text, sizeof text, "The file as written differs from the checked image (CRC-32 %08X, expected %08X)",
                      written, *executableCrc);
        return fail(final, std::string(text));
      }
    }
    if (::rename(temporary.c_str(), final.c_str()) != 0) return fail(final, errno);
    temporary.clear();
    completed.push_back(final);
  }
  std::lock_guard lock(mutex_);
  progress_.currentFile.clear();
  progress_.state = ExtractProgress::Done;
}

}  // namespace launcher
