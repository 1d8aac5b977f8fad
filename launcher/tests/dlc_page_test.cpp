// The downloadable-content page: a folder dropped on it is searched, its two new packages are
// installed through a stand-in game program's content tool mode, and one is removed again.
#include <chrono>
#include <cmath>
#include <thread>

#include "content_package_writer.h"
#include "platform/platform.h"
#include "ui_harness.h"

namespace launcher {
namespace {

using test::PackageHeader;
using test::UiHarness;

TEST(DlcPage, FindsInstallsListsAndRemovesPackages) {
  UiHarness h(1280, 720);
  ASSERT_TRUE(h.ready());
  App& app = h.app();
  app.dlcInstallJob.program = platform::ExecutablePath().parent_path() / "VeskaraFakeGame";
  const auto folder = h.folder() / "my dlc";
  std::filesystem::create_directories(folder / "more");
  PackageHeader a, b, other;
  a.names = {u"Harbour Pack"};
  b.names = {u"Anchor Pack"};
  other.names = {u"An avatar item"};
  other.contentType = 0x00009000;
  test::WritePackage(folder / "HARBOUR01", a);
  test::WritePackage(folder / "more" / "ANCHOR01", b);
  test::WritePackage(folder / "AVATAR01", other);

  h.Drop(folder.string());  // not on this page: nothing happens
  EXPECT_FALSE(app.dlcSearchTask.has_value());
  app.ShowPage(App::Dlc, true);
  h.Frames(3);
  h.Drop(folder.string());
  ASSERT_TRUE(h.FramesUntil([&] { return app.dlcInstallJob.Progress().state == DlcInstallProgress::Running; }));
  EXPECT_TRUE(app.IsBusy());
  ASSERT_TRUE(h.FramesUntil([&] {
    return !app.dlcInstallStarted && !app.dlcListingTask && app.dlcInstalled && app.dlcInstalled->size() == 2;
  }));
  const DlcInstallProgress p = app.dlcInstallJob.Progress();
  EXPECT_EQ(p.installed, 2u);
  EXPECT_TRUE(p.failed.empty());
  EXPECT_EQ((*app.dlcInstalled)[0].display_name, "Anchor Pack");
  EXPECT_EQ((*app.dlcInstalled)[1].display_name, "Harbour Pack");
  EXPECT_EQ(app.dlcNewNames, (std::set<std::string>{"ANCHOR01", "HARBOUR01"}));
  h.SaveScreenshot("dlc_installed");

  // Remove on the first row twice: armed, then removed.
  const float s = ui::Scale();
  const float bodyTop = std::floor(72 * s + 0.5f);
  const float top = bodyTop + 72 * s + ui::LineHeight({0, 15, 0}) + 18 * s;
  const float listTop = top + 24 * s + ui::LineHeight({6, 24, 0}) + 14 * s;
  const ImVec2 remove(1280 - 64 * s - 12 * s - 20 * s, listTop + 34 * s);
  h.Click(remove);
  EXPECT_EQ(app.dlcArmedRemoval, "ANCHOR01");
  EXPECT_TRUE(std::filesystem::exists(ContentFolder(h.folder()) / "ANCHOR01"));
  h.Click(remove);
  ASSERT_TRUE(h.FramesUntil([&] { return !app.dlcListingTask && app.dlcInstalled && app.dlcInstalled->size() == 1; }));
  EXPECT_FALSE(std::filesystem::exists(ContentFolder(h.folder()) / "ANCHOR01"));
  EXPECT_EQ((*app.dlcInstalled)[0].display_name, "Harbour Pack");
  EXPECT_EQ(app.DlcSizeText(0), "1 MB");
  EXPECT_EQ(app.DlcSizeText(3ull << 19), "2 MB");
  EXPECT_EQ(app.DlcSizeText((1ull << 30) - 1), "1024 MB");
  EXPECT_EQ(app.DlcSizeText(1ull << 30), "1.0 GB");
}

}  // namespace
}  // namespace launcher
