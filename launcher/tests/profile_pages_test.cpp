// The profile pages from a store the test writes: two profiles and two games with their
// achievements and play time. The profiles list switches the current profile, the profile page
// shows both games with their figures, the summary sums them up, the game page pins and unpins
// achievements, and the edit page edits, creates and deletes profiles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "profile_store/achievement_unlocks.h"
#include "profile_store/game_registry.h"
#include "profile_store/play_time.h"
#include "profile_store/profile_store.h"
#include "profile_store/store_text.h"
#include "ui_harness.h"

// X11's headers (the virtual screen's) name a macro None.
#undef None

namespace launcher {
namespace {

namespace fs = std::filesystem;
using test::CountPixels;
using test::ReadFile;
using test::TestFolder;
using test::UiHarness;
using test::WriteFile;

constexpr int kWidth = 1200, kHeight = 760;  // UI scale 1
constexpr float kBodyTop = 72, kBodyBottom = 760 - 52;

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

std::string LocalDate(int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

void WriteProfile(const fs::path& root, const std::string& id, const std::string& name, int32_t colour, int64_t created,
                  int64_t lastUsed, std::vector<std::string> showcase = {}) {
  launcher::Profile profile;
  profile.id = id;
  profile.name = name;
  profile.avatar = "owl";
  profile.color = colour;
  profile.created = created;
  profile.last_used = lastUsed;
  profile.showcase = std::move(showcase);
  WriteFile(root / "profiles" / id / "profile.toml", ProfileFileText(profile));
}

void RegisterGame(const fs::path& root, uint32_t title, const std::string& name, uint32_t accent, int64_t seen,
                  const std::string& achievements) {
  RegisteredGame game;
  game.title_id = title;
  game.name = name;
  game.accent = accent;
  game.seen = seen;
  const std::string folder = TitleIdText(title);
  WriteFile(root / "games" / folder / "game.toml", GameFileText(game));
  WriteFile(root / "games" / folder / "achievements" / (folder + ".info.toml"), achievements);
}

std::string AchievementEntry(uint32_t id, int32_t gamerscore, const std::string& label, uint32_t flags) {
  return "[[achievements]]\nid = " + std::to_string(id) + "\ngamerscore = " + std::to_string(gamerscore) +
         "\nflags = " + std::to_string(flags) + "\nlabel = { en = \"" + label + "\" }\n"
         "description = { en = \"Done: " + label + "\" }\nunachieved_description = { en = \"To do: " + label + "\" }\n";
}

void WritePlay(const fs::path& root, const std::string& profile, uint32_t title, int64_t seconds, int64_t last) {
  PlayTime play;
  play.seconds = seconds;
  play.first = last - seconds;
  play.last = last;
  play.sessions = 1;
  play.days[LocalDate(last)] = seconds;
  WriteFile(PlayTimePath(root / "profiles" / profile, title), PlayTimeFileText(play));
}

// Mira (A, current) and Tom (B, last used yesterday); Veskara and Other Quest with achievements.
// Mira: Veskara's 1 and 2 (30 of 60 G), Other Quest's 5 (50 of 100 G), 1.5 h and 30 min of play
// today; Tom: both of Other Quest's (100 G, level 2).
void WritePagesStore(const fs::path& root) {
  const int64_t now = Now();
  WriteFile(root / "store.toml", IndexFileText("A", "test"));
  WriteProfile(root, "A", "Mira", 1, 1700000000, now, {"5E31A0C4:2"});
  WriteProfile(root, "B", "Tom", 4, 1700000100, now - 86400);
  RegisterGame(root, 0x5E31A0C4, "Veskara", 0xE8B04B, 10,
               AchievementEntry(1, 10, "First steps", 8) + AchievementEntry(2, 20, "Second wind", 8) +
                   AchievementEntry(3, 30, "Deep secret", 0));
  RegisterGame(root, 0x4D5307E6, "Other Quest", 0x33AA55, 20,
               AchievementEntry(5, 50, "Far away", 8) + AchievementEntry(6, 50, "Further", 8));
  const int64_t unlocked = UnixToFiletime(now - 3600);
  WriteFile(root / "profiles" / "A" / "achievements" / "5E31A0C4.toml", UnlockFileText({{1, unlocked}, {2, unlocked - 1}}));
  WriteFile(root / "profiles" / "A" / "achievements" / "4D5307E6.toml", UnlockFileText({{5, unlocked + 1}}));
  WriteFile(root / "profiles" / "B" / "achievements" / "4D5307E6.toml", UnlockFileText({{5, unlocked}, {6, unlocked}}));
  WritePlay(root, "A", 0x5E31A0C4, 5400, now - 60);
  WritePlay(root, "A", 0x4D5307E6, 1800, now - 120);
}

void Settle(UiHarness& h) {
  h.FramesUntil([&] { return !h.app().profileGames.Busy(); });
}

// The profile cards of the list with the create card: their centres, for n cards.
ImVec2 CardCentre(int i, int n) {
  const float subtitleTop = kBodyTop + 36 + 54;
  const float top = subtitleTop + ui::LineHeight(ui::TextStyle{0, 16, 0}) + 36;
  const float w = std::min((kWidth - 80.0f - 20.0f * static_cast<float>(n - 1)) / static_cast<float>(n), 220.0f);
  const float left = kWidth / 2.0f - (static_cast<float>(n) * w + static_cast<float>(n - 1) * 20) / 2;
  return ImVec2(left + static_cast<float>(i) * (w + 20) + w / 2, top + 145);
}

class ProfilePages : public ::testing::Test {
 protected:
  void SetUp() override {
    WritePagesStore(store_.path());
    setenv("XDG_DATA_HOME", (trash_.path() / "data").c_str(), 1);
  }
  TestFolder store_, trash_;
};

TEST_F(ProfilePages, TheListSwitchesTheCurrentProfile) {
  UiHarness h(kWidth, kHeight, 1, store_.path());
  ASSERT_TRUE(h.ready());
  Settle(h);
  h.app().shownProfileId = "B";
  h.Key(SDL_SCANCODE_P);  // Back on a controller: the profiles with the current one selected
  EXPECT_EQ(h.app().page, App::Profiles);
  EXPECT_EQ(h.app().shownProfileId, "A");
  EXPECT_EQ(h.app().profileGames.gamerscore_by_profile().at("B"), 100);
  h.SaveScreenshot("profiles_list");
  // Tom's card: the first press switches to him; his last use becomes now.
  h.Click(CardCentre(1, 3));
  EXPECT_EQ(h.app().profileStore.current, "B");
  EXPECT_EQ(ReadProfileStoreAt(store_.path()).current, "B");
  EXPECT_GE(ReadProfileStoreAt(store_.path()).FindProfile("B")->last_used, Now() - 60);
  Settle(h);
  // Tom's games are read: no play time, Other Quest's 100 G.
  EXPECT_EQ(h.app().CountAchievements().unlocked_gamerscore, 100);
  EXPECT_EQ(h.app().profileGames.activity().total_seconds, 0);
  // Pressing the current card opens his page on its summary.
  h.Click(CardCentre(1, 3));
  EXPECT_EQ(h.app().page, App::Profile);
  EXPECT_EQ(h.app().profileSection, App::Summary);
}

TEST_F(ProfilePages, TheGamesListAndSummaryShowBothGamesFigures) {
  UiHarness h(kWidth, kHeight, 1, store_.path());
  ASSERT_TRUE(h.ready());
  Settle(h);
  const auto& games = h.app().profileGames.games();
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].title_id, 0x5E31A0C4u);  // this game first
  EXPECT_EQ(games[1].title_id, 0x4D5307E6u);
  const AchievementTotals totals = h.app().CountAchievements();
  EXPECT_EQ(totals.unlocked, 3);
  EXPECT_EQ(totals.achievements, 5);
  EXPECT_EQ(totals.unlocked_gamerscore, 80);
  EXPECT_EQ(totals.total_gamerscore, 160);
  EXPECT_EQ(h.app().profileGames.activity().total_seconds, 7200);
  EXPECT_EQ(h.app().profileGames.activity().games_played, 2);
  EXPECT_EQ(h.app().PlayTimeText(5400), "1.5 h");

