#include "profile_store/saves_migration.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "profile_store/achievement_unlocks.h"
#include "test_support.h"

namespace launcher {
namespace {
namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using testing::Golden;
using testing::ReadText;
using testing::ScopedEnvironment;
using testing::ScratchFolder;
using testing::WriteText;

const std::string kSaves = kSavesFolderName;

std::vector<std::string> Names(const std::vector<fs::path>& paths, const fs::path& base) {
  std::vector<std::string> names;
  for (const fs::path& path : paths) names.push_back(path.lexically_relative(base).string());
  return names;
}

TEST(SavesMigration, RecordIsWrittenInItsForm) {
  Profile profile;
  profile.id = "00000000000000A1";
  profile.folder = "/store/profiles/00000000000000A1";
  EXPECT_EQ(MigrationRecordText(profile, 1700000000, 4), Golden("profile_migration.toml"));
}

TEST(ScanInstallationData, ListsOnlyTitlesThatHoldFiles) {
  ScratchFolder scratch;
  const fs::path data = scratch / "userdata";
  WriteText(data / kSaves / "5E31A0C4" / "slot1" / "save.bin", "S");
  WriteText(data / kSaves / "abcdef01" / "save.bin", "s");
  fs::create_directories(data / kSaves / "00000001" / "empty" / "deeper");
  WriteText(data / kSaves / "5E31A0C" / "save.bin", "seven digits");
  WriteText(data / kSaves / "5E31A0C40" / "save.bin", "nine digits");
  WriteText(scratch / "elsewhere" / "save.bin", "outside");
  fs::create_directory_symlink(scratch / "elsewhere", data / kSaves / "00000002");
  WriteText(data / "5E31A0C4" / "profile" / "User" / "settings.bin", "U");
  fs::create_directories(data / "00000003" / "profile" / "User");
  WriteText(data / "logs" / "profile" / "User" / "x", "not a title");
  WriteText(data / "achievements" / "5E31A0C4.toml", "");
  WriteText(data / "achievements" / "5E31A0C4.info.toml", "");
  WriteText(data / "achievements" / "00000004.TOML", "");
  WriteText(data / "achievements" / "notatitle.toml", "");
  fs::create_directories(data / "achievements" / "00000005.toml");

  const InstallationData found = ScanInstallationData(data);
  EXPECT_THAT(Names(found.saves, data), UnorderedElementsAre(kSaves + "/5E31A0C4", kSaves + "/abcdef01"));
  EXPECT_THAT(Names(found.settings, data), ElementsAre("5E31A0C4/profile/User"));
  EXPECT_THAT(Names(found.achievements, data), ElementsAre("achievements/5E31A0C4.toml"));
  EXPECT_TRUE(ScanInstallationData(scratch / "missing").Empty());
}

TEST(FolderHasFiles, CountsRealFilesOnly) {
  ScratchFolder scratch;
  fs::create_directories(scratch / "empty" / "a" / "b");
  WriteText(scratch / "deep" / "a" / "b" / "f", "x");
  WriteText(scratch / "file", "x");
  fs::create_directories(scratch / "links");
  fs::create_symlink(scratch / "file", scratch / "links" / "f");
  fs::create_directory_symlink(scratch / "deep", scratch / "links_to_folder");
  EXPECT_FALSE(FolderHasFiles(scratch / "empty"));
  EXPECT_TRUE(FolderHasFiles(scratch / "deep"));
  EXPECT_FALSE(FolderHasFiles(scratch / "file"));
  EXPECT_FALSE(FolderHasFiles(scratch / "missing"));
  EXPECT_FALSE(FolderHasFiles(scratch / "links"));
  EXPECT_TRUE(FolderHasFiles(scratch / "links_to_folder"));  // the path itself is followed
}

TEST(VerifyCopy, FindsEveryDifference) {
  ScratchFolder scratch;
  const std::string big(200000, 'x');
  WriteText(scratch / "from" / "a" / "big.bin", big);
  WriteText(scratch / "from" / "small.bin", "small");
  const struct { const char* what; std::string big_copy; bool write_small; bool ok; } cases[] = {
      {"identical", big, true, true},
      {"last byte differs", big.substr(0, big.size() - 1) + "y", true, false},
      {"shorter", big.substr(1), true, false},
      {"missing", big, false, false},
  };
  for (const auto& c : cases) {
    const fs::path to = scratch / c.what;
    WriteText(to / "a" / "big.bin", c.big_copy);
    WriteText(to / "extra.bin", "only in the copy");
    if (c.write_small) WriteText(to / "small.bin", "small");
    std::string error;
    EXPECT_EQ(VerifyCopy(scratch / "from", to, error), c.ok) << c.what;
    EXPECT_EQ(error.empty(), c.ok) << c.what;
    if (!c.ok) {
      EXPECT_THAT(error, ::testing::MatchesRegex("check .*/from/.*: the copy differs")) << c.what;
    }
  }
  // A source that cannot be walked has not been checked.
  std::string error;
  EXPECT_FALSE(VerifyCopy(scratch / "no such folder", scratch / "identical", error));
  EXPECT_THAT(error, ::testing::StartsWith("check " + (scratch / "no such folder").string() + ": "));
}

// An installation and a store with one profile.
class MigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(store_root / "store.toml", "current = \"PROFILE\"\n");
    WriteText(store_root / "profiles" / "PROFILE" / "profile.toml", "name = \"Mira\"\ncreated = 1\n");
    WriteText(store_root / "profiles" / "OTHER" / "profile.toml", "name = \"Other\"\ncreated = 2\n");
    WriteText(data / kSaves / "5E31A0C4" / "slot1.bin", "installation save");
    WriteText(data / kSaves / "5E31A0C4" / "sub" / "slot2.bin", "installation save 2");
    WriteText(data / "5E31A0C4" / "profile" / "User" / "settings.bin", "installation settings");
    Reload();
  }
  void Reload() { store = ReadProfileStoreAt(store_root); }
  const Profile& Current() const { return *store.CurrentProfile(); }
  fs::path ProfileFolder() const { return store_root / "profiles" / "PROFILE"; }
  MigrationResult Migrate(int32_t keep_profile, std::string_view note = "note\r\n") {
    return MigrateToProfile(data, ScanInstallationData(data), Current(), keep_profile, store, note);
  }
  std::vector<fs::path> Backups() const {
    std::vector<fs::path> folders;
    std::error_code ec;
    for (fs::directory_iterator it(store_root / "backups", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      folders.push_back(it->path());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
  }

  ScratchFolder scratch;
  fs::path store_root = scratch / "store";
  fs::path data = scratch / "userdata";
  ProfileStore store;
};

TEST_F(MigrationTest, CopiesEverythingAndLeavesRecordAndNote) {
  WriteText(data / "achievements" / "5E31A0C4.toml", UnlockFileText({{1, 100}, {2, 0}}));
  const InstallationData scanned = ScanInstallationData(data);
  EXPECT_FALSE(ProfileHasSaves(Current(), scanned));
  EXPECT_FALSE(InstallationMigrated(data, store));
  EXPECT_FALSE(ProfileDataFolderIn(store, data));

  const MigrationResult result = Migrate(0);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.files, 4);
  EXPECT_EQ(ReadText(ProfileFolder() / kSaves / "5E31A0C4" / "sub" / "slot2.bin"), "installation save 2");
  EXPECT_EQ(ReadText(ProfileFolder() / "5E31A0C4" / "profile" / "settings.bin"), "installation settings");
  EXPECT_EQ(ReadAchievementUnlocks(ProfileFolder() / "achievements" / "5E31A0C4.toml"),
            (AchievementUnlocks{{1, 100}, {2, 0}}));
  EXPECT_EQ(ReadText(data / "SAVES MOVED.txt"), "\xEF\xBB\xBFnote\r\n");
  EXPECT_THAT(ReadText(data / "profile_migration.toml"), ::testing::HasSubstr("profile = \"PROFILE\"\n"));
  EXPECT_THAT(ReadText(data / "profile_migration.toml"), ::testing::HasSubstr("files = 4\n"));
  // The installation keeps its files; it now counts as moved.
  EXPECT_EQ(ReadText(data / kSaves / "5E31A0C4" / "slot1.bin"), "installation save");
  EXPECT_TRUE(InstallationMigrated(data, store));
  const auto location = ProfileDataFolderIn(store, data);
  ASSERT_TRUE(location);
  EXPECT_EQ(location->folder, ProfileFolder());
  EXPECT_EQ(location->name, "Mira");
  EXPECT_TRUE(Backups().empty());
}

TEST_F(MigrationTest, KeepingTheProfilesItemsLeavesThemOutButMigratesTheRest) {
  WriteText(ProfileFolder() / kSaves / "5E31A0C4" / "mine.bin", "profile save");
  WriteText(data / "achievements" / "5E31A0C4.toml", UnlockFileText({{1, 100}}));
  EXPECT_TRUE(ProfileHasSaves(Current(), ScanInstallationData(data)));
  const MigrationResult result = Migrate(1, "");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.files, 2);  // the settings file and the unlock file
  EXPECT_FALSE(fs::exists(ProfileFolder() / kSaves / "5E31A0C4" / "slot1.bin"));
  EXPECT_EQ(ReadText(ProfileFolder() / kSaves / "5E31A0C4" / "mine.bin"), "profile save");
  EXPECT_EQ(ReadText(ProfileFolder() / "5E31A0C4" / "profile" / "settings.bin"), "installation settings");
  EXPECT_TRUE(fs::exists(data / "profile_migration.toml"));
  EXPECT_FALSE(fs::exists(data / "SAVES MOVED.txt"));
}

