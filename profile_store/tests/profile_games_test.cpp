#include "profile_store/profile_games.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_texture_host.h"
#include "profile_store/achievement_unlocks.h"
#include "test_support.h"

namespace launcher {
namespace {
namespace fs = std::filesystem;
using testing::FakeTextureHost;
using testing::ScopedEnvironment;
using testing::ScratchFolder;
using testing::WritePng;
using testing::WriteText;

void WriteExecutable(const fs::path& path) {
  WriteText(path, "#!/bin/sh\nexit 0\n");
  fs::permissions(path, fs::perms::owner_all);
}

// A store with two profiles and four registered games.
class ProfileGamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(root / "store.toml", "current = \"A\"\n");
    WriteText(root / "profiles" / "A" / "profile.toml", "created = 1\n");
    WriteText(root / "profiles" / "B" / "profile.toml", "created = 2\n");
    Register("5E31A0C4", 1, "");
    Register("00000001", 50, (scratch / "bin" / "one").string());
    Register("00000002", 50, (scratch / "bin").string());
    Register("00000003", 70, (scratch / "bin" / "link").string());
    WriteExecutable(scratch / "bin" / "one");
    fs::create_symlink(scratch / "bin" / "one", scratch / "bin" / "link");
    WritePng(root / "games" / "00000001" / "icon.png", 3, 3);
    WritePng(root / "games" / "00000002" / "icon.png", 1025, 1);
    WriteText(root / "games" / "5E31A0C4" / "achievements" / "5E31A0C4.info.toml",
              "[[achievements]]\nid = 1\ngamerscore = 10\nicon = \"5E31A0C4/1.png\"\n"
              "[[achievements]]\nid = 2\ngamerscore = 20\n"
              "[[achievements]]\nid = 7\ngamerscore = 5\n");
    WritePng(root / "games" / "5E31A0C4" / "achievements" / "5E31A0C4" / "1.png", 2, 2);
    WriteText(root / "profiles" / "A" / "achievements" / "5E31A0C4.toml", UnlockFileText({{1, 9}, {99, 9}}));
    WriteText(root / "profiles" / "B" / "achievements" / "5E31A0C4.toml", UnlockFileText({{2, 0}, {7, 4}}));
    WriteText(root / "profiles" / "A" / "games" / "00000001.toml", "seconds = 120\n[days]\n\"2024-01-07\" = 120\n");
    store = ReadProfileStoreAt(root);
  }
  void Register(const std::string& title, int64_t seen, const std::string& launcher_path) {
    WriteText(root / "games" / title / "game.toml",
              "name = \"Game " + title + "\"\nseen = " + std::to_string(seen) + "\nlauncher = \"" + launcher_path + "\"\n");
  }
  std::vector<uint32_t> Titles(const std::vector<ProfileGame>& games) {
    std::vector<uint32_t> titles;
    for (const ProfileGame& game : games) titles.push_back(game.title_id);
    return titles;
  }

  ScratchFolder scratch;
  fs::path root = scratch / "store";
  ProfileStore store;
};

TEST_F(ProfileGamesTest, GathersTheCurrentProfilesGames) {
  const ProfileGamesRead read = ReadProfileGames(store, 1);
  EXPECT_THAT(Titles(read.games), ::testing::ElementsAre(0x5E31A0C4, 3, 1, 2));
  const ProfileGame& this_game = read.games[0];
  EXPECT_TRUE(this_game.this_game);
  ASSERT_TRUE(this_game.achievements);
  EXPECT_EQ(this_game.achievements->unlocked_count, 1);
  EXPECT_EQ(this_game.achievements->achievements[0].unlocked_at, 9);
  EXPECT_FALSE(this_game.launcher_available);
  const ProfileGame& one = read.games[2];
  EXPECT_EQ(one.play.seconds, 120);
  EXPECT_TRUE(one.icon_image);
  EXPECT_TRUE(one.launcher_available);
  EXPECT_FALSE(one.achievements);
  EXPECT_FALSE(read.games[3].icon_image) << "a picture wider than 1,024 pixels";
  EXPECT_FALSE(read.games[3].launcher_available) << "a folder";
  EXPECT_FALSE(read.games[1].launcher_available) << "a link";
  // An unlock whose id the description no longer has earns nothing.
  EXPECT_EQ(read.gamerscore_by_profile, (std::map<std::string, int32_t>{{"A", 10}, {"B", 25}}));
}

