// The profiles dialog: the form that makes the first profile (its name, a built-in avatar or a
// photo cut to a square, a colour) and the question about saves that both this installation and
// the profile hold, answered both ways with the player's files checked afterwards.
#include <gtest/gtest.h>

#include "platform/platform.h"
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

constexpr int kWidth = 1200, kHeight = 760;

// Where the create-profile form puts its parts in a 1200 x 760 window (UI scale 1).
struct CreateForm {
  ImVec2 cardMin, cardMax;
  ImVec2 tiles[6];     // top-left corners, 76 square
  ImVec2 swatches[6];  // top-left corners, 44 square
  ImVec2 button;       // the Create profile button's centre
  ImVec2 name;         // the name field's centre
};

CreateForm CreateFormLayout(bool withError) {
  const ui::TextStyle title{6, 30, 0}, intro{0, 15, 0}, label{2, 14, 0}, error{1, 13, 0}, button{3, 15, 0};
  const float introHeight = ui::DrawWrappedText(
      intro, ImVec2(0, 0), 452, 1.5f, 0,
      "Your saves, achievements and hours are kept in your profile, and every launcher of these recompilations uses it.",
      false);
  const float header = std::max(ui::LineHeight(title) + 6 + introHeight, 72.0f);
  const float line = ui::LineHeight(label);
  float height = 28 + header + 24 + line + 8 + 48 + 22 + line + 10 + 76 + 22 + line + 10 + 44 + 26 + 46 + 28;
  if (withError) height += ui::LineHeight(error) + 12;
  CreateForm form;
  form.cardMin = ImVec2(std::floor((kWidth - 600) / 2.0f + 0.5f), std::floor((kHeight - height) / 2 + 0.5f));
  form.cardMax = ImVec2(form.cardMin.x + 600, form.cardMin.y + height);
  const float L = form.cardMin.x + 28, T = form.cardMin.y + 28;
  const float fieldTop = T + header + 24 + line + 8;
  form.name = ImVec2(L + 544 / 2, fieldTop + 24);
  const float tilesTop = fieldTop + 48 + 22 + line + 10;
  const float swatchesTop = tilesTop + 76 + 22 + line + 10;
  for (int i = 0; i < 6; ++i) {
    form.tiles[i] = ImVec2(L + i * 86, tilesTop);
    form.swatches[i] = ImVec2(L + i * 54, swatchesTop);
  }
  float y = swatchesTop + 44 + 26;
  if (withError) y += ui::LineHeight(error) + 12;
  const float width = 2 * 24 + ui::MeasureText(button, "Create profile").x;
  form.button = ImVec2(form.cardMax.x - 28 - width / 2, y + 23);
  return form;
}

ImVec2 Centre(ImVec2 corner, float side) { return ImVec2(corner.x + side / 2, corner.y + side / 2); }

// A picture of 400 x 300: a blue band 50 wide on the left, a green one on the right, red between.
void WriteBandedPng(const fs::path& path) {
  Image image;
  image.width = 400;
  image.height = 300;
  image.pixels.resize(400 * 300 * 4);
  for (uint32_t y = 0; y < 300; ++y)
    for (uint32_t x = 0; x < 400; ++x) {
      uint8_t* p = &image.pixels[(y * 400 + x) * 4];
      p[0] = x >= 50 && x < 350 ? 255 : 0;
      p[1] = x >= 350 ? 255 : 0;
      p[2] = x < 50 ? 255 : 0;
      p[3] = 255;
    }
  ASSERT_TRUE(SavePng(path, image));
}

// Hands a chosen file to the form as the file chooser's answer does.
void ChooseFile(UiHarness& h, const fs::path& path) {
  {
    std::lock_guard lock(h.app().photoDialog->lock);
    h.app().photoDialog->path = path.string();
  }
  h.Frames(2);
}

void ClearNameField(UiHarness& h) {
  for (int i = 0; i < 40 && !h.app().createName.empty(); ++i) h.Key(SDL_SCANCODE_BACKSPACE);
}

