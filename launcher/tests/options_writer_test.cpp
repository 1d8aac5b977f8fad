#include <gtest/gtest.h>
#include <sys/stat.h>

#include "options_file.h"
#include "run_log.h"
#include "test_folder.h"
#include "test_monitors.h"

namespace launcher {
namespace {

using test::ReadFile;
using test::TestFolder;
using test::WriteFile;

const std::filesystem::path kGolden = LAUNCHER_GOLDEN_DIR;

std::vector<Monitor> Monitors(int w, int h, int dpi) { return {test::MakeMonitor(w, h, dpi)}; }

// The customised record's machine: two alike monitors, so that choosing the second shows.
std::vector<Monitor> CustomisedMonitors() {
  std::vector<Monitor> monitors = Monitors(2560, 1440, 144);
  monitors.push_back(monitors.front());
  monitors.back().primary = false;
  return monitors;
}

// The record a first start makes on a 1920 x 1080 monitor with the Vulkan loader present.
Options Defaults(const std::filesystem::path& folder) { return LoadOptionsWith(folder, Monitors(1920, 1080, 96), true); }

// A record with every stored setting away from its default.
Options Customised(const std::filesystem::path& folder) {
  Options o = LoadOptionsWith(folder, CustomisedMonitors(), true);
  o.monitor = 2;
  o.display_mode = 2;
  o.window_width = 2400;
  o.window_height = 1920;
  o.render_scale = 2;
  o.aspect = 2.3889;
  o.scaling = 1;
  o.upscaling_quality = 2;
  o.sharpness = 1;  // FSR 1 reads a missing sharpness as level 2
  o.frame_generation = true;
  o.frame_rate = 1;
  o.any_frame_rate = true;
  o.no_msaa = true;
  o.anisotropic = 3;
  o.vulkan = true;
  o.vsync = false;
  o.brevane = false;
  o.antialiasing = 1;
  o.shadow_scale = 1;
  o.toggles = {false, true, false, true, false, true, true};
  o.debug_hotkeys = true;
  o.mnk_mode = true;
  o.mnk_mouse = true;
  o.mnk_sensitivity = 2.5f;
  o.keybinds[0] = "Shift+W,Up";
  o.keybinds[23] = "";
  o.gamepad_remap = "*:a=east,b=south";
  o.gamepad_device_remap = "pad \"1\"\\x:a=west";
  o.launcher_language = 3;
  o.launcher_check_updates = false;
  o.launcher_last_update_check = 1765000000;
  o.launcher_ui_fullscreen = false;
  o.launcher_ui_maximized = true;
  o.launcher_ui_width = 1400;
  o.launcher_ui_height = 820;
  return o;
}

TEST(OptionsFile, MatchesTheGoldenFiles) {
  TestFolder dir;
  EXPECT_EQ(OptionsFileText(Defaults(dir.path())), ReadFile(kGolden / "defaults.toml"));
  EXPECT_EQ(OptionsFileText(Customised(dir.path())), ReadFile(kGolden / "customised.toml"));
}

TEST(OptionsFile, TheGoldenFilesReadBackAsTheirRecords) {
  for (const char* name : {"defaults.toml", "customised.toml"}) {
    TestFolder dir;
    const bool customised = std::string(name) == "customised.toml";
    Options written = customised ? Customised(dir.path()) : Defaults(dir.path());
    WriteFile(dir.path() / kOptionsFileName, ReadFile(kGolden / name));
    const Options read = customised ? LoadOptionsWith(dir.path(), CustomisedMonitors(), true)
                                    : LoadOptionsWith(dir.path(), Monitors(1920, 1080, 96), true);
    // FSR 1's quality stands for the internal lines; everything else comes back as written.
    if (written.scaling == 1 || written.scaling == 2) written.internal_height = 0;
    EXPECT_EQ(OptionsFileText(read), OptionsFileText(written)) << name;
    EXPECT_EQ(read.monitor, written.monitor) << name;
    EXPECT_EQ(read.sharpness, written.sharpness) << name;
    EXPECT_EQ(read.frame_generation, written.frame_generation) << name;
    EXPECT_EQ(read.display_mode, written.display_mode);
    EXPECT_EQ(read.window_width, written.window_width);
    EXPECT_EQ(read.window_height, written.window_height);
    EXPECT_EQ(read.aspect, written.aspect);
    EXPECT_EQ(read.toggles, written.toggles);
    EXPECT_EQ(read.keybinds, written.keybinds);
    EXPECT_EQ(read.gamepad_device_remap, written.gamepad_device_remap);
    EXPECT_EQ(read.mnk_sensitivity, written.mnk_sensitivity);
    EXPECT_EQ(read.launcher_last_update_check, written.launcher_last_update_check);
  }
}

TEST(OptionsFile, SaveRoundTripsThroughTheReader) {
  TestFolder dir;
  Options o = Customised(dir.path());
  o.scaling = 0;
  o.internal_height = 1080;
  o.aspect = kSixteenByNine * 1.01;  // within 2 % of 16:9: comes back as 16:9 with bars
  ASSERT_TRUE(SaveOptions(o));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "veskara_options.toml.tmp"));
  const Options read = LoadOptionsWith(dir.path(), Monitors(2560, 1440, 144), true);
  EXPECT_EQ(read.internal_height, 1080);
  EXPECT_EQ(read.aspect, kSixteenByNine);
  EXPECT_EQ(read.render_scale, 2);
  EXPECT_EQ(read.launcher_language, 3);
  EXPECT_EQ(read.launcher_ui_width, 1400);
  EXPECT_TRUE(read.launcher_ui_maximized);
  EXPECT_FALSE(read.launcher_check_updates);
}

