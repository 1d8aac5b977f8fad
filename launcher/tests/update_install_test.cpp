#include "update/update_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <nlohmann/json.hpp>

#include "release_server.h"
#include "test_folder.h"
#include "update/sha256.h"
#include "zip_writer.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using test::MakeZip;
using test::ReadFile;
using test::ReleaseServer;
using test::TestFolder;
using test::WriteFile;
using test::ZipFile;

// Every file and folder under a folder, with its bytes and mode: two equal snapshots mean the
// installation is byte for byte as it was.
std::map<std::string, std::pair<std::string, unsigned>> Snapshot(const fs::path& folder) {
  std::map<std::string, std::pair<std::string, unsigned>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info {};
    lstat(entry.path().c_str(), &info);
    const std::string name = entry.path().lexically_relative(folder).generic_string();
    files[name] = {entry.is_regular_file() ? ReadFile(entry.path()) : std::string("<folder>"), info.st_mode & 07777};
  }
  return files;
}

unsigned Mode(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

std::vector<ZipFile> ReleaseFiles(const std::string& prefix = "") {
  return {
      {prefix + "VeskaraLauncher", "new launcher", 8, 0100755},
      {prefix + "VeskaraRecomp", std::string(300000, 'g'), 8, 0100755},
      {prefix + "data/", "", 0, 040755},
      {prefix + "data/a.txt", "new a", 0, 0100644},
      {prefix + "data/new.txt", "brand new", 8, 0100644},
      {prefix + "tools/", "", 0, 040755},
      {prefix + "veskara.toml", "overwritten = true", 0},
      {prefix + "Extra.TOML", "x", 0},
      {prefix + "userdata/p.dat", "x", 0},
      {prefix + "Assets/x.bin", "x", 0},
      {prefix + "LOGS/a.txt", "x", 0},
      {prefix + "update/x", "x", 0},
  };
}

class UpdateInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    f_ = folder_.path() / "install";
    fs::create_directories(f_ / "data");
    fs::create_directories(f_ / "userdata");
    WriteFile(f_ / "VeskaraLauncher", "old launcher");
    WriteFile(f_ / "VeskaraRecomp", "old game");
    fs::permissions(f_ / "VeskaraLauncher", static_cast<fs::perms>(0755));
    fs::permissions(f_ / "VeskaraRecomp", static_cast<fs::perms>(0755));
    WriteFile(f_ / "data" / "a.txt", "old a");
    WriteFile(f_ / "only-old.txt", "kept");
    WriteFile(f_ / "userdata" / "save.dat", "save");
    WriteFile(f_ / "veskara.toml", "mine = 1");
  }

  // A release whose archive the server has, with its digest in the list (unless told otherwise).
  Release Publish(const std::string& archive, const std::string& digest = "<real>") {
    server_.Serve("/dl/Veskara-windows.zip", archive);
    const fs::path scratch = folder_.path() / "published.zip";
    WriteFile(scratch, archive);
    Release release;
    release.tag = "v0.5.0";
    release.version = ParseVersion(release.tag);
    release.archiveName = "Veskara-windows.zip";
    release.archiveUrl = server_.Url("/dl/Veskara-windows.zip");
    release.archiveSize = archive.size();
    release.archiveSha256 = digest == "<real>" ? FileSha256(scratch) : digest;
    fs::remove(scratch);
    return release;
  }

  UpdateProgress Install(const Release& release) {
    update_.Start(release, f_);
    update_.Wait();
    return update_.Progress();
  }

  TestFolder folder_;
  fs::path f_;
  ReleaseServer server_;
  Update update_;
};

