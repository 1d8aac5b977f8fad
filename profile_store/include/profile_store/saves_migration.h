// Moving an installation's saves, settings and achievement unlocks into the current profile, and the
// rule that says where an installation's data lives now. A migration copies and never deletes the
// installation's files: every copy is checked against its source, whatever of the profile's it
// replaces is first backed up, and a record in the installation's folder marks it as moved.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile_store/profile_store.h"

namespace launcher {

// The folder in which the runtime keeps one folder of saves per title.
inline constexpr const char* kSavesFolderName = "B13EBABEBABEBABE";

struct ProfileDataLocation {
  std::filesystem::path folder;  // the current profile's folder
  std::string name;              // the profile's name
};

// Where the installation with this user data folder keeps its saves and achievements: the current
// profile's folder when the installation was moved into a profile of the store or has nothing to
// move; none while its data still lives in its own folder, or without a current profile. Reads the
// store on every call.
std::optional<ProfileDataLocation> ProfileDataFolder(const std::filesystem::path& user_data_folder);
std::optional<ProfileDataLocation> ProfileDataFolderIn(const ProfileStore& store,
                                                       const std::filesystem::path& user_data_folder);

// What an installation's user data folder holds that belongs in a profile (full paths, in listing order).
struct InstallationData {
  std::vector<std::filesystem::path> saves;         // <saves folder>/<title> folders with files
  std::vector<std::filesystem::path> settings;      // <title>/profile/User folders with files
  std::vector<std::filesystem::path> achievements;  // achievements/<title>.toml unlock files
  bool Empty() const { return saves.empty() && settings.empty() && achievements.empty(); }
};

struct MigrationResult {
  bool ok = false;
  int32_t files = 0;  // files copied into the profile, plus each unlock file written
  std::string error;
};

InstallationData ScanInstallationData(const std::filesystem::path& user_data_folder);

// True when `path` is a folder (links followed) holding at least one regular file at any depth.
// Links inside it are neither entered nor counted.
bool FolderHasFiles(const std::filesystem::path& path);

// True when the installation's migration record names a profile of the store.
bool InstallationMigrated(const std::filesystem::path& user_data_folder, const ProfileStore& store);

// True when the profile already holds saves or settings for a title that the installation has.
bool ProfileHasSaves(const Profile& profile, const InstallationData& data);

// Copies the installation's data into `profile` (the current profile of `store`). With
// `keep_profile` 1 the profile's own items win; with 0 they are backed up and replaced. An empty
// `note` writes no note file.
MigrationResult MigrateToProfile(const std::filesystem::path& user_data_folder, const InstallationData& data,
                                 const Profile& profile, int32_t keep_profile, const ProfileStore& store,
                                 std::string_view note);

// True when every regular file below `source` has an identical copy at the same place below
// `destination`. A walk that fails is a failed check. Sets `error` only when it returns false.
bool VerifyCopy(const std::filesystem::path& source, const std::filesystem::path& destination, std::string& error);

// The text of the migration record profile_migration.toml.
std::string MigrationRecordText(const Profile& profile, int64_t date, int32_t files);

}  // namespace launcher