TEST(OptionsFile, LinesThatDependOnTheSettings) {
  struct Case {
    std::function<void(Options&)> set;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {[](Options& o) { o.display_mode = 2; },
       {"window_width = 1280\n", "window_height = 720\n"},
       {"video_mode_width"}},
      {[](Options& o) {
         o.display_mode = 2;
         o.window_height = 1024;
       },
       {"video_mode_width = 1920\n", "video_mode_height = 1080\n"},
       {}},
      {[](Options& o) { o.display_mode = 1; },
       {"launcher_window_width = 1280\n", "launcher_window_height = 720\n"},
       {"\nwindow_width", "video_mode"}},
      {[](Options& o) { o.aspect = 0; }, {"brevane_fill_screen = true\n", "brevane_aspect = 0.0000\n"}, {}},
      {[](Options& o) { o.aspect = kSixteenByNine; }, {"brevane_fill_screen = false\n", "brevane_aspect = 0.0000\n"}, {}},
      {[](Options& o) { o.aspect = 2.3889; }, {"brevane_fill_screen = true\n", "brevane_aspect = 2.3889\n"}, {}},
      {[](Options& o) { o.internal_height = 1080; }, {"brevane_resolution_scale = 1.5\n"}, {}},
      {[](Options& o) { o.internal_height = 1440; }, {"brevane_resolution_scale = 2\n"}, {}},
      {[](Options& o) { o.internal_height = 0; }, {"brevane_resolution_scale = 0\n"}, {}},
      {[](Options& o) {
         o.scaling = 4;
         o.upscaling_quality = 0;
       },
       {"brevane_antialiasing = \"dlaa\"\n", "brevane_scaling = \"bilinear\"\n",
        "launcher_upscaling_quality = \"native\"\n"},
       {}},
      {[](Options& o) {
         o.scaling = 3;
         o.upscaling_quality = 3;
       },
       {"brevane_antialiasing = \"fsr_balanced\"\n", "brevane_resolution_scale = 0\n"},
       {}},
      {[](Options& o) {
         o.scaling = 1;
         o.sharpness = 2;
         o.upscaling_quality = 1;
       },
       {"brevane_sharpness = 0.9\n", "brevane_scaling = \"fsr\"\n", "brevane_resolution_scale = 1.154167\n"},
       {}},
      {[](Options& o) {
         o.scaling = 2;
         o.sharpness = 1;
       },
       {"brevane_sharpness = 0.25\n"},
       {}},
      {[](Options& o) { o.sharpness = 0; }, {"brevane_sharpness = 0\n"}, {}},
      {[](Options& o) {
         o.brevane = false;
         o.display_mode = 1;
       },
       {"draw_resolution_scale_x = 2\n"},
       {}},
      {[](Options& o) { o.launcher_ui_width = 0; }, {}, {"launcher_ui_width", "launcher_last_update_check"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TestFolder dir;
    Options o = Defaults(dir.path());
    cases[i].set(o);
    const std::string text = OptionsFileText(o);
    for (const auto& line : cases[i].present) EXPECT_NE(text.find(line), std::string::npos) << i << ": " << line;
    for (const auto& part : cases[i].absent) EXPECT_EQ(text.find(part), std::string::npos) << i << ": " << part;
  }
}

TEST(OptionsFile, AutomaticRenderScaleFollowsTheMonitorWhenBrevaneIsOff) {
  TestFolder dir;
  Options o = LoadOptionsWith(dir.path(), Monitors(2560, 1440, 96), true);
  o.brevane = false;
  const std::string off = OptionsFileText(o);
  EXPECT_NE(off.find("launcher_render_scale = \"auto\"\nresolution_scale = 1\ndraw_resolution_scale_x = 2\ndraw_resolution_scale_y = 2\n"),
            std::string::npos);
  o.brevane = true;
  EXPECT_NE(OptionsFileText(o).find("draw_resolution_scale_x = 1\ndraw_resolution_scale_y = 1\n"), std::string::npos);
}

TEST(OptionsFile, AnUnreadableFileIsKeptBesideTheNewOne) {
  TestFolder dir;
  InitLogAndCrashHandler(dir.path());
  const std::string zeroed(300, '\0');
  const auto file = dir.path() / kOptionsFileName;
  WriteFile(file, zeroed);
  WriteFile(dir.path() / "veskara_options.toml.unreadable", "an earlier copy");
  Options o = Defaults(dir.path());
  ASSERT_TRUE(SaveOptions(o));
  EXPECT_EQ(ReadFile(file), OptionsFileText(o));
  EXPECT_EQ(ReadFile(dir.path() / "veskara_options.toml.unreadable"), "an earlier copy");
  EXPECT_EQ(ReadFile(dir.path() / "veskara_options.toml.unreadable-2"), zeroed);
  // A readable file is replaced without a copy.
  ASSERT_TRUE(SaveOptions(o));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "veskara_options.toml.unreadable-3"));
  const auto log = RunLogFolder() / RunLogFileName(RunLogNumber());
  CloseRunLog();
  const std::string logged = ReadFile(log);
  EXPECT_NE(logged.find("could not be read; it is kept as " + (dir.path() / "veskara_options.toml.unreadable-2").string()),
            std::string::npos)
      << logged;
}

TEST(OptionsFile, AReadOnlyFileIsLeftAsItWas) {
  TestFolder dir;
  Options o = Defaults(dir.path());
  WriteFile(o.path, "monitor = 2\n");
  chmod(o.path.c_str(), 0444);
  EXPECT_FALSE(SaveOptions(o));
  EXPECT_EQ(ReadFile(o.path), "monitor = 2\n");
  chmod(o.path.c_str(), 0644);
  EXPECT_TRUE(SaveOptions(o));
  EXPECT_EQ(ReadFile(o.path), OptionsFileText(o));
}

TEST(OptionsFile, AFolderThatCannotBeWrittenFailsTheSave) {
  TestFolder dir;
  Options o = Defaults(dir.path());
  o.path = dir.path() / "missing" / kOptionsFileName;
  EXPECT_FALSE(SaveOptions(o));
}

}  // namespace
}  // namespace launcher
