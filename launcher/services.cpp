#include "services.h"

namespace launcher {

std::optional<AchievementsInfo> ReadAchievementsInfo(const std::filesystem::path&, int) { return std::nullopt; }

std::optional<GameIcon> LoadGameIcon(const std::filesystem::path&) { return std::nullopt; }

UpdateCheck FetchReleases(const std::string&) {
  UpdateCheck check;
  check.error = "the update service is not available in this build";
  return check;
}

}  // namespace launcher
