#pragma once
// The achievements description: the file through which the game program tells the launchers
// which achievements the title has.
//
// In the achievements folder of the user data: <TITLEID>.info.toml (eight upper-case hex
// digits) and a folder TITLEID holding the pictures and the title's picture title.png.
// Top level: default_language (string) and achievements (array of tables with id, gamerscore,
// flags, label, description, unachieved_description as tables of strings by language code,
// and icon, a path relative to the achievements folder).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/system/achievement_manager.h"

namespace kit::system {

std::string AchievementsDescriptionFileName(uint32_t title_id);

// Writes the description and its pictures. Every file is written under a temporary name and
// moved into place, so a reader never sees half a file. False when something could not be
// written (logged).
bool WriteAchievementsDescription(const std::filesystem::path& folder, uint32_t title_id,
                                  const AchievementSet& set);

// Language code of a launcher language number: 0..12 pick from
// en, en, ja, de, fr, es, it, ko, zh-Hant, pt, zh-Hans, pl, ru; anything above 12 is en.
const char* DescriptionLanguageCode(uint32_t language);

struct DescribedAchievement {
  uint32_t id = 0;
  int64_t gamerscore = 0;
  int64_t flags = 0;
  std::string label;
  std::string description;
  std::string unachieved_description;
  std::vector<uint8_t> icon_rgba;  // empty without picture
  uint32_t icon_width = 0;
  uint32_t icon_height = 0;
};

// Reads the description in one language. None when the file is missing, does not parse or
// has no achievements array.
std::optional<std::vector<DescribedAchievement>> ReadAchievementsDescription(
    const std::filesystem::path& folder, uint32_t title_id, const std::string& language);

}  // namespace kit::system
