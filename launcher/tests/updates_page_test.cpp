// The updates page against a release server of the test's own: the rate-limit answer, the
// release notes, an update installed from the page up to the restart request, and a failure.
#include <sys/stat.h>

#include "release_notes.h"
#include "release_server.h"
#include "ui_harness.h"
#include "update/sha256.h"
#include "zip_writer.h"

namespace launcher {
namespace {

using test::CountPixels;
using test::ReleaseServer;
using test::UiHarness;

constexpr int kWidth = 1200, kHeight = 760;  // scale 1: design points are pixels
constexpr uint32_t kRed = 0xFF6B7BF0;

Release MakeRelease(const std::string& tag, const std::string& body) {
  Release r;
  r.tag = tag;
  r.version = ParseVersion(tag);
  r.body = body;
  r.published = "2026-11-02T10:20:30Z";
  return r;
}

UpdateCheck Listed(std::vector<Release> releases) {
  UpdateCheck check;
  check.ok = true;
  check.releases = std::move(releases);
  return check;
}

// The page's status card, where its title and description stand (below the header band).
ImRect StatusText() { return ImRect(40 + 24 + 72, 72 + 80 + 24, 560 - 24, 72 + 80 + 24 + 80); }
// The notes area of the notes card.
ImRect NotesArea() { return ImRect(584 + 24, 72 + 24 + 60, kWidth - 40 - 16, kHeight - 52 - 20 - 24); }

Image Crop(const UiHarness& h, ImRect r) {
  Image image;
  image.width = static_cast<uint32_t>(r.GetWidth());
  image.height = static_cast<uint32_t>(r.GetHeight());
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint32_t p = h.Pixel(static_cast<int>(r.Min.x + x), static_cast<int>(r.Min.y + y));
      for (int c = 0; c < 4; ++c) image.pixels.push_back(static_cast<uint8_t>(p >> (8 * c)));
    }
  return image;
}

TEST(UpdatesPage, TheRateLimitAnswerShowsItsText) {
  UiHarness h(kWidth, kHeight);
  ASSERT_TRUE(h.ready());
  App& app = h.app();
  ReleaseServer server;
  server.Serve("/releases", "{\"message\":\"API rate limit exceeded\"}", 403, {{"X-RateLimit-Remaining", "0"}});
  app.releaseListUrl = server.Url("/releases");
  app.ShowPage(App::Updates, true);
  h.Frames(2);
  app.CheckForUpdatesNow();
  ASSERT_TRUE(h.FramesUntil([&] { return app.updateCheck.has_value(); }));
  ASSERT_TRUE(app.updateCheck->rateLimited);
  EXPECT_EQ(app.options.launcher_last_update_check, 0);  // a failed check is not the last check
  const Image shown = Crop(h, StatusText());
  EXPECT_GT(CountPixels(h, StatusText(), kRed, 30), 50);
  h.SaveScreenshot("updates_rate_limited");

  // The same page with the plain failure text looks different; with the limit's, the same.
  app.updateCheck->rateLimited = false;
  h.Frames(2);
  EXPECT_NE(Crop(h, StatusText()).pixels, shown.pixels);
  app.updateCheck->rateLimited = true;
  h.Frames(2);
  EXPECT_EQ(Crop(h, StatusText()).pixels, shown.pixels);
}

TEST(UpdatesPage, ReleaseNotesRenderHeadingsListsQuotesAndParagraphs) {
  UiHarness h(kWidth, kHeight);
  ASSERT_TRUE(h.ready());
  App& app = h.app();
  const std::string notes =
      "## Fixes\n- The harbour no longer floods\n  - even at night\n\n## Changes\n> Saves from 0.3 still load\n\n"
      "A paragraph about **sailing** with a [link](https://example.invalid).\n\n### Third\n#### Fourth";
  app.updateCheck = Listed({MakeRelease("v0.4.0", notes)});
  app.ShowPage(App::Updates, true);
  h.Frames(3);
  h.SaveScreenshot("updates_notes");
  const ImRect area = NotesArea();
  // Each heading's text in its section's accent, the first section's dot in its colour, the
  // quote's bar, and running text.
  for (uint32_t accent : {0xFF4BB0E8u, 0xFFF2A66Au, 0xFF6B7BF0u, 0xFF47C5E8u})
    EXPECT_GT(CountPixels(h, area, accent, 12), 10) << std::hex << accent;
  EXPECT_GT(CountPixels(h, area, 0xFF503A2B, 6), 20);   // the quote's bar
  EXPECT_GT(CountPixels(h, area, 0xFF9C8A7E, 20), 4);   // the deeper item's dot
  EXPECT_GT(CountPixels(h, area, 0xFFDED1C8, 16), 100);  // paragraphs

  // Drawn and measured heights agree; nothing is nothing.
  ImGui::NewFrame();
  ImGui::Begin("measure");
  const float measured = DrawReleaseNotes(notes, ImVec2(0, 0), 500, false);
  const float drawn = DrawReleaseNotes(notes, ImVec2(0, 0), 500, true);
  EXPECT_FLOAT_EQ(measured, drawn);
  EXPECT_GT(measured, 150);
  EXPECT_EQ(DrawReleaseNotes("", ImVec2(0, 0), 500, true), 0);
  ImGui::End();
  ImGui::EndFrame();
}

TEST(UpdatesPage, NotesOfEveryNewerReleaseNewestFirst) {
  UiHarness h(kWidth, kHeight);
  ASSERT_TRUE(h.ready());
  App& app = h.app();
  app.ShowPage(App::Updates, true);
  app.updateCheck = Listed({MakeRelease("v0.4.0", "current notes")});
  h.Frames(3);
  const Image one = Crop(h, NotesArea());
  app.updateCheck = Listed({MakeRelease("v0.6.0", "six"), MakeRelease("v0.5.0", "five"), MakeRelease("v0.4.0", "current")});
  h.Frames(3);
  h.SaveScreenshot("updates_two_newer");
  EXPECT_NE(Crop(h, NotesArea()).pixels, one.pixels);
  // The section headers are muted capitals above each release.
  EXPECT_GT(CountPixels(h, ImRect(608, 168, 900, 190), 0xFFC4B4A9, 20), 10);
}

std::map<std::string, std::string> Files(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().lexically_relative(folder).generic_string()] = test::ReadFile(e.path());
  return files;
}

