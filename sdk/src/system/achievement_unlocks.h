#pragma once
// The unlock state file of a title: which of its achievements the player has unlocked, and when.
//
// <achievements folder>/<TITLEID>.toml: the comment line, an empty line, then for each unlocked
// achievement in ascending order of id "[unlocked.<id>]", "filetime = <FILETIME>" and an empty
// line. The launchers read it for the profile pages.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace kit::system::detail {

// Unlock time by achievement id; the time is a Windows FILETIME (0: not known).
using UnlockTimes = std::map<uint32_t, int64_t>;

std::filesystem::path UnlockFilePath(const std::filesystem::path& achievements_folder, uint32_t title_id);
// What cannot be read counts as no unlocks.
UnlockTimes ReadUnlockFile(const std::filesystem::path& file);
std::string UnlockFileText(const UnlockTimes& unlocks);
// The current time as a Windows FILETIME (100-nanosecond intervals since 1601-01-01 UTC).
int64_t FileTimeNow();

}  // namespace kit::system::detail
