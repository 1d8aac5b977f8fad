// What the launcher's frame uses of its content and update services. The services themselves
// (the achievements description, the game icon, the release list) come with their own pages;
// until then these answer that nothing is there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

struct AchievementRecord {
  std::string label;
  std::vector<uint8_t> iconPixels;  // RGBA; empty when the achievement has no icon
  int32_t iconWidth = 0;
  int32_t iconHeight = 0;
};

struct AchievementsInfo {
  std::vector<AchievementRecord> achievements;
};

struct GameIcon {
  std::vector<uint8_t> png;
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
};

struct Release {
  std::string tag;
};

struct UpdateCheck {
  bool success = false;
  bool second = false;
  std::string error;
  std::vector<Release> releases;
};

std::optional<AchievementsInfo> ReadAchievementsInfo(const std::filesystem::path& folder, int language);
std::optional<GameIcon> LoadGameIcon(const std::filesystem::path& folder);
UpdateCheck FetchReleases(const std::string& releaseListUrl);

}  // namespace launcher
