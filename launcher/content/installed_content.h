// Downloadable content on disk: where installed packages live under the user data folder, the
// search for packages in a chosen file or folder, the listing of installed ones and removal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "content/content_package.h"

namespace launcher {

struct InstalledDlc {
  std::string name;          // the installed folder's name (the package's file name)
  std::string display_name;  // from the header file; the name when it has none
  uint64_t size = 0;         // bytes of every file below the folder
};

// The game's installed marketplace content: UserDataFolder / 0000000000000000 / 5E31A0C4 / 00000002.
std::filesystem::path ContentFolder(const std::filesystem::path& launcherFolder);
// The header file the game program writes for an installed package.
std::filesystem::path ContentHeaderPath(const std::filesystem::path& launcherFolder, const std::string& name);

// The limits of a search: entries visited and folders below the chosen one.
inline constexpr size_t kMaxSearchEntries = 20000;
inline constexpr int kMaxSearchDepth = 4;

// Every package in a file or below a folder, with whether it is installed; by display name.
std::vector<DlcPackage> SearchDlcPackages(const std::filesystem::path& searchPath, const std::filesystem::path& launcherFolder);
// The installed packages; by display name.
std::vector<InstalledDlc> ListInstalledDlc(const std::filesystem::path& launcherFolder);
uint64_t FolderSize(const std::filesystem::path& folder);
// Removes an installed package and its header file; false when the name is not a plain folder
// name or the folder could not be removed.
bool RemoveInstalledDlc(const std::filesystem::path& launcherFolder, const std::string& name);

}  // namespace launcher
