#include "profile_store/achievement_unlocks.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace launcher {
namespace {
namespace fs = std::filesystem;
using testing::Golden;
using testing::ReadText;
using testing::ScratchFolder;
using testing::StoreAt;
using testing::WriteText;

constexpr uint32_t kTitle = 0x5E31A0C4;

TEST(AchievementUnlocks, PathsNameTheTitleInUpperCaseHex) {
  Profile profile;
  profile.folder = "/store/profiles/P";
  EXPECT_EQ(AchievementUnlocksPath(profile, 0xabc), fs::path("/store/profiles/P/achievements/00000ABC.toml"));
  EXPECT_EQ(StoreAt("/store").GameAchievementsFolder(kTitle), fs::path("/store/games/5E31A0C4/achievements"));
}

TEST(AchievementUnlocks, FileIsWrittenInTheRuntimesForm) {
  const AchievementUnlocks unlocks{{4000000000u, -3}, {7, 0}, {1, 133000000000000000}};
  EXPECT_EQ(UnlockFileText(unlocks), Golden("unlocks.toml"));
  EXPECT_EQ(UnlockFileText({}), "# Achievement unlock state - managed by ViRArud runtime\n\n");
  ScratchFolder scratch;
  WriteText(scratch / "u.toml", Golden("unlocks.toml"));
  EXPECT_EQ(ReadAchievementUnlocks(scratch / "u.toml"), unlocks);
}

TEST(AchievementUnlocks, ReadingRulesForKeysAndTimes) {
  const struct { const char* body; AchievementUnlocks expected; } cases[] = {
      {"[unlocked.0]\nfiletime = 5\n", {}},
      {"[unlocked.abc]\nfiletime = 5\n", {}},
      {"[unlocked.12abc]\nfiletime = 5\n", {{12, 5}}},
      {"[unlocked.\"4294967296\"]\nfiletime = 5\n", {}},
      {"[unlocked.3]\nfiletime = 3.0\n", {{3, 3}}},
      {"[unlocked.3]\nfiletime = 1.5\n", {{3, 0}}},
      {"[unlocked.3]\nfiletime = true\n", {{3, 1}}},
      {"[unlocked.3]\nfiletime = \"9\"\n", {{3, 0}}},
      {"[unlocked.3]\n", {{3, 0}}},
      {"[unlocked]\n3 = 77\n", {{3, 0}}},
      {"unlocked = 5\n", {}},
      {"[other.3]\nfiletime = 1\n", {}},
      {"not toml [", {}},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch;
    WriteText(scratch / "u.toml", c.body);
    EXPECT_EQ(ReadAchievementUnlocks(scratch / "u.toml"), c.expected) << c.body;
  }
  EXPECT_TRUE(ReadAchievementUnlocks("/nonexistent/u.toml").empty());
}

TEST(CopyFolderTree, CopiesFilesAndFoldersButNoLinks) {
  ScratchFolder scratch;
  WriteText(scratch / "from" / "a.png", "A");
  WriteText(scratch / "from" / "sub" / "b.png", "B");
  fs::create_directories(scratch / "from" / "empty");
  WriteText(scratch / "outside" / "secret.txt", "S");
  fs::create_symlink(scratch / "outside" / "secret.txt", scratch / "from" / "link.txt");
  fs::create_directory_symlink(scratch / "outside", scratch / "from" / "linked_folder");
  fs::create_symlink(scratch / "nowhere", scratch / "from" / "dangling");
  WriteText(scratch / "to" / "a.png", "old");

  int32_t files = 10;
  std::string error;
  ASSERT_TRUE(CopyFolderTree(scratch / "from", scratch / "to", files, error)) << error;
  EXPECT_EQ(files, 12);
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(ReadText(scratch / "to" / "a.png"), "A");
  EXPECT_EQ(ReadText(scratch / "to" / "sub" / "b.png"), "B");
  EXPECT_TRUE(fs::is_directory(scratch / "to" / "empty"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "to" / "link.txt")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "to" / "linked_folder")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "to" / "dangling")));
}