  h.app().ShowPage(App::Profile, false);
  h.Frames(2);
  h.SaveScreenshot("profile_summary");
  // The summary: today's bar in the highlight colour in the weekly card, whose left edge is the
  // section's; the showcase row of Veskara's achievement 2.
  const float sectionTop = kBodyTop + 152, sectionLeft = 40 + 40;
  EXPECT_GT(CountPixels(h, ImRect(sectionLeft, sectionTop + 104, sectionLeft + 320, kBodyBottom - 20), 0xff7accf4, 10), 50);

  // My games: Other Quest's card in the second column shows its green accent.
  h.app().profileSection = App::MyGames;
  h.Frames(2);
  h.SaveScreenshot("profile_games_list");
  const float areaWidth = (kWidth - 80 - 80);
  const float cardWidth = (areaWidth - 32) / 3;
  // Its ring, bar and gamerscore under the band are drawn in the game's accent.
  const ImRect secondCard(sectionLeft + cardWidth + 16, sectionTop + 132, sectionLeft + 2 * cardWidth + 16, sectionTop + 320);
  EXPECT_GT(CountPixels(h, secondCard, 0xff55aa33, 12), 100);
  const ImRect firstCard(sectionLeft, sectionTop + 132, sectionLeft + cardWidth, sectionTop + 320);
  EXPECT_EQ(CountPixels(h, firstCard, 0xff55aa33, 12), 0);
  // "See achievements" of the second card opens the game page on it.
  const float buttonWidth = (cardWidth - 50) / 2;
  const float cardHeight = std::max(kBodyBottom - 20 - sectionTop, 400.0f);
  h.Click(ImVec2(sectionLeft + cardWidth + 16 + 20 + buttonWidth / 2, sectionTop + cardHeight - 66 + 23));
  EXPECT_EQ(h.app().page, App::ProfileGame);
  EXPECT_EQ(h.app().profileGameIndex, 1u);
  h.SaveScreenshot("profile_game_other");
  // Back returns to My games.
  h.Key(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(h.app().page, App::Profile);
  EXPECT_EQ(h.app().profileSection, App::MyGames);
}

// The star of the game page's card j (two columns at 1200 x 760).
ImVec2 StarCentre(int j) {
  const float listTop = kBodyTop + 24 + 96 + 16;
  const float width = std::floor((1120.0f - 8 - 12) / 2);
  const float left = 40 + 4 + static_cast<float>(j % 2) * (width + 12);
  const float top = listTop + 4 + static_cast<float>(j / 2) * 92;
  return ImVec2(left + width - 14 - 19, top + 41);
}

TEST_F(ProfilePages, TheGamePagePinsAndUnpinsUnlockedAchievements) {
  UiHarness h(kWidth, kHeight, 1, store_.path());
  ASSERT_TRUE(h.ready());
  Settle(h);
  h.app().profileGameIndex = 0;
  h.app().ShowPage(App::ProfileGame, false);
  h.Frames(2);
  h.SaveScreenshot("profile_game_unlocked");
  // The Unlocked filter shows achievements 1 and 2; 2 is pinned. Pinning 1 adds it at the end.
  h.Click(StarCentre(0));
  EXPECT_EQ(h.app().profileStore.CurrentProfile()->showcase, (std::vector<std::string>{"5E31A0C4:2", "5E31A0C4:1"}));
  EXPECT_EQ(ReadProfileStoreAt(store_.path()).FindProfile("A")->showcase,
            (std::vector<std::string>{"5E31A0C4:2", "5E31A0C4:1"}));
  // Unpinning 2 removes it in place.
  h.Click(StarCentre(1));
  EXPECT_EQ(ReadProfileStoreAt(store_.path()).FindProfile("A")->showcase, (std::vector<std::string>{"5E31A0C4:1"}));
  // F steps the filter: Locked shows achievement 3, whose star does nothing.
  h.Key(SDL_SCANCODE_F);
  EXPECT_EQ(h.app().profileGameFilter, 1);
  h.Click(StarCentre(0));
  EXPECT_EQ(ReadProfileStoreAt(store_.path()).FindProfile("A")->showcase, (std::vector<std::string>{"5E31A0C4:1"}));
  h.Key(SDL_SCANCODE_F);
  h.Key(SDL_SCANCODE_F);
  EXPECT_EQ(h.app().profileGameFilter, 0);
}

TEST_F(ProfilePages, AFullShowcaseDisablesTheOtherStars) {
  WriteProfile(store_.path(), "A", "Mira", 1, 1700000000, Now(), {"5E31A0C4:2", "00000001:1", "00000001:2"});
  UiHarness h(kWidth, kHeight, 1, store_.path());
  ASSERT_TRUE(h.ready());
  Settle(h);
  h.app().ShowPage(App::ProfileGame, false);
  h.Frames(2);
  h.Click(StarCentre(0));  // achievement 1: not pinned, the showcase is full
  EXPECT_EQ(ReadProfileStoreAt(store_.path()).FindProfile("A")->showcase.size(), 3u);
  h.Click(StarCentre(1));  // achievement 2 can still be unpinned
  EXPECT_EQ(ReadProfileStoreAt(store_.path()).FindProfile("A")->showcase,
            (std::vector<std::string>{"00000001:1", "00000001:2"}));
}

// The edit page at 1200 x 760: the form's left edge and its rows.
struct EditForm {
  float x = 40 + 380 + 24 + 32;
  float F = (1160 - 464.0f) - 64;
  float fieldsTop = kBodyTop + 24 + 28 + 44 + 20;
  float fieldTop() const { return fieldsTop + ui::LineHeight(ui::TextStyle{3, 14, 0}) + 8; }
  // Near the fields' right ends: a click there puts the cursor after the text.
  ImVec2 name() const { return ImVec2(x + (F - 20) / 2 - 20, fieldTop() + 24); }
  ImVec2 motto() const { return ImVec2(x + F - 20, fieldTop() + 24); }
  float tilesTop() const {
    return fieldTop() + 48 + 24 + ui::LineHeight(ui::TextStyle{3, 14, 0}) + 12;
  }
  ImVec2 tile(int i) const { return ImVec2(x + static_cast<float>(i) * 100 + 44, tilesTop() + 44); }
  ImVec2 swatch(int i) const {
    return ImVec2(x + static_cast<float>(i) * 56 + 24, tilesTop() + 88 + 24 + ui::LineHeight(ui::TextStyle{3, 14, 0}) + 12 + 24);
  }
  float bottomTop() const { return kBodyBottom - 20 - 28 - 56; }
  ImVec2 save() const { return ImVec2(x + 30, bottomTop() + 28); }
  ImVec2 remove(const std::string& label) const {
    const float width = 2 * 18 + ui::MeasureText(ui::TextStyle{2, 15, 0}, label).x;
    return ImVec2(x + F - width / 2, bottomTop() + 6 + 22);
  }
};

void ReplaceText(UiHarness& h, ImVec2 field, std::string& value, const std::string& text) {
  h.Click(field);
  for (int i = 0; i < 60 && !value.empty(); ++i) h.Key(SDL_SCANCODE_BACKSPACE);
  h.Type(text);
}

TEST_F(ProfilePages, TheEditPageSavesANameMottoAvatarAndPhoto) {
  TestFolder pictures;
  Image picture;
  picture.width = picture.height = 64;
  picture.pixels.assign(64 * 64 * 4, 255);
  ASSERT_TRUE(SavePng(pictures.path() / "me.png", picture));
  UiHarness h(kWidth, kHeight, 1, store_.path());
  ASSERT_TRUE(h.ready());
  Settle(h);
  h.app().ShowPage(App::Profile, false);
  h.Frames(2);
  h.Key(SDL_SCANCODE_R);  // Y: edit profile
  ASSERT_EQ(h.app().page, App::ProfileEdit);
  EXPECT_EQ(h.app().editForm.name, "Mira");
  EXPECT_EQ(h.app().editForm.avatarIndex, 1);
  const EditForm form;
  ReplaceText(h, form.name(), h.app().editForm.name, " Mira Nova ");
  ReplaceText(h, form.motto(), h.app().editForm.motto, "Onwards");
  h.Click(form.tile(3));  // the cat
  h.Click(form.swatch(5));
  h.SaveScreenshot("profile_edit");
  h.Click(form.save());
  EXPECT_EQ(h.app().page, App::Profile);  // opened from the profile page, back there
  launcher::Profile saved = *ReadProfileStoreAt(store_.path()).FindProfile("A");
  EXPECT_EQ(saved.name, "Mira Nova");
  EXPECT_EQ(saved.motto, "Onwards");
  EXPECT_EQ(saved.avatar, "cat");
  EXPECT_EQ(saved.color, 5);
  EXPECT_EQ(saved.showcase, (std::vector<std::string>{"5E31A0C4:2"}));  // what the form does not edit stays
  // Only profile.toml and the profile's own folders: no temporary file left behind.
  for (const auto& entry : fs::directory_iterator(store_.path() / "profiles" / "A"))
    EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "profile.toml") << entry.path();

