// Per-profile achievements: each profile's unlock state file per game, and the copy of folder trees
// that the registry's achievements copy and the saves migration use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "profile_store/profile_store.h"

namespace launcher {

// Achievement id to unlock time (a Windows FILETIME; 0 when the entry has no usable time). An id
// present in the map is unlocked.
using AchievementUnlocks = std::map<uint32_t, int64_t>;

// <profile folder>/achievements/<TITLEID>.toml
std::filesystem::path AchievementUnlocksPath(const Profile& profile, uint32_t title_id);

// The unlocks of an unlock state file; a missing or unreadable file has none.
AchievementUnlocks ReadAchievementUnlocks(const std::filesystem::path& path);

// The text of an unlock state file, ids ascending.
std::string UnlockFileText(const AchievementUnlocks& unlocks);

// Copies every regular file below `from` to the same place below `to`, replacing files of the same
// name, and adds one to `files` per file. Links are neither followed nor copied. Stops at the first
// failure with `error` set ("copy <file>: <reason>" or "<from>: <reason>"); what was copied stays.
bool CopyFolderTree(const std::filesystem::path& from, const std::filesystem::path& to, int32_t& files,
                    std::string& error);

}  // namespace launcher