TEST_F(ProfileGamesTest, EqualSeenKeepsTheRegistryOrder) {
  Register("00000003", 50, "");
  std::vector<uint32_t> registry;
  for (const RegisteredGame& game : ReadGameRegistry(store)) {
    if (game.title_id != 0x5E31A0C4) registry.push_back(game.title_id);
  }
  std::vector<uint32_t> expected = {0x5E31A0C4};
  expected.insert(expected.end(), registry.begin(), registry.end());
  EXPECT_EQ(Titles(ReadProfileGames(store, 1).games), expected);
}

TEST_F(ProfileGamesTest, ScoresFromAnotherProgramsFilesStopAtTheirLimit) {
  WriteText(root / "games" / "00000001" / "achievements" / "00000001.info.toml",
            "[[achievements]]\nid = 1\ngamerscore = 2147483647\n"
            "[[achievements]]\nid = 2\ngamerscore = 2147483647\n");
  WriteText(root / "profiles" / "A" / "achievements" / "00000001.toml", UnlockFileText({{1, 5}, {2, 5}}));
  const ProfileGamesRead read = ReadProfileGames(store, 1);
  EXPECT_EQ(read.gamerscore_by_profile.at("A"), INT32_MAX);
  const AchievementTotals totals = CountAchievements(read.games);
  EXPECT_EQ(totals.unlocked_gamerscore, INT32_MAX);
  EXPECT_EQ(totals.total_gamerscore, INT32_MAX);
}

TEST_F(ProfileGamesTest, EmptyRegistryGivesEveryProfileZero) {
  fs::remove_all(root / "games");
  const ProfileGamesRead read = ReadProfileGames(store, 1);
  EXPECT_TRUE(read.games.empty());
  EXPECT_EQ(read.gamerscore_by_profile, (std::map<std::string, int32_t>{{"A", 0}, {"B", 0}}));
}

TEST_F(ProfileGamesTest, PollTakesTheResultAndManagesTextures) {
  FakeTextureHost host;
  ProfileGames games;
  uint64_t index = 9;
  EXPECT_FALSE(games.Poll(host, index, 0));
  ASSERT_TRUE(games.Load(store, 1));
  ASSERT_TRUE(games.Load(store, 1));  // replaces the first, which is dropped
  EXPECT_TRUE(games.Busy());
  while (!games.Poll(host, index, 1704628800)) {
  }
  EXPECT_FALSE(games.Busy());
  EXPECT_EQ(index, 0u);
  ASSERT_EQ(games.games().size(), 4u);
  EXPECT_EQ(host.created, 1);  // the one decodable game icon
  EXPECT_NE(games.games()[2].icon_texture, nullptr);
  EXPECT_FALSE(games.games()[2].icon_image);
  EXPECT_EQ(games.games()[0].achievement_icons.size(), 3u);
  EXPECT_EQ(games.activity().total_seconds, 120);

  const TextureHandle icon = games.GameAchievementIcon(0, 0, host);
  EXPECT_NE(icon, nullptr);
  EXPECT_EQ(games.GameAchievementIcon(0, 0, host), icon);
  EXPECT_EQ(games.GameAchievementIcon(0, 1, host), nullptr);  // no picture
  EXPECT_EQ(games.GameAchievementIcon(0, 3, host), nullptr);
  EXPECT_EQ(games.GameAchievementIcon(7, 0, host), nullptr);
  EXPECT_EQ(host.created, 2);

  const AchievementTotals totals = CountAchievements(games.games());
  EXPECT_EQ(totals.games, 4);
  EXPECT_EQ(totals.achievements, 3);
  EXPECT_EQ(totals.unlocked, 1);
  EXPECT_EQ(totals.unlocked_gamerscore, 10);
  EXPECT_EQ(totals.total_gamerscore, 35);

  // A new result releases every texture of the list it replaces.
  ASSERT_TRUE(games.Load(store, 1));
  while (!games.Poll(host, index, 1704628800)) {
  }
  EXPECT_EQ(host.alive.size(), 1u);
  games.ReleaseTextures(host);
  EXPECT_TRUE(host.alive.empty());

  ProfileStore without_profiles;
  EXPECT_FALSE(games.Load(without_profiles, 1));
}