  // A photo from the chooser becomes avatar.png.
  h.app().OpenEditProfile();
  h.Frames(1);
  {
    std::lock_guard lock(h.app().photoDialog->lock);
    h.app().photoDialog->path = (pictures.path() / "me.png").string();
  }
  h.Frames(2);
  EXPECT_EQ(h.app().editForm.avatarIndex, -1);
  h.Click(form.save());
  saved = *ReadProfileStoreAt(store_.path()).FindProfile("A");
  EXPECT_EQ(saved.avatar, "photo");
  ASSERT_TRUE(DecodeImageFile(saved.folder / "avatar.png").has_value());
  EXPECT_EQ(DecodeImageFile(saved.folder / "avatar.png")->width, 256u);
}

TEST_F(ProfilePages, AProfileFileThatCannotBeWrittenKeepsThePageWithAMessage) {
  UiHarness h(kWidth, kHeight, 1, store_.path());
  ASSERT_TRUE(h.ready());
  Settle(h);
  h.app().ShowPage(App::Profiles, false);
  h.Frames(1);
  h.app().OpenEditProfile();
  h.Frames(2);
  // The profile's folder becomes a file: profile.toml cannot be replaced.
  fs::rename(store_.path() / "profiles" / "A", store_.path() / "A_moved");
  WriteFile(store_.path() / "profiles" / "A", "not a folder");
  h.Click(EditForm().save());
  EXPECT_EQ(h.app().page, App::ProfileEdit);
  EXPECT_EQ(h.app().editForm.message, "The profile could not be saved: profile.toml");
  EXPECT_NE(ReadFile(store_.path() / "A_moved" / "profile.toml").find("name = \"Mira\""), std::string::npos);
}

TEST_F(ProfilePages, ANewProfileIsCreatedFromTheListAndDeletedToTheTrash) {
  UiHarness h(kWidth, kHeight, 1, store_.path());
  ASSERT_TRUE(h.ready());
  Settle(h);
  h.app().ShowPage(App::Profiles, false);
  h.Frames(2);
  h.Click(CardCentre(2, 3));  // the create card
  ASSERT_EQ(h.app().page, App::ProfileEdit);
  EXPECT_TRUE(h.app().editForm.editingId.empty());
  EXPECT_EQ(h.app().editForm.avatarIndex, 4);  // the skull
  EXPECT_EQ(h.app().editForm.colorIndex, 2);   // two profiles: colour 2
  const EditForm form;
  h.Click(form.save());  // no name: nothing happens
  EXPECT_EQ(h.app().page, App::ProfileEdit);
  ReplaceText(h, form.name(), h.app().editForm.name, "Zed");
  h.Click(form.save());
  EXPECT_EQ(h.app().page, App::Profiles);
  ProfileStore written = ReadProfileStoreAt(store_.path());
  ASSERT_EQ(written.profiles.size(), 3u);
  const launcher::Profile* zed = written.CurrentProfile();
  ASSERT_NE(zed, nullptr);
  EXPECT_EQ(zed->name, "Zed");
  EXPECT_EQ(zed->avatar, "skull");
  EXPECT_EQ(zed->color, 2);
  const std::string zedId = zed->id;
  EXPECT_EQ(h.app().shownProfileId, zedId);

  // Deleting takes two presses and puts the folder in the desktop trash.
  h.app().OpenEditProfile();
  h.Frames(2);
  h.Click(form.remove("Delete profile"));
  EXPECT_TRUE(h.app().editForm.deleteArmed);
  EXPECT_TRUE(fs::exists(store_.path() / "profiles" / zedId));
  h.Click(form.remove("Press again: it goes to the Recycle Bin with its saves"));
  EXPECT_EQ(h.app().page, App::Profiles);
  EXPECT_FALSE(fs::exists(store_.path() / "profiles" / zedId));
  EXPECT_TRUE(fs::exists(trash_.path() / "data" / "Trash" / "files" / zedId / "profile.toml"));
  EXPECT_TRUE(fs::exists(trash_.path() / "data" / "Trash" / "info" / (zedId + ".trashinfo")));
  written = ReadProfileStoreAt(store_.path());
  EXPECT_EQ(written.profiles.size(), 2u);
  ASSERT_NE(written.CurrentProfile(), nullptr);

  // Down to one profile, the delete button does nothing.
  h.app().OpenEditProfile();
  h.Frames(2);
  h.Click(form.remove("Delete profile"));
  h.Click(form.remove("Press again: it goes to the Recycle Bin with its saves"));
  ASSERT_EQ(ReadProfileStoreAt(store_.path()).profiles.size(), 1u);
  const std::string lastId = ReadProfileStoreAt(store_.path()).profiles[0].id;
  h.app().OpenEditProfile();
  h.Frames(2);
  h.Click(form.remove("Delete profile"));
  EXPECT_FALSE(h.app().editForm.deleteArmed);
  EXPECT_TRUE(fs::exists(store_.path() / "profiles" / lastId / "profile.toml"));
}

TEST_F(ProfilePages, ACorruptProfileIsLeftOutAndTheOthersStayUsable) {
  WriteFile(store_.path() / "profiles" / "C" / "profile.toml", "name = \"Broken\nthis is not toml");
  // Tom's photo is broken: his avatar shows the stand-in.
  WriteFile(store_.path() / "profiles" / "B" / "avatar.png", "\x89PNG\r\n\x1a\n broken");
  std::string tom = ReadFile(store_.path() / "profiles" / "B" / "profile.toml");
  tom.replace(tom.find("\"owl\""), 5, "\"photo\"");
  WriteFile(store_.path() / "profiles" / "B" / "profile.toml", tom);
  UiHarness h(kWidth, kHeight, 1, store_.path());
  ASSERT_TRUE(h.ready());
  Settle(h);
  ASSERT_EQ(h.app().profileStore.profiles.size(), 2u);
  h.app().ShowPage(App::Profiles, false);
  h.Frames(2);
  h.SaveScreenshot("profiles_list_with_corrupt_profile");
  h.Click(CardCentre(1, 3));
  EXPECT_EQ(ReadProfileStoreAt(store_.path()).current, "B");
}

}  // namespace
}  // namespace launcher
