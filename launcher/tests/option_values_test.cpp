#include "option_values.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

TEST(OptionValues, TypedReaders) {
  const KeyMap map = {{"t", "true"}, {"tb", "true "}, {"T", "TRUE"}, {"one", "1"}, {"letters", "abc"},
                      {"empty", ""}, {"neg", "-5"},   {"lead", "12ab"}, {"ws", "  7"},  {"d", "0.375x"}};
  EXPECT_TRUE(ReadBool(map, "t", false));
  for (const char* key : {"tb", "T", "one", "absent"}) EXPECT_FALSE(ReadBool(map, key, false)) << key;
  EXPECT_EQ(ReadInt(map, "letters", 9), 9);
  EXPECT_EQ(ReadInt(map, "empty", 9), 9);
  EXPECT_EQ(ReadInt(map, "neg", 9), -5);
  EXPECT_EQ(ReadInt(map, "lead", 9), 12);
  EXPECT_EQ(ReadInt(map, "ws", 9), 7);
  EXPECT_EQ(ReadDouble(map, "d", -1), 0.375);
  EXPECT_EQ(ReadDouble(map, "empty", -1), -1);
}

TEST(OptionValues, MulDivRoundsHalvesAwayFromZero) {
  EXPECT_EQ(MulDiv(1600, 144, 96), 2400);
  EXPECT_EQ(MulDiv(2400, 96, 144), 1600);
  EXPECT_EQ(MulDiv(1, 3, 2), 2);
  EXPECT_EQ(MulDiv(-1, 3, 2), -2);
  EXPECT_EQ(MulDiv(5, 1, 0), -1);
}

TEST(OptionValues, AutomaticRenderScale) {
  const std::pair<Size, int> cases[] = {
      {{1280, 720}, 1},  {{1366, 768}, 1},  {{1280, 1024}, 1}, {{1440, 900}, 2},  {{1600, 900}, 2},
      {{1920, 1080}, 2}, {{2560, 1080}, 2}, {{2560, 1440}, 2}, {{3440, 1440}, 2}, {{3840, 2160}, 3},
      {{7680, 4320}, 3},
  };
  for (const auto& [size, scale] : cases) EXPECT_EQ(AutoRenderScale(size), (Size{scale, scale})) << size.width;
}

TEST(OptionValues, AspectLabels) {
  const std::pair<double, const char*> cases[] = {
      {2560.0 / 1080, "21:9"}, {3440.0 / 1440, "21:9"}, {1.85, "16:9"}, {2.0, "2.00:1"},
      {1.4, "1.40:1"},         {4.0 / 3, "4:3"},        {1.6, "16:10"}, {32.0 / 9, "32:9"},
  };
  for (const auto& [ratio, label] : cases) EXPECT_EQ(AspectText(ratio), label) << ratio;
}

TEST(OptionValues, SixteenByNineWithinOnePercent) {
  EXPECT_TRUE(IsSixteenByNine({1920, 1080}));
  EXPECT_TRUE(IsSixteenByNine({1366, 768}));
  EXPECT_FALSE(IsSixteenByNine({1280, 1024}));
  EXPECT_TRUE(SameRatio(1.8, kSixteenByNine));
  EXPECT_FALSE(SameRatio(0, kSixteenByNine));
}

TEST(OptionValues, ImageGeometryAndInternalLines) {
  const ImageGeometry g = GeometryOf({1920, 1080}, 4.0 / 3);
  EXPECT_EQ(g.lines, 1080);
  EXPECT_EQ(g.minLines, 960);
  EXPECT_EQ(g.imageWidth, 1440);
  EXPECT_EQ(InternalLineChoices({1920, 1080}, 4.0 / 3, 0), (std::vector<int32_t>{0, 960}));
  EXPECT_EQ(InternalLineChoices({1920, 1080}, kSixteenByNine, 0), (std::vector<int32_t>{0, 720, 900}));
  EXPECT_EQ(InternalLineChoices({3840, 2160}, kSixteenByNine, 0), (std::vector<int32_t>{0, 720, 900, 1080, 1440, 1800}));
  EXPECT_EQ(InternalLineChoices({1280, 720}, kSixteenByNine, 0), (std::vector<int32_t>{0}));
  EXPECT_EQ(InternalLineChoices({1280, 1024}, 1.25, 0), (std::vector<int32_t>{0}));
  EXPECT_EQ(InternalSize({1920, 1080}, kSixteenByNine, 720), (Size{1280, 720}));
  EXPECT_EQ(InternalSize({1920, 1080}, kSixteenByNine, 0), (Size{1920, 1080}));
}