ProfileGame GameWithDays(int64_t seconds, std::map<std::string, int64_t> days) {
  ProfileGame game;
  game.play.seconds = seconds;
  game.play.days = std::move(days);
  return game;
}

TEST(ComputeActivity, StreaksAndTheWeek) {
  ScopedEnvironment tz("TZ", "UTC0");
  const int64_t sunday = 1704628800;  // 2024-01-07 12:00, a Sunday
  const int64_t monday = 1704110400;  // 2024-01-01 12:00, a Monday
  const struct {
    const char* what;
    int64_t now;
    std::map<std::string, int64_t> days;
    int32_t current;
    int32_t best;
    int32_t weekday;
    std::array<int64_t, 7> week;
  } cases[] = {
      {"four days to today", sunday, {{"2024-01-07", 1}, {"2024-01-06", 2}, {"2024-01-05", 3}, {"2024-01-04", 4}}, 4, 4, 6,
       {0, 0, 0, 4, 3, 2, 1}},
      {"only yesterday", sunday, {{"2024-01-06", 5}}, 1, 1, 6, {0, 0, 0, 0, 0, 5, 0}},
      {"ended two days ago", sunday, {{"2024-01-05", 1}, {"2024-01-04", 1}, {"2024-01-03", 1}, {"2023-12-01", 1}}, 0, 3, 6,
       {0, 0, 1, 1, 1, 0, 0}},
      {"not dates and no time", sunday, {{"someday", 50}, {"2024-01-07", 0}, {"2024-01-06", -4}, {"2024-1-2", 7}}, 0, 1, 6,
       {0, 7, 0, 0, 0, 0, 0}},
      {"monday", monday, {{"2024-01-01", 9}, {"2023-12-31", 1}}, 2, 2, 0, {9, 0, 0, 0, 0, 0, 0}},
      {"nothing", sunday, {}, 0, 0, 6, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const ProfileActivity activity = ComputeActivity({GameWithDays(300, c.days), GameWithDays(0, {})}, c.now);
    EXPECT_EQ(activity.current_streak, c.current) << c.what;
    EXPECT_EQ(activity.best_streak, c.best) << c.what;
    EXPECT_EQ(activity.today_weekday, c.weekday) << c.what;
    EXPECT_EQ(activity.week, c.week) << c.what;
    int64_t week_total = 0;
    for (int64_t seconds : c.week) week_total += seconds;
    EXPECT_EQ(activity.week_total, week_total) << c.what;
    EXPECT_EQ(activity.total_seconds, 300) << c.what;
    EXPECT_EQ(activity.games_played, 1) << c.what;
  }
  const ProfileActivity huge = ComputeActivity(
      {GameWithDays(INT64_MAX, {{"2024-01-07", INT64_MAX}}), GameWithDays(INT64_MAX, {{"2024-01-07", INT64_MAX}}),
       GameWithDays(1, {{"2024-01-06", INT64_MAX}})},
      sunday);
  EXPECT_EQ(huge.total_seconds, INT64_MAX);
  EXPECT_EQ(huge.week[6], INT64_MAX);
  EXPECT_EQ(huge.week_total, INT64_MAX);
  EXPECT_EQ(CivilDayNumber(1970, 1, 1), 0);
  EXPECT_EQ(CivilDayNumber(2024, 1, 1), 19723);
  EXPECT_EQ(CivilDayNumber(1969, 12, 31), -1);
}

}  // namespace
}  // namespace launcher
