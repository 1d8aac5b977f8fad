#include "kit/kernel/file_services.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

#include "kit/string_util.h"

namespace kit::kernel {
namespace {

struct OpenFile {
  std::ifstream stream;
  uint64_t size = 0;
};

struct FileTable {
  std::mutex lock;
  std::filesystem::path root;
  std::map<uint32_t, std::unique_ptr<OpenFile>> files;
  uint32_t next_handle = kFirstHandle;
  // File handles live in a range of their own, apart from the dispatcher objects' handles.
  static constexpr uint32_t kFirstHandle = 0x00F00004;
};

FileTable& Table() {
  static FileTable table;
  return table;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The existing file for a resolved path: the path itself, else the path whose components
// match the wanted ones without regard to case.
std::optional<std::filesystem::path> FindExisting(const std::filesystem::path& root,
                                                  const std::filesystem::path& wanted) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(wanted, ec)) return wanted;
  std::filesystem::path at = root;
  for (const auto& component : wanted.lexically_relative(root)) {
    const std::string name = component.string();
    std::optional<std::filesystem::path> match;
    for (std::filesystem::directory_iterator it(at, ec), end; !ec && it != end; it.increment(ec)) {
      if (SameIgnoringCase(it->path().filename().string(), name)) {
        match = it->path();
        break;
      }
    }
    if (!match) return std::nullopt;
    at = *match;
  }
  if (!std::filesystem::is_regular_file(at, ec)) return std::nullopt;
  return at;
}

}  // namespace

void SetGameFileRoot(std::filesystem::path root) {
  std::lock_guard guard(Table().lock);
  Table().root = std::move(root);
}

std::filesystem::path GameFileRoot() {
  std::lock_guard guard(Table().lock);
  return Table().root;
}

std::optional<std::filesystem::path> ResolveGuestFilePath(const std::filesystem::path& root,
                                                          std::string_view guest_path) {
  std::string_view rest;
  if (string::utf8_starts_with(guest_path, "game:\\")) {
    rest = guest_path.substr(6);
  } else if (string::utf8_starts_with(guest_path, "d:\\")) {
    rest = guest_path.substr(3);
  } else {
    return std::nullopt;
  }
  std::string relative(rest);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  const std::filesystem::path normal = std::filesystem::path(relative).lexically_normal();
  if (normal.empty() || normal.is_absolute() || normal.has_root_name() || *normal.begin() == "..") {
    return std::nullopt;
  }
  return root / normal;
}

uint32_t OpenGameFile(std::string_view guest_path) {
  const std::filesystem::path root = GameFileRoot();
  if (root.empty()) return 0;
  const auto resolved = ResolveGuestFilePath(root, guest_path);
  if (!resolved) return 0;
  const auto existing = FindExisting(root, *resolved);
  if (!existing) return 0;
  auto file = std::make_unique<OpenFile>();
  file->stream.open(*existing, std::ios::binary);
  if (!file->stream) return 0;
  std::error_code ec;
  file->size = std::filesystem::file_size(*existing, ec);
  if (ec) return 0;
  std::lock_guard guard(Table().lock);
  FileTable& table = Table();
  const uint32_t handle = table.next_handle;
  table.next_handle += 4;
  table.files.emplace(handle, std::move(file));
  return handle;
}

std::optional<uint64_t> GameFileSize(uint32_t handle) {
  std::lock_guard guard(Table().lock);
  const auto it = Table().files.find(handle);
  if (it == Table().files.end()) return std::nullopt;
  return it->second->size;
}

std::optional<uint32_t> ReadGameFile(uint32_t handle, uint64_t offset, uint8_t* destination,
                                     uint32_t length) {
  std::lock_guard guard(Table().lock);
  const auto it = Table().files.find(handle);
  if (it == Table().files.end()) return std::nullopt;
  OpenFile& file = *it->second;
  if (offset >= file.size || length == 0) return 0u;
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(length, file.size - offset));
  file.stream.clear();
  file.stream.seekg(static_cast<std::streamoff>(offset));
  file.stream.read(reinterpret_cast<char*>(destination), count);
  if (static_cast<uint32_t>(file.stream.gcount()) != count) return std::nullopt;
  return count;
}

bool CloseGameFile(uint32_t handle) {
  std::lock_guard guard(Table().lock);
  return Table().files.erase(handle) != 0;
}

}  // namespace kit::kernel