TEST(ProfilesDialog, AnEmptyStoreOpensTheFormWithTheAccountsName) {
  TestFolder store;
  UiHarness h(kWidth, kHeight, 1, store.path());
  ASSERT_TRUE(h.ready());
  h.Frames(3);
  EXPECT_EQ(h.app().profileDialog, App::ProfileDialog::CreateProfile);
  EXPECT_EQ(h.app().createName, Utf8Prefix(TrimSpace(platform::UserDisplayName()), 15));
  EXPECT_EQ(h.app().createAvatar, 0);
  EXPECT_EQ(h.app().createColor, 0);
  h.SaveScreenshot("create_profile_form");
  // The card's fill in the middle of the window, and the dimmed page around it.
  EXPECT_GT(CountPixels(h, ImRect(300, 300, 900, 330), 0xff2a1a0f, 6), 1000);
  // Play is refused while there is no profile.
  h.app().request = App::Request::Play;
  h.Frames(1);
  EXPECT_EQ(h.app().request, App::Request::None);
}

TEST(ProfilesDialog, CreatesAProfileWithATrimmedNameAChosenAvatarAndColour) {
  TestFolder store;
  UiHarness h(kWidth, kHeight, 1, store.path());
  ASSERT_TRUE(h.ready());
  h.Frames(3);
  ClearNameField(h);
  EXPECT_EQ(h.app().createName, "");
  const CreateForm form = CreateFormLayout(false);
  // Without a name the button stays muted and does nothing.
  h.Click(form.button);
  EXPECT_EQ(h.app().profileDialog, App::ProfileDialog::CreateProfile);
  h.Click(form.name);
  h.Type("  Ana ");
  h.Click(Centre(form.tiles[2], 76));     // the robot
  h.Click(Centre(form.swatches[3], 44));  // gold
  EXPECT_EQ(h.app().createAvatar, 2);
  EXPECT_EQ(h.app().createColor, 3);
  h.SaveScreenshot("create_profile_filled");
  h.Click(form.button);
  EXPECT_EQ(h.app().profileDialog, App::ProfileDialog::None);
  const ProfileStore written = ReadProfileStoreAt(store.path());
  ASSERT_EQ(written.profiles.size(), 1u);
  EXPECT_EQ(written.profiles[0].name, "Ana");
  EXPECT_EQ(written.profiles[0].avatar, "robot");
  EXPECT_EQ(written.profiles[0].color, 3);
  EXPECT_EQ(written.current, written.profiles[0].id);
  // This game is recorded in the registry for the profile pages.
  EXPECT_TRUE(fs::exists(store.path() / "games" / "5E31A0C4" / "game.toml"));
}

TEST(ProfilesDialog, TypingPastFifteenCharactersIsCutAway) {
  TestFolder store;
  UiHarness h(kWidth, kHeight, 1, store.path());
  ASSERT_TRUE(h.ready());
  h.Frames(3);
  ClearNameField(h);
  h.Type("Abcdefghijklmn\xC3\xA9xyz");
  EXPECT_EQ(h.app().createName, "Abcdefghijklmn\xC3\xA9");
}