TEST_F(UpdateInstall, UpdatesFromTheReleaseListToTheNewerRelease) {
  const std::string archive = MakeZip(ReleaseFiles("Veskara-0.5.0/"));
  const Release published = Publish(archive);
  nlohmann::json list = nlohmann::json::array(
      {{{"tag_name", "v0.5.0"},
        {"assets",
         {{{"name", "Veskara-windows.zip"},
           {"browser_download_url", published.archiveUrl},
           {"size", archive.size()},
           {"digest", "sha256:" + published.archiveSha256}}}}},
       {{"tag_name", "v0.4.0"}}});
  server_.Serve("/releases", list.dump());
  const UpdateCheck check = FetchReleases(server_.Url("/releases"));
  const Release* newer = check.NewerRelease(ParseVersion("0.4.0"));
  ASSERT_NE(newer, nullptr);

  const UpdateProgress done = Install(*newer);
  ASSERT_EQ(done.state, UpdateProgress::Done) << done.message;
  EXPECT_EQ(done.bytesDone, archive.size());
  EXPECT_EQ(done.bytesTotal, archive.size());
  EXPECT_EQ(ReadFile(f_ / "VeskaraLauncher"), "new launcher");
  EXPECT_EQ(ReadFile(f_ / "VeskaraRecomp"), std::string(300000, 'g'));
  EXPECT_EQ(Mode(f_ / "VeskaraLauncher"), 0755u);
  EXPECT_EQ(Mode(f_ / "VeskaraRecomp"), 0755u);
  EXPECT_EQ(ReadFile(f_ / "data" / "a.txt"), "new a");
  EXPECT_EQ(Mode(f_ / "data" / "a.txt") & 0111, 0u);
  EXPECT_EQ(ReadFile(f_ / "data" / "new.txt"), "brand new");
  // What the release does not hold, the player's data and the configuration stay as they were.
  EXPECT_EQ(ReadFile(f_ / "only-old.txt"), "kept");
  EXPECT_EQ(ReadFile(f_ / "userdata" / "save.dat"), "save");
  EXPECT_EQ(ReadFile(f_ / "veskara.toml"), "mine = 1");
  for (const char* absent : {"Extra.TOML", "userdata/p.dat", "Assets", "LOGS", "tools", "update", "update-leftovers.txt",
                             "VeskaraLauncher.old-update", "data/a.txt.old-update"})
    EXPECT_FALSE(fs::exists(f_ / absent)) << absent;
}

