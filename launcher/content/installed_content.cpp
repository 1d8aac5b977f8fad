#include "content/installed_content.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "content/disc_image.h"
#include "content/pipeline_preparation.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

std::string TitleFolderName() {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", kGameTitleId);
  return text;
}

template <typename T>
void SortByDisplayName(std::vector<T>& list) {
  std::sort(list.begin(), list.end(), [](const T& a, const T& b) {
    return std::lexicographical_compare(a.display_name.begin(), a.display_name.end(), b.display_name.begin(),
                                        b.display_name.end(), [](char x, char y) {
                                          return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                                        });
  });
}

}  // namespace

fs::path ContentFolder(const fs::path& launcherFolder) {
  return UserDataFolder(launcherFolder) / "0000000000000000" / TitleFolderName() / "00000002";
}

fs::path ContentHeaderPath(const fs::path& launcherFolder, const std::string& name) {
  return ContentFolder(launcherFolder).parent_path() / "Headers" / "00000002" / (name + ".header");
}

std::vector<DlcPackage> SearchDlcPackages(const fs::path& searchPath, const fs::path& launcherFolder) {
  std::vector<DlcPackage> found;
  DlcPackage scratch;
  std::error_code ec;
  if (fs::is_regular_file(searchPath, ec)) {
    if (ReadStfsPackage(searchPath, scratch)) found.push_back(scratch);
  } else {
    fs::recursive_directory_iterator it(searchPath, fs::directory_options::skip_permission_denied, ec);
    size_t visited = 0;
    for (; !ec && it != fs::recursive_directory_iterator() && visited < kMaxSearchEntries; it.increment(ec)) {
      ++visited;
      if (it.depth() >= kMaxSearchDepth) it.disable_recursion_pending();
      if (ReadStfsPackage(it->path(), scratch)) {
        found.push_back(scratch);
        scratch = DlcPackage{};
      }
    }
  }
  const fs::path content = ContentFolder(launcherFolder);
  for (DlcPackage& package : found) package.installed = fs::is_directory(content / package.path.filename(), ec);
  SortByDisplayName(found);
  return found;
}

uint64_t FolderSize(const fs::path& folder) {
  uint64_t total = 0;
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code entryError;
    if (it->is_regular_file(entryError)) {
      const uint64_t size = it->file_size(entryError);
      if (!entryError) total += size;
    }
  }
  return total;
}

std::vector<InstalledDlc> ListInstalledDlc(const fs::path& launcherFolder) {
  std::vector<InstalledDlc> list;
  std::error_code ec;
  fs::directory_iterator it(ContentFolder(launcherFolder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entryError;
    if (!fs::is_directory(it->path(), entryError)) continue;
    InstalledDlc dlc;
    dlc.name = it->path().filename().string();
    dlc.display_name = dlc.name;
    std::ifstream header(ContentHeaderPath(launcherFolder, dlc.name), std::ios::binary);
    uint8_t bytes[264];
    if (header.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
      std::string name = ReadUtf16BeField(bytes + 8, 256);
      if (!name.empty()) dlc.display_name = std::move(name);
    }
    dlc.size = FolderSize(it->path());
    list.push_back(std::move(dlc));
  }
  SortByDisplayName(list);
  return list;
}

bool RemoveInstalledDlc(const fs::path& launcherFolder, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos) return false;
  std::error_code ec;
  fs::remove_all(ContentFolder(launcherFolder) / name, ec);
  std::error_code ignored;
  fs::remove(ContentHeaderPath(launcherFolder, name), ignored);
  return !ec;
}

}  // namespace launcher