TEST(ProfilesDialog, APhotoIsCutToItsCentralSquareAndKeptWithTheNewProfile) {
  TestFolder store, pictures;
  WriteBandedPng(pictures.path() / "me.png");
  UiHarness h(kWidth, kHeight, 1, store.path());
  ASSERT_TRUE(h.ready());
  h.Frames(3);
  ChooseFile(h, pictures.path() / "me.png");
  EXPECT_EQ(h.app().createAvatar, -1);
  ASSERT_TRUE(h.app().createPhoto.has_value());
  EXPECT_EQ(h.app().createPhoto->width, 256u);
  EXPECT_EQ(h.app().createPhoto->height, 256u);
  // The central 300 x 300 square of the picture is all red: no band shows at its edges.
  const Image& photo = *h.app().createPhoto;
  for (uint32_t x : {0u, 128u, 255u}) {
    const uint8_t* p = &photo.pixels[(128 * 256 + x) * 4];
    EXPECT_GT(p[0], 200) << x;
    EXPECT_LT(p[2], 40) << x;
  }
  // Choosing the fox and then the photo tile again takes the photo back without the chooser.
  const CreateForm form = CreateFormLayout(false);
  h.Click(Centre(form.tiles[0], 76));
  EXPECT_EQ(h.app().createAvatar, 0);
  h.Click(Centre(form.tiles[5], 76));
  EXPECT_EQ(h.app().createAvatar, -1);
  h.SaveScreenshot("create_profile_photo");
  EXPECT_GT(CountPixels(h, ImRect(form.tiles[5].x + 20, form.tiles[5].y + 20, form.tiles[5].x + 56,
                                  form.tiles[5].y + 56), 0xff0000ff, 12), 100);
  h.Click(form.button);
  ASSERT_EQ(h.app().profileDialog, App::ProfileDialog::None);
  EXPECT_FALSE(h.app().createPhoto.has_value());
  const ProfileStore written = ReadProfileStoreAt(store.path());
  ASSERT_EQ(written.profiles.size(), 1u);
  EXPECT_EQ(written.profiles[0].avatar, "photo");
  const auto saved = DecodeImageFile(written.profiles[0].folder / "avatar.png");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->width, 256u);
}

TEST(ProfilesDialog, ThePhotoTileOpensTheChooserAndTheFormComesBackWithThePhoto) {
  TestFolder store, pictures;
  WriteBandedPng(pictures.path() / "me.png");
  WriteFile(pictures.path() / "notes.txt", "not offered");
  UiHarness h(kWidth, kHeight, 1, store.path());
  ASSERT_TRUE(h.ready());
  h.Frames(3);
  const CreateForm form = CreateFormLayout(false);
  h.Click(Centre(form.tiles[5], 76));
  ASSERT_TRUE(h.app().filePicker.IsOpen());
  EXPECT_FALSE(h.app().profileDialogOpened);  // the dialog steps aside for the chooser
  ASSERT_TRUE(h.app().filePicker.EnterFolder(pictures.path()));
  h.Frames(2);
  ASSERT_EQ(h.app().filePicker.Entries().size(), 1u);  // pictures only
  EXPECT_EQ(h.app().filePicker.Entries()[0].name, "me.png");
  h.SaveScreenshot("create_profile_chooser");
  h.app().filePicker.Activate(0);
  h.Frames(3);
  EXPECT_FALSE(h.app().filePicker.IsOpen());
  EXPECT_EQ(h.app().profileDialog, App::ProfileDialog::CreateProfile);
  EXPECT_TRUE(h.app().profileDialogOpened);
  EXPECT_EQ(h.app().createAvatar, -1);
  ASSERT_TRUE(h.app().createPhoto.has_value());
  // The form is back, its photo tile showing the red middle of the picture.
  EXPECT_GT(CountPixels(h, ImRect(form.tiles[5].x + 20, form.tiles[5].y + 20, form.tiles[5].x + 56,
                                  form.tiles[5].y + 56), 0xff0000ff, 12), 100);
  // Cancelling a second chooser keeps the photo.
  h.Click(Centre(form.tiles[5], 76));
  ASSERT_TRUE(h.app().filePicker.IsOpen());
  h.app().filePicker.Cancel();
  h.Frames(3);
  EXPECT_TRUE(h.app().profileDialogOpened);
  EXPECT_TRUE(h.app().createPhoto.has_value());
}

