#include "content/achievements_reader.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "content/content_package.h"
#include "content/disc_image.h"
#include "content/extraction.h"
#include "content/pipeline_preparation.h"
#include "image.h"
#include "platform/platform.h"
#include "profile_store/saves_migration.h"
#include "run_log.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

std::string TitleText() {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", kGameTitleId);
  return text;
}

}  // namespace

fs::path AchievementsInfoPath(const fs::path& launcherFolder) {
  const std::string file = TitleText() + ".info.toml";
  const fs::path beside = launcherFolder / "userdata" / "achievements";
  std::error_code ec;
  if (fs::exists(beside / file, ec)) return beside;
  if (const auto documents = platform::DocumentsFolder()) {
    const fs::path inDocuments = *documents / "veskara" / "achievements";
    if (fs::exists(inDocuments / file, ec)) return inDocuments;
  }
  return beside;
}

std::optional<AchievementsInfo> ReadAchievementsInfo(const fs::path& launcherFolder, int language) {
  const fs::path folder = AchievementsInfoPath(launcherFolder);
  fs::path unlocks = folder / (TitleText() + ".toml");
  // The unlocks follow the current profile once this installation's data live in it.
  if (const auto profile = ProfileDataFolder(UserDataFolder(launcherFolder)))
    unlocks = profile->folder / "achievements" / (TitleText() + ".toml");
  return ParseAchievementsInfo(folder, kGameTitleId, unlocks, language);
}

std::optional<GameIcon> LoadGameIcon(const fs::path& launcherFolder) {
  std::vector<uint8_t> bytes;
  const fs::path root = GameDataRoot(launcherFolder);
  if (!root.empty()) bytes = ReadStfsThumbnail(root / "nxeart");
  if (bytes.empty()) {
    std::ifstream in(AchievementsInfoPath(launcherFolder) / TitleText() / "title.png", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  auto image = DecodeImage(bytes);
  if (!image) return std::nullopt;
  GameIcon icon;
  icon.png = std::move(bytes);
  icon.pixels = std::move(image->pixels);
  icon.width = static_cast<int32_t>(image->width);
  icon.height = static_cast<int32_t>(image->height);
  return icon;
}

bool RunAchievementsCacheWriter(const fs::path& launcherFolder, const fs::path& program) {
  const fs::path exe = program.empty() ? launcherFolder / "VeskaraRecomp" : program;
  platform::ChildProcess child;
  int error = 0;
  if (!platform::SpawnProcess(exe, {"--achievements_cache_only=true"}, launcherFolder, child, error)) {
    LogLine("achievements: the game could not be started to write their list (%d)", error);
    return false;
  }
  LogLine("achievements: the game writes their list (process %d)", child.pid);
  if (platform::WaitForExit(child, 30000)) {
    LogLine("achievements: the list written");
  } else {
    LogLine("achievements: the game did not finish in 30 s: stopped");
    platform::KillProcess(child);
    platform::WaitForExit(child, 5000);
  }
  platform::CloseProcess(child);
  return true;
}

}  // namespace launcher