TEST(CopyFolderTree, ReportsTheFirstFailure) {
  ScratchFolder scratch;
  int32_t files = 0;
  std::string error;
  EXPECT_FALSE(CopyFolderTree(scratch / "missing", scratch / "to", files, error));
  EXPECT_EQ(error.rfind((scratch / "missing").string() + ": ", 0), 0u) << error;

  // A file in the way of a folder of the copy.
  WriteText(scratch / "from" / "a" / "x.png", "X");
  WriteText(scratch / "to2" / "a", "a file where a folder belongs");
  error.clear();
  EXPECT_FALSE(CopyFolderTree(scratch / "from", scratch / "to2", files, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(files, 0);
}

class CopyAchievementsInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(source / "5E31A0C4.info.toml", "achievements = []\n");
    WriteText(source / "5E31A0C4" / "1.png", "one");
    WriteText(source / "5E31A0C4" / "title.png", "title");
  }
  fs::path Destination() const { return scratch / "store" / "games" / "5E31A0C4" / "achievements"; }

  ScratchFolder scratch;
  fs::path source = scratch / "userdata" / "achievements";
  ProfileStore store = StoreAt(scratch / "store");
};

TEST_F(CopyAchievementsInfoTest, CopiesDescriptionAndIcons) {
  ASSERT_TRUE(store.CopyAchievementsInfo(kTitle, source));
  EXPECT_EQ(ReadText(Destination() / "5E31A0C4.info.toml"), "achievements = []\n");
  EXPECT_EQ(ReadText(Destination() / "5E31A0C4" / "1.png"), "one");
  EXPECT_EQ(ReadText(Destination() / "5E31A0C4" / "title.png"), "title");
}

TEST_F(CopyAchievementsInfoTest, ADestinationAtLeastAsNewIsLeftAlone) {
  WriteText(Destination() / "5E31A0C4.info.toml", "mine");
  const auto now = fs::last_write_time(source / "5E31A0C4.info.toml");
  for (const auto destination_time : {now, now + std::chrono::hours(1)}) {
    fs::last_write_time(Destination() / "5E31A0C4.info.toml", destination_time);
    EXPECT_TRUE(store.CopyAchievementsInfo(kTitle, source));
    EXPECT_EQ(ReadText(Destination() / "5E31A0C4.info.toml"), "mine");
  }
  fs::last_write_time(Destination() / "5E31A0C4.info.toml", now - std::chrono::hours(1));
  EXPECT_TRUE(store.CopyAchievementsInfo(kTitle, source));
  EXPECT_EQ(ReadText(Destination() / "5E31A0C4.info.toml"), "achievements = []\n");
}

TEST_F(CopyAchievementsInfoTest, IconFolderThatIsALinkIsNotCopied) {
  fs::rename(source / "5E31A0C4", scratch / "elsewhere");
  fs::create_directory_symlink(scratch / "elsewhere", source / "5E31A0C4");
  ASSERT_TRUE(store.CopyAchievementsInfo(kTitle, source));
  EXPECT_TRUE(fs::exists(Destination() / "5E31A0C4.info.toml"));
  EXPECT_FALSE(fs::exists(Destination() / "5E31A0C4"));
}

TEST_F(CopyAchievementsInfoTest, AnIconThatCannotBeCopiedStopsTheDescription) {
  // A folder where the icon's copy belongs makes that one copy fail.
  fs::create_directories(Destination() / "5E31A0C4" / "title.png" / "inner");
  EXPECT_FALSE(store.CopyAchievementsInfo(kTitle, source));
  EXPECT_FALSE(fs::exists(Destination() / "5E31A0C4.info.toml"));
}

TEST_F(CopyAchievementsInfoTest, RefusedWithoutSourceOrWhenReadOnly) {
  EXPECT_FALSE(store.CopyAchievementsInfo(0x12345678, source));
  EXPECT_FALSE(fs::exists(scratch / "store"));
  ProfileStore read_only = store;
  read_only.read_only = true;
  EXPECT_FALSE(read_only.CopyAchievementsInfo(kTitle, source));
  EXPECT_FALSE(fs::exists(scratch / "store"));
}

}  // namespace
}  // namespace launcher