TEST(ProfilesDialog, APictureThatCannotBeReadIsRefusedWithAMessage) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // A PNG header that claims 40000 x 40000 pixels: refused before anything is decoded.
  std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x9c\x40\0\0\x9c\x40\x08\x06\0\0\0", 29);
  const Case cases[] = {{"text", "not a picture"}, {"huge", huge}, {"truncated", std::string("\x89PNG\r\n\x1a\n", 8)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder pictures;
    WriteFile(pictures.path() / "bad.png", c.bytes);
    TestFolder store;
    UiHarness h(kWidth, kHeight, 1, store.path());
    ASSERT_TRUE(h.ready());
    h.Frames(3);
    const CreateForm form = CreateFormLayout(false);
    h.Click(Centre(form.tiles[3], 76));
    ChooseFile(h, pictures.path() / "bad.png");
    EXPECT_EQ(h.app().createError, "That image could not be read.");
    EXPECT_EQ(h.app().createAvatar, 3);
    EXPECT_FALSE(h.app().createPhoto.has_value());
    h.Frames(2);
    h.SaveScreenshot(std::string("create_profile_bad_photo_") + c.name);
    // The card grew by the error line: the button moved down and still creates the profile.
    h.Click(CreateFormLayout(true).name);
    ClearNameField(h);
    h.Type("Bo");
    h.Click(CreateFormLayout(true).button);
    EXPECT_EQ(h.app().profileDialog, App::ProfileDialog::None);
  }
}

TEST(ProfilesDialog, AStoreThatCannotBeWrittenKeepsTheFormOpenWithTheFolderNamed) {
  TestFolder parent;
  WriteFile(parent.path() / "store", "a file where the store's folder should be");
  UiHarness h(kWidth, kHeight, 1, parent.path() / "store");
  ASSERT_TRUE(h.ready());
  h.Frames(3);
  ClearNameField(h);
  h.Type("Cy");
  h.Click(CreateFormLayout(false).button);
  EXPECT_EQ(h.app().profileDialog, App::ProfileDialog::CreateProfile);
  EXPECT_EQ(h.app().createError, "The profile could not be saved: " + (parent.path() / "store").string());
}

// --- Saves ------------------------------------------------------------------------------------

// A store of two profiles, A (current) and B; B may hold saves of this game.
void WriteTwoProfiles(const fs::path& root, bool bHasSaves) {
  WriteFile(root / "store.toml", IndexFileText("A", "test"));
  for (const char* id : {"A", "B"}) {
    launcher::Profile profile;
    profile.id = id;
    profile.name = std::string("Player ") + id;
    profile.created = id[0] == 'A' ? 1700000000 : 1700000100;
    fs::create_directories(root / "profiles" / id);
    WriteFile(root / "profiles" / id / "profile.toml", ProfileFileText(profile));
  }
  if (bHasSaves) {
    WriteFile(root / "profiles" / "B" / "B13EBABEBABEBABE" / "5E31A0C4" / "slot1.sav", "profile's slot 1");
    WriteFile(root / "profiles" / "B" / "B13EBABEBABEBABE" / "5E31A0C4" / "slot2.sav", "profile's slot 2");
  }
}

void WriteInstallationSaves(const fs::path& userData) {
  WriteFile(userData / "B13EBABEBABEBABE" / "5E31A0C4" / "slot1.sav", "installation's slot 1");
  WriteFile(userData / "achievements" / "5E31A0C4.toml", "[unlocked.3]\nfiletime = 130000000000000000\n");
}

