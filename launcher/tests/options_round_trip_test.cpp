// What the launcher writes, both programs read back: the launcher through its own reader, the game
// program through its configuration loader. Records are drawn at random (with a fixed seed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>

#include "kit/cvar.h"
#include "options_file.h"
#include "test_folder.h"
#include "test_monitors.h"

namespace launcher {
namespace {

using test::TestFolder;

std::vector<Monitor> TwoMonitors() {
  std::vector<Monitor> monitors = {test::MakeMonitor(2560, 1440), test::MakeMonitor(1920, 1080)};
  monitors.back().primary = false;
  return monitors;
}

class RecordMaker {
 public:
  explicit RecordMaker(uint32_t seed) : random_(seed) {}

  int32_t Int(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random_); }
  bool Bool() { return Int(0, 1) == 1; }
  template <typename T, size_t N>
  T Pick(const T (&values)[N]) {
    return values[Int(0, static_cast<int32_t>(N) - 1)];
  }

  // Texts with every character that needs care in a quoted value, and some that do not.
  std::string Text() {
    static const char* const pieces[] = {"W", "Shift+", ",", "\"", "\\", "#", "=", " ", "'", "[", "]",
                                         "\t", "\xC3\xA9", "Up", "a:b", "\\\"", "{", "}", "$", "\\u0041"};
    std::string text;
    for (int n = Int(0, 6); n > 0; --n) text += Pick(pieces);
    return text;
  }

  // A remap value that follows its format (others are refused on reading), its key random text.
  std::string RemapText() {
    std::string key = Text();
    std::erase_if(key, [](char c) { return c == ';' || c == ':'; });
    if (key.find_first_not_of(" \t\n\v\f\r") == std::string::npos) key += "id";
    return key + ":a=east|paddle1,x=";
  }

  // A record within every field's range (`extreme`: with values far outside them as well).
  Options Make(const std::filesystem::path& folder, bool extreme) {
    Options o = LoadOptionsWith(folder, TwoMonitors(), true);
    o.monitor = Int(1, 2);
    o.display_mode = Int(0, 2);
    o.window_width = Int(1, kLargestWindowSide);
    o.window_height = Int(1, kLargestWindowSide);
    o.render_scale = Int(0, 3);
    const double aspects[] = {0.0, 4.0 / 3.0, 1.25, 16.0 / 9.0, 2.3889, 32.0 / 9.0, Int(25, 800) / 100.0};
    o.aspect = Pick(aspects);
    o.internal_height = Bool() ? 0 : Int(1, kLargestInternalLines);
    o.scaling = Int(0, 4);
    o.upscaling_quality = Int(0, 5);
    o.sharpness = Int(0, 3);
    o.frame_generation = Bool();
    o.frame_rate = Int(0, 1);
    o.any_frame_rate = Bool();
    o.no_msaa = Bool();
    const int32_t anisotropic[] = {0, 2, 3, 4, 5};
    o.anisotropic = Pick(anisotropic);
    o.vulkan = Bool();
    o.vsync = Bool();
    o.brevane = Bool();
    o.antialiasing = Int(0, 2);
    o.shadow_scale = Int(0, 2);
    for (bool& toggle : o.toggles) toggle = Bool();
    o.debug_hotkeys = Bool();
    o.mnk_mode = Bool();
    o.mnk_mouse = Bool();
    o.mnk_sensitivity = static_cast<float>(Int(1, 1000) / 100.0);
    for (std::string& binding : o.keybinds) binding = Text();
    o.gamepad_remap = RemapText();
    o.gamepad_device_remap = RemapText();
    const int32_t languages[] = {0, 1, 3, 4, 5, 6};
    o.launcher_language = Pick(languages);
    o.launcher_check_updates = Bool();
    o.launcher_last_update_check = Bool() ? 0 : Int(1, INT32_MAX) * 4LL;
    o.launcher_ui_fullscreen = Bool();
    o.launcher_ui_maximized = Bool();
    if (Bool()) {
      o.launcher_ui_width = Int(1, 8000);
      o.launcher_ui_height = Int(1, 8000);
    }
    if (extreme) {
      const int32_t sizes[] = {INT32_MAX, INT32_MIN, 0, -1, 22147480, 5};
      const double ratios[] = {1e-300, 1e300, -1.0, 1e60, std::numeric_limits<double>::quiet_NaN()};
      const float sensitivities[] = {1e30f, -1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()};
      o.window_width = Pick(sizes);
      o.window_height = Pick(sizes);
      o.aspect = Pick(ratios);
      o.internal_height = Pick(sizes);
      o.mnk_sensitivity = Pick(sensitivities);
      o.upscaling_quality = Pick(sizes);
      o.launcher_ui_width = Pick(sizes);
      o.keybinds[Int(0, kControlCount - 1)] += "\n\x01\x7F\\";
    }
    return o;
  }

