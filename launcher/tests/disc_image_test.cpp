// The disc image reader and check on images written by the tests' own writer.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/disc_image.h"
#include "disc_image_writer.h"
#include "test_folder.h"

namespace launcher {
namespace {

using test::DiscImageWriter;
using test::Le32Bytes;
using test::PatchImage;
using test::PatternBytes;
using test::TestFolder;
using test::TestXex;
using test::WriteFile;

// A small release of the game: the executable, its data folder and a nested folder.
DiscImageWriter GameImage(uint64_t base = 0) {
  DiscImageWriter w(base);
  w.AddFile("default.xex", TestXex(0x5E31A0C4));
  w.AddFile("Data/FileList.bin", PatternBytes(3000, 1));
  w.AddFile("Data/Levels/harbour.pkg", PatternBytes(5000, 2));
  w.AddFile("readme.txt", "ahoy");
  return w;
}

std::vector<std::string> Paths(const XdvdfsListing& listing) {
  std::vector<std::string> out;
  for (const auto& f : listing.files) out.push_back(f.path);
  return out;
}

TEST(DiscImageCheck, AcceptsTheGameAndListsEveryFolderAndFile) {
  TestFolder dir;
  const auto image = dir.path() / "game.iso";
  const uint64_t size = GameImage().Write(image);

  const IsoCheck check = CheckIso(image, 0);
  EXPECT_EQ(check.state, IsoCheck::Ok);
  EXPECT_FALSE(check.versionChecked);
  EXPECT_EQ(check.titleId, 0x5E31A0C4u);
  EXPECT_EQ(check.imageSize, size);
  EXPECT_EQ(check.imagePath, image);
  EXPECT_EQ(check.listing.volumeBase, 0u);
  EXPECT_EQ(check.listing.directories, (std::vector<std::string>{"Data", "Data/Levels"}));
  auto paths = Paths(check.listing);
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"Data/FileList.bin", "Data/Levels/harbour.pkg", "default.xex", "readme.txt"}));
  const std::string xex = TestXex(0x5E31A0C4);
  EXPECT_EQ(check.listing.totalBytes, 3000u + 5000u + 4u + xex.size());
  EXPECT_EQ(check.crc, Crc32(xex.data(), xex.size(), 0));

  for (const auto& file : check.listing.files) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadImageFile(image, file, bytes)) << file.path;
    const std::string expected = file.path == "readme.txt" ? "ahoy"
                                 : file.path == "default.xex" ? xex
                                 : file.path == "Data/FileList.bin" ? PatternBytes(3000, 1)
                                                                    : PatternBytes(5000, 2);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected) << file.path;
  }
}

TEST(DiscImageCheck, ComparesTheExecutablesChecksumWhenTheBuildKnowsIt) {
  TestFolder dir;
  const auto image = dir.path() / "game.iso";
  GameImage().Write(image);
  const std::string xex = TestXex(0x5E31A0C4);
  const uint32_t crc = Crc32(xex.data(), xex.size(), 0);

  const IsoCheck same = CheckIso(image, crc);
  EXPECT_EQ(same.state, IsoCheck::Ok);
  EXPECT_TRUE(same.versionChecked);

  const IsoCheck other = CheckIso(image, crc ^ 1);
  EXPECT_EQ(other.state, IsoCheck::WrongVersion);
  EXPECT_EQ(other.crc, crc);
  EXPECT_EQ(other.titleId, 0x5E31A0C4u);
}

TEST(DiscImageCheck, RefusesAnotherGame) {
  TestFolder dir;
  const auto image = dir.path() / "other.iso";
  DiscImageWriter w;
  w.AddFile("default.xex", TestXex(0x4D5307E6));
  w.AddFile("Data/x.bin", "x");
  w.Write(image);
  const IsoCheck check = CheckIso(image, 0);
  EXPECT_EQ(check.state, IsoCheck::WrongTitle);
  EXPECT_EQ(check.titleId, 0x4D5307E6u);
}

TEST(DiscImageCheck, FindsTheExecutableOnlyAtTheRootInAnyCase) {
  TestFolder dir;
  {
    DiscImageWriter w;
    w.AddFile("DEFAULT.XEX", TestXex(0x5E31A0C4));
    w.Write(dir.path() / "capitals.iso");
  }
  EXPECT_EQ(CheckIso(dir.path() / "capitals.iso", 0).state, IsoCheck::Ok);
  {
    DiscImageWriter w;
    w.AddFile("Game/default.xex", TestXex(0x5E31A0C4));
    w.Write(dir.path() / "nested.iso");
  }
  EXPECT_EQ(CheckIso(dir.path() / "nested.iso", 0).state, IsoCheck::NoExecutable);
}

