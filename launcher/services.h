// What the launcher's frame uses of its content and update services. The services themselves
// (the achievements description, the game icon, the release list) come with their own pages;
// until then these answer that nothing is there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "profile_store/achievements_info.h"

namespace launcher {

struct GameIcon {
  std::vector<uint8_t> png;
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
};

struct Release {
  std::string tag;
};

struct Version {
  int32_t major = 0, minor = 0, patch = 0;
  bool valid = false;
  bool prerelease = false;
};
// An optional leading v or V, then up to three dot-separated numbers; valid with two or more;
// a prerelease when "-" follows the numbers.
Version ParseVersion(const std::string& text);

struct UpdateCheck {
  bool success = false;
  bool second = false;
  std::string error;
  std::vector<Release> releases;

  // The first listed release when it is newer than the running version (or equal to it while the
  // running version is a prerelease and the release is not); none otherwise.
  const Release* NewerRelease(const Version& running) const;
};

// This game's achievements with the current profile's unlocks; none without a description.
std::optional<AchievementsInfo> ReadAchievementsInfo(const std::filesystem::path& launcherFolder, int language);
// The game's icon: the thumbnail of its art package, else the achievements' title.png.
std::optional<GameIcon> LoadGameIcon(const std::filesystem::path& launcherFolder);
UpdateCheck FetchReleases(const std::string& releaseListUrl);

}  // namespace launcher
