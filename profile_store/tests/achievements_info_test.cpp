#include "profile_store/achievements_info.h"

#include <gtest/gtest.h>

#include "profile_store/achievement_unlocks.h"
#include "profile_store/store_images.h"
#include "test_support.h"

namespace launcher {
namespace {
namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::ScratchFolder;
using testing::WritePng;
using testing::WriteText;

constexpr const char* kDescription = R"(
default_language = "de"
[[achievements]]
id = 1
gamerscore = 10.0
flags = 8
label = { de = "Erster", en = "First" }
description = { de = "Nur deutsch" }
unachieved_description = { zz = 5, fr = "Premier" }
icon = "5E31A0C4/1.png"
[[achievements]]
id = 2
gamerscore = 10.5
label = "not a table"
icon = "../outside.png"
[[achievements]]
id = 3
gamerscore = 25
flags = true
icon = "5E31A0C4/huge.png"
)";

class AchievementsInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(folder / "5E31A0C4.info.toml", kDescription);
    WritePng(folder / "5E31A0C4" / "1.png", 4, 2, 200);
    WritePng(scratch / "outside.png", 2, 2, 1);
    WritePng(folder / "5E31A0C4" / "huge.png", 1025, 1, 3);
  }
  ScratchFolder scratch;
  fs::path folder = scratch / "achievements";
};

TEST_F(AchievementsInfoTest, ReadsTextsNumbersAndIcons) {
  WriteText(scratch / "unlocks.toml", "[unlocked.1]\nfiletime = 555\n[unlocked.3]\n[unlocked.2]\nfiletime = 0\n");
  const auto info = ParseAchievementsInfo(folder, 0x5E31A0C4, scratch / "unlocks.toml", 1);
  ASSERT_TRUE(info);
  ASSERT_EQ(info->achievements.size(), 3u);
  const Achievement& first = info->achievements[0];
  EXPECT_EQ(first.label, "First");
  EXPECT_EQ(first.description, "Nur deutsch");
  EXPECT_EQ(first.unachieved_description, "Premier");  // the first string of the table
  EXPECT_EQ(first.gamerscore, 10);
  EXPECT_EQ(first.flags, 8u);
  EXPECT_EQ(first.unlocked_at, 555);
  EXPECT_EQ(first.icon.width, 4u);
  EXPECT_EQ(first.icon.height, 2u);
  EXPECT_EQ(first.icon.pixels.at(0), 200);
  const Achievement& second = info->achievements[1];
  EXPECT_EQ(second.gamerscore, 0);
  EXPECT_EQ(second.label, "");
  EXPECT_TRUE(second.icon.pixels.empty()) << "a picture outside the achievements folder was read";
  EXPECT_EQ(second.unlocked_at, 1);  // unlocked at an unknown time
  const Achievement& third = info->achievements[2];
  EXPECT_EQ(third.flags, 1u);
  EXPECT_EQ(third.unlocked_at, 1);
  EXPECT_TRUE(third.icon.pixels.empty());
  EXPECT_EQ(info->unlocked_count, 3);
  EXPECT_EQ(info->unlocked_gamerscore, 35);
  EXPECT_EQ(info->total_gamerscore, 35);
}

TEST_F(AchievementsInfoTest, LanguageChoice) {
  const struct { int language; const char* label; } cases[] = {{3, "Erster"}, {1, "First"}, {4, "Erster"}, {99, "First"}};
  for (const auto& c : cases) {
    const auto info = ParseAchievementsInfo(folder, 0x5E31A0C4, scratch / "none.toml", c.language);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->achievements[0].label, c.label) << c.language;
    EXPECT_EQ(info->achievements[0].unlocked_at, 0);
  }
  EXPECT_STREQ(AchievementLanguageCode(8), "zh-Hant");
  EXPECT_STREQ(AchievementLanguageCode(-1), "en");
}