TEST_F(MigrationTest, KeepingTheInstallationsItemsBacksUpThoseOfTheProfile) {
  WriteText(ProfileFolder() / "5E31A0C4" / "profile" / "old_settings.bin", "profile settings");
  EXPECT_TRUE(ProfileHasSaves(Current(), ScanInstallationData(data)));
  const MigrationResult result = Migrate(0);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.files, 3);
  EXPECT_FALSE(fs::exists(ProfileFolder() / "5E31A0C4" / "profile" / "old_settings.bin"));
  EXPECT_EQ(ReadText(ProfileFolder() / "5E31A0C4" / "profile" / "settings.bin"), "installation settings");
  const auto backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_THAT(backups[0].filename().string(), ::testing::MatchesRegex("[0-9]{8}-[0-9]{6} PROFILE"));
  EXPECT_EQ(ReadText(backups[0] / "5E31A0C4" / "profile" / "old_settings.bin"), "profile settings");
}

TEST_F(MigrationTest, TwoMigrationsInOneSecondKeepBothBackups) {
  WriteText(ProfileFolder() / kSaves / "5E31A0C4" / "slot1.bin", "first profile save");
  ASSERT_TRUE(Migrate(0).ok);
  WriteText(ProfileFolder() / kSaves / "5E31A0C4" / "slot1.bin", "second profile save");
  ASSERT_TRUE(Migrate(0).ok);
  const auto backups = Backups();
  ASSERT_EQ(backups.size(), 2u);
  std::vector<std::string> saved;
  for (const fs::path& backup : backups) saved.push_back(ReadText(backup / kSaves / "5E31A0C4" / "slot1.bin"));
  EXPECT_THAT(saved, UnorderedElementsAre("first profile save", "second profile save"));
}