TEST(OptionValues, QualityStepsAndSizes) {
  EXPECT_EQ(QualityChoices(1, {1280, 720}, kSixteenByNine), (std::vector<int32_t>{1}));
  EXPECT_EQ(QualityChoices(2, {1920, 1080}, kSixteenByNine), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(QualityChoices(1, {2560, 1440}, kSixteenByNine), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(QualityChoices(1, {3840, 2160}, kSixteenByNine), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(QualityChoices(4, {1280, 720}, kSixteenByNine), (std::vector<int32_t>{0, 2, 3, 4, 5}));
  EXPECT_TRUE(QualityChoices(0, {1920, 1080}, kSixteenByNine).empty());
  EXPECT_EQ(ValidQuality(3, 1, {1920, 1080}, kSixteenByNine), 0);
  EXPECT_EQ(ValidQuality(1, 0, {1920, 1080}, kSixteenByNine), 1);
  EXPECT_EQ(ValidQuality(1, 5, {1920, 1080}, kSixteenByNine), 2);
  EXPECT_EQ(ValidQuality(0, 4, {1920, 1080}, kSixteenByNine), 4);
  EXPECT_EQ(QualityLines({1920, 1080}, kSixteenByNine, 2), 720);
  EXPECT_EQ(QualityRenderSize(4, {3840, 2160}, kSixteenByNine, 3), (Size{2227, 1253}));
  EXPECT_EQ(QualityRenderSize(1, {3840, 2160}, kSixteenByNine, 4), (Size{1920, 1080}));
}

TEST(OptionValues, SharpnessSteps) {
  EXPECT_EQ(SharpnessStep(2, 0.375), 1);
  EXPECT_EQ(SharpnessStep(1, 0.95), 2);
  EXPECT_EQ(SharpnessStep(1, -1), 2);
  EXPECT_EQ(SharpnessStep(0, -1), 0);
  EXPECT_EQ(SharpnessStep(0, 0.6), 2);
  EXPECT_EQ(SharpnessValue(1, 2), 0.9);
  EXPECT_EQ(SharpnessValue(2, 1), 0.25);
  EXPECT_EQ(SharpnessValue(0, 9), 1.0);
}

TEST(OptionValues, WindowSizesOfAMonitor) {
  Monitor m;
  m.width = 1920;
  m.height = 1080;
  m.workRight = 1920;
  m.workBottom = 1040;
  m.modes = {{800, 600}, {1280, 720}, {1600, 900}, {1920, 1080}};
  EXPECT_EQ(WindowSizes(m, {1000, 600}), (std::vector<Size>{{1000, 600}, {1280, 720}, {1600, 900}}));
  Monitor small;
  small.workRight = 1280;
  small.workBottom = 680;
  EXPECT_EQ(WindowSizes(small, {}), (std::vector<Size>{{1280, 720}}));
}

TEST(OptionValues, MonitorSelectionAndChange) {
  Options o;
  Monitor a, b;
  a.width = 1920;
  a.height = 1080;
  a.workRight = 1920;
  a.workBottom = 1080;
  b.width = 2560;
  b.height = 1440;
  o.monitors = {a, b};
  o.monitor = 0;
  EXPECT_EQ(o.SelectedMonitor().width, 1920);
  o.monitor = 9;
  EXPECT_EQ(o.SelectedMonitor().width, 2560);
  o.monitor = 1;
  o.window_width = 1000;
  o.window_height = 600;
  o.frame_rate = 7;
  o.MonitorChanged();
  EXPECT_EQ((Size{o.window_width, o.window_height}), (Size{1280, 720}));
  EXPECT_EQ(o.frame_rate, 0);
  o.display_mode = 2;
  EXPECT_EQ(o.GameScreenSize(), (Size{1280, 720}));
}

TEST(OptionValues, ResetsTouchOnlyTheirGroup) {
  Options o;
  o.toggles = {false, false, false, false, false, false, true};
  o.any_frame_rate = true;
  o.brevane = false;
  o.ResetGraphics();
  EXPECT_EQ(o.toggles, (std::array<bool, 7>{true, true, true, true, true, true, true}));
  EXPECT_TRUE(o.any_frame_rate);
  EXPECT_TRUE(o.brevane);
  o.mnk_mode = true;
  o.mnk_sensitivity = 3;
  o.keybinds[5] = "";
  o.ResetKeyboardMouse();
  EXPECT_TRUE(o.mnk_mode);
  EXPECT_EQ(o.mnk_sensitivity, 1.0f);
  EXPECT_EQ(o.keybinds[5], "Up");
  o.launcher_language = 4;
  o.ResetGame();
  EXPECT_EQ(o.launcher_language, 0);
  EXPECT_FALSE(o.toggles[6]);
  o.window_width = 1;
  o.scaling = 3;
  o.ResetVideo();
  EXPECT_EQ(o.window_width, 1280);
  EXPECT_EQ(o.scaling, 0);
}

}  // namespace
}  // namespace launcher
