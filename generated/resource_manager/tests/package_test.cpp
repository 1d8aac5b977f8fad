#include <string>
#include <vector>

#include "kit/testing/log_capture.h"
#include "resource_fixture.h"
#include "resource_manager/package_index.h"

namespace veskara::testing {
namespace {

using PackageTest = ResourceTest;

// Offsets of a package and its 60-byte entries, as the game lays them out.
constexpr uint32_t kEntryCount = 44, kEntryData = 48, kSorted = 52, kTotal = 60, kLastFile = 64;
constexpr uint32_t kLowest = 68, kHighest = 72, kNameArrayCount = 28, kNameArrayData = 32;
constexpr uint32_t kEntrySize = 60;

std::vector<IndexRecord> SampleRecords() {
  return {
      {100, 0x2D000010, 0xFFFFFFFF, "sounds/a.bnk", {{0x800, 1}}},
      {200, 0x2D000008, 7, "sounds/b.bnk", {{0x1000, 0}}},
      {300, 0x05000001, 0, "misc/loose.txt", {{0, 0}, {8, 1}, {16, 0}, {24, 1}, {32, 0}}},
      {400, 0x01000020, 20000, "levels/old.lvl", {{64, 1}}},
      {500, 0x01000004, 10144, "levels/one.lvl", {{128, 0}, {2048, 1}}, 480},
  };
}

TEST_F(PackageTest, MountBuildsASortedCheckedDirectory) {
  WriteDataFile("FileList.bin", BuildIndex(SampleRecords(), 1));
  Mount("FileList.bin");
  ASSERT_EQ(PackageCount(), 1u);
  const uint32_t package = PackageAt(0);
  EXPECT_EQ(ReadU32(package + kEntryCount), 5u);
  EXPECT_EQ(ReadU32(package + kSorted), 1u);
  EXPECT_EQ(ReadU32(package + kTotal), 1500u);
  EXPECT_EQ(ReadU32(package + kLastFile), 1u);
  // N = 1 names two data files after the upper-case index name.
  ASSERT_EQ(ReadU32(package + kNameArrayCount), 2u);
  const uint32_t names = ReadU32(package + kNameArrayData);
  EXPECT_EQ(ReadCString(ReadU32(names)), "FILELIST.000");
  EXPECT_EQ(ReadCString(ReadU32(names + 4)), "FILELIST.001");

  struct Expected {
    uint32_t id;
    bool valid;
    const char* name;
    uint32_t offsets[4];
  };
  // Record j of an unknown category or a rejected category-1 version becomes 0x41000000 + j.
  const Expected expected[] = {
      {0x01000004, true, "levels/one.lvl", {128, 2048, 128, 128}},
      {0x2D000008, false, "sounds/b.bnk", {0x1000, 0x1000, 0x1000, 0x1000}},
      {0x2D000010, true, "sounds/a.bnk", {0x800, 0x800, 0x800, 0x800}},
      {0x41000002, true, "misc/loose.txt", {0, 8, 16, 24}},
      {0x41000003, false, "levels/old.lvl", {64, 64, 64, 64}},
  };
  const uint32_t entries = ReadU32(package + kEntryData);
  for (uint32_t i = 0; i < 5; ++i) {
    const uint32_t entry = entries + i * kEntrySize;
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(ReadU32(entry + 4), expected[i].id);
    EXPECT_EQ((ReadU32(entry + 12) & 0x80000000u) != 0, expected[i].valid);
    EXPECT_EQ(ReadU32(entry + 12) & 0x7FFFFFFFu, 0x1234u);
    EXPECT_EQ(ReadCString(ReadU32(entry + 24)), expected[i].name);
    EXPECT_EQ(ReadU32(entry + 20), 0x77u);
    for (uint32_t t = 0; t < 4; ++t) EXPECT_EQ(ReadU32(entry + 28 + 8 * t), expected[i].offsets[t]);
  }
  EXPECT_EQ(ReadU32(entries + 16), 480u);
  EXPECT_EQ(ReadU32(package + kLowest), 0x01000004u);
  EXPECT_EQ(ReadU32(package + kHighest), 0x41000003u);
  // Both category-0x2D entries are listed, valid or not, keyed by the entry's address.
  const uint32_t list = 0x825BE810;
  ASSERT_EQ(ReadU32(list + 12), 2u);
  EXPECT_EQ(ReadU32(ReadU32(list + 16)), entries + 1 * kEntrySize);
  EXPECT_EQ(ReadU32(ReadU32(list + 16) + 4), package);
}

TEST_F(PackageTest, DamagedIndexesAreRefusedAndNothingIsMounted) {
  const std::string good = BuildIndex(SampleRecords(), 1);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string huge_count = good;
  huge_count[8] = 0x7F;
  std::string far_table = good;
  far_table[16] = 0x40;
  std::string many_locations = good;
  many_locations[20 + 20] = 0x10;  // record 0's location count
  std::string unterminated = good;
  unterminated.back() = 'x';
  const Case cases[] = {
      {"truncated header", good.substr(0, 12)},
      {"truncated records", good.substr(0, 60)},
      {"version 8", BuildIndex(SampleRecords(), 1, 8)},
      {"record count beyond the file", huge_count},
      {"name table outside the file", far_table},
      {"locations beyond the file", many_locations},
      {"name without its end", unterminated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDataFile("Bad.bin", c.bytes);
    kit::testing::LogCapture capture("resources");
    Mount("Bad.bin");
    EXPECT_EQ(PackageCount(), 0u);
    EXPECT_TRUE(capture.Contains("refused"));
  }
}

TEST_F(PackageTest, AMissingIndexMountsNothing) {
  Mount("Missing.bin");
  EXPECT_EQ(PackageCount(), 0u);
}

TEST(PackageIndex, ChecksTheLayoutAndUnscramblesNames) {
  const std::string index = BuildIndex({{1, 0x01000001, 0, "a/b", {{0, 0}}}, {2, 0x01000002, 0, "cd", {{0, 0}}}}, 3);
  std::string why;
  const auto checked = veskara::guest::package_index::Check(reinterpret_cast<const uint8_t*>(index.data()), index.size(), &why);
  ASSERT_TRUE(checked) << why;
  EXPECT_EQ(checked->last_data_file, 3);
  ASSERT_EQ(checked->records.size(), 2u);
  EXPECT_EQ(checked->records[0].name, "a/b");
  EXPECT_EQ(checked->records[1].name, "cd");
  EXPECT_EQ(checked->records[1].offset, 20u + 36u);
}

}  // namespace
}  // namespace veskara::testing
