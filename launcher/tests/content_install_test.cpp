// Installed content: the search for packages, the listing, removal, and installation through a
// stand-in game program's content tool mode.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "content/content_install.h"
#include "content/installed_content.h"
#include "content_package_writer.h"
#include "platform/platform.h"
#include "test_folder.h"

namespace launcher {
namespace {

using test::PackageHeader;
using test::TestFolder;
using test::WriteFile;
using test::WritePackage;

const std::filesystem::path kFakeGame = platform::ExecutablePath().parent_path() / "VeskaraFakeGame";

void Package(const std::filesystem::path& path, const std::u16string& name, uint64_t size = 0x9000) {
  std::filesystem::create_directories(path.parent_path());
  PackageHeader h;
  h.names = {name};
  h.contentSize = size;
  WritePackage(path, h);
}

std::vector<std::string> Names(const std::vector<DlcPackage>& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(p.display_name);
  return out;
}

TEST(InstalledContent, TheLayoutUnderTheUserDataFolder) {
  TestFolder dir;
  EXPECT_EQ(ContentFolder(dir.path()), dir.path() / "userdata" / "0000000000000000" / "5E31A0C4" / "00000002");
  EXPECT_EQ(ContentHeaderPath(dir.path(), "HARBOUR01"),
            dir.path() / "userdata" / "0000000000000000" / "5E31A0C4" / "Headers" / "00000002" / "HARBOUR01.header");
}

TEST(InstalledContent, SearchFindsPackagesDownToFourFoldersSortedByName) {
  TestFolder dir, launcherDir;
  const auto root = dir.path() / "dlc";
  Package(root / "b_pack", u"harbour");
  Package(root / "a" / "b" / "c" / "d" / "deep", u"Deep");
  Package(root / "a" / "b" / "c" / "d" / "e" / "too_deep", u"Too deep");
  Package(root / "upper", u"Harbour");
  WriteFile(root / "notes.txt", "not a package");
  std::filesystem::create_directories(ContentFolder(launcherDir.path()) / "upper");
  const auto found = SearchDlcPackages(root, launcherDir.path());
  EXPECT_EQ(Names(found), (std::vector<std::string>{"Deep", "Harbour", "harbour"}));
  ASSERT_EQ(found.size(), 3u);
  EXPECT_FALSE(found[0].installed);
  EXPECT_TRUE(found[1].installed);

  EXPECT_EQ(Names(SearchDlcPackages(root / "upper", launcherDir.path())), (std::vector<std::string>{"Harbour"}));
  EXPECT_TRUE(SearchDlcPackages(root / "notes.txt", launcherDir.path()).empty());
  EXPECT_TRUE(SearchDlcPackages(root / "missing", launcherDir.path()).empty());
}

TEST(InstalledContent, ListingNamesFromHeaderFilesOrFolders) {
  TestFolder dir;
  const auto content = ContentFolder(dir.path());
  std::filesystem::create_directories(content / "WITHNAME" / "sub");
  WriteFile(content / "WITHNAME" / "a.bin", std::string(1000, 'a'));
  WriteFile(content / "WITHNAME" / "sub" / "b.bin", std::string(24, 'b'));
  std::filesystem::create_directories(content / "NOHEADER");
  std::filesystem::create_directories(content / "SPACES");
  WriteFile(content / "stray.bin", "ignored");
  std::filesystem::create_directories(ContentHeaderPath(dir.path(), "x").parent_path());
  std::string header(264, '\0');
  const std::string name = std::string("\0A\0n\0c\0h\0o\0r", 12);
  header.replace(8, name.size(), name);
  WriteFile(ContentHeaderPath(dir.path(), "WITHNAME"), header);
  std::string spaces(264, '\0');
  for (size_t i = 8; i < 264; i += 2) spaces[i + 1] = ' ';
  WriteFile(ContentHeaderPath(dir.path(), "SPACES"), spaces);

  const auto list = ListInstalledDlc(dir.path());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].display_name, "Anchor");
  EXPECT_EQ(list[0].name, "WITHNAME");
  EXPECT_EQ(list[0].size, 1024u);
  EXPECT_EQ(list[1].display_name, "NOHEADER");
  EXPECT_EQ(list[2].display_name, "SPACES");
}

