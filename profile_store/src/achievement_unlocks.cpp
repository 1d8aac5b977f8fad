#include "profile_store/achievement_unlocks.h"

#include "profile_store/store_files.h"
#include "profile_store/store_text.h"
#include "store_platform.h"

namespace launcher {
namespace fs = std::filesystem;

namespace {

// The id of an unlock entry: the key's leading decimal digits; 0 when there are none or they do
// not fit 32 bits.
uint32_t UnlockId(std::string_view key) {
  uint64_t value = 0;
  for (char c : key) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return 0;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

fs::path AchievementUnlocksPath(const Profile& profile, uint32_t title_id) {
  return profile.folder / "achievements" / (TitleIdText(title_id) + ".toml");
}

AchievementUnlocks ReadAchievementUnlocks(const fs::path& path) {
  AchievementUnlocks unlocks;
  auto table = ReadTomlFile(path);
  if (!table) return unlocks;
  const auto* unlocked = table->get_as<toml::table>("unlocked");
  if (!unlocked) return unlocks;
  for (const auto& [key, value] : *unlocked) {
    const uint32_t id = UnlockId(key.str());
    if (id == 0) continue;
    int64_t time = 0;
    if (const auto* entry = value.as_table()) time = TomlInteger(entry->get("filetime")).value_or(0);
    unlocks[id] = time;
  }
  return unlocks;
}

std::string UnlockFileText(const AchievementUnlocks& unlocks) {
  std::string text = "# Achievement unlock state - managed by ViRArud runtime\n\n";
  for (const auto& [id, time] : unlocks) {
    text += "[unlocked." + std::to_string(id) + "]\n";
    text += IntegerLine("filetime", time);
    text += "\n";
  }
  return text;
}

bool CopyFolderTree(const fs::path& from, const fs::path& to, int32_t& files, std::string& error) {
  std::error_code ec;
  fs::create_directories(to, ec);
  const auto walk_failed = [&](const std::error_code& cause) {
    error = from.string() + ": " + cause.message();
    return false;
  };
  fs::recursive_directory_iterator it(from, ec);
  if (ec) return walk_failed(ec);
  for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) return walk_failed(ec);
    const fs::file_status status = it->symlink_status(ec);
    if (ec) return walk_failed(ec);
    const fs::path target = to / it->path().lexically_relative(from);
    if (fs::is_directory(status)) {
      fs::create_directories(target, ec);
      if (ec) return walk_failed(ec);
    } else if (fs::is_regular_file(status)) {
      fs::create_directories(target.parent_path(), ec);
      if (const int result = platform::CopyFileReplacing(it->path(), target); result != 0) {
        error = "copy " + it->path().string() + ": " + std::error_code(result, std::generic_category()).message();
        return false;
      }
      ++files;
    }
    // Links, devices and the like are skipped: a link could lead anywhere outside the tree.
  }
  if (ec) return walk_failed(ec);
  return true;
}

fs::path ProfileStore::GameAchievementsFolder(uint32_t title_id) const {
  return root / "games" / TitleIdText(title_id) / "achievements";
}

bool ProfileStore::CopyAchievementsInfo(uint32_t title_id, const fs::path& source_folder) const {
  if (read_only || root.empty()) return false;
  const std::string title = TitleIdText(title_id);
  const fs::path source = source_folder / (title + ".info.toml");
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return false;
  const fs::path folder = GameAchievementsFolder(title_id);
  const fs::path destination = folder / source.filename();

  if (fs::exists(destination, ec)) {
    std::error_code destination_error;
    std::error_code source_error;
    const auto destination_time = fs::last_write_time(destination, destination_error);
    const auto source_time = fs::last_write_time(source, source_error);
    if (!destination_error && (source_error || destination_time >= source_time)) return true;
  }

  const fs::path icons = source_folder / title;
  if (fs::is_directory(fs::symlink_status(icons, ec))) {
    int32_t files = 0;
    std::string error;
    // Without all its icons the description is not copied, so that the next call tries again.
    if (!CopyFolderTree(icons, folder / title, files, error)) return false;
  }
  fs::create_directories(folder, ec);
  return platform::CopyFileReplacing(source, destination) == 0;
}

}  // namespace launcher
