#include "profile_store/saves_migration.h"

#include <algorithm>
#include <ctime>
#include <fstream>

#include "profile_store/achievement_unlocks.h"
#include "profile_store/store_files.h"
#include "profile_store/store_text.h"
#include "store_platform.h"

namespace launcher {
namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordName = "profile_migration.toml";
constexpr const char* kNoteName = "SAVES MOVED.txt";

bool IsRealFolder(const fs::directory_entry& entry) {
  std::error_code ec;
  return fs::is_directory(entry.symlink_status(ec));
}

bool IsRealFile(const fs::directory_entry& entry) {
  std::error_code ec;
  return fs::is_regular_file(entry.symlink_status(ec));
}

// Calls `visit` for each entry of one folder level; a missing folder or a failing listing ends it.
template <typename Visit>
void ListFolder(const fs::path& folder, Visit visit) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) visit(*it);
}

bool SameContents(const fs::path& a, const fs::path& b) {
  std::error_code size_error_a;
  std::error_code size_error_b;
  const auto size_a = fs::file_size(a, size_error_a);
  const auto size_b = fs::file_size(b, size_error_b);
  if (size_error_a || size_error_b || size_a != size_b) return false;
  std::ifstream file_a(a, std::ios::binary);
  std::ifstream file_b(b, std::ios::binary);
  if (!file_a || !file_b) return false;
  std::vector<char> buffer_a(65536);
  std::vector<char> buffer_b(65536);
  for (;;) {
    file_a.read(buffer_a.data(), static_cast<std::streamsize>(buffer_a.size()));
    file_b.read(buffer_b.data(), static_cast<std::streamsize>(buffer_b.size()));
    const auto count_a = file_a.gcount();
    const auto count_b = file_b.gcount();
    if (count_a != count_b || !std::equal(buffer_a.begin(), buffer_a.begin() + count_a, buffer_b.begin())) {
      return false;
    }
    if (file_a.bad() || file_b.bad()) return false;
    if (file_a.eof() || file_b.eof() || count_a == 0) return true;
  }
}

std::string LocalStamp(int64_t unix_seconds) {
  char buffer[32] = "00000000-000000";
  if (auto local = platform::LocalCalendarTime(unix_seconds)) std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &*local);
  return buffer;
}

class Migration {
 public:
  Migration(const Profile& profile, int32_t keep_profile, const ProfileStore& store, int64_t now)
      : profile_(profile), keep_profile_(keep_profile), store_(store), now_(now) {}

  bool Item(const fs::path& source, const fs::path& relative, MigrationResult& result) {
    const fs::path destination = profile_.folder / relative;
    if (FolderHasFiles(destination)) {
      if (keep_profile_ == 1) return true;
      const auto backup_folder = BackupFolder(result.error);
      if (!backup_folder) return false;
      const fs::path backup = *backup_folder / relative;
      int32_t backed_up = 0;
      if (!CopyFolderTree(destination, backup, backed_up, result.error) ||
          !VerifyCopy(destination, backup, result.error)) {
        return false;
      }
      std::error_code ec;
      fs::remove_all(destination, ec);  // verified in the backup; a leftover is overwritten below
    }
    return CopyFolderTree(source, destination, result.files, result.error) &&
           VerifyCopy(source, destination, result.error);
  }

 private:
  // The backup folder of this migration, made when the first item is backed up. A second
  // migration within the same second gets a folder of its own instead of sharing this one.
  std::optional<fs::path> BackupFolder(std::string& error) {
    if (backup_folder_) return backup_folder_;
    const fs::path backups = store_.root / "backups";
    const std::string base = LocalStamp(now_) + " " + profile_.id;
    std::error_code ec;
    fs::create_directories(backups, ec);
    for (int attempt = 1; attempt < 1000; ++attempt) {
      const fs::path candidate = backups / (attempt == 1 ? base : base + " (" + std::to_string(attempt) + ")");
      if (fs::create_directory(candidate, ec)) {
        backup_folder_ = candidate;
        return backup_folder_;
      }
      if (ec) break;
    }
    error = backups.string() + ": " + (ec ? ec.message() : std::string("no free backup folder"));
    return std::nullopt;
  }

  const Profile& profile_;
  int32_t keep_profile_;
  const ProfileStore& store_;
  int64_t now_;
  std::optional<fs::path> backup_folder_;
};

}  // namespace

std::optional<ProfileDataLocation> ProfileDataFolder(const fs::path& user_data_folder) {
  return ProfileDataFolderIn(ReadProfileStore(), user_data_folder);
}

std::optional<ProfileDataLocation> ProfileDataFolderIn(const ProfileStore& store, const fs::path& user_data_folder) {
  const Profile* current = store.CurrentProfile();
  if (!current) return std::nullopt;
  if (InstallationMigrated(user_data_folder, store) || ScanInstallationData(user_data_folder).Empty()) {
    return ProfileDataLocation{current->folder, current->name};
  }
  return std::nullopt;
}