TEST(UpdatesPage, UpdateNowInstallsAndAsksForTheRestart) {
  UiHarness h(kWidth, kHeight);
  ASSERT_TRUE(h.ready());
  App& app = h.app();
  ReleaseServer server;
  const std::string archive = test::MakeZip({{"VeskaraLauncher", "new launcher", 8, 0100755},
                                             {"VeskaraRecomp", "new game", 8, 0100755},
                                             {"lib/extra.so", "library", 8, 0100644}});
  test::WriteFile(h.folder() / "published.zip", archive);
  const std::string digest = FileSha256(h.folder() / "published.zip");
  std::filesystem::remove(h.folder() / "published.zip");
  server.Serve("/dl/Veskara-windows.zip", archive);
  server.Serve("/releases", "[{\"tag_name\":\"v0.5.0\",\"body\":\"## New\\n- faster\",\"published_at\":"
                            "\"2026-11-02T10:20:30Z\",\"assets\":[{\"name\":\"Veskara-windows.zip\",\"size\":" +
                                std::to_string(archive.size()) + ",\"digest\":\"sha256:" + digest +
                                "\",\"browser_download_url\":\"" + server.Url("/dl/Veskara-windows.zip") + "\"}]}]");
  app.releaseListUrl = server.Url("/releases");
  app.ShowPage(App::Updates, true);
  h.Frames(2);
  app.CheckForUpdatesNow();
  ASSERT_TRUE(h.FramesUntil([&] { return app.updateCheck.has_value(); }));
  ASSERT_NE(app.updateCheck->NewerRelease(ParseVersion("0.4.0")), nullptr);
  EXPECT_GT(app.options.launcher_last_update_check, 0);
  h.Frames(2);
  h.SaveScreenshot("updates_newer");
  const auto before = Files(h.folder());

  h.Click(ImVec2(64 + 236, 72 + 80 + 24 + 56 + 18 + 70 + 18 + 28));  // the action button
  ASSERT_TRUE(h.FramesUntil([&] { return app.request == App::Request::CloseForNewVersion; }))
      << app.update.Progress().message;
  EXPECT_EQ(test::ReadFile(h.folder() / "VeskaraLauncher"), "new launcher");
  EXPECT_EQ(test::ReadFile(h.folder() / "lib/extra.so"), "library");
  struct stat info {};
  stat((h.folder() / "VeskaraRecomp").c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  for (const auto& [name, bytes] : before) EXPECT_EQ(Files(h.folder())[name], bytes) << name;
}

TEST(UpdatesPage, AFailedUpdateShowsItsReasonInRed) {
  UiHarness h(kWidth, kHeight);
  ASSERT_TRUE(h.ready());
  App& app = h.app();
  ReleaseServer server;
  server.Serve("/dl/r.zip", "not the archive the digest names");
  Release release = MakeRelease("v0.5.0", "notes");
  release.archiveName = "r.zip";
  release.archiveUrl = server.Url("/dl/r.zip");
  release.archiveSha256 = std::string(64, '0');
  app.updateCheck = Listed({release});
  app.ShowPage(App::Updates, true);
  h.Frames(2);
  EXPECT_EQ(CountPixels(h, ImRect(64, 360, 536, 420), kRed, 20), 0);
  app.update.Start(release, app.exeFolder);
  app.update.Wait();
  h.Frames(2);
  h.SaveScreenshot("updates_failed");
  EXPECT_EQ(app.update.Progress().failure, UpdateProgress::ChecksumMismatch);
  EXPECT_EQ(static_cast<int>(app.request), 0);  // no restart after a failure
  EXPECT_GT(CountPixels(h, ImRect(64, 300, 536, 460), kRed, 20), 20);
}

}  // namespace
}  // namespace launcher