TEST(InstalledContent, RemovalStaysInsideTheContentFolder) {
  TestFolder dir;
  const auto content = ContentFolder(dir.path());
  std::filesystem::create_directories(content / "PACK");
  std::filesystem::create_directories(ContentHeaderPath(dir.path(), "x").parent_path());
  WriteFile(ContentHeaderPath(dir.path(), "PACK"), "h");
  for (const char* name : {"", ".", "..", "a/b", "a\\b", "c:"}) EXPECT_FALSE(RemoveInstalledDlc(dir.path(), name)) << name;
  EXPECT_TRUE(std::filesystem::exists(content / "PACK"));
  EXPECT_TRUE(RemoveInstalledDlc(dir.path(), "PACK"));
  EXPECT_FALSE(std::filesystem::exists(content / "PACK"));
  EXPECT_FALSE(std::filesystem::exists(ContentHeaderPath(dir.path(), "PACK")));
  EXPECT_TRUE(RemoveInstalledDlc(dir.path(), "PACK"));  // already gone
}

DlcInstallProgress RunToEnd(DlcInstallJob& job) {
  DlcInstallProgress p;
  while ((p = job.Progress()).state == DlcInstallProgress::Running) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return p;
}

TEST(ContentInstall, InstallsEachPackageThroughTheToolModeAndNamesTheFailures) {
  TestFolder dir, launcherDir;
  Package(dir.path() / "with space" / "HARBOUR 01", u"Harbour", 0x9000);
  Package(dir.path() / "fail_pack", u"Broken", 0x100);
  Package(dir.path() / "noheader_pack", u"Headless", 0x200);
  const auto found = SearchDlcPackages(dir.path(), launcherDir.path());
  ASSERT_EQ(found.size(), 3u);
  DlcInstallJob job;
  job.program = kFakeGame;
  job.Start(launcherDir.path(), found);
  const DlcInstallProgress p = RunToEnd(job);
  EXPECT_EQ(p.state, DlcInstallProgress::Done);
  EXPECT_EQ(p.count, 3u);
  EXPECT_EQ(p.index, 2u);
  EXPECT_EQ(p.installed, 1u);
  EXPECT_EQ(p.failed, (std::vector<std::string>{"Broken", "Headless"}));
  EXPECT_EQ(p.bytes_done, p.bytes_total);
  EXPECT_EQ(p.bytes_total, 0x9000u + 0x100u + 0x200u);
  const auto installed = ListInstalledDlc(launcherDir.path());
  ASSERT_EQ(installed.size(), 2u);
  EXPECT_EQ(installed[0].display_name, "Harbour");
  EXPECT_EQ(installed[0].name, "HARBOUR 01");
  EXPECT_EQ(installed[1].display_name, "noheader_pack");

  job.ClearFinished();
  EXPECT_EQ(job.Progress().state, DlcInstallProgress::Idle);
}

TEST(ContentInstall, AnEmptyRunEndsAtOnceAndACancelStopsBetweenPackages) {
  TestFolder dir, launcherDir;
  DlcInstallJob job;
  job.program = kFakeGame;
  job.Start(launcherDir.path(), {});
  DlcInstallProgress p = RunToEnd(job);
  EXPECT_EQ(p.count, 0u);
  EXPECT_EQ(p.installed, 0u);
  EXPECT_TRUE(p.failed.empty());

  Package(dir.path() / "ONE", u"One");
  Package(dir.path() / "TWO", u"Two");
  job.Start(launcherDir.path(), SearchDlcPackages(dir.path(), launcherDir.path()));
  job.Cancel();  // seen before the first package at the latest before the second
  p = RunToEnd(job);
  EXPECT_TRUE(p.cancelled);
  EXPECT_LT(p.installed, 2u);
  EXPECT_TRUE(p.failed.empty());
}

}  // namespace
}  // namespace launcher
