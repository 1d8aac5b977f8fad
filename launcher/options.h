// The launcher's options record: every option it shows or hands to the game program, with its
// default, and the machine facts the pages need beside them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "key_names.h"

namespace launcher {

struct Size {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Size&) const = default;
};

struct Monitor {
  std::string name;
  bool primary = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t workLeft = 0, workTop = 0, workRight = 0, workBottom = 0;
  int32_t dpi = 96;
  std::vector<Size> modes;  // ascending by width, then height
  int32_t refresh = 60;
};

inline constexpr int kToggleCount = 7;

struct ToggleInfo {
  const char* key;
  bool defaultValue;
};
// The game's on/off switches; the first six are screen effects, the seventh skips the intro.
extern const ToggleInfo kToggles[kToggleCount];

// Shared constant tables.
extern const char* const kAntialiasingNames[3];
extern const char* const kQualityNames[6];
extern const double kQualityRatios[6];
inline constexpr double kSixteenByNine = 16.0 / 9.0;

inline constexpr const char* kOptionsFileName = "veskara_options.toml";
inline constexpr const char* kRuntimeConfigFileName = "veskara.toml";

struct Options {
  // Video.
  int32_t monitor = 1;
  int32_t display_mode = 1;  // 0 exclusive full screen, 1 borderless full screen, 2 window
  int32_t window_width = 1280;
  int32_t window_height = 720;
  int32_t render_scale = 0;
  double aspect = 0.0;
  int32_t internal_height = 0;
  int32_t scaling = 0;  // 0 bilinear, 1 FSR 1, 2 NIS, 3 FSR 3.1, 4 DLSS
  int32_t upscaling_quality = 2;
  int32_t sharpness = 0;
  bool frame_generation = false;
  // Graphics.
  int32_t frame_rate = 0;
  bool any_frame_rate = false;
  bool no_msaa = false;
  int32_t anisotropic = 5;
  bool vulkan = false;
  bool vsync = true;
  bool brevane = true;
  int32_t antialiasing = 0;
  int32_t shadow_scale = 0;
  std::array<bool, kToggleCount> toggles{};  // the reader fills them from the toggle table
  // Game and controls.
  bool audio_wasapi_exclusive = false;
  bool debug_hotkeys = false;
  bool mnk_mode = false;
  bool mnk_mouse = false;
  float mnk_sensitivity = 1.0f;
  std::array<std::string, kControlCount> keybinds{};  // the reader fills them from the key table
  std::string gamepad_remap;
  std::string gamepad_device_remap;
  // The controls page's microphone preview; never read from or written to a file.
  std::string microphone_device;
  std::string microphone_levels;
  int32_t microphone_channel = 0;
  int32_t microphone_gain = 0;
  // Launcher.
  int32_t launcher_language = 0;
  bool launcher_check_updates = true;
  int64_t launcher_last_update_check = 0;
  bool launcher_ui_fullscreen = true;
  bool launcher_ui_maximized = false;
  int32_t launcher_ui_width = 0;
  int32_t launcher_ui_height = 0;
  // Machine facts.
  std::vector<Monitor> monitors;
  std::vector<Size> resolutions;
  int32_t dpi = 96;
  bool vulkan_available = false;
  std::filesystem::path path;

  void ResetVideo();
  void ResetGraphics();
  void ResetGame();
  void ResetKeyboardMouse();

  // The entry of `monitors` at position `monitor`, clamped into the list.
  Monitor SelectedMonitor() const;
  // The size the game fills: the window in window mode, else the selected monitor's desktop.
  Size GameScreenSize() const;
  void MonitorChanged();
  void ValidateFrameRate();
  // The render scale in effect, per axis.
  Size RenderScale() const;
};

// (value of `frame_rate`, frames per second) pairs offered on the settings page.
std::vector<std::pair<int32_t, int32_t>> FrameRateChoices(const Monitor& monitor, bool anyFrameRate);

}  // namespace launcher
