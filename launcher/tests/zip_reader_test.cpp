#include "update/zip_reader.h"

#include <gtest/gtest.h>

#include "test_folder.h"
#include "zip_writer.h"

namespace launcher {
namespace {

using test::MakeZip;
using test::Patch16;
using test::Patch32;
using test::ZipFile;
using test::ZipLayout;

ZipArchive FromBytes(const std::string& bytes) {
  ZipArchive archive;
  archive.bytes.assign(bytes.begin(), bytes.end());
  return archive;
}

std::string ListError(const std::string& bytes) {
  ZipArchive archive = FromBytes(bytes);
  std::string error;
  EXPECT_FALSE(ListZip(archive, error));
  return error;
}

std::string Extract(const std::string& bytes, size_t index, std::string& error) {
  ZipArchive archive = FromBytes(bytes);
  EXPECT_TRUE(ListZip(archive, error)) << error;
  std::vector<uint8_t> out;
  if (index >= archive.entries.size() || !ExtractZipEntry(archive, archive.entries[index], out, error)) return "<failed>";
  return std::string(out.begin(), out.end());
}

TEST(ZipReader, ReadsStoredAndDeflatedEntriesWithTheirModes) {
  test::TestFolder folder;
  const std::string big(100000, 'x');
  test::WriteFile(folder.path() / "a.zip",
                  MakeZip({{"VeskaraLauncher", "program bytes", 8, 0100755},
                           {"data/readme.txt", "hello", 0, 0100644},
                           {"data/", "", 0, 040755},
                           {"big.bin", big, 8}}));
  ZipArchive archive;
  std::string error;
  ASSERT_TRUE(ReadZip(archive, folder.path() / "a.zip", error)) << error;
  ASSERT_EQ(archive.entries.size(), 4u);
  EXPECT_EQ(archive.entries[0].name, "VeskaraLauncher");
  EXPECT_TRUE(archive.entries[0].IsExecutable());
  EXPECT_FALSE(archive.entries[1].IsExecutable());
  EXPECT_EQ(archive.entries[3].unixMode, 0u);  // written by a DOS host: no mode
  const std::string expected[] = {"program bytes", "hello", "", big};
  for (size_t i = 0; i < 4; ++i) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(ExtractZipEntry(archive, archive.entries[i], out, error)) << error;
    EXPECT_EQ(std::string(out.begin(), out.end()), expected[i]);
  }
}

TEST(ZipReader, MissingFileCannotBeOpened) {
  ZipArchive archive;
  std::string error;
  EXPECT_FALSE(ReadZip(archive, "/nonexistent/archive.zip", error));
  EXPECT_EQ(error, "cannot open the archive");
}

TEST(ZipReader, EndRecordSearch) {
  const std::string empty = MakeZip({});
  ASSERT_EQ(empty.size(), 22u);
  ZipArchive archive = FromBytes(empty);
  std::string error;
  EXPECT_TRUE(ListZip(archive, error));
  EXPECT_TRUE(archive.entries.empty());

  EXPECT_EQ(ListError(""), "not a zip archive");
  EXPECT_EQ(ListError(empty.substr(0, 21)), "not a zip archive");

  // The longest comment is read; an end record further from the end is not found.
  archive = FromBytes(MakeZip({{"a", "1", 0}}, std::string(65535, 'c')));
  EXPECT_TRUE(ListZip(archive, error)) << error;
  EXPECT_EQ(archive.entries.size(), 1u);
  EXPECT_EQ(ListError(MakeZip({{"a", "1", 0}}, std::string(65535, 'c')) + "x"), "not a zip archive");

  // A comment holding the signature: the last one in the file is taken, and here it lists nothing.
  std::string fake = MakeZip({});
  const std::string withFake = MakeZip({{"a", "1", 0}}, fake);
  archive = FromBytes(withFake);
  EXPECT_TRUE(ListZip(archive, error));
  EXPECT_TRUE(archive.entries.empty());
}

TEST(ZipReader, RefusesWhatItDoesNotSupport) {
  ZipLayout layout;
  const std::string base = MakeZip({{"a.txt", "data", 0}, {"b.txt", "more", 8}}, {}, &layout);
  struct Case {
    const char* what;
    size_t at;
    int width;
    uint32_t value;
    const char* error;
  } cases[] = {
      {"entry count", layout.endRecord + 10, 16, 0xFFFF, "unsupported zip archive (ZIP64)"},
      {"directory offset", layout.endRecord + 16, 32, 0xFFFFFFFF, "unsupported zip archive (ZIP64)"},
      {"directory past its end", layout.endRecord + 12, 32, 0x1000, "unsupported zip archive (ZIP64)"},
      {"more entries than listed", layout.endRecord + 10, 16, 3, "damaged zip archive"},
      {"header signature", layout.directoryHeaders[1], 32, 0x12345678, "damaged zip archive"},
      {"name past the end", layout.directoryHeaders[1] + 28, 16, 0x4000, "damaged zip archive"},
      {"encrypted", layout.directoryHeaders[1] + 8, 16, 1, "unsupported zip entry (encrypted or ZIP64): b.txt"},
      {"compressed size", layout.directoryHeaders[1] + 20, 32, 0xFFFFFFFF,
       "unsupported zip entry (encrypted or ZIP64): b.txt"},
      {"size", layout.directoryHeaders[0] + 24, 32, 0xFFFFFFFF, "unsupported zip entry (encrypted or ZIP64): a.txt"},
      {"local offset", layout.directoryHeaders[0] + 42, 32, 0xFFFFFFFF,
       "unsupported zip entry (encrypted or ZIP64): a.txt"},
  };
  for (const Case& c : cases) {
    std::string bytes = base;
    if (c.width == 16)
      Patch16(bytes, c.at, c.value);
    else
      Patch32(bytes, c.at, c.value);
    EXPECT_EQ(ListError(bytes), c.error) << c.what;
  }
}

TEST(ZipReader, ExtractionChecksEveryEntry) {
  ZipLayout layout;
  const std::string base = MakeZip({{"stored.bin", "0123456789", 0}, {"packed.bin", std::string(500, 'z'), 8}}, {}, &layout);
  const size_t storedData = layout.localHeaders[0] + 30 + 10;
  struct Case {
    const char* what;
    size_t entry;
    std::function<void(std::string&)> damage;
    const char* error;
  } cases[] = {
      {"flipped stored byte", 0, [&](std::string& b) { b[storedData + 3] ^= 1; }, "damaged zip archive (CRC): stored.bin"},
      {"stored sizes differ", 0, [&](std::string& b) { Patch32(b, layout.directoryHeaders[0] + 20, 9); },
       "damaged zip archive: stored.bin"},
      {"local signature", 1, [&](std::string& b) { Patch32(b, layout.localHeaders[1], 0); },
       "damaged zip archive: packed.bin"},
      {"local header outside", 1, [&](std::string& b) { Patch32(b, layout.directoryHeaders[1] + 42, 0x7FFFFF00); },
       "damaged zip archive: packed.bin"},
      {"data outside", 1, [&](std::string& b) { Patch16(b, layout.localHeaders[1] + 28, 0xFFFF); },
       "damaged zip archive: packed.bin"},
      {"inflates to more than its size", 1, [&](std::string& b) { Patch32(b, layout.directoryHeaders[1] + 24, 499); },
       "damaged zip archive: packed.bin"},
      {"inflates to less than its size", 1, [&](std::string& b) { Patch32(b, layout.directoryHeaders[1] + 24, 501); },
       "damaged zip archive: packed.bin"},
      {"deflate stream cut short", 1,
       [&](std::string& b) {
         Patch32(b, layout.directoryHeaders[1] + 20, 2);
       },
       "damaged zip archive: packed.bin"},
      {"2 GiB entry", 1, [&](std::string& b) { Patch32(b, layout.directoryHeaders[1] + 24, 0x80000000); },
       "damaged zip archive: packed.bin"},
      {"other method", 0, [&](std::string& b) { Patch16(b, layout.directoryHeaders[0] + 10, 12); },
       "unsupported compression in stored.bin"},
  };
  for (const Case& c : cases) {
    std::string bytes = base;
    c.damage(bytes);
    std::string error;
    EXPECT_EQ(Extract(bytes, c.entry, error), "<failed>") << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(ZipReader, EmptyDeflatedEntryHasCrcZero) {
  std::string error;
  const std::string bytes = MakeZip({{"empty", "", 8}});
  ZipArchive archive = FromBytes(bytes);
  ASSERT_TRUE(ListZip(archive, error));
  EXPECT_EQ(archive.entries[0].compressedSize, 2u);
  EXPECT_EQ(archive.entries[0].crc32, 0u);
  EXPECT_EQ(Extract(bytes, 0, error), "");
}

}  // namespace
}  // namespace launcher