TEST_F(UpdateInstall, ChecksumFileWhenTheListHasNoDigest) {
  const std::string archive = MakeZip(ReleaseFiles());
  Release release = Publish(archive, "");
  std::string digest = Publish(archive).archiveSha256;
  for (char& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  server_.Serve("/dl/Veskara-windows.zip.sha256", digest + "  Veskara-windows.zip\n");
  release.checksumUrl = server_.Url("/dl/Veskara-windows.zip.sha256");
  const UpdateProgress done = Install(release);
  EXPECT_EQ(done.state, UpdateProgress::Done) << done.message;
  EXPECT_EQ(ReadFile(f_ / "VeskaraLauncher"), "new launcher");
}

TEST_F(UpdateInstall, FailuresBeforeTheReplacementChangeNothing) {
  const auto before = Snapshot(f_);
  const std::string good = MakeZip(ReleaseFiles());
  std::vector<ZipFile> mixed = ReleaseFiles("Veskara/");
  mixed.push_back({"other/x", "x", 0});  // not one top folder: names stay whole
  std::vector<ZipFile> damaged = ReleaseFiles();
  test::ZipLayout layout;
  std::string crcBroken = MakeZip({{"VeskaraLauncher", "new launcher", 0}, {"VeskaraRecomp", "g", 0}}, {}, &layout);
  crcBroken[layout.localHeaders[1] + 30 + 13] ^= 1;
  server_.Serve("/sums/missing", "nope", 404);
  server_.Serve("/sums/short", "abc123");

  struct Case {
    const char* what;
    std::function<Release()> release;
    UpdateProgress::Failure failure;
    std::string message;
  } cases[] = {
      {"wrong checksum", [&] { return Publish(good, std::string(64, 'a')); }, UpdateProgress::ChecksumMismatch,
       "the download does not match its SHA-256"},
      {"no checksum", [&] { return Publish(good, ""); }, UpdateProgress::NoChecksum,
       "the release gives no SHA-256 for its archive"},
      {"checksum file missing",
       [&] {
         Release r = Publish(good, "");
         r.checksumUrl = server_.Url("/sums/missing");
         return r;
       },
       UpdateProgress::NoChecksum, "the release gives no SHA-256 for its archive"},
      {"checksum file too short",
       [&] {
         Release r = Publish(good, "");
         r.checksumUrl = server_.Url("/sums/short");
         return r;
       },
       UpdateProgress::NoChecksum, "the release gives no SHA-256 for its archive"},
      {"truncated download",
       [&] {
         Release r = Publish(good);
         server_.ServeBroken("/dl/Veskara-windows.zip", good.substr(0, 100), good.size());
         return r;
       },
       UpdateProgress::Other, "the download ended early (100 of " + std::to_string(good.size()) + " bytes)"},
      {"no archive",
       [&] {
         Release r = Publish(good);
         r.archiveUrl.clear();
         return r;
       },
       UpdateProgress::Other, "the release has no archive"},
      {"archive name leaving the folder",
       [&] {
         Release r = Publish(good);
         r.archiveName = "../Veskara-windows.zip";
         return r;
       },
       UpdateProgress::Other, "the release has no archive"},
      {"not a zip", [&] { return Publish("just text, no archive"); }, UpdateProgress::Other, "not a zip archive"},
      {"parent folder", [&] { return Publish(MakeZip({{"../x.dll", "x", 0}})); }, UpdateProgress::Other,
       "unsafe path in the archive: ../x.dll"},
      {"absolute", [&] { return Publish(MakeZip({{"/x", "x", 0}})); }, UpdateProgress::Other,
       "unsafe path in the archive: /x"},
      {"drive letter", [&] { return Publish(MakeZip({{"C:x", "x", 0}})); }, UpdateProgress::Other,
       "unsafe path in the archive: C:x"},
      {"backslash", [&] { return Publish(MakeZip({{"a\\b.dll", "x", 0}})); }, UpdateProgress::Other,
       "unsafe path in the archive: a\\b.dll"},
      {"link", [&] { return Publish(MakeZip({{"VeskaraRecomp", "/etc/passwd", 0, 0120777}})); }, UpdateProgress::Other,
       "unsafe path in the archive: VeskaraRecomp"},
      {"unsafe name after the top folder", [&] { return Publish(MakeZip({{"R/a/../../x", "x", 0}, {"R/b", "", 0}})); },
       UpdateProgress::Other, "unsafe path in the archive: R/a/../../x"},
      {"game program in a subfolder",
       [&] { return Publish(MakeZip({{"VeskaraLauncher", "l", 0}, {"bin/VeskaraRecomp", "g", 0}})); },
       UpdateProgress::Other, "the archive is not a release of this game"},
      {"game program in another case",
       [&] { return Publish(MakeZip({{"VeskaraLauncher", "l", 0}, {"veskararecomp", "g", 0}})); },
       UpdateProgress::Other, "the archive is not a release of this game"},
      {"several top folders", [&] { return Publish(MakeZip(mixed)); }, UpdateProgress::Other,
       "the archive is not a release of this game"},
      {"damaged entry", [&] { return Publish(crcBroken); }, UpdateProgress::Other,
       "damaged zip archive (CRC): VeskaraRecomp"},
  };
  for (const Case& c : cases) {
    const UpdateProgress failed = Install(c.release());
    EXPECT_EQ(failed.state, UpdateProgress::Failed) << c.what;
    EXPECT_EQ(failed.failure, c.failure) << c.what;
    EXPECT_EQ(failed.message, c.message) << c.what;
    EXPECT_EQ(failed.file, "") << c.what;
    EXPECT_EQ(Snapshot(f_), before) << c.what;
  }
}

TEST_F(UpdateInstall, InstalledFolderLinkingOutsideIsRefused) {
  TestFolder outside;
  WriteFile(outside.path() / "a.txt", "outside");
  fs::create_directory_symlink(outside.path(), f_ / "linked");
  const UpdateProgress failed =
      Install(Publish(MakeZip({{"VeskaraLauncher", "l", 0}, {"VeskaraRecomp", "g", 0}, {"linked/a.txt", "new", 0}})));
  EXPECT_EQ(failed.message, "unsafe path in the archive: linked/a.txt");
  EXPECT_EQ(ReadFile(outside.path() / "a.txt"), "outside");
}

// A file that cannot be set aside, or put in place, or that does not read back as the archive
// holds it, puts every file back as it was.
TEST_F(UpdateInstall, FailureInTheMiddleOfTheReplacementRollsBack) {
  const auto before = Snapshot(f_);
  const std::string archive = MakeZip(ReleaseFiles());
  struct Case {
    const char* what;
    int failAsideAt;  // the n-th file set aside fails with the code; 0 never
    int asideCode;
    int failIntoAt;   // the n-th file moved into place fails (or is damaged, with code -1)
    UpdateProgress::Failure failure;
    const char* message;
    const char* file;
  } cases[] = {
      {"in use", 3, ETXTBSY, 0, UpdateProgress::FileInUse, "cannot replace data/a.txt (26)", "data/a.txt"},
      {"other error", 2, EIO, 0, UpdateProgress::Other, "cannot replace VeskaraRecomp (5)", "VeskaraRecomp"},
      {"cannot move into place", 0, 0, 3, UpdateProgress::Other, "cannot write data/a.txt (28)", ""},
      {"wrong bytes in place", 0, 0, -1, UpdateProgress::Other, "the installed data/new.txt does not match the archive",
       ""},
  };
  for (const Case& c : cases) {
    UpdateFileOperations ops = UpdateFileOperations::System();
    const UpdateFileOperations system = UpdateFileOperations::System();
    int aside = 0, into = 0;
    ops.moveAside = [&](const fs::path& from, const fs::path& to) {
      return ++aside == c.failAsideAt ? c.asideCode : system.moveAside(from, to);
    };
    ops.moveInto = [&](const fs::path& from, const fs::path& to) {
      ++into;
      if (into == c.failIntoAt) return ENOSPC;
      const int code = system.moveInto(from, to);
      if (c.failIntoAt == -1 && to.filename() == "new.txt") WriteFile(to, "garbage");
      return code;
    };
    update_.SetFileOperations(ops);
    const UpdateProgress failed = Install(Publish(archive));
    EXPECT_EQ(failed.state, UpdateProgress::Failed) << c.what;
    EXPECT_EQ(failed.failure, c.failure) << c.what;
    EXPECT_EQ(failed.message, c.message) << c.what;
    EXPECT_EQ(failed.file, c.file) << c.what;
    EXPECT_EQ(Snapshot(f_), before) << c.what;
  }
}

TEST_F(UpdateInstall, BackupsThatCannotBeDeletedAreLeftForTheNextStart) {
  UpdateFileOperations ops = UpdateFileOperations::System();
  ops.remove = [](const fs::path& path) {
    if (path.filename() == "VeskaraLauncher.old-update") return EBUSY;
    std::error_code ec;
    fs::remove(path, ec);
    return ec.value();
  };
  update_.SetFileOperations(ops);
  // An older backup stuck under the first name: the next number is taken.
  WriteFile(f_ / "VeskaraLauncher.old-update", "stuck");
  const UpdateProgress done = Install(Publish(MakeZip(ReleaseFiles())));
  ASSERT_EQ(done.state, UpdateProgress::Done) << done.message;
  EXPECT_EQ(ReadFile(f_ / "VeskaraLauncher.old-update"), "stuck");
  EXPECT_FALSE(fs::exists(f_ / "VeskaraLauncher.old-update2"));
  EXPECT_FALSE(fs::exists(f_ / "data/a.txt.old-update"));
  EXPECT_EQ(ReadFile(f_ / "update-leftovers.txt"), "");

  // Now the second name sticks too.
  ops.remove = [](const fs::path& path) {
    const std::string name = path.filename().string();
    if (name.rfind("VeskaraRecomp.old-update", 0) == 0) return EBUSY;  // the game program runs
    std::error_code ec;
    fs::remove(path, ec);
    return ec.value();
  };
  update_.SetFileOperations(ops);
  WriteFile(f_ / "VeskaraRecomp.old-update", "stuck 1");
  WriteFile(f_ / "VeskaraRecomp.old-update2", "stuck 2");
  WriteFile(f_ / "VeskaraRecomp", "installed game");
  ASSERT_EQ(Install(Publish(MakeZip(ReleaseFiles()))).state, UpdateProgress::Done);
  EXPECT_EQ(ReadFile(f_ / "VeskaraRecomp.old-update3"), "installed game");
  EXPECT_EQ(ReadFile(f_ / "update-leftovers.txt"), "VeskaraRecomp.old-update3\n");

  RemoveUpdateLeftovers(f_);
  EXPECT_FALSE(fs::exists(f_ / "VeskaraRecomp.old-update3"));
  EXPECT_FALSE(fs::exists(f_ / "update-leftovers.txt"));
  EXPECT_EQ(ReadFile(f_ / "VeskaraRecomp.old-update"), "stuck 1");
}

TEST_F(UpdateInstall, CancelledDownloadChangesNothing) {
  const auto before = Snapshot(f_);
  const std::string archive = MakeZip(ReleaseFiles());
  Release release = Publish(archive);
  server_.ServeSlow("/dl/Veskara-windows.zip", archive, 16, std::chrono::milliseconds(20));
  update_.Start(release, f_);
  update_.Cancel();
  update_.Wait();
  const UpdateProgress cancelled = update_.Progress();
  EXPECT_EQ(cancelled.state, UpdateProgress::Cancelled);
  EXPECT_EQ(cancelled.message, "");
  EXPECT_EQ(Snapshot(f_), before);
}

TEST_F(UpdateInstall, LengthlessDownloadKeepsTheListedSize) {
  const std::string archive = MakeZip(ReleaseFiles());
  Release release = Publish(archive);
  release.archiveSize = 777;
  server_.ServeSlow("/dl/Veskara-windows.zip", archive, 65536, std::chrono::milliseconds(0));
  const UpdateProgress done = Install(release);
  EXPECT_EQ(done.state, UpdateProgress::Done) << done.message;
  EXPECT_EQ(done.bytesTotal, 777u);
  EXPECT_EQ(done.bytesDone, archive.size());
}

TEST(UpdateLeftovers, DeletesOnlyBackupsInsideTheFolder) {
  TestFolder folder, outside;
  const fs::path f = folder.path();
  fs::create_directories(f / "update" / "files");
  fs::create_directories(f / "sub");
  fs::create_directories(f / "busy.old-update");
  WriteFile(f / "busy.old-update" / "inside", "a folder that cannot go");
  WriteFile(f / "sub" / "b.dll.old-update", "old");
  WriteFile(f / "VeskaraLauncher.old-update2", "old");
  WriteFile(f / "VeskaraRecomp", "the game");
  WriteFile(outside.path() / "x.old-update", "not ours");
  fs::create_directory_symlink(outside.path(), f / "link");
  WriteFile(f / "update-leftovers.txt",
            "\n../x.old-update\nVeskaraRecomp\nsub/b.dll.old-update\r\ngone.old-update\nbusy.old-update\n"
            "link/x.old-update\nVeskaraLauncher.old-update2\n/etc/x.old-update\n");
  RemoveUpdateLeftovers(f);
  EXPECT_FALSE(fs::exists(f / "update"));
  EXPECT_FALSE(fs::exists(f / "sub" / "b.dll.old-update"));
  EXPECT_FALSE(fs::exists(f / "VeskaraLauncher.old-update2"));
  EXPECT_EQ(ReadFile(f / "VeskaraRecomp"), "the game");
  EXPECT_EQ(ReadFile(outside.path() / "x.old-update"), "not ours");
  EXPECT_EQ(ReadFile(f / "update-leftovers.txt"), "busy.old-update\n");

  fs::remove_all(f / "busy.old-update");
  RemoveUpdateLeftovers(f);
  EXPECT_FALSE(fs::exists(f / "update-leftovers.txt"));
  RemoveUpdateLeftovers(f);  // no list at all
}

TEST(UpdateLeftovers, SafeRelativeNames) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"a.dll", true},    {"sub/a.dll", true},   {"\xC3\xA4/b", true}, {"", false},         {"/a", false},
      {"\\a", false},     {"C:a", false},        {"a/../b", false},   {"..", false},       {"./a", false},
      {"a//b", false},    {"a/", false},         {"a\\b", false},     {"a\x01", false},    {"a/.", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeRelativePath(c.name), c.safe) << c.name;
}

}  // namespace
}  // namespace launcher