TEST(DiscImageCheck, FindsTheVolumeAtTheOtherBases) {
  TestFolder dir;
  for (const uint64_t base : {0x2080000ull, 0xFD90000ull}) {
    const auto image = dir.path() / "base.iso";
    GameImage(base).Write(image);
    const IsoCheck check = CheckIso(image, 0);
    EXPECT_EQ(check.state, IsoCheck::Ok) << std::hex << base;
    EXPECT_EQ(check.listing.volumeBase, base);
  }
}

TEST(DiscImageCheck, NeedsBothCopiesOfTheVolumeMagic) {
  TestFolder dir;
  const auto image = dir.path() / "half.iso";
  GameImage().Write(image);
  PatchImage(image, 0x10000 + 0x7EC, "X");
  EXPECT_EQ(CheckIso(image, 0).state, IsoCheck::NotXdvdfs);

  WriteFile(dir.path() / "short.iso", std::string(0x107FF, '\0'));
  EXPECT_EQ(CheckIso(dir.path() / "short.iso", 0).state, IsoCheck::NotXdvdfs);

  const IsoCheck missing = CheckIso(dir.path() / "missing.iso", 0);
  EXPECT_EQ(missing.state, IsoCheck::Unreadable);
  EXPECT_EQ(missing.imageSize, UINT64_MAX);
}

// Damaged and crafted trees are refused whole, with the reason kept for the log.
TEST(DiscImageCheck, RefusesDamagedAndCraftedTrees) {
  struct Case {
    const char* what;
    void (*build)(DiscImageWriter&);
    void (*damage)(const DiscImageWriter&, const std::filesystem::path&);
    const char* fault;
  };
  const Case cases[] = {
      {"a name that leaves the folder", [](DiscImageWriter& w) { w.AddFile("..", "x"); }, nullptr, "\"..\""},
      {"a name with a slash in it", [](DiscImageWriter&) {},
       [](const DiscImageWriter& w, const std::filesystem::path& p) { PatchImage(p, w.EntryOffset("readme.txt") + 14, "a/"); },
       "not allowed"},
      {"a name that ends in a full stop", [](DiscImageWriter& w) { w.AddFile("Data/notes.", "x"); }, nullptr, "not allowed"},
      {"a folder that links back to the root (a directory loop)", [](DiscImageWriter&) {},
       [](const DiscImageWriter& w, const std::filesystem::path& p) {
         PatchImage(p, w.EntryOffset("Data") + 4, Le32Bytes(w.TableSector("")));
         PatchImage(p, w.EntryOffset("Data") + 8, Le32Bytes(2048));
       },
       "directory loop"},
      {"a file whose data end past the image", [](DiscImageWriter&) {},
       [](const DiscImageWriter& w, const std::filesystem::path& p) {
         PatchImage(p, w.EntryOffset("Data/FileList.bin") + 8, Le32Bytes(0x7FFFFFFF));
       },
       "past the end"},
      {"two files over the same data", [](DiscImageWriter&) {},
       [](const DiscImageWriter& w, const std::filesystem::path& p) {
         std::ifstream in(p, std::ios::binary);
         in.seekg(static_cast<std::streamoff>(w.EntryOffset("Data/FileList.bin") + 4));
         char sector[4];
         in.read(sector, 4);
         PatchImage(p, w.EntryOffset("readme.txt") + 4, std::string(sector, 4));
       },
       "overlap"},
      {"a root entry past its table", [](DiscImageWriter&) {},
       [](const DiscImageWriter& w, const std::filesystem::path& p) { PatchImage(p, w.EntryOffset("Data") + 2, "\xFF\x01"); },
       "past its table"},
  };
  TestFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto image = dir.path() / "crafted.iso";
    DiscImageWriter w = GameImage();
    c.build(w);
    w.Write(image);
    if (c.damage) c.damage(w, image);
    const IsoCheck check = CheckIso(image, 0);
    EXPECT_EQ(check.state, IsoCheck::Unreadable);
    EXPECT_NE(check.listing.fault.find(c.fault), std::string::npos) << check.listing.fault;
  }
}