// The button of the saves question with that label, in a 1200 x 760 window.
ImVec2 SavesButton(bool keepProfile) {
  const ui::TextStyle title{6, 28, 0}, body{0, 15, 0};
  const float titleHeight =
      ui::DrawWrappedText(title, ImVec2(0, 0), 504, 1.15f, 0, "This profile already has saves of Veskara", false);
  const float bodyHeight = ui::DrawWrappedText(
      body, ImVec2(0, 0), 504, 1.5f, 0,
      "They come from another installation of the game. Which ones do you want to keep? The others stay in a backup copy.",
      false);
  const float height = 28 + titleHeight + 12 + bodyHeight + 28 + 46 + 28;
  const float top = std::floor((kHeight - height) / 2 + 0.5f) + 28 + titleHeight + 12 + bodyHeight + 28;
  const float right = std::floor((kWidth - 560) / 2.0f + 0.5f) + 560 - 28;
  const float profileWidth = 2 * 18 + ui::MeasureText(ui::TextStyle{3, 15, 0}, "The profile's").x;
  const float installationWidth = 2 * 18 + ui::MeasureText(ui::TextStyle{2, 14, 0}, "This installation's").x;
  if (keepProfile) return ImVec2(right - profileWidth / 2, top + 23);
  return ImVec2(right - profileWidth - 10 - installationWidth / 2, top + 23);
}

TEST(SavesCheck, AProfileWithoutSavesTakesTheInstallationsSavesWithoutAQuestion) {
  TestFolder store;
  WriteTwoProfiles(store.path(), true);
  UiHarness h(kWidth, kHeight, 1, store.path());
  ASSERT_TRUE(h.ready());
  const fs::path userData = h.folder() / "userdata";
  WriteInstallationSaves(userData);
  h.app().CheckInstallationSaves();
  h.Frames(2);
  EXPECT_EQ(h.app().profileDialog, App::ProfileDialog::None);
  EXPECT_EQ(h.app().homeNotice, "Your Veskara saves are in your profile now.");
  EXPECT_FALSE(h.app().homeNoticeError);
  EXPECT_EQ(ReadFile(store.path() / "profiles" / "A" / "B13EBABEBABEBABE" / "5E31A0C4" / "slot1.sav"),
            "installation's slot 1");
  EXPECT_EQ(ReadFile(userData / "B13EBABEBABEBABE" / "5E31A0C4" / "slot1.sav"), "installation's slot 1");
  const std::string note = ReadFile(userData / "SAVES MOVED.txt");
  EXPECT_NE(note.find("copied into your profile, in:\r\n" + (store.path() / "profiles" / "A").string() + "\r\n"),
            std::string::npos);
  // Once moved, a check asks nothing and moves nothing, also after another profile is chosen.
  h.app().homeNotice.clear();
  h.app().UseProfile("B");
  h.Frames(2);
  EXPECT_EQ(h.app().profileDialog, App::ProfileDialog::None);
  EXPECT_TRUE(h.app().homeNotice.empty());
}

TEST(SavesCheck, TheQuestionKeepsEitherSideAndNeverLosesTheOther) {
  for (const bool keepProfile : {true, false}) {
    SCOPED_TRACE(keepProfile ? "the profile's" : "this installation's");
    TestFolder store;
    WriteTwoProfiles(store.path(), true);
    UiHarness h(kWidth, kHeight, 1, store.path());
    ASSERT_TRUE(h.ready());
    h.Frames(2);
    const fs::path userData = h.folder() / "userdata";
    WriteInstallationSaves(userData);
    h.app().UseProfile("B");
    h.Frames(3);
    ASSERT_EQ(h.app().profileDialog, App::ProfileDialog::SavesConflict);
    h.SaveScreenshot("saves_question");
    // The game cannot start while the question waits.
    h.app().request = App::Request::Play;
    h.Frames(1);
    EXPECT_EQ(h.app().request, App::Request::None);
    h.Click(SavesButton(keepProfile));
    EXPECT_EQ(h.app().profileDialog, App::ProfileDialog::None);
    EXPECT_EQ(h.app().homeNotice, "Your Veskara saves are in your profile now.");
    const fs::path profileSaves = store.path() / "profiles" / "B" / "B13EBABEBABEBABE" / "5E31A0C4";
    EXPECT_EQ(ReadFile(profileSaves / "slot1.sav"), keepProfile ? "profile's slot 1" : "installation's slot 1");
    // The installation's files stay as they were.
    EXPECT_EQ(ReadFile(userData / "B13EBABEBABEBABE" / "5E31A0C4" / "slot1.sav"), "installation's slot 1");
    // The profile's replaced saves wait in a backup, whole.
    bool backedUp = false;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(store.path() / "backups", ec))
      if (entry.path().filename() == "slot2.sav") backedUp = ReadFile(entry.path()) == "profile's slot 2";
    EXPECT_EQ(backedUp, !keepProfile);
    if (keepProfile) {
      EXPECT_EQ(ReadFile(profileSaves / "slot2.sav"), "profile's slot 2");
    }
    // The achievements came over either way.
    EXPECT_NE(ReadFile(store.path() / "profiles" / "B" / "achievements" / "5E31A0C4.toml").find("[unlocked.3]"),
              std::string::npos);
  }
}