TEST_F(AchievementsInfoTest, MissingOrBrokenDescriptionsGiveNone) {
  EXPECT_FALSE(ParseAchievementsInfo(folder, 0x12345678, {}, 1));
  WriteText(folder / "00000001.info.toml", "achievements = 5\n");
  EXPECT_FALSE(ParseAchievementsInfo(folder, 1, {}, 1));
  WriteText(folder / "00000002.info.toml", "achievements = [\n");
  EXPECT_FALSE(ParseAchievementsInfo(folder, 2, {}, 1));
  WriteText(folder / "00000003.info.toml", "achievements = [5, {id = 4}]\n");
  ASSERT_TRUE(ParseAchievementsInfo(folder, 3, {}, 1));
  EXPECT_EQ(ParseAchievementsInfo(folder, 3, {}, 1)->achievements.size(), 1u);
}

TEST(StoreImages, DecodingLimitsAndScaling) {
  ScratchFolder scratch;
  WritePng(scratch / "wide.png", 40, 20, 90);
  WritePng(scratch / "huge.png", 1025, 2, 90);
  WriteText(scratch / "junk.png", "not a picture");
  const auto wide = DecodeImageFile(scratch / "wide.png");
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->pixels.size(), 40u * 20u * 4u);
  EXPECT_FALSE(DecodeImageFile(scratch / "huge.png"));
  EXPECT_FALSE(DecodeImageFile(scratch / "junk.png"));
  EXPECT_FALSE(DecodeImageFile(scratch / "missing.png"));
  const auto square = DecodeImageFileScaled(scratch / "wide.png", 8);
  ASSERT_TRUE(square);
  EXPECT_EQ(square->width, 8u);
  EXPECT_EQ(square->height, 8u);
  EXPECT_EQ(square->pixels.at(0), 90);
  EXPECT_EQ(square->pixels.at(3), 255);
  EXPECT_TRUE(DecodeImageFileScaled(scratch / "huge.png", 4));
  EXPECT_FALSE(DecodeImageFileScaled(scratch / "junk.png", 4));
}

TEST(StoreImages, ClaimedSizesBeyondTheLimitsAreRefusedBeforeDecoding) {
  const struct { int64_t width, height; bool decodable; } sizes[] = {
      {1, 1, true},          {16384, 1, true},      {8192, 8192, true},  {0, 5, false},
      {5, -1, false},        {16385, 1, false},     {1, 16385, false},   {8192, 8193, false},
      {27692, 19032, false}, {INT32_MAX, 2, false},
  };
  for (const auto& s : sizes) EXPECT_EQ(DecodableSize(s.width, s.height), s.decodable) << s.width << "x" << s.height;

  ScratchFolder scratch;
  // A 17-byte picture header that claims 27692 x 19032 pixels (about 2 GB of pixels).
  WriteText(scratch / "claims.ppm", "P6 27692 19032 1\n");
  WritePng(scratch / "tall.png", 1, 16385, 90);
  WritePng(scratch / "edge.png", 1, 16384, 90);
  EXPECT_FALSE(DecodeImageFileScaled(scratch / "claims.ppm", 64));
  EXPECT_FALSE(DecodeImageFileScaled(scratch / "tall.png", 4));
  EXPECT_TRUE(DecodeImageFileScaled(scratch / "edge.png", 4));
}

TEST(FormatDate, OrderFollowsTheLanguage) {
  ScopedEnvironment tz("TZ", "UTC0");
  const uint64_t time = static_cast<uint64_t>(UnixToFiletime(1704153600));  // 2024-01-02 00:00 UTC
  EXPECT_EQ(FormatDate(time, 3), "02.01.2024");
  EXPECT_EQ(FormatDate(time, 1), "01/02/2024");
  EXPECT_EQ(FormatDate(time, 4), "02/01/2024");
  EXPECT_EQ(FormatDate(static_cast<uint64_t>(kFiletimeUnixEpoch) - 1, 1), "");
}

}  // namespace
}  // namespace launcher
