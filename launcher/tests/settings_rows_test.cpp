// The settings page's rows: what each category offers for a given options record, and what a
// choice stores.
#include <gtest/gtest.h>

#include "app.h"
#include "test_folder.h"
#include "test_monitors.h"

namespace launcher {
namespace {

class SettingsRows : public ::testing::Test {
 protected:
  SettingsRows() {
    Options o;
    o.path = folder_.path() / "veskara_options.toml";
    o.launcher_check_updates = false;
    o.vulkan_available = true;
    o.monitors = {test::MakeMonitor(1920, 1080)};
    o.monitors[0].name = "Main";
    o.monitors[0].modes = {{1280, 720}, {1920, 1080}};
    o.ResetVideo();
    o.ResetGraphics();
    o.ResetGame();
    o.MonitorChanged();
    app_ = std::make_unique<App>(std::move(o), 1, std::vector<std::string>{"--game_data_root=/g"});
  }
  Options& options() { return app_->options; }
  std::vector<SettingsRow> Rows(int page) { return app_->BuildSettingsRows(page); }
  static const SettingsRow* Find(const std::vector<SettingsRow>& rows, const std::string& key) {
    for (const auto& r : rows)
      if (r.key == key) return &r;
    return nullptr;
  }
  static std::vector<std::string> Keys(const std::vector<SettingsRow>& rows) {
    std::vector<std::string> keys;
    for (const auto& r : rows) keys.push_back(r.key);
    return keys;
  }
  test::TestFolder folder_;
  std::unique_ptr<App> app_;
};

TEST_F(SettingsRows, VideoRowsFollowTheRendererAndTheUpscaler) {
  options().brevane = true;
  options().scaling = 0;
  EXPECT_EQ(Keys(Rows(4)),
            (std::vector<std::string>{"monitor", "display", "resolution", "format", "scaling", "internal", "sharpness"}));
  options().scaling = 1;
  EXPECT_EQ(Keys(Rows(4)), (std::vector<std::string>{"monitor", "display", "resolution", "format", "scaling", "quality",
                                                     "internal", "sharpness"}));
  EXPECT_TRUE(Find(Rows(4), "internal")->fixed);
  options().brevane = false;
  const auto rows = Rows(4);
  EXPECT_EQ(Keys(rows), (std::vector<std::string>{"monitor", "display", "resolution", "format", "internal"}));
  EXPECT_TRUE(Find(rows, "format")->fixed);
  EXPECT_EQ(Find(rows, "format")->ValueText(), "16:9");
  const std::string times = "\xC3\x97";
  const std::vector<std::string> internal = {"Automatic (2560 " + times + " 1440 (2" + times + "))",
                                             "1280 " + times + " 720 (original)", "2560 " + times + " 1440 (2" + times + ")",
                                             "3840 " + times + " 2160 (3" + times + ")"};
  EXPECT_EQ(Find(rows, "internal")->choices, internal);
}

TEST_F(SettingsRows, ImageFormatsOfASixteenByNineScreen) {
  options().brevane = true;
  options().aspect = 0;
  auto format = *Find(Rows(4), "format");
  ASSERT_EQ(format.choices.size(), 3u);
  EXPECT_EQ(format.choices[0], "16:9");
  EXPECT_EQ(format.NoteText(), "YOUR SCREEN");
  EXPECT_EQ(format.index, 0);
  format.setter(1);
  EXPECT_DOUBLE_EQ(options().aspect, 2.3889);
  options().aspect = 2.0;
  format = *Find(Rows(4), "format");
  ASSERT_EQ(format.choices.size(), 4u);
  EXPECT_EQ(format.index, 1);
  EXPECT_EQ(format.DescriptionText(), "Bars above and below.");
}

TEST_F(SettingsRows, TheUpscalerCarriesTheSharpnessAndTemporalChoicesStayOnlyWhileChosen) {
  options().brevane = true;
  struct Case {
    int32_t from, sharpness, to, sharpnessAfter;
  };
  const Case cases[] = {{0, 0, 1, 2}, {1, 2, 0, 0}, {0, 3, 1, 3}, {2, 3, 0, 3}, {1, 2, 2, 2}};
  for (const Case& c : cases) {
    options().scaling = c.from;
    options().sharpness = c.sharpness;
    Find(Rows(4), "scaling")->setter(c.to);
    EXPECT_EQ(options().scaling, c.to);
    EXPECT_EQ(options().sharpness, c.sharpnessAfter) << c.from << " to " << c.to;
  }
  options().scaling = 3;
  EXPECT_EQ(Find(Rows(4), "scaling")->choices.size(), 4u);
  EXPECT_TRUE(Find(Rows(5), "aa")->fixed);
  EXPECT_EQ(Find(Rows(5), "aa")->ValueText(), "AMD FSR 3.1");
  Find(Rows(4), "scaling")->setter(0);
  EXPECT_EQ(Find(Rows(4), "scaling")->choices.size(), 3u);
}

TEST_F(SettingsRows, ResolutionIsFixedOutsideWindowModeAndMonitorsAreNamed) {
  options().display_mode = 1;
  const auto resolution = *Find(Rows(4), "resolution");
  EXPECT_TRUE(resolution.fixed);
  EXPECT_EQ(resolution.ValueText(), "The monitor's (1920 \xC3\x97 1080)");
  options().display_mode = 2;
  EXPECT_FALSE(Find(Rows(4), "resolution")->fixed);
  options().monitors.push_back(test::MakeMonitor(1920, 1080));
  options().monitors[1].primary = false;
  EXPECT_EQ(Find(Rows(4), "monitor")->choices[1], "2: Monitor \xE2\x80\x94 1920 \xC3\x97 1080");
}

TEST_F(SettingsRows, GraphicsWithoutTheVulkanLoader) {
  options().vulkan_available = false;
  options().brevane = false;
  const auto rows = Rows(5);
  EXPECT_TRUE(Find(rows, "renderer")->fixed);
  EXPECT_EQ(Find(rows, "renderer")->detail.rfind("Needs Vulkan", 0), 0u);
  EXPECT_FALSE(Find(rows, "api")->CanStep());
  EXPECT_TRUE(Find(rows, "shadows")->fixed);
  EXPECT_EQ(Find(rows, "msaa")->choices[0], "2\xC3\x97 MSAA");
  EXPECT_EQ(rows[rows.size() - 6].heading, "SCREEN EFFECTS");
  EXPECT_EQ(rows.back().key, "veskara_fx_motion_blur");
}

TEST_F(SettingsRows, AnisotropicValuesAndWrapping) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {1, 5}};
  for (const auto& [stored, index] : cases) {
    options().anisotropic = stored;
    EXPECT_EQ(Find(Rows(5), "anisotropic")->index, index) << stored;
  }
  options().anisotropic = 5;
  const auto row = *Find(Rows(5), "anisotropic");
  row.setter((row.index + 1) % 5);
  EXPECT_EQ(options().anisotropic, 0);
}

TEST_F(SettingsRows, GameRowsLanguageDebugKeysAndSkipIntro) {
  options().launcher_language = 4;
  auto rows = Rows(6);
  EXPECT_EQ(Keys(rows), (std::vector<std::string>{"launcher_language", "debug_hotkeys", "veskara_skip_intro"}));
  EXPECT_EQ(rows[0].choices.size(), 6u);
  EXPECT_EQ(rows[0].ValueText(), "Fran\xC3\xA7" "ais");
  rows[0].setter(2);
  EXPECT_EQ(options().launcher_language, 1);
  rows[0].setter(0);
  EXPECT_EQ(options().launcher_language, 0);
  options().debug_hotkeys = true;
  options().mnk_mode = true;
  options().keybinds[10] = "Ctrl+F3";
  EXPECT_EQ(Find(Rows(6), "debug_hotkeys")->description, "These press a control and open nothing: F3 (A button)");
  options().mnk_mode = false;
  EXPECT_NE(Find(Rows(6), "debug_hotkeys")->description.find("F3"), std::string::npos);  // text 80 names the keys
  EXPECT_EQ(Find(Rows(6), "veskara_skip_intro")->label, "Skip intro videos");
}

}  // namespace
}  // namespace launcher