TEST(SavesCheck, EnterAnswersWithTheProfilesSavesWhichHaveTheFocus) {
  TestFolder store;
  WriteTwoProfiles(store.path(), true);
  UiHarness h(kWidth, kHeight, 1, store.path());
  ASSERT_TRUE(h.ready());
  h.Frames(2);
  WriteInstallationSaves(h.folder() / "userdata");
  h.app().UseProfile("B");
  h.Frames(3);
  ASSERT_EQ(h.app().profileDialog, App::ProfileDialog::SavesConflict);
  h.Key(SDL_SCANCODE_ESCAPE);  // the question has no way out but its two answers
  EXPECT_EQ(h.app().profileDialog, App::ProfileDialog::SavesConflict);
  h.Key(SDL_SCANCODE_RETURN);
  EXPECT_EQ(h.app().profileDialog, App::ProfileDialog::None);
  EXPECT_EQ(ReadFile(store.path() / "profiles" / "B" / "B13EBABEBABEBABE" / "5E31A0C4" / "slot1.sav"),
            "profile's slot 1");
}

TEST(SavesCheck, AFailedMoveIsReportedAndTriedAgainLater) {
  TestFolder store;
  WriteTwoProfiles(store.path(), false);
  UiHarness h(kWidth, kHeight, 1, store.path());
  ASSERT_TRUE(h.ready());
  const fs::path userData = h.folder() / "userdata";
  WriteInstallationSaves(userData);
  // The profile's saves folder is a file: nothing can be copied there.
  WriteFile(store.path() / "profiles" / "A" / "B13EBABEBABEBABE", "in the way");
  h.app().CheckInstallationSaves();
  EXPECT_TRUE(h.app().homeNoticeError);
  EXPECT_EQ(h.app().homeNotice.rfind("Your saves could not be copied into your profile (", 0), 0u);
  EXPECT_FALSE(fs::exists(userData / "profile_migration.toml"));
  fs::remove(store.path() / "profiles" / "A" / "B13EBABEBABEBABE");
  h.app().CheckInstallationSaves();
  EXPECT_FALSE(h.app().homeNoticeError);
  EXPECT_TRUE(fs::exists(userData / "profile_migration.toml"));
}

TEST(SavesCheck, ANewerStoreIsNeverChanged) {
  TestFolder store;
  WriteTwoProfiles(store.path(), true);
  WriteFile(store.path() / "store.toml", "schema = 2\ncurrent = \"A\"\n");
  UiHarness h(kWidth, kHeight, 1, store.path());
  ASSERT_TRUE(h.ready());
  h.Frames(2);
  EXPECT_TRUE(h.app().homeNoticeError);
  EXPECT_EQ(h.app().homeNotice, "Your profiles were saved by a newer launcher: update this one to change them.");
  WriteInstallationSaves(h.folder() / "userdata");
  h.app().CheckInstallationSaves();
  h.app().UseProfile("B");
  EXPECT_EQ(h.app().profileDialog, App::ProfileDialog::None);
  EXPECT_FALSE(fs::exists(store.path() / "profiles" / "A" / "B13EBABEBABEBABE"));
  EXPECT_EQ(h.app().profileStore.current, "A");
}

}  // namespace
}  // namespace launcher
