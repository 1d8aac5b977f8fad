// The current profile in the launcher: its avatar in the header (or the stand-in for a photo that
// is missing or broken) and the line about its last session on the home page, from a profile store
// the test writes.
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>

#include "profile_store/game_registry.h"
#include "profile_store/play_time.h"
#include "services.h"
#include "ui_harness.h"

namespace launcher {
namespace {

using test::CountPixels;
using test::TestFolder;
using test::UiHarness;
using test::WriteFile;

constexpr uint32_t kVeskara = 0x5E31A0C4;

// A store whose current profile "P1" has the given avatar and colour.
void WriteStore(const std::filesystem::path& root, const std::string& avatar, int32_t colour) {
  std::filesystem::create_directories(root / "profiles" / "P1");
  WriteFile(root / "store.toml", IndexFileText("P1", "test"));
  launcher::Profile profile;
  profile.id = "P1";
  profile.name = "Mira";
  profile.avatar = avatar;
  profile.color = colour;
  profile.created = 1700000000;
  WriteFile(root / "profiles" / "P1" / "profile.toml", ProfileFileText(profile));
}

void RegisterVeskara(const std::filesystem::path& root) {
  RegisteredGame game;
  game.title_id = kVeskara;
  game.name = "Veskara";
  std::filesystem::create_directories(root / "games" / "5E31A0C4");
  WriteFile(root / "games" / "5E31A0C4" / "game.toml", GameFileText(game));
}

void WritePlay(const std::filesystem::path& root, int64_t last, int64_t seconds) {
  PlayTime play;
  play.seconds = seconds;
  play.first = last - seconds;
  play.last = last;
  play.sessions = 1;
  std::filesystem::create_directories(root / "profiles" / "P1" / "games");
  WriteFile(root / "profiles" / "P1" / "games" / "5E31A0C4.toml", PlayTimeFileText(play));
}

// Frames until the profile's games have been read.
void SettleProfileGames(UiHarness& h) {
  for (int i = 0; i < 600 && h.app().profileGames.Busy(); ++i) h.Frames(1);
  h.Frames(2);
}

// The avatar's square in the header, in pixels.
ImRect AvatarSquare(float width) {
  const float s = ui::Scale();
  const float r = width - 28 * s, cy = 36 * s;
  return ImRect(r - 42 * s, cy - 21 * s, r, cy + 21 * s);
}

ImRect Shrunk(ImRect r, float by) { return ImRect(r.Min.x + by, r.Min.y + by, r.Max.x - by, r.Max.y - by); }

TEST(ProfileHeader, ShowsTheAvatarOrTheStandInForAPhotoThatCannotBeShown) {
  struct Case {
    const char* name;
    const char* avatar;
    const char* photoBytes;  // null: no avatar.png; "red": a red picture
    uint32_t inside;         // a colour the picture shows, packed 0xAABBGGRR
    uint32_t absent;         // a colour it must not show
  };
  const Case cases[] = {
      {"owl", "owl", nullptr, 0xffd67b8e, 0xffb2a39a},
      {"unknown_word_draws_the_fox", "Owl", nullptr, 0xff3c8af0, 0xffd67b8e},
      {"photo", "photo", "red", 0xff0000ff, 0xffb2a39a},
      {"photo_missing", "photo", nullptr, 0xffb2a39a, 0xff0000ff},
      {"photo_broken", "photo", "\x89PNG\r\n\x1a\n garbage", 0xffb2a39a, 0xff0000ff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder store;
    WriteStore(store.path(), c.avatar, 1);
    if (c.photoBytes && std::string(c.photoBytes) == "red") {
      Image red;
      red.width = 300;
      red.height = 200;
      red.pixels.resize(300 * 200 * 4);
      for (size_t i = 0; i < red.pixels.size(); i += 4) {
        red.pixels[i] = 255;
        red.pixels[i + 3] = 255;
      }
      ASSERT_TRUE(SavePng(store.path() / "profiles" / "P1" / "avatar.png", red));
    } else if (c.photoBytes) {
      WriteFile(store.path() / "profiles" / "P1" / "avatar.png", c.photoBytes);
    }
    UiHarness h(1200, 760, 1, store.path());
    ASSERT_TRUE(h.ready());
    h.Frames(4);
    h.SaveScreenshot(std::string("avatar_") + c.name);
    const ImRect square = AvatarSquare(1200);
    const ImRect picture = Shrunk(square, 6 * ui::Scale());
    EXPECT_GT(CountPixels(h, picture, c.inside, 12), 20);
    EXPECT_EQ(CountPixels(h, picture, c.absent, 12), 0);
    // The coral ring of colour 1 around the picture.
    EXPECT_GT(CountPixels(h, square, 0xff6b7bf0, 12), 20);
    // The avatar, the donate button and the five tabs take the focus in the header.
    EXPECT_EQ(h.app().headerIds.size(), 7u);
  }
}

TEST(ProfileHeader, WithoutAProfileThereIsNoAvatar) {
  TestFolder store;
  UiHarness h(1200, 760, 1, store.path());
  ASSERT_TRUE(h.ready());
  h.Frames(4);
  EXPECT_EQ(h.app().profileStore.CurrentProfile(), nullptr);
  EXPECT_EQ(h.app().headerIds.size(), 6u);
  // The donate button stands where the avatar would be.
  EXPECT_EQ(CountPixels(h, AvatarSquare(1200), 0xffb5c14f, 12), 0);
}

TEST(ProfileHeader, PressingTheAvatarOpensTheProfilesWithTheAvatarRingedAndFocused) {
  TestFolder store;
  WriteStore(store.path(), "robot", 0);
  UiHarness h(1200, 760, 1, store.path());
  ASSERT_TRUE(h.ready());
  h.Frames(3);
  const ImRect square = AvatarSquare(1200);
  const float s = ui::Scale();
  const ImRect ringBox(square.Min.x - 8 * s, square.Min.y - 8 * s, square.Max.x + 8 * s, square.Max.y + 8 * s);
  EXPECT_EQ(CountPixels(h, ringBox, 0xff4bb0e8, 12), 0);  // no accent ring off the profile pages
  h.Click(square.GetCenter());
  h.Frames(3);
  EXPECT_EQ(h.app().page, App::Profiles);
  EXPECT_EQ(h.app().shownProfileId, "P1");
  ASSERT_FALSE(h.app().headerIds.empty());
  EXPECT_EQ(h.app().headerFocusId, h.app().headerIds.front());
  h.SaveScreenshot("avatar_profiles_page");
  EXPECT_GT(CountPixels(h, ringBox, 0xff4bb0e8, 12), 40);
}

// One case of the last-session line: whether the game is registered, the last session's start
// relative to now and its play time in seconds, and the line the page shows (empty: the line for
// a session some days ago, whose date depends on the day the test runs).
struct LastSessionCase {
  const char* name;
  bool registered;
  int64_t lastFromNow;
  bool neverPlayed;
  int64_t seconds;
  const char* expected;
};

void PrintTo(const LastSessionCase& c, std::ostream* os) { *os << c.name; }

// Each case runs in a process and on a screen of its own: a harness per process, like the others.
class LastSessionLine : public ::testing::TestWithParam<LastSessionCase> {};

TEST_P(LastSessionLine, FollowsThisGamesPlayTime) {
  const LastSessionCase& c = GetParam();
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  const int64_t last = c.neverPlayed ? 0 : now + c.lastFromNow;
  TestFolder store;
  WriteStore(store.path(), "fox", 0);
  if (c.registered) RegisterVeskara(store.path());
  WritePlay(store.path(), last, c.seconds);
  UiHarness h(1200, 760, 1, store.path());
  ASSERT_TRUE(h.ready());
  SettleProfileGames(h);
  const std::string expected = *c.expected ? std::string(c.expected)
                                           : "Last session: " + FormatDate(last * 10000000 + 116444736000000000LL, 1) +
                                                 " \xC2\xB7 1.5 h played";
  EXPECT_EQ(h.app().LastSessionText(), expected);
  h.SaveScreenshot(std::string("last_session_") + c.name);
  // The line in muted text near the bottom of the page, under the buttons.
  const float s = ui::Scale();
  const float bodyBottom = 760 - std::floor(52 * s + 0.5f);
  EXPECT_GT(CountPixels(h, ImRect(56 * s, bodyBottom - 44 * s - 20 * s, 600 * s, bodyBottom - 44 * s), 0xffc4b4a9, 20),
            30);
}

INSTANTIATE_TEST_SUITE_P(
    HomePage, LastSessionLine,
    ::testing::Values(
        // The launcher records its own game in the registry when it reads the store.
        LastSessionCase{"registered_by_the_launcher", false, -3 * 86400, false, 5400, ""},
        LastSessionCase{"never_played", true, 0, true, 0, "Not played yet with this profile"},
        LastSessionCase{"later_today", true, 3600, false, 1800, "Last session: today \xC2\xB7 30 min played"},
        LastSessionCase{"days_ago", true, -3 * 86400, false, 5400, ""}),
    [](const ::testing::TestParamInfo<LastSessionCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace launcher