TEST_F(MigrationTest, UnlockTimesKeepTheEarliestKnownTime) {
  WriteText(data / "achievements" / "5E31A0C4.toml", UnlockFileText({{1, 100}, {2, 100}, {3, 0}, {4, 0}, {5, 7}}));
  WriteText(ProfileFolder() / "achievements" / "5E31A0C4.toml", UnlockFileText({{1, 50}, {2, 0}, {3, 50}, {6, 9}}));
  ASSERT_TRUE(Migrate(0).ok);
  EXPECT_EQ(ReadAchievementUnlocks(ProfileFolder() / "achievements" / "5E31A0C4.toml"),
            (AchievementUnlocks{{1, 50}, {2, 100}, {3, 50}, {4, 0}, {5, 7}, {6, 9}}));
}

TEST_F(MigrationTest, FailurePartWayKeepsWhatWasCopiedAndWritesNoRecord) {
  WriteText(data / kSaves / "0000BEEF" / "save.bin", "second title");
  // The profile cannot take the settings: a file stands where their folder belongs.
  WriteText(ProfileFolder() / "5E31A0C4", "in the way");
  const MigrationResult result = Migrate(0);
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.error, ::testing::HasSubstr("5E31A0C4"));
  EXPECT_EQ(ReadText(ProfileFolder() / kSaves / "5E31A0C4" / "slot1.bin"), "installation save");
  EXPECT_FALSE(fs::exists(data / "profile_migration.toml"));
  EXPECT_FALSE(fs::exists(data / "SAVES MOVED.txt"));
  EXPECT_FALSE(ProfileDataFolderIn(store, data));
  // Next time the copied items count as the profile's own.
  EXPECT_TRUE(ProfileHasSaves(Current(), ScanInstallationData(data)));
}

TEST_F(MigrationTest, ReadOnlyStoreTouchesNothing) {
  store.read_only = true;
  const MigrationResult result = Migrate(0);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "the profiles were saved by a newer launcher");
  EXPECT_FALSE(fs::exists(ProfileFolder() / kSaves));
  EXPECT_FALSE(fs::exists(data / "profile_migration.toml"));
}

TEST_F(MigrationTest, WhereTheInstallationsDataLives) {
  ScopedEnvironment root("TARVOSIN_RECOMPS_DIR", store_root.string());
  // Data not moved yet.
  EXPECT_FALSE(ProfileDataFolder(data));
  // A record naming a profile that no longer exists: still not moved.
  WriteText(data / "profile_migration.toml", "profile = \"GONE\"\n");
  EXPECT_FALSE(ProfileDataFolder(data));
  // A record naming another profile than the current one: the current one holds the data.
  WriteText(data / "profile_migration.toml", "profile = \"OTHER\"\n");
  auto location = ProfileDataFolder(data);
  ASSERT_TRUE(location);
  EXPECT_EQ(location->folder, ProfileFolder());
  // A store written by a newer launcher still answers.
  WriteText(store_root / "store.toml", "schema = 2\ncurrent = \"OTHER\"\n");
  location = ProfileDataFolder(data);
  ASSERT_TRUE(location);
  EXPECT_EQ(location->name, "Other");
  // An installation without data uses the current profile from the start.
  EXPECT_TRUE(ProfileDataFolder(scratch / "fresh_install"));
  // No profiles at all: nothing.
  fs::remove_all(store_root / "profiles");
  EXPECT_FALSE(ProfileDataFolder(scratch / "fresh_install"));
}

}  // namespace
}  // namespace launcher
