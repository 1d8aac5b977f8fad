// This game's achievements as the launcher reads them: the description beside the launcher, the
// unlocks, the game's icon from its art package or the achievements' title.png.
#include <gtest/gtest.h>

#include "content/achievements_reader.h"
#include "content_package_writer.h"
#include "image.h"
#include "test_folder.h"

namespace launcher {
namespace {

using test::TestFolder;
using test::WriteFile;

constexpr const char* kDescription = R"(default_language = "en"
[[achievements]]
id = 1
gamerscore = 10
flags = 8
label = { en = "Cast off", de = "Leinen los" }
description = { en = "Leave the harbour." }
unachieved_description = { en = "Leave the harbour?" }

[[achievements]]
id = 2
gamerscore = 20.0
flags = 0
label = { en = "Secret shore" }

[[achievements]]
id = 3
gamerscore = 30
flags = 8
label = { en = "Storm rider" }
)";

TEST(AchievementsReader, ReadsTheDescriptionBesideTheLauncherWithItsUnlocks) {
  TestFolder dir;
  const auto folder = dir.path() / "userdata" / "achievements";
  std::filesystem::create_directories(folder);
  WriteFile(folder / "5E31A0C4.info.toml", kDescription);
  WriteFile(folder / "5E31A0C4.toml", "[unlocked]\n1 = { filetime = 133538400000000000 }\n2 = {}\n");
  EXPECT_EQ(AchievementsInfoPath(dir.path()), folder);

  const auto info = ReadAchievementsInfo(dir.path(), 3);
  ASSERT_TRUE(info.has_value());
  ASSERT_EQ(info->achievements.size(), 3u);
  EXPECT_EQ(info->achievements[0].label, "Leinen los");
  EXPECT_EQ(info->achievements[0].unlocked_at, 133538400000000000);
  EXPECT_EQ(info->achievements[1].unlocked_at, 1);
  EXPECT_EQ(info->achievements[1].gamerscore, 20);
  EXPECT_EQ(info->achievements[2].unlocked_at, 0);
  EXPECT_EQ(info->unlocked_count, 2);
  EXPECT_EQ(info->unlocked_gamerscore, 30);
  EXPECT_EQ(info->total_gamerscore, 60);
}

TEST(AchievementsReader, NoDescriptionNoIconAndAWriterThatCannotStart) {
  TestFolder dir;
  EXPECT_EQ(AchievementsInfoPath(dir.path()), dir.path() / "userdata" / "achievements");
  EXPECT_FALSE(ReadAchievementsInfo(dir.path(), 1).has_value());
  EXPECT_FALSE(LoadGameIcon(dir.path()).has_value());
  EXPECT_FALSE(RunAchievementsCacheWriter(dir.path(), dir.path() / "missing"));
}

TEST(AchievementsReader, TheGameIconComesFromTheArtPackageFirst) {
  TestFolder dir;
  const Image red{{255, 0, 0, 255}, 1, 1}, blue{{0, 0, 255, 255}, 1, 1};
  const auto titleFolder = dir.path() / "userdata" / "achievements" / "5E31A0C4";
  std::filesystem::create_directories(titleFolder);
  ASSERT_TRUE(SavePng(titleFolder / "title.png", blue));
  auto icon = LoadGameIcon(dir.path());
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->pixels, blue.pixels);

  std::filesystem::create_directories(dir.path() / "assets");
  WriteFile(dir.path() / "assets" / "default.xex", "x");
  ASSERT_TRUE(SavePng(dir.path() / "red.png", red));
  test::PackageHeader art;
  art.titleThumbnail = test::ReadFile(dir.path() / "red.png");
  test::WritePackage(dir.path() / "assets" / "nxeart", art);
  icon = LoadGameIcon(dir.path());
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->pixels, red.pixels);
  EXPECT_EQ(icon->width, 1);
}

}  // namespace
}  // namespace launcher