bool FolderHasFiles(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_directory(path, ec)) return false;
  fs::recursive_directory_iterator it(path, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (IsRealFile(*it)) return true;
  }
  return false;
}

InstallationData ScanInstallationData(const fs::path& folder) {
  InstallationData data;
  ListFolder(folder / kSavesFolderName, [&](const fs::directory_entry& entry) {
    if (IsTitleIdName(entry.path().filename().string()) && IsRealFolder(entry) && FolderHasFiles(entry.path())) {
      data.saves.push_back(entry.path());
    }
  });
  ListFolder(folder, [&](const fs::directory_entry& entry) {
    if (!IsTitleIdName(entry.path().filename().string()) || !IsRealFolder(entry)) return;
    const fs::path user = entry.path() / "profile" / "User";
    std::error_code ec;
    if (fs::is_symlink(entry.path() / "profile", ec) || fs::is_symlink(user, ec)) return;
    if (FolderHasFiles(user)) data.settings.push_back(user);
  });
  ListFolder(folder / "achievements", [&](const fs::directory_entry& entry) {
    const fs::path& path = entry.path();
    if (IsRealFile(entry) && path.extension() == ".toml" && IsTitleIdName(path.stem().string())) {
      data.achievements.push_back(path);
    }
  });
  return data;
}

bool InstallationMigrated(const fs::path& folder, const ProfileStore& store) {
  auto record = ReadTomlFile(folder / kRecordName);
  if (!record) return false;
  return store.FindProfile(ReadString(*record, "profile", "")) != nullptr;
}

bool ProfileHasSaves(const Profile& profile, const InstallationData& data) {
  for (const fs::path& save : data.saves) {
    if (FolderHasFiles(profile.folder / kSavesFolderName / save.filename())) return true;
  }
  for (const fs::path& user : data.settings) {
    const fs::path title = user.parent_path().parent_path().filename();
    if (FolderHasFiles(profile.folder / title / "profile")) return true;
  }
  return false;
}

bool VerifyCopy(const fs::path& source, const fs::path& destination, std::string& error) {
  std::error_code ec;
  fs::recursive_directory_iterator it(source, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!IsRealFile(*it)) continue;
    const fs::path copy = destination / it->path().lexically_relative(source);
    if (!SameContents(it->path(), copy)) {
      error = "check " + it->path().string() + ": the copy differs";
      return false;
    }
  }
  if (ec) {
    // Files that could not be visited were not checked: the copy cannot count as verified.
    error = "check " + source.string() + ": " + ec.message();
    return false;
  }
  return true;
}

std::string MigrationRecordText(const Profile& profile, int64_t date, int32_t files) {
  return "# This installation's saves, settings and achievements were copied into a profile of the launchers\n"
         "# (Quelbrin's profile_store.h); the game uses that profile's now. They stay here as they were.\n" +
         StringLine("profile", profile.id) + StringLine("folder", profile.folder.string()) +
         IntegerLine("date", date) + IntegerLine("files", files);
}

MigrationResult MigrateToProfile(const fs::path& folder, const InstallationData& data, const Profile& profile,
                                 int32_t keep_profile, const ProfileStore& store, std::string_view note) {
  MigrationResult result;
  if (store.read_only) {
    result.error = "the profiles were saved by a newer launcher";
    return result;
  }
  const int64_t now = platform::UnixTimeNow();
  Migration migration(profile, keep_profile, store, now);

  for (const fs::path& save : data.saves) {
    if (!migration.Item(save, fs::path(kSavesFolderName) / save.filename(), result)) return result;
  }
  for (const fs::path& user : data.settings) {
    const fs::path title = user.parent_path().parent_path().filename();
    if (!migration.Item(user, title / "profile", result)) return result;
  }
  for (const fs::path& file : data.achievements) {
    const fs::path destination = profile.folder / "achievements" / file.filename();
    AchievementUnlocks merged = ReadAchievementUnlocks(destination);
    for (const auto& [id, time] : ReadAchievementUnlocks(file)) {
      auto found = merged.find(id);
      // The earliest known unlock time wins; an unknown time (0) never replaces a known one.
      if (found == merged.end()) {
        merged.emplace(id, time);
      } else if (time != 0 && (found->second == 0 || time < found->second)) {
        found->second = time;
      }
    }
    if (!WriteFileReplacing(destination, UnlockFileText(merged))) {
      result.error = "write " + destination.string();
      return result;
    }
    ++result.files;
  }

  const fs::path record = folder / kRecordName;
  if (!WriteFileReplacing(record, MigrationRecordText(profile, now, result.files))) {
    result.error = "write " + record.string();
    return result;
  }
  if (!note.empty()) WriteFileReplacing(folder / kNoteName, "\xEF\xBB\xBF" + std::string(note));
  result.ok = true;
  result.error.clear();
  return result;
}

}  // namespace launcher
