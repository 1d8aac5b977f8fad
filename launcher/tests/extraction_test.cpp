// Extraction of test disc images into a game data folder: every byte, the order, progress,
// cancellation and failures that leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "content/extraction.h"
#include "disc_image_writer.h"
#include "test_folder.h"

namespace launcher {
namespace {

using test::DiscImageWriter;
using test::PatternBytes;
using test::ReadFile;
using test::TestFolder;
using test::TestXex;
using test::WriteFile;

constexpr size_t kChunk = 8 * 1024 * 1024;  // the copy's chunk

// A release with a few hundred files in nested folders, one file of exactly one chunk and one
// a byte longer, and an empty file.
std::map<std::string, std::string> ManyFiles() {
  std::map<std::string, std::string> files;
  files["default.xex"] = TestXex(0x5E31A0C4, 20000);
  for (int i = 0; i < 320; ++i) {
    const std::string folder = "Data/Set" + std::to_string(i % 8) + (i % 3 ? "/Deep" : "");
    files[folder + "/file" + std::to_string(i) + ".bin"] = PatternBytes(100 + size_t(i) * 37, uint32_t(i));
  }
  files["Data/chunk.bin"] = PatternBytes(kChunk, 1000);
  files["Data/chunk_and_one.bin"] = PatternBytes(kChunk + 1, 1001);
  files["Data/empty.bin"] = "";
  return files;
}

struct Fixture {
  TestFolder dir;
  std::filesystem::path image = dir.path() / "game.iso";
  std::filesystem::path assets = dir.path() / "assets";
  std::map<std::string, std::string> files;
  IsoCheck check;

