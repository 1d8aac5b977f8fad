// Reading a game's achievements description (<TITLEID>.info.toml with its icon folder) with one
// profile's unlocks merged in, as the profile pages show it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "profile_store/store_images.h"

namespace launcher {

struct Achievement {
  uint32_t id = 0;
  int32_t gamerscore = 0;
  uint32_t flags = 0;  // 0x8: shown before it is unlocked; clear: secret
  std::string label;
  std::string description;
  std::string unachieved_description;
  int64_t unlocked_at = 0;  // FILETIME of the unlock; 0 locked, 1 unlocked at an unknown time
  RgbaImage icon;           // no pixels when there is no usable picture
};

inline constexpr uint32_t kAchievementShownFlag = 0x8;

struct AchievementsInfo {
  std::vector<Achievement> achievements;
  int32_t unlocked_count = 0;
  int32_t unlocked_gamerscore = 0;
  int32_t total_gamerscore = 0;
};

// The language code of a launcher language number (0 to 12; anything else is "en").
const char* AchievementLanguageCode(int language);

// The title's description in `folder` in the given language, with the unlocks of `unlock_file`;
// none when the file is missing, does not parse or has no `achievements` array.
std::optional<AchievementsInfo> ParseAchievementsInfo(const std::filesystem::path& folder, uint32_t title_id,
                                                      const std::filesystem::path& unlock_file, int language);

// The local date of a FILETIME in the language's order: "%02d.%02d.%04d" German (3),
// "%02d/%02d/%04d" month first in English (1), day first otherwise; empty before 1970.
std::string FormatDate(uint64_t filetime, int language);

// Converting between Unix seconds and FILETIME values.
inline constexpr int64_t kFiletimeUnixEpoch = 116444736000000000;
inline constexpr int64_t UnixToFiletime(int64_t unix_seconds) { return unix_seconds * 10'000'000 + kFiletimeUnixEpoch; }

}  // namespace launcher