TEST(DiscImageCheck, AnImageWithoutFilesIsUnreadable) {
  TestFolder dir;
  DiscImageWriter empty;
  empty.Write(dir.path() / "empty.iso");
  EXPECT_EQ(CheckIso(dir.path() / "empty.iso", 0).state, IsoCheck::Unreadable);

  DiscImageWriter folders;
  folders.AddFolder("Data");
  folders.AddFolder("Data/Levels");
  folders.Write(dir.path() / "folders.iso");
  const IsoCheck check = CheckIso(dir.path() / "folders.iso", 0);
  EXPECT_EQ(check.state, IsoCheck::Unreadable);
  EXPECT_EQ(check.listing.directories, (std::vector<std::string>{"Data", "Data/Levels"}));
}

TEST(DiscImageCheck, ALinkBackToAVisitedEntryIsIgnored) {
  TestFolder dir;
  const auto image = dir.path() / "back.iso";
  DiscImageWriter w = GameImage();
  w.Write(image);
  // The last root entry's right link points at the root table's first entry again.
  const uint64_t second = (w.EntryOffset("default.xex") - w.TableOffset("")) / 4;
  PatchImage(image, w.EntryOffset("readme.txt") + 2, std::string{static_cast<char>(second), static_cast<char>(second >> 8)});
  const IsoCheck check = CheckIso(image, 0);
  EXPECT_EQ(check.state, IsoCheck::Ok);
  EXPECT_EQ(check.listing.files.size(), 4u);
}

TEST(DiscImageCheck, ListsLatin1NamesAsUtf8) {
  TestFolder dir;
  DiscImageWriter w = GameImage();
  w.AddFile("Data/caf\xE9.txt", "x");
  w.Write(dir.path() / "latin.iso");
  const auto paths = Paths(CheckIso(dir.path() / "latin.iso", 0).listing);
  EXPECT_NE(std::find(paths.begin(), paths.end(), "Data/caf\xC3\xA9.txt"), paths.end());
}

TEST(DiscImageCheck, AnExecutableOver256MiBIsUnreadable) {
  TestFolder dir;
  const auto image = dir.path() / "huge.iso";
  DiscImageWriter w;
  w.AddFile("default.xex", TestXex(0x5E31A0C4));
  w.Write(image);
  PatchImage(image, w.EntryOffset("default.xex") + 8, Le32Bytes(0x10000001));
  std::filesystem::resize_file(image, 0x11000000);  // sparse: room for the larger file
  const IsoCheck check = CheckIso(image, 0);
  EXPECT_EQ(check.state, IsoCheck::Unreadable);
  EXPECT_NE(check.listing.fault.find("256 MiB"), std::string::npos);
}

TEST(DiscImageCheck, ReadsTheTitleIdentifierFromTheExecutionInformation) {
  const std::string good = TestXex(0x5E31A0C4);
  EXPECT_EQ(ReadXexTitleId({reinterpret_cast<const uint8_t*>(good.data()), good.size()}), 0x5E31A0C4u);
  const std::string cases[] = {"", "XEX2", std::string("XEX1") + std::string(60, '\0'), std::string("XEX2") + std::string(60, '\0'),
                               good.substr(0, 0x40)};
  for (const std::string& bytes : cases)
    EXPECT_EQ(ReadXexTitleId({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}), 0u) << bytes.size();
}

TEST(DiscImageCheck, AFolderWithAnEmptyTableIsListedAlone) {
  TestFolder dir;
  DiscImageWriter w = GameImage();
  w.AddFolder("Empty");
  w.Write(dir.path() / "x.iso");
  const IsoCheck check = CheckIso(dir.path() / "x.iso", 0);
  EXPECT_EQ(check.state, IsoCheck::Ok);
  EXPECT_NE(std::find(check.listing.directories.begin(), check.listing.directories.end(), "Empty"),
            check.listing.directories.end());
}

TEST(DiscImageCheck, Crc32IsZlibsAndContinues) {
  EXPECT_EQ(Crc32("123456789", 9, 0), 0xCBF43926u);
  EXPECT_EQ(Crc32("6789", 4, Crc32("12345", 5, 0)), 0xCBF43926u);
}

}  // namespace
}  // namespace launcher