 private:
  std::mt19937 random_;
};

// The launcher's record read back from the text.
Options ReadBack(const std::filesystem::path& folder, const std::string& text) {
  test::WriteFile(folder / kOptionsFileName, text);
  return LoadOptionsWith(folder, TwoMonitors(), true);
}

// Every key of the file as the game program's configuration loader takes it.
std::map<std::string, std::string> GameValues(const std::filesystem::path& file, const KeyMap& keys) {
  std::map<std::string, std::string> values;
  for (const auto& [name, text] : keys) {
    kit::cvar::FlagEntry entry;
    entry.name = name;
    entry.setter = [&values, name](std::string_view value) {
      values[name] = std::string(value);
      return true;
    };
    entry.getter = [&values, name] { return values[name]; };
    kit::cvar::RegisterFlag(std::move(entry));
  }
  const bool loaded = kit::cvar::LoadConfig(file.string());
  std::map<std::string, std::string> taken;
  for (const auto& [name, text] : keys) {
    if (auto value = kit::cvar::Query(name); value && kit::cvar::QuerySource(name) == kit::cvar::Source::kFile)
      taken[name] = *value;
    kit::cvar::UnregisterFlag(name);
  }
  if (!loaded) return {};
  return taken;
}

// The texts as the launcher's record holds them, by key.
std::map<std::string, std::string> RecordTexts(const Options& o) {
  std::map<std::string, std::string> texts = {{"gamepad_remap", o.gamepad_remap},
                                              {"gamepad_device_remap", o.gamepad_device_remap}};
  for (int i = 0; i < kControlCount; ++i) texts[kKeyBindingDefaults[i].key] = o.keybinds[i];
  return texts;
}

TEST(OptionsRoundTrip, WhatTheLauncherWritesBothProgramsReadBackAlike) {
  RecordMaker maker(20261217);
  for (int round = 0; round < 300; ++round) {
    TestFolder dir;
    const bool extreme = round % 4 == 3;
    const Options written = maker.Make(dir.path(), extreme);
    const std::string text = OptionsFileText(written);
    const Options read = ReadBack(dir.path(), text);
    const std::string again = OptionsFileText(read);
    // Within the ranges the file stands for the record exactly; outside them it is a valid file
    // whose reading is stable.
    if (!extreme) {
      ASSERT_EQ(again, text) << "round " << round;
      EXPECT_EQ(read.keybinds, written.keybinds) << "round " << round;
      EXPECT_EQ(read.gamepad_remap, written.gamepad_remap) << "round " << round;
      EXPECT_EQ(read.gamepad_device_remap, written.gamepad_device_remap) << "round " << round;
    }
    ASSERT_EQ(OptionsFileText(ReadBack(dir.path(), again)), again) << "round " << round;

    KeyMap keys;
    ReadKeyValueFile(dir.path() / kOptionsFileName, keys);
    const auto game = GameValues(dir.path() / kOptionsFileName, keys);
    ASSERT_EQ(game.size(), keys.size()) << "the game program rejects round " << round << ":\n" << again;
    const auto texts = RecordTexts(read);
    for (const auto& [name, launcherText] : keys) {
      const std::string& gameText = game.at(name);
      if (auto it = texts.find(name); it != texts.end()) {
        EXPECT_EQ(gameText, it->second) << name << " in round " << round;
      } else if (launcherText == "true" || launcherText == "false" || launcherText.empty() ||
                 !(std::isdigit(static_cast<unsigned char>(launcherText[0])) || launcherText[0] == '-')) {
        EXPECT_EQ(gameText, launcherText) << name << " in round " << round;
      } else {
        EXPECT_EQ(std::strtod(gameText.c_str(), nullptr), std::strtod(launcherText.c_str(), nullptr))
            << name << " in round " << round;
      }
    }
  }
}

}  // namespace
}  // namespace launcher
