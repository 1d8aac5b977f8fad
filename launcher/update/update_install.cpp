#include "update/update_install.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "content/disc_image.h"
#include "update/http_client.h"
#include "update/sha256.h"
#include "update/zip_reader.h"
#include "version.h"

namespace launcher {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUpdateFolder = "update";
constexpr const char* kLeftoversFile = "update-leftovers.txt";
constexpr const char* kBackupSuffix = ".old-update";

std::string Lower(std::string text) { return ToLowerCopy(std::move(text)); }

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Folders and files of the installation that an update never writes: the player's data and the
// configuration files.
bool IsKeptByTheInstallation(const std::string& relative) {
  const std::string first = Lower(relative.substr(0, relative.find('/')));
  if (first == "logs" || first == "userdata" || first == "assets" || first == kUpdateFolder) return true;
  return relative.size() >= 5 && EndsWith(Lower(relative), ".toml");
}

// True when `path`'s folder, with every link resolved, lies inside `root` (also resolved).
bool StaysInside(const fs::path& root, const fs::path& path) {
  std::error_code ec;
  const fs::path base = fs::weakly_canonical(root, ec);
  if (ec) return false;
  const fs::path parent = fs::weakly_canonical(path.parent_path(), ec);
  if (ec) return false;
  auto b = base.begin(), p = parent.begin();
  for (; b != base.end(); ++b, ++p)
    if (p == parent.end() || *p != *b) return false;
  return true;
}

// A backup name the update itself gives: an installed file's name with ".old-update" and
// perhaps a number after it.
bool IsBackupName(const std::string& relative) {
  const size_t at = relative.rfind(kBackupSuffix);
  if (at == std::string::npos || at == 0 || relative[at - 1] == '/') return false;
  for (size_t i = at + std::string(kBackupSuffix).size(); i < relative.size(); ++i)
    if (relative[i] < '0' || relative[i] > '9') return false;
  return true;
}

int RemoveOne(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  return ec.value();
}

bool Exists(const fs::path& path, std::error_code& ec) {
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec && status.type() == fs::file_type::not_found) ec.clear();
  return !ec && status.type() != fs::file_type::not_found;
}

uint32_t FileCrc32(const fs::path& path, uint64_t& size) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  uint32_t crc = 0;
  size = 0;
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<size_t>(in.gcount());
    crc = Crc32(block.data(), got, crc);
    size += got;
  }
  return crc;
}

struct StagedFile {
  std::string relative;
  uint32_t crc32 = 0;
  uint64_t size = 0;
};

struct Replaced {
  fs::path installed;
  fs::path backup;  // empty when nothing was installed there before
};

// The name an installed file is set aside under: with ".old-update", or ".old-update" and 2, 3
// and so on when an older backup of that name cannot be deleted. Empty when none can be had.
fs::path BackupName(const fs::path& installed, const UpdateFileOperations& files) {
  for (int n = 1; n <= 1000; ++n) {
    fs::path backup = installed;
    backup += kBackupSuffix;
    if (n > 1) backup += std::to_string(n);
    std::error_code probe;
    const bool exists = Exists(backup, probe);
    if (!probe && (!exists || files.remove(backup) == 0)) return backup;
  }
  return {};
}

}  // namespace

UpdateFileOperations UpdateFileOperations::System() {
  UpdateFileOperations ops;
  ops.moveAside = [](const fs::path& from, const fs::path& to) {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
  };
  ops.moveInto = [](const fs::path& from, const fs::path& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return 0;
    if (errno != EXDEV) return errno;
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) return ec.value();
    fs::permissions(to, fs::status(from).permissions(), ec);
    fs::remove(from, ec);
    return 0;
  };
  ops.remove = RemoveOne;
  return ops;
}

bool IsSafeRelativePath(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find('/', start);
    const std::string component = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (component.empty() || component == "." || component == "..") return false;
    for (unsigned char c : component)
      if (c == '\\' || c < 0x20) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

Update::Update() = default;

Update::~Update() {
  cancel_.exchange(true);
  Wait();
}

void Update::Wait() {
  if (worker_.joinable()) worker_.join();
}

void Update::Start(const Release& release, const fs::path& folder) {
  cancel_.exchange(true);
  Wait();
  cancel_.exchange(false);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_ = UpdateProgress{};
    progress_.state = UpdateProgress::Downloading;
    progress_.bytesTotal = release.archiveSize;
  }
  worker_ = std::thread([this, release, folder] { Run(release, folder); });
}

