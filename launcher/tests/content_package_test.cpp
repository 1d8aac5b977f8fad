// The content package header reader on headers written by the tests.
#include <gtest/gtest.h>

#include "content/content_package.h"
#include "content_package_writer.h"
#include "test_folder.h"

namespace launcher {
namespace {

using test::PackageHeader;
using test::PngLike;
using test::TestFolder;
using test::WritePackage;

TEST(ContentPackage, ReadsTheTypeSizeAndFirstNamedSlot) {
  TestFolder dir;
  PackageHeader h;
  h.contentType = 0x00000002;
  h.contentSize = 0x0000000123456789ull;
  h.names = {u"", u"", u"", u"Harbour Pack  ", u"ignored"};
  WritePackage(dir.path() / "HARBOUR01", h);
  DlcPackage p;
  ASSERT_TRUE(ReadStfsPackage(dir.path() / "HARBOUR01", p));
  EXPECT_EQ(p.path, dir.path() / "HARBOUR01");
  EXPECT_EQ(p.file_name, "HARBOUR01");
  EXPECT_EQ(p.display_name, "Harbour Pack");
  EXPECT_EQ(p.content_type, 0x00000002u);
  EXPECT_EQ(p.content_size, 0x0000000123456789ull);
  EXPECT_FALSE(p.installed);
}

TEST(ContentPackage, RecognisesOnlyTheThreeMagicsAndWholeHeaders) {
  struct Case {
    const char* magic;
    size_t size;
    bool package;
  };
  const Case cases[] = {{"CON ", 0x1711, true},  {"LIVE", 0x1711, true}, {"PIRS", 0x2000, true},
                        {"CON ", 0x1710, false}, {"con ", 0x1711, false}, {"Live", 0x2000, false},
                        {"CONX", 0x2000, false}};
  TestFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.magic) + " " + std::to_string(c.size));
    PackageHeader h;
    h.magic = c.magic;
    h.fileSize = c.size;
    WritePackage(dir.path() / "pkg", h);
    DlcPackage p;
    p.display_name = "untouched";
    EXPECT_EQ(ReadStfsPackage(dir.path() / "pkg", p), c.package);
    if (!c.package) {
      EXPECT_EQ(p.display_name, "untouched");
    }
  }
  DlcPackage p;
  std::filesystem::create_directories(dir.path() / "folder");
  EXPECT_FALSE(ReadStfsPackage(dir.path() / "folder", p));
  std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "link");
  EXPECT_FALSE(ReadStfsPackage(dir.path() / "link", p));
}

TEST(ContentPackage, NamelessPackagesAreCalledByTheirFileName) {
  TestFolder dir;
  PackageHeader h;
  h.names = {u"   ", u"", u"      "};
  WritePackage(dir.path() / "caf\xC3\xA9", h);
  DlcPackage p;
  ASSERT_TRUE(ReadStfsPackage(dir.path() / "caf\xC3\xA9", p));
  EXPECT_EQ(p.display_name, "caf\xC3\xA9");
}

TEST(ContentPackage, Utf16FieldsStopAtTheirFirstZeroAndKeepLeadingSpaces) {
  const uint8_t name[] = {0, ' ', 0, 'A', 0, 0xE9, 0x26, 0x93, 0xD8, 0x3D, 0xDE, 0x00, 0, ' ', 0, 0, 0, 'x'};
  EXPECT_EQ(ReadUtf16BeField(name, sizeof name), " A\xC3\xA9\xE2\x9A\x93\xF0\x9F\x98\x80");
  std::vector<uint8_t> full(128);
  for (size_t i = 0; i < 64; ++i) full[2 * i + 1] = 'a' + (i % 26);
  EXPECT_EQ(ReadUtf16BeField(full.data(), full.size()).size(), 64u);
  const uint8_t lone[] = {0xDC, 0x00, 0, 'b'};
  EXPECT_EQ(ReadUtf16BeField(lone, sizeof lone), "\xEF\xBF\xBD" "b");
}

TEST(ContentPackage, TheTitleThumbnailWinsAndBadOnesAreSkipped) {
  struct Case {
    const char* what;
    std::string title;
    uint32_t titleSize;
    std::string package;
    uint32_t packageSize;
    char expected;  // the fill of the thumbnail returned, 0 for none
  };
  const Case cases[] = {
      {"both valid", PngLike(300, 't'), 0, PngLike(200, 'p'), 0, 't'},
      {"no title thumbnail", "", 0, PngLike(200, 'p'), 0, 'p'},
      {"a title thumbnail of 8 bytes", PngLike(8, 't'), 0, PngLike(200, 'p'), 0, 'p'},
      {"a title thumbnail too large", PngLike(300, 't'), 0x4001, PngLike(200, 'p'), 0, 'p'},
      {"a JPEG title thumbnail", std::string("\xFF\xD8\xFF\xE0") + std::string(100, 't'), 0, PngLike(200, 'p'), 0, 'p'},
      {"no valid thumbnail", "", 0, std::string(100, 'j'), 0, 0},
  };
  TestFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackageHeader h;
    h.titleThumbnail = c.title;
    h.titleThumbnailSize = c.titleSize;
    h.packageThumbnail = c.package;
    h.packageThumbnailSize = c.packageSize;
    WritePackage(dir.path() / "pkg", h);
    const std::vector<uint8_t> thumbnail = ReadStfsThumbnail(dir.path() / "pkg");
    if (c.expected == 0) {
      EXPECT_TRUE(thumbnail.empty());
    } else {
      ASSERT_FALSE(thumbnail.empty());
      EXPECT_EQ(thumbnail.size(), c.expected == 't' ? 300u : 200u);
      EXPECT_EQ(thumbnail.back(), static_cast<uint8_t>(c.expected));
    }
  }
  PackageHeader small;
  small.fileSize = 0x1711;
  WritePackage(dir.path() / "small", small);
  DlcPackage p;
  EXPECT_TRUE(ReadStfsPackage(dir.path() / "small", p));
  EXPECT_TRUE(ReadStfsThumbnail(dir.path() / "small").empty());
}

}  // namespace
}  // namespace launcher
