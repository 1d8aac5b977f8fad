#include "options.h"

#include <algorithm>

#include "option_values.h"

namespace launcher {

const ToggleInfo kToggles[kToggleCount] = {
    {"veskara_fx_bloom", true},       {"veskara_fx_depth_of_field", true}, {"veskara_fx_color", true},
    {"veskara_fx_heat_haze", true},   {"veskara_fx_radial_blur", true},    {"veskara_fx_motion_blur", true},
    {"veskara_skip_intro", false},
};

const char* const kAntialiasingNames[3] = {"smaa", "fxaa", "off"};
const char* const kQualityNames[6] = {"native", "ultra_quality", "quality", "balanced", "performance",
                                      "ultra_performance"};
const double kQualityRatios[6] = {1.0, 1.3, 1.5, 1.7, 2.0, 3.0};

void Options::ResetVideo() {
  monitor = 1;
  display_mode = 1;
  window_width = 1280;
  window_height = 720;
  render_scale = 0;
  aspect = 0.0;
  internal_height = 0;
  scaling = 0;
  upscaling_quality = 2;
  sharpness = 0;
  frame_generation = false;
}

void Options::ResetGraphics() {
  brevane = true;
  vulkan = false;
  vsync = true;
  frame_rate = 0;
  no_msaa = false;
  antialiasing = 0;
  anisotropic = 5;
  shadow_scale = 0;
  for (int i = 0; i < 6; ++i) toggles[i] = true;
}

void Options::ResetGame() {
  launcher_language = 0;
  audio_wasapi_exclusive = false;
  debug_hotkeys = false;
  toggles[6] = false;
}

void Options::ResetKeyboardMouse() {
  for (int i = 0; i < kControlCount; ++i) keybinds[i] = kKeyBindingDefaults[i].value;
  mnk_mouse = false;
  mnk_sensitivity = 1.0f;
}

Monitor Options::SelectedMonitor() const {
  if (monitors.empty()) return Monitor{};
  int index = std::clamp<int>(monitor, 1, static_cast<int>(monitors.size()));
  return monitors[index - 1];
}

Size Options::GameScreenSize() const {
  if (display_mode == 2) return {window_width, window_height};
  Monitor m = SelectedMonitor();
  return {m.width, m.height};
}

void Options::MonitorChanged() {
  resolutions = WindowSizes(SelectedMonitor(), Size{});
  ValidateFrameRate();
  if (std::find(resolutions.begin(), resolutions.end(), Size{window_width, window_height}) == resolutions.end()) {
    window_width = 1280;
    window_height = 720;
  }
}

void Options::ValidateFrameRate() {
  for (const auto& [value, fps] : FrameRateChoices(SelectedMonitor(), any_frame_rate))
    if (value == frame_rate) return;
  frame_rate = 0;
}

Size Options::RenderScale() const {
  if (render_scale != 0) return {render_scale, render_scale};
  return AutoRenderScale(GameScreenSize());
}

std::vector<std::pair<int32_t, int32_t>> FrameRateChoices(const Monitor&, bool) { return {{0, 30}, {1, 60}}; }

}  // namespace launcher
