#include "image.h"

#include <gtest/gtest.h>

#include "test_folder.h"

namespace launcher {
namespace {

using test::TestFolder;

Image Gradient(uint32_t w, uint32_t h) {
  Image image;
  image.width = w;
  image.height = h;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      image.pixels.insert(image.pixels.end(), {uint8_t(x), uint8_t(y), uint8_t(x ^ y), uint8_t(255 - x)});
  return image;
}

TEST(Images, SavedPngDecodesToTheSamePixels) {
  TestFolder dir;
  const Image image = Gradient(37, 21);
  ASSERT_TRUE(SavePng(dir.path() / "a.png", image));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.png.tmp"));
  const auto back = DecodeImageFile(dir.path() / "a.png");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 37u);
  EXPECT_EQ(back->height, 21u);
  EXPECT_EQ(back->pixels, image.pixels);
}

TEST(Images, PlainDecodersRefusePicturesLargerThan1024) {
  TestFolder dir;
  ASSERT_TRUE(SavePng(dir.path() / "wide.png", Gradient(1025, 10)));
  ASSERT_TRUE(SavePng(dir.path() / "edge.png", Gradient(1024, 1)));
  EXPECT_FALSE(DecodeImageFile(dir.path() / "wide.png").has_value());
  EXPECT_TRUE(DecodeImageFile(dir.path() / "edge.png").has_value());
  const std::string bytes = test::ReadFile(dir.path() / "wide.png");
  EXPECT_FALSE(DecodeImage(std::vector<uint8_t>(bytes.begin(), bytes.end())).has_value());
}

TEST(Images, BadInputGivesNoPicture) {
  TestFolder dir;
  test::WriteFile(dir.path() / "junk.png", "not a picture at all");
  EXPECT_FALSE(DecodeImage({}).has_value());
  EXPECT_FALSE(DecodeImage({1, 2, 3}).has_value());
  EXPECT_FALSE(DecodeImageFile(dir.path() / "junk.png").has_value());
  EXPECT_FALSE(DecodeImageFile(dir.path() / "missing.png").has_value());
  EXPECT_FALSE(DecodeImageFileScaled(dir.path() / "junk.png", 256).has_value());
  Image broken = Gradient(4, 4);
  broken.pixels.pop_back();
  EXPECT_FALSE(SavePng(dir.path() / "broken.png", broken));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "broken.png"));
}

TEST(Images, ClaimedSizesBeyondTheLimitsAreRefusedBeforeDecoding) {
  const struct { int64_t width, height; bool decodable; } sizes[] = {
      {1, 1, true},          {16384, 1, true},      {8192, 8192, true},  {0, 5, false},
      {5, -1, false},        {16385, 1, false},     {1, 16385, false},   {8192, 8193, false},
      {27692, 19032, false}, {INT32_MAX, 2, false},
  };
  for (const auto& s : sizes) EXPECT_EQ(DecodableSize(s.width, s.height), s.decodable) << s.width << "x" << s.height;

  TestFolder dir;
  // A 17-byte picture header that claims 27692 x 19032 pixels (about 2 GB of pixels).
  test::WriteFile(dir.path() / "claims.ppm", "P6 27692 19032 1\n");
  ASSERT_TRUE(SavePng(dir.path() / "wide.png", Gradient(16385, 1)));
  ASSERT_TRUE(SavePng(dir.path() / "edge.png", Gradient(16384, 1)));
  EXPECT_FALSE(DecodeImageFileScaled(dir.path() / "claims.ppm", 64).has_value());
  EXPECT_FALSE(DecodeImageFileScaled(dir.path() / "wide.png", 4).has_value());
  EXPECT_TRUE(DecodeImageFileScaled(dir.path() / "edge.png", 4).has_value());
}

TEST(Images, ScaledDecodingCutsTheCentredSquare) {
  TestFolder dir;
  // A wide picture: red on the left and right thirds, green in the middle square.
  Image image;
  image.width = 300;
  image.height = 100;
  for (uint32_t y = 0; y < 100; ++y)
    for (uint32_t x = 0; x < 300; ++x) {
      const bool middle = x >= 100 && x < 200;
      image.pixels.insert(image.pixels.end(), {uint8_t(middle ? 0 : 255), uint8_t(middle ? 255 : 0), 0, 255});
    }
  ASSERT_TRUE(SavePng(dir.path() / "wide.png", image));
  const auto square = DecodeImageFileScaled(dir.path() / "wide.png", 64);
  ASSERT_TRUE(square.has_value());
  EXPECT_EQ(square->width, 64u);
  EXPECT_EQ(square->height, 64u);
  for (size_t i = 0; i < square->pixels.size(); i += 4) {
    ASSERT_LT(square->pixels[i], 8) << i;        // no red from outside the square
    ASSERT_GT(square->pixels[i + 1], 247) << i;  // all green
  }
}

}  // namespace
}  // namespace launcher
