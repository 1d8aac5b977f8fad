// The first-run flow in a window: from the welcome step through a dropped disc image, its check
// and the extraction to the ready step, and the outcomes of images that are refused.
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "disc_image_writer.h"
#include "ui_harness.h"

namespace launcher {
namespace {

using test::DiscImageWriter;
using test::PatternBytes;
using test::TestXex;
using test::UiHarness;

std::filesystem::path WriteImage(const std::filesystem::path& folder, uint32_t titleId) {
  DiscImageWriter w;
  w.AddFile("default.xex", TestXex(titleId));
  for (int i = 0; i < 40; ++i) w.AddFile("Data/Set" + std::to_string(i % 4) + "/f" + std::to_string(i), PatternBytes(3000, i));
  const auto image = folder / "veskara.iso";
  w.Write(image);
  return image;
}

TEST(FirstRun, FromWelcomeToReadyWithADroppedImage) {
  test::TestFolder emptyStore;  // no profile yet
  UiHarness h(1280, 720, 1, emptyStore.path(), true);
  ASSERT_TRUE(h.ready());
  h.Frames(3);
  App& app = h.app();
  ASSERT_TRUE(app.firstRun);
  EXPECT_EQ(app.wizardStep, 0);
  h.Key(SDL_SCANCODE_RETURN);  // Start has the focus
  ASSERT_EQ(app.wizardStep, 1);

  const auto image = WriteImage(h.folder(), 0x5E31A0C4);
  h.Drop(image.string());
  ASSERT_TRUE(h.FramesUntil([&] { return app.lastIsoCheck.has_value(); }));
  EXPECT_EQ(app.lastIsoCheck->state, IsoCheck::Ok);
  h.SaveScreenshot("first_run_valid_iso");

  h.Key(SDL_SCANCODE_RETURN);  // Extract has the focus once the check passed
  ASSERT_EQ(app.wizardStep, 2);
  ASSERT_TRUE(h.FramesUntil([&] { return app.extractJob.Progress().state != ExtractProgress::Running; }));
  EXPECT_EQ(app.extractJob.Progress().state, ExtractProgress::Done);
  EXPECT_EQ(App::PercentDone(app.extractJob.Progress()), 100);
  EXPECT_EQ(test::ReadFile(h.folder() / "assets" / "default.xex"), TestXex(0x5E31A0C4));
  EXPECT_EQ(test::ReadFile(h.folder() / "assets" / "Data" / "Set3" / "f39"), PatternBytes(3000, 39));
  EXPECT_TRUE(app.achievementsRequested);  // the achievements are read once the files exist
  h.SaveScreenshot("first_run_extracted");

  h.Key(SDL_SCANCODE_RETURN);  // Continue
  ASSERT_EQ(app.wizardStep, 3);
  h.Key(SDL_SCANCODE_ESCAPE);  // nothing leaves Ready by going back
  EXPECT_EQ(app.wizardStep, 3);
  EXPECT_TRUE(app.firstRun);
  h.Key(SDL_SCANCODE_RETURN);  // Play without a current profile closes the flow
  EXPECT_FALSE(app.firstRun);
  EXPECT_EQ(static_cast<int32_t>(app.request), 0);  // no request
}

TEST(FirstRun, RefusedImagesShowWhatWasFoundAndBackLeavesTheStep) {
  UiHarness h(1280, 720, 1, {}, true);
  ASSERT_TRUE(h.ready());
  h.Frames(3);
  App& app = h.app();
  // A drop on the welcome step is not taken.
  const auto image = WriteImage(h.folder(), 0x4D5307E6);
  h.Drop(image.string());
  h.Frames(2);
  EXPECT_FALSE(app.isoCheckTask.has_value());
  EXPECT_FALSE(app.lastIsoCheck.has_value());

  h.Key(SDL_SCANCODE_RETURN);
  h.Drop(image.string());
  ASSERT_TRUE(h.FramesUntil([&] { return app.lastIsoCheck.has_value(); }));
  EXPECT_EQ(app.lastIsoCheck->state, IsoCheck::WrongTitle);
  EXPECT_EQ(app.lastIsoCheck->titleId, 0x4D5307E6u);
  h.SaveScreenshot("first_run_wrong_title");

  test::WriteFile(h.folder() / "notes.iso", "not a disc");
  h.Drop((h.folder() / "notes.iso").string());
  ASSERT_TRUE(h.FramesUntil([&] { return app.lastIsoCheck.has_value(); }));
  EXPECT_EQ(app.lastIsoCheck->state, IsoCheck::NotXdvdfs);
  EXPECT_FALSE(std::filesystem::exists(h.folder() / "assets"));

  h.Key(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(app.wizardStep, 0);
  h.Key(SDL_SCANCODE_ESCAPE);  // Quit on the welcome step closes the launcher
  EXPECT_EQ(app.request, App::Request::Close);
}

// The disc image step's Choose button opens the launcher's own chooser in place of the page: going
// back from it changes nothing, and an image chosen in it is checked like a dropped one.
TEST(FirstRun, TheChooserFindsAnImageInAFolderAndBackLeavesItAlone) {
  UiHarness h(1280, 720, 1, {}, true);
  ASSERT_TRUE(h.ready());
  App& app = h.app();
  std::filesystem::create_directories(h.folder() / "Images");
  WriteImage(h.folder() / "Images", 0x5E31A0C4);
  ASSERT_EQ(setenv("HOME", h.folder().c_str(), 1), 0);  // where the chooser opens first
  h.Frames(3);
  h.Key(SDL_SCANCODE_RETURN);
  ASSERT_EQ(app.wizardStep, 1);

  h.Key(SDL_SCANCODE_RETURN);  // Choose has the focus until an image was checked
  ASSERT_TRUE(app.filePicker.IsOpen());
  EXPECT_EQ(app.filePicker.Folder(), h.folder());
  h.SaveScreenshot("file_picker");
  h.Key(SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(app.filePicker.IsOpen());
  EXPECT_EQ(app.wizardStep, 1);
  EXPECT_FALSE(app.isoCheckTask.has_value());

  h.Key(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(app.filePicker.IsOpen());
  const auto rowOf = [&](const std::string& name) {
    const auto& entries = app.filePicker.Entries();
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].name == name) return app.filePicker.RowRects().at(i + 1).GetCenter();
    ADD_FAILURE() << name << " is not listed";
    return ImVec2(-1, -1);
  };
  h.Click(rowOf("Images"));
  EXPECT_EQ(app.filePicker.Folder(), h.folder() / "Images");
  h.Click(rowOf("veskara.iso"));
  EXPECT_FALSE(app.filePicker.IsOpen());
  ASSERT_TRUE(h.FramesUntil([&] { return app.lastIsoCheck.has_value(); }));
  EXPECT_EQ(app.lastIsoCheck->state, IsoCheck::Ok);
  EXPECT_EQ(app.wizardStep, 1);
}

TEST(FirstRun, TextsOfSizesPercentagesAndTimeLeft) {
  UiHarness english(640, 480, 1, {}, true);
  ASSERT_TRUE(english.ready());
  App& app = english.app();
  EXPECT_EQ(app.GigabytesText(1073741824), "1.0");
  EXPECT_EQ(app.GigabytesText(0), "0.0");
  EXPECT_EQ(app.GigabytesText(6835718080), "6.4");

  ExtractProgress p;
  p.state = ExtractProgress::Running;
  p.bytesTotal = 10000;
  p.bytesDone = 9999;
  EXPECT_EQ(App::PercentDone(p), 99);
  p.bytesTotal = 0;
  p.bytesDone = 0;
  EXPECT_EQ(App::PercentDone(p), 0);
  p.state = ExtractProgress::Done;
  EXPECT_EQ(App::PercentDone(p), 100);
  EXPECT_EQ(app.TimeLeftText(p), "Finished");

  p.state = ExtractProgress::Running;
  p.bytesTotal = 1000000;
  p.bytesDone = 100000;
  app.extractionRate = 0;
  EXPECT_EQ(app.TimeLeftText(p), "Time left: \xE2\x80\x94");
  app.extractionRate = 10000;  // 900,000 bytes left: 90 s
  EXPECT_EQ(app.TimeLeftText(p), "Time left: 01:30");
  app.extractionRate = 100;  // 9,000 s
  EXPECT_EQ(app.TimeLeftText(p), "Time left: 150:00");
  app.extractionRate = 1;
  EXPECT_EQ(app.TimeLeftText(p), "Time left: \xE2\x80\x94");
}

TEST(FirstRun, GermanSizesUseACommaAndTheGamesOwnTitles) {
  UiHarness german(640, 480, 3, {}, true);
  ASSERT_TRUE(german.ready());
  EXPECT_EQ(german.app().GigabytesText(1073741824), "1,0");
  EXPECT_EQ(german.app().GameText(game::kGameWelcomeTitle, 244), "Willkommen an Bord");
  EXPECT_EQ(german.app().GameText(game::kGameInstallTitle, 275), german.app().Text(275));
}

}  // namespace
}  // namespace launcher
