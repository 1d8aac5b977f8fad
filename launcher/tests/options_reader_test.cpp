#include <gtest/gtest.h>

#include "options_file.h"
#include "test_folder.h"
#include "test_monitors.h"

namespace launcher {
namespace {

using test::TestFolder;
using test::WriteFile;

std::vector<Monitor> OneMonitor(int w = 1920, int h = 1080, int dpi = 96) {
  Monitor m = test::MakeMonitor(w, h, dpi);
  m.workBottom = h - 40;
  m.modes = {{1280, 720}, {1600, 900}, {w, h}};
  return {m};
}

// Reads one options file text, as the launcher does at its start.
Options Read(const std::string& text, bool vulkan = true, int dpi = 96) {
  TestFolder dir;
  WriteFile(dir.path() / kOptionsFileName, text);
  return LoadOptionsWith(dir.path(), OneMonitor(1920, 1080, dpi), vulkan);
}

KeyMap MapOf(const std::string& text) {
  TestFolder dir;
  WriteFile(dir.path() / "f.toml", text);
  KeyMap map;
  ReadKeyValueFile(dir.path() / "f.toml", map);
  return map;
}

TEST(OptionsReader, LinesCommentsQuotesAndSections) {
  const KeyMap map = MapOf(
      "\xEF\xBB\xBFmonitor = 2\n"
      "  a = \"x # y\"  # comment\n"
      "b = x # y\n"
      "c = \"only at the start\n"
      "d = \"\"\n"
      "\xEF\xBB\xBF" "e = 1\n"
      "no equals sign\n"
      "f=  spaced\t\r\n"
      "[Video]\n"
      "monitor = 3\n"
      "[ launcher ]\n"
      "language = 3\n"
      "[]\n"
      "g = 'single'\n");
  const KeyMap expected = {
      {"monitor", "2"},         {"a", "x # y"},          {"b", "x"},          {"c", "\"only at the start"},
      {"d", ""},                {"\xEF\xBB\xBF" "e", "1"}, {"f", "spaced"},     {"Video_monitor", "3"},
      {"launcher_language", "3"}, {"g", "'single'"},
  };
  EXPECT_EQ(map, expected);
}

TEST(OptionsReader, NeitherFilePresentGivesTheDefaults) {
  TestFolder dir;
  const Options o = LoadOptionsWith(dir.path(), OneMonitor(), true);
  EXPECT_EQ(o.path, dir.path() / kOptionsFileName);
  EXPECT_EQ(o.monitor, 1);
  EXPECT_EQ(o.display_mode, 1);
  EXPECT_EQ(o.window_width, 1280);
  EXPECT_EQ(o.window_height, 720);
  EXPECT_EQ(o.render_scale, 0);
  EXPECT_TRUE(o.brevane);
  EXPECT_FALSE(o.vulkan);
  EXPECT_EQ(o.antialiasing, 0);
  EXPECT_EQ(o.scaling, 0);
  EXPECT_EQ(o.upscaling_quality, 2);
  EXPECT_EQ(o.anisotropic, 5);
  EXPECT_EQ(o.toggles, (std::array<bool, 7>{true, true, true, true, true, true, false}));
  for (int i = 0; i < kControlCount; ++i) EXPECT_EQ(o.keybinds[i], kKeyBindingDefaults[i].value);
  EXPECT_TRUE(o.launcher_ui_fullscreen);
  EXPECT_TRUE(o.launcher_check_updates);
  EXPECT_FALSE(LoadOptionsWith(dir.path(), OneMonitor(), false).brevane);
}

TEST(OptionsReader, TheOptionsFileWinsOverTheRuntimeConfiguration) {
  TestFolder dir;
  WriteFile(dir.path() / kRuntimeConfigFileName, "anisotropic_override = 2\nveskara_fx_bloom = false\nbrevane = false\n");
  WriteFile(dir.path() / kOptionsFileName, "anisotropic_override = 4\n");
  const Options o = LoadOptionsWith(dir.path(), OneMonitor(), true);
  EXPECT_EQ(o.anisotropic, 4);
  EXPECT_FALSE(o.toggles[0]);
  EXPECT_FALSE(o.brevane);
}

TEST(OptionsReader, KeyRules) {
  struct Case {
    const char* text;
    std::function<bool(const Options&)> holds;
    const char* what;
  };
  const Case cases[] = {
      {"fullscreen = true\nfullscreen_exclusive = true\n", [](auto& o) { return o.display_mode == 0; }, "exclusive"},
      {"fullscreen_exclusive = \"\"\nfullscreen_borderless_window = false\n",
       [](auto& o) { return o.display_mode == 0; }, "empty exclusive, borderless false"},
      {"", [](auto& o) { return o.display_mode == 1; }, "borderless"},
      {"fullscreen = false\n", [](auto& o) { return o.display_mode == 2; }, "window"},
      {"fullscreen = TRUE\n", [](auto& o) { return o.display_mode == 1; }, "TRUE is not a bool"},
      {"window_width = 0\nwindow_height = 900\n",
       [](auto& o) { return o.window_width == 1280 && o.window_height == 720; }, "a zero width keeps 1280 x 720"},
      {"window_width = 800\nwindow_height = 600\nlauncher_window_width = 1600\nlauncher_window_height = 900\n",
       [](auto& o) { return o.window_width == 1600 && o.window_height == 900; }, "launcher_ window keys win"},
      {"brevane_antialiasing = \"fsr_balanced\"\nbrevane_scaling = \"nis\"\nlauncher_upscaling_quality = \"native\"\n",
       [](auto& o) { return o.scaling == 3 && o.upscaling_quality == 3 && o.antialiasing == 0; }, "fsr_balanced"},
      {"brevane_antialiasing = \"dlss_sharp\"\n", [](auto& o) { return o.scaling == 4 && o.upscaling_quality == 2; },
       "dlss with no quality name"},
      {"brevane_antialiasing = \"dlaa\"\n", [](auto& o) { return o.scaling == 4 && o.upscaling_quality == 0; }, "dlaa"},
      {"brevane_antialiasing = \"off\"\n", [](auto& o) { return o.antialiasing == 2; }, "off"},
      {"brevane_scaling = \"fsr\"\nbrevane_resolution_scale = 1.5\n",
       [](auto& o) { return o.scaling == 1 && o.internal_height == 0 && o.sharpness == 2; }, "fsr 1 defaults"},
      {"brevane_resolution_scale = 1.5\n", [](auto& o) { return o.internal_height == 1080; }, "internal lines"},
      {"launcher_render_scale = \"auto\"\ndraw_resolution_scale_x = 2\ndraw_resolution_scale_y = 2\n",
       [](auto& o) { return o.render_scale == 0; }, "auto wins"},
      {"draw_resolution_scale_x = 2\ndraw_resolution_scale_y = 3\n", [](auto& o) { return o.render_scale == 0; },
       "unequal axes"},
      {"draw_resolution_scale_x = 5\ndraw_resolution_scale_y = 5\n", [](auto& o) { return o.render_scale == 3; },
       "at most 3"},
      {"anisotropic_override = -1\n", [](auto& o) { return o.anisotropic == 3; }, "negative anisotropic"},
      {"anisotropic_override = 1\n", [](auto& o) { return o.anisotropic == 0; }, "anisotropic 1"},
      {"anisotropic_override = 9\n", [](auto& o) { return o.anisotropic == 5; }, "anisotropic 9"},
      {"mnk_sensitivity = 0\n", [](auto& o) { return o.mnk_sensitivity == 0.01f; }, "low sensitivity"},
      {"mnk_sensitivity = 25\n", [](auto& o) { return o.mnk_sensitivity == 10.0f; }, "high sensitivity"},
      {"mnk_sensitivity = nan\n", [](auto& o) { return o.mnk_sensitivity == 1.0f; }, "sensitivity not a number"},
      {"gamepad_device_remap = \"x\\\"y\\\\z:a=east\"\n",
       [](auto& o) { return o.gamepad_device_remap == "x\"y\\z:a=east"; }, "unescaped device remap"},
      {"keybind_a = x\\\n", [](auto& o) { return o.keybinds[10] == "x\\"; }, "final backslash"},
      {"gamepad_remap = \"*:a=east;xbox360:jump=west\"\n", [](auto& o) { return o.gamepad_remap.empty(); },
       "a remap with an unknown function is refused"},
      {"gamepad_device_remap = \"1a2b\"\n", [](auto& o) { return o.gamepad_device_remap.empty(); },
       "a device entry without its body is refused"},
      {"gamepad_remap = \"*:a=east|paddle1;ps4:x=\"\n",
       [](auto& o) { return o.gamepad_remap == "*:a=east|paddle1;ps4:x="; }, "a valid remap is kept"},
      {"launcher_language = 2\n", [](auto& o) { return o.launcher_language == 0; }, "language 2"},
      {"launcher_language = 7\n", [](auto& o) { return o.launcher_language == 0; }, "language 7"},
      {"launcher_language = 5\n", [](auto& o) { return o.launcher_language == 5; }, "language 5"},
      {"keybind_a = \"\"\n", [](auto& o) { return o.keybinds[10].empty(); }, "an empty binding stays empty"},
      {"audio_wasapi_exclusive = true\n", [](auto& o) { return !o.audio_wasapi_exclusive; }, "never exclusive"},
      {"brevane_fill_screen = false\nbrevane_aspect = 2.3889\n",
       [](auto& o) { return o.aspect == kSixteenByNine; }, "bars keep 16:9"},
      {"brevane_shadow_scale = 4\n", [](auto& o) { return o.shadow_scale == 2; }, "shadows 4x"},
      {"veskara_60fps = true\n", [](auto& o) { return o.frame_rate == 1; }, "60 fps"},
      // Sizes, ratios and line counts beyond their ranges fall back to their defaults.
      {"window_width = 22147480\nwindow_height = 5\n",
       [](auto& o) { return o.window_width == 1280 && o.window_height == 720; }, "a width beyond the range"},
      {"window_width = 16385\nwindow_height = 900\n",
       [](auto& o) { return o.window_width == 1280 && o.window_height == 720; }, "16385 is too wide"},
      {"window_width = 16384\nwindow_height = 1\n",
       [](auto& o) { return o.window_width == 16384 && o.window_height == 1; }, "the widest window"},
      {"brevane_aspect = 1e-300\nbrevane_scaling = \"fsr\"\n",
       [](auto& o) { return o.aspect == 0.0 && o.scaling == 1 && o.upscaling_quality == 2; }, "a tiny aspect"},
      {"brevane_aspect = 1e300\n", [](auto& o) { return o.aspect == 0.0; }, "a huge aspect"},
      {"brevane_aspect = nan\n", [](auto& o) { return o.aspect == 0.0; }, "an aspect that is not a number"},
      {"brevane_aspect = 2.3889\n", [](auto& o) { return o.aspect == 2.3889; }, "21:9"},
      {"brevane_resolution_scale = 1e300\n", [](auto& o) { return o.internal_height == 0; }, "huge internal lines"},
      {"brevane_resolution_scale = 22.75\n", [](auto& o) { return o.internal_height == 16380; }, "most lines"},
      {"brevane_resolution_scale = 22.76\n", [](auto& o) { return o.internal_height == 0; }, "too many lines"},
      {"launcher_last_update_check = 1700000000\n",
       [](auto& o) { return o.launcher_last_update_check == 1700000000; }, "last check"},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.holds(Read(c.text))) << c.what;
}

TEST(OptionsReader, WindowSizesScaleWithTheMonitorsDpi) {
  const Options o = Read("window_width = 1600\nwindow_height = 900\n", true, 144);
  EXPECT_EQ(o.window_width, 2400);
  EXPECT_EQ(o.window_height, 1350);
  EXPECT_EQ(o.dpi, 144);
}

TEST(OptionsReader, WithoutTheVulkanLoaderNeitherVulkanRendererIsChosen) {
  const Options o = Read("brevane = true\ngpu_backend = \"vulkan\"\n", false);
  EXPECT_FALSE(o.brevane);
  EXPECT_FALSE(o.vulkan);
  EXPECT_TRUE(Read("gpu_backend = \"vulkan\"\n", true).vulkan);
}

}  // namespace
}  // namespace launcher