UpdateProgress Update::Progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

void Update::SetState(UpdateProgress::State state) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.state = state;
}

void Update::Fail(UpdateProgress::Failure failure, const std::string& message, const std::string& file) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_.state = UpdateProgress::Failed;
  progress_.failure = failure;
  progress_.message = message;
  progress_.file = file;
}

void Update::Run(Release release, fs::path folder) {
  const fs::path updateFolder = folder / kUpdateFolder;
  const fs::path staging = updateFolder / "files";
  const auto removeUpdateFolder = [&] {
    std::error_code ignored;
    fs::remove_all(updateFolder, ignored);
  };
  {
    std::error_code ec;
    fs::remove_all(updateFolder, ec);
    fs::create_directories(staging, ec);
    if (ec || !fs::is_directory(staging)) {
      Fail(UpdateProgress::Other, "cannot write " + updateFolder.string());
      return;
    }
  }
  if (release.archiveUrl.empty() || !IsSafeRelativePath(release.archiveName) ||
      release.archiveName.find('/') != std::string::npos) {
    Fail(UpdateProgress::Other, "the release has no archive");
    return removeUpdateFolder();
  }

  // Download.
  const fs::path archivePath = updateFolder / release.archiveName;
  std::string error;
  const bool downloaded = DownloadFile(
      release.archiveUrl, archivePath,
      [this](uint64_t done, uint64_t total) {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.bytesDone = done;
        if (total != 0) progress_.bytesTotal = total;
      },
      cancel_, error, kLargestReleaseArchive);
  if (!downloaded) {
    if (cancel_.load())
      SetState(UpdateProgress::Cancelled);
    else
      Fail(UpdateProgress::Other, error);
    return removeUpdateFolder();
  }

  // Verify against the published digest.
  SetState(UpdateProgress::Verifying);
  std::string expected = release.archiveSha256;
  if (expected.empty() && !release.checksumUrl.empty()) {
    const HttpText answer = HttpGetText(release.checksumUrl, nullptr);
    if (answer.status == 200) expected = ToLowerCopy(answer.body.substr(0, 64));
  }
  if (expected.size() != 64) {
    Fail(UpdateProgress::NoChecksum, "the release gives no SHA-256 for its archive");
    return removeUpdateFolder();
  }
  if (FileSha256(archivePath) != expected) {
    Fail(UpdateProgress::ChecksumMismatch, "the download does not match its SHA-256");
    return removeUpdateFolder();
  }

  // Read and stage. Nothing of the installation changes before every entry is written here.
  SetState(UpdateProgress::Installing);
  ZipArchive archive;
  if (!ReadZip(archive, archivePath, error)) {
    Fail(UpdateProgress::Other, error);
    return removeUpdateFolder();
  }
  std::string prefix;
  if (!archive.entries.empty()) {
    const std::string& first = archive.entries.front().name;
    const size_t slash = first.find('/');
    // Only a proper folder name is a top folder: "../" or "/" in front of a name is refused below.
    if (slash != std::string::npos && IsSafeRelativePath(first.substr(0, slash))) {
      prefix = first.substr(0, slash + 1);
      for (const ZipEntry& entry : archive.entries)
        if (entry.name.compare(0, prefix.size(), prefix) != 0) {
          prefix.clear();
          break;
        }
    }
  }
  std::vector<const ZipEntry*> installable;
  std::vector<StagedFile> staged;
  uint64_t content = 0;
  for (const ZipEntry& entry : archive.entries) {
    if (EndsWith(entry.name, "/")) continue;
    const std::string relative = entry.name.substr(prefix.size());
    if (relative.empty()) continue;
    // A link could point anywhere; a name or an installed folder must not lead out of ours.
    if (!IsSafeRelativePath(relative) || entry.IsSymbolicLink() || !StaysInside(folder, folder / relative)) {
      Fail(UpdateProgress::Other, "unsafe path in the archive: " + entry.name);
      return removeUpdateFolder();
    }
    if (IsKeptByTheInstallation(relative)) continue;
    content += entry.size;
    installable.push_back(&entry);
  }
  if (content > kLargestReleaseContent) {
    Fail(UpdateProgress::Other, "the archive unpacks to more than " + std::to_string(kLargestReleaseContent) + " bytes");
    return removeUpdateFolder();
  }
  std::vector<uint8_t> bytes;
  for (const ZipEntry* entry : installable) {
    const std::string relative = entry->name.substr(prefix.size());
    if (!ExtractZipEntry(archive, *entry, bytes, error)) {
      Fail(UpdateProgress::Other, error);
      return removeUpdateFolder();
    }
    const fs::path target = staging / relative;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    {
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      out.close();
      if (!out) {
        Fail(UpdateProgress::Other, "cannot write " + relative);
        return removeUpdateFolder();
      }
    }
    // Programs stay programs: the archive's mode bits go with the file.
    if (entry->unixMode & 0777) {
      fs::permissions(target, static_cast<fs::perms>(entry->unixMode & 0777) | fs::perms::owner_read | fs::perms::owner_write,
                      ec);
    }
    staged.push_back({relative, entry->crc32, entry->size});
  }
  bool hasLauncher = false, hasGame = false;
  for (const StagedFile& file : staged) {
    hasLauncher |= file.relative == kLauncherExecutable;
    hasGame |= file.relative == kGameExecutable;
  }
  if (!hasLauncher || !hasGame) {
    Fail(UpdateProgress::Other, "the archive is not a release of this game");
    return removeUpdateFolder();
  }

  // Replace: set each installed file aside, move the new one in; any failure puts every file back.
  std::vector<Replaced> replaced;
  const auto rollBack = [&] {
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
      files_.remove(it->installed);
      if (!it->backup.empty()) files_.moveInto(it->backup, it->installed);
    }
  };
  for (const StagedFile& file : staged) {
    const fs::path installed = folder / file.relative;
    std::error_code ec;
    fs::create_directories(installed.parent_path(), ec);
    const bool present = Exists(installed, ec);
    if (ec) {
      // Unknown is not absent: replacing it without a backup could lose it.
      Fail(UpdateProgress::Other, "cannot replace " + file.relative + " (" + std::to_string(ec.value()) + ")");
      rollBack();
      return removeUpdateFolder();
    }
    fs::path backup;
    if (present) {
      backup = BackupName(installed, files_);
      const int code = backup.empty() ? EEXIST : files_.moveAside(installed, backup);
      if (code != 0) {
        const bool inUse = code == EACCES || code == EPERM || code == EBUSY || code == ETXTBSY;
        Fail(inUse ? UpdateProgress::FileInUse : UpdateProgress::Other,
             "cannot replace " + file.relative + " (" + std::to_string(code) + ")", file.relative);
        rollBack();
        return removeUpdateFolder();
      }
    }
    replaced.push_back({installed, backup});
    const int code = files_.moveInto(staging / file.relative, installed);
    if (code != 0) {
      Fail(UpdateProgress::Other, "cannot write " + file.relative + " (" + std::to_string(code) + ")");
      rollBack();
      return removeUpdateFolder();
    }
  }
  // What is in place must be what the archive holds.
  for (const StagedFile& file : staged) {
    uint64_t size = 0;
    if (FileCrc32(folder / file.relative, size) != file.crc32 || size != file.size) {
      Fail(UpdateProgress::Other, "the installed " + file.relative + " does not match the archive");
      rollBack();
      return removeUpdateFolder();
    }
  }

  // The backups go; those that cannot are deleted at the next start.
  std::vector<std::string> leftovers;
  for (const Replaced& r : replaced) {
    if (r.backup.empty() || files_.remove(r.backup) == 0) continue;
    leftovers.push_back(r.backup.lexically_relative(folder).generic_string());
  }
  if (!leftovers.empty()) {
    std::ofstream list(folder / kLeftoversFile, std::ios::app);
    for (const std::string& line : leftovers) list << line << '\n';
  }
  removeUpdateFolder();
  SetState(UpdateProgress::Done);
}

void RemoveUpdateLeftovers(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder / kUpdateFolder, ec);
  const fs::path listPath = folder / kLeftoversFile;
  std::ifstream list(listPath);
  if (!list) return;
  std::vector<std::string> kept;
  std::string line;
  while (std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only backups that an update made inside this folder are ever deleted.
    if (!IsSafeRelativePath(line) || !IsBackupName(line)) continue;
    const fs::path path = folder / line;
    if (!StaysInside(folder, path)) continue;
    std::error_code probe;
    if (!Exists(path, probe) || probe) continue;
    if (RemoveOne(path) != 0) kept.push_back(line);
  }
  list.close();
  if (kept.empty()) {
    fs::remove(listPath, ec);
    return;
  }
  std::ofstream rewritten(listPath, std::ios::trunc);
  for (const std::string& k : kept) rewritten << k << '\n';
}

}  // namespace launcher
