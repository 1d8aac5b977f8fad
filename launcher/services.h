// What the launcher's frame uses of its content and update services. The services themselves
// (the achievements description, the game icon) come with their own pages; until then these
// answer that nothing is there. The release list is the update service's (update/).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "profile_store/achievements_info.h"
#include "update/release_list.h"

namespace launcher {

struct GameIcon {
  std::vector<uint8_t> png;
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
};

// This game's achievements with the current profile's unlocks; none without a description.
std::optional<AchievementsInfo> ReadAchievementsInfo(const std::filesystem::path& launcherFolder, int language);
// The game's icon: the thumbnail of its art package, else the achievements' title.png.
std::optional<GameIcon> LoadGameIcon(const std::filesystem::path& launcherFolder);

}  // namespace launcher
