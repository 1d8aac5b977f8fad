#include "profile_store/game_registry.h"

#include <algorithm>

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

TEST(GameRegistry, GameFileIsWrittenInTheSharedForm) {
  ScratchFolder scratch;
  RegisteredGame game;
  game.title_id = 0x5E31A0C4;
  game.name = "Veskara";
  game.accent = 0xE8B04B;
  game.icon = "<circle cx='12' cy='5' r='2'/><path d='M12 7v14'/>";
  game.launcher = "/opt/games/Veskara Launcher";
  game.version = "0.4.0";
  game.seen = 1700000123;
  ASSERT_TRUE(StoreAt(scratch.path()).RegisterGame(game));
  EXPECT_EQ(ReadText(scratch / "games" / "5E31A0C4" / "game.toml"), Golden("game.toml"));

  const auto games = ReadGameRegistry(StoreAt(scratch.path()));
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].title_id, 0x5E31A0C4u);
  EXPECT_EQ(games[0].name, "Veskara");
  EXPECT_EQ(games[0].accent, 0xE8B04Bu);
  EXPECT_EQ(games[0].icon, game.icon);
  EXPECT_EQ(games[0].launcher, game.launcher);
  EXPECT_EQ(games[0].version, "0.4.0");
  EXPECT_EQ(games[0].seen, 1700000123);
  EXPECT_EQ(games[0].folder, scratch / "games" / "5E31A0C4");
  EXPECT_TRUE(games[0].icon_file.empty());
}

TEST(GameRegistry, RegistryNamesMustBeEightHexDigits) {
  const struct { const char* folder; bool listed; uint32_t title_id; } cases[] = {
      {"5E31A0C4", true, 0x5E31A0C4}, {"abcdef01", true, 0xABCDEF01}, {"5E31A0C", false, 0},
      {"5E31A0C40", false, 0},        {"5E31A0G4", false, 0},         {"0000000x", false, 0},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch;
    WriteText(scratch / "games" / c.folder / "game.toml", "name = \"G\"\n");
    const auto games = ReadGameRegistry(StoreAt(scratch.path()));
    ASSERT_EQ(games.size(), c.listed ? 1u : 0u) << c.folder;
    if (c.listed) {
      EXPECT_EQ(games[0].title_id, c.title_id) << c.folder;
    }
  }
}

TEST(GameRegistry, ReadingRulesForGameKeys) {
  const struct { const char* body; uint32_t accent; int64_t seen; fs::path launcher; } cases[] = {
      {"name = \"G\"\n", 0, 0, {}},
      {"seen = 12.0\naccent = 255\n", 255, 12, {}},
      {"seen = 12.5\nlauncher = 5\n", 0, 0, {}},
      {"accent = 4294967297\nlauncher = \"/x/y\"\n", 1, 0, "/x/y"},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch;
    WriteText(scratch / "games" / "00000001" / "game.toml", c.body);
    const auto games = ReadGameRegistry(StoreAt(scratch.path()));
    ASSERT_EQ(games.size(), 1u) << c.body;
    EXPECT_EQ(games[0].accent, c.accent) << c.body;
    EXPECT_EQ(games[0].seen, c.seen) << c.body;
    EXPECT_EQ(games[0].launcher, c.launcher) << c.body;
  }
}

TEST(GameRegistry, SkipsUnreadableEntriesAndIconsThatAreNotFiles) {
  ScratchFolder scratch;
  WriteText(scratch / "games" / "00000001" / "game.toml", "name = \"With icon\"\n");
  WriteText(scratch / "games" / "00000001" / "icon.png", "png");
  WriteText(scratch / "games" / "00000002" / "game.toml", "name = \"Icon folder\"\n");
  fs::create_directories(scratch / "games" / "00000002" / "icon.png");
  WriteText(scratch / "games" / "00000003" / "game.toml", "name = \"Icon link\"\n");
  fs::create_symlink(scratch / "games" / "00000001" / "icon.png", scratch / "games" / "00000003" / "icon.png");
  WriteText(scratch / "games" / "00000004" / "game.toml", "name = = broken\n");
  WriteText(scratch / "games" / "00000005", "a plain file");
  auto games = ReadGameRegistry(StoreAt(scratch.path()));
  std::sort(games.begin(), games.end(), [](auto& a, auto& b) { return a.title_id < b.title_id; });
  ASSERT_EQ(games.size(), 3u);
  EXPECT_EQ(games[0].icon_file, scratch / "games" / "00000001" / "icon.png");
  EXPECT_TRUE(games[1].icon_file.empty());
  EXPECT_TRUE(games[2].icon_file.empty());
  EXPECT_TRUE(ReadGameRegistry(StoreAt({})).empty());
}

TEST(GameRegistry, WritesAreRefusedWhereTheyWouldBeWrong) {
  ScratchFolder scratch;
  RegisteredGame game;
  EXPECT_FALSE(StoreAt(scratch.path()).RegisterGame(game));  // title id 0
  EXPECT_FALSE(StoreAt(scratch.path()).SaveGameIcon(0, "png"));
  EXPECT_FALSE(StoreAt(scratch.path()).SaveGameIcon(1, ""));
  ProfileStore read_only = StoreAt(scratch.path());
  read_only.read_only = true;
  game.title_id = 1;
  EXPECT_FALSE(read_only.RegisterGame(game));
  EXPECT_FALSE(read_only.SaveGameIcon(1, "png"));
  EXPECT_FALSE(StoreAt({}).RegisterGame(game));
  EXPECT_FALSE(fs::exists(scratch / "games"));
}

TEST(GameRegistry, SavingTheSamePictureTwiceWritesOnce) {
  ScratchFolder scratch;
  const ProfileStore store = StoreAt(scratch.path());
  const fs::path icon = scratch / "games" / "5E31A0C4" / "icon.png";
  ASSERT_TRUE(store.SaveGameIcon(0x5E31A0C4, "\x89PNG one"));
  const auto time_before = fs::last_write_time(icon);
  fs::last_write_time(icon, time_before - std::chrono::hours(1));
  ASSERT_TRUE(store.SaveGameIcon(0x5E31A0C4, "\x89PNG one"));
  EXPECT_EQ(fs::last_write_time(icon), time_before - std::chrono::hours(1)) << "the file was rewritten";
  ASSERT_TRUE(store.SaveGameIcon(0x5E31A0C4, "\x89PNG two"));
  EXPECT_EQ(ReadText(icon), "\x89PNG two");
}

}  // namespace
}  // namespace launcher