  explicit Fixture(std::map<std::string, std::string> content) : files(std::move(content)) {
    DiscImageWriter w;
    for (const auto& [path, data] : files) w.AddFile(path, data);
    w.Write(image);
    check = CheckIso(image, 0);
  }
  // Waits for the run to end by itself, then joins its worker (a finished run keeps its state).
  static ExtractProgress Finish(ExtractJob& job) {
    while (job.Progress().state == ExtractProgress::Running) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    job.Cancel();
    return job.Progress();
  }
  std::vector<std::string> LeftBehind() const {
    std::vector<std::string> out;
    std::error_code ec;
    if (!std::filesystem::exists(assets, ec)) return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(assets))
      out.push_back(std::filesystem::relative(entry.path(), assets).generic_string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Copied by the kernel, and through the worker's buffer as where the kernel cannot copy.
class ExtractionCopy : public ::testing::TestWithParam<bool> {};

TEST_P(ExtractionCopy, WritesEveryFileWithItsBytes) {
  Fixture f(ManyFiles());
  ASSERT_EQ(f.check.state, IsoCheck::Ok);
  ExtractJob job;
  job.SetKernelCopy(GetParam());
  job.Start(f.image, f.check.listing, f.assets, f.check.crc);
  const ExtractProgress p = Fixture::Finish(job);
  EXPECT_EQ(p.state, ExtractProgress::Done) << p.errorPath << ": " << p.errorMessage;
  EXPECT_EQ(p.bytesDone, p.bytesTotal);
  EXPECT_EQ(p.bytesTotal, f.check.listing.totalBytes);
  EXPECT_TRUE(p.currentFile.empty());
  for (const auto& [path, data] : f.files) {
    ASSERT_TRUE(std::filesystem::is_regular_file(f.assets / path)) << path;
    EXPECT_TRUE(ReadFile(f.assets / path) == data) << path;
    EXPECT_FALSE(std::filesystem::exists(f.assets / (path + ".part"))) << path;
  }
  EXPECT_TRUE(GameFilesPresent(f.dir.path(), {}));
  EXPECT_EQ(GameDataRoot(f.dir.path()), f.assets);
}

INSTANTIATE_TEST_SUITE_P(Extraction, ExtractionCopy, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "InTheKernel" : "ThroughABuffer"; });

TEST(Extraction, TheExecutableComesLastAndTheRestInImageOrder) {
  std::vector<XdvdfsFile> files = {{"default.xex", 100, 10}, {"b", 900, 1}, {"Game/default.xex", 50, 1},
                                   {"empty1", 0, 0},         {"empty2", 0, 0}, {"a", 300, 1}};
  SortForExtraction(files);
  std::vector<std::string> order;
  for (const auto& f : files) order.push_back(f.path);
  EXPECT_EQ(order, (std::vector<std::string>{"empty1", "empty2", "Game/default.xex", "a", "b", "default.xex"}));

  std::vector<XdvdfsFile> capitals = {{"DEFAULT.XEX", 0, 1}, {"z", 10, 1}};
  SortForExtraction(capitals);
  EXPECT_EQ(capitals.back().path, "DEFAULT.XEX");
}

TEST(Extraction, TheExecutableIsWrittenAfterEveryOtherFile) {
  Fixture f({{"default.xex", TestXex(0x5E31A0C4)}, {"Data/a.bin", PatternBytes(kChunk * 2 + 5, 1)}});
  ExtractJob job;
  std::vector<std::string> seen;
  job.SetChunkHook([&] { seen.push_back(job.Progress().currentFile); });
  job.Start(f.image, f.check.listing, f.assets, f.check.crc);
  EXPECT_EQ(Fixture::Finish(job).state, ExtractProgress::Done);
  EXPECT_EQ(seen, (std::vector<std::string>{"Data/a.bin", "Data/a.bin", "Data/a.bin", "default.xex"}));
}

TEST(Extraction, ACancelInTheMiddleLeavesNothingBehind) {
  auto files = ManyFiles();
  Fixture f(files);
  std::filesystem::create_directories(f.assets / "Data");
  WriteFile(f.assets / "Data" / "chunk.bin", "an earlier installation");
  WriteFile(f.assets / "keep.txt", "the player's own");
  ExtractJob job;
  int chunks = 0;
  job.SetChunkHook([&] {
    if (++chunks == 150) job.RequestCancel();
  });
  job.Start(f.image, f.check.listing, f.assets, f.check.crc);
  const ExtractProgress p = Fixture::Finish(job);
  EXPECT_EQ(p.state, ExtractProgress::Cancelled);
  EXPECT_GT(p.bytesDone, 0u);
  EXPECT_LT(p.bytesDone, p.bytesTotal);
  EXPECT_FALSE(p.currentFile.empty());
  // The replaced file went with the run's output; what the run never touched stays.
  EXPECT_EQ(f.LeftBehind(), (std::vector<std::string>{"keep.txt"}));
}

TEST(Extraction, AnImageThatBreaksOffFailsAndLeavesNothingBehind) {
  Fixture f({{"default.xex", TestXex(0x5E31A0C4)},
             {"Data/a.bin", PatternBytes(1000, 1)},
             {"Data/b.bin", PatternBytes(kChunk * 2, 2)}});
  ExtractJob job;
  job.SetChunkHook([&] {
    if (job.Progress().currentFile == "Data/b.bin") std::filesystem::resize_file(f.image, 0x20000);
  });
  job.Start(f.image, f.check.listing, f.assets, f.check.crc);
  const ExtractProgress p = Fixture::Finish(job);
  EXPECT_EQ(p.state, ExtractProgress::Failed);
  EXPECT_EQ(p.errorPath, f.image.string());
  EXPECT_EQ(p.errorMessage, "Reached the end of the file");
  EXPECT_EQ(p.currentFile, "Data/b.bin");
  EXPECT_TRUE(f.LeftBehind().empty());
}

TEST(Extraction, AnExecutableThatChangedSinceTheCheckIsRefused) {
  Fixture f({{"default.xex", TestXex(0x5E31A0C4)}, {"Data/a.bin", "abc"}});
  ExtractJob job;
  job.Start(f.image, f.check.listing, f.assets, f.check.crc ^ 0x10);
  const ExtractProgress p = Fixture::Finish(job);
  EXPECT_EQ(p.state, ExtractProgress::Failed);
  EXPECT_EQ(p.errorPath, (f.assets / "default.xex").string());
  EXPECT_NE(p.errorMessage.find("differs from the checked image"), std::string::npos);
  EXPECT_TRUE(f.LeftBehind().empty());
}

TEST(Extraction, AFileThatCannotBeCreatedNamesItsPath) {
  Fixture f({{"default.xex", TestXex(0x5E31A0C4)}, {"Data/a.bin", "abc"}});
  std::filesystem::create_directories(f.assets);
  WriteFile(f.assets / "Data", "a file where the folder belongs");
  ExtractJob job;
  job.Start(f.image, f.check.listing, f.assets, f.check.crc);
  const ExtractProgress p = Fixture::Finish(job);
  EXPECT_EQ(p.state, ExtractProgress::Failed);
  EXPECT_EQ(p.errorPath, (f.assets / "Data" / "a.bin").string());
  EXPECT_EQ(p.errorMessage, "Not a directory");
  EXPECT_EQ(f.LeftBehind(), (std::vector<std::string>{"Data"}));
}

TEST(Extraction, AMissingImageFailsWithItsPath) {
  TestFolder dir;
  XdvdfsListing listing;
  listing.files.push_back({"a", 0, 1});
  listing.totalBytes = 1;
  ExtractJob job;
  job.Start(dir.path() / "gone.iso", listing, dir.path() / "assets");
  const ExtractProgress p = Fixture::Finish(job);
  EXPECT_EQ(p.state, ExtractProgress::Failed);
  EXPECT_EQ(p.errorPath, (dir.path() / "gone.iso").string());
  EXPECT_EQ(p.errorMessage, "No such file or directory");
}

TEST(Extraction, CancelAfterDoneKeepsEverything) {
  Fixture f({{"default.xex", TestXex(0x5E31A0C4)}, {"Data/a.bin", "abc"}});
  ExtractJob job;
  EXPECT_EQ(job.Progress().state, ExtractProgress::Idle);
  job.Start(f.image, f.check.listing, f.assets, f.check.crc);
  EXPECT_EQ(Fixture::Finish(job).state, ExtractProgress::Done);
  job.Cancel();
  EXPECT_EQ(job.Progress().state, ExtractProgress::Done);
  EXPECT_EQ(f.LeftBehind(), (std::vector<std::string>{"Data", "Data/a.bin", "default.xex"}));
}

TEST(Extraction, SystemTextsLoseTheirFullStopsAndUnknownCodesShowTheirNumber) {
  EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(SystemErrorText(ENOSPC), "No space left on device");
  EXPECT_EQ(SystemErrorText(98765), "Error 98765");
  EXPECT_EQ(SystemErrorText(0), "Reached the end of the file");
}

TEST(GameFiles, PresentOnlyWithTheExecutableOrAGameDataRootArgument) {
  TestFolder dir;
  std::filesystem::create_directories(dir.path() / "assets" / "Data");
  EXPECT_FALSE(GameFilesPresent(dir.path(), {}));
  EXPECT_TRUE(GameDataRoot(dir.path()).empty());
  EXPECT_TRUE(GameFilesPresent(dir.path(), {"--game_data_root=/games/veskara"}));
  WriteFile(dir.path() / "assets" / "default.xex", "x");
  EXPECT_TRUE(GameFilesPresent(dir.path(), {}));
}

TEST(GameFiles, ADevelopmentFolderCountsOnlyBelowItsParent) {
  TestFolder dir;
  const auto development = dir.path() / "source" / "assets";
  std::filesystem::create_directories(development);
  std::filesystem::create_directories(dir.path() / "source" / "build" / "bin");
  std::filesystem::create_directories(dir.path() / "elsewhere");
  WriteFile(development / "default.xex", "x");
  EXPECT_EQ(GameDataRoot(dir.path() / "source" / "build" / "bin", development), development);
  EXPECT_TRUE(GameDataRoot(dir.path() / "elsewhere", development).empty());
}

TEST(GameFiles, FreeSpaceOfAFolderAndOfNothing) {
  TestFolder dir;
  EXPECT_GT(FreeDiskSpace(dir.path()), 0u);
  EXPECT_EQ(FreeDiskSpace(dir.path() / "missing"), 0u);
}

}  // namespace
}  // namespace launcher
