#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <tuple>

#include "gamepad_remap.h"
#include "options_file.h"
#include "run_log.h"
#include "ui_texts.h"

namespace launcher {

namespace {

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(blanks);
  return text.substr(begin, end - begin + 1);
}

std::string TextOf(const KeyMap& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? std::string() : it->second;
}

bool Has(const KeyMap& map, const std::string& key) { return map.find(key) != map.end(); }

double StrtodOr0(const std::string& text) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  return end == text.c_str() ? 0.0 : v;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

int QualityIndex(const std::string& name) {
  for (int i = 0; i < 6; ++i)
    if (name == kQualityNames[i]) return i;
  return -1;
}

}  // namespace

void ReadKeyValueFile(const std::filesystem::path& path, KeyMap& map) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string section;
  std::string raw;
  bool first = true;
  while (std::getline(in, raw)) {
    if (first && raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
    first = false;
    bool quoted = false;
    for (size_t i = 0; i < raw.size(); ++i) {
      // Inside quotes a backslash keeps the next character (the writer escapes quotes in texts).
      if (quoted && raw[i] == '\\') {
        ++i;
        continue;
      }
      if (raw[i] == '"') quoted = !quoted;
      if (raw[i] == '#' && !quoted) {
        raw.resize(i);
        break;
      }
    }
    std::string line = Trim(raw);
    if (line.empty()) continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    map[section.empty() ? key : section + "_" + key] = value;
  }
}

Options ApplyOptions(const KeyMap& map, int32_t dpi) {
  Options o;
  // 1. Monitor.
  o.monitor = ReadInt(map, "monitor", 1);
  if (o.monitor < 2) o.monitor = 1;
  // 2. Display mode.
  if (!ReadBool(map, "fullscreen", true)) {
    o.display_mode = 2;
  } else if (!TextOf(map, "fullscreen_exclusive").empty()) {
    o.display_mode = ReadBool(map, "fullscreen_exclusive", false) ? 0 : 1;
  } else if (!TextOf(map, "fullscreen_borderless_window").empty()) {
    o.display_mode = ReadBool(map, "fullscreen_borderless_window", false) ? 1 : 0;
  } else {
    o.display_mode = 1;
  }
  // 3. The game window's size, stored in 96-DPI units.
  int32_t w = ReadInt(map, "window_width", 0), h = ReadInt(map, "window_height", 0);
  w = ReadInt(map, "launcher_window_width", w);
  h = ReadInt(map, "launcher_window_height", h);
  if (WindowSideInRange(w) && WindowSideInRange(h)) {
    o.window_width = MulDiv(w, dpi, 96);
    o.window_height = MulDiv(h, dpi, 96);
  }
  // 4-11.
  o.vulkan = TextOf(map, "gpu_backend") == "vulkan";
  o.vsync = TextOf(map, "brevane_present_mode") != "immediate";
  o.frame_rate = ReadBool(map, "veskara_60fps", false) ? 1 : 0;
  o.no_msaa = ReadBool(map, "veskara_no_msaa", false);
  for (int i = 0; i < kToggleCount; ++i) o.toggles[i] = ReadBool(map, kToggles[i].key, kToggles[i].defaultValue);
  o.audio_wasapi_exclusive = false;
  o.debug_hotkeys = ReadBool(map, "debug_hotkeys", false);
  o.brevane = ReadBool(map, "brevane", true);
  // 12. Shadow scale.
  double shadow = StrtodOr0(TextOf(map, "brevane_shadow_scale"));
  o.shadow_scale = shadow >= 4 ? 2 : shadow >= 2 ? 1 : 0;
  // 13. Aspect.
  double aspect = ReadDouble(map, "brevane_aspect", 0.0);
  o.aspect = ReadBool(map, "brevane_fill_screen", true) ? (AspectInRange(aspect) ? aspect : 0.0) : kSixteenByNine;
  // 14. Internal resolution.
  double resolutionScale = StrtodOr0(TextOf(map, "brevane_resolution_scale"));
  const double lines = std::round(resolutionScale * 720);
  o.internal_height = InternalLinesInRange(lines) ? static_cast<int32_t>(lines) : 0;
  // 15. Antialiasing, or an upscaler's mode.
  bool upscalerNamed = false;
  const std::string aa = TextOf(map, "brevane_antialiasing");
  if (aa == "off") {
    o.antialiasing = 2;
  } else if (aa == "smaa") {
    o.antialiasing = 0;
  } else if (aa == "fxaa") {
    o.antialiasing = 1;
  } else if (aa == "dlaa") {
    o.scaling = 4;
    o.upscaling_quality = 0;
    upscalerNamed = true;
  } else if (aa.rfind("dlss_", 0) == 0 || aa.rfind("fsr_", 0) == 0) {
    o.scaling = aa[0] == 'd' ? 4 : 3;
    int q = QualityIndex(aa.substr(aa.find('_') + 1));
    if (q >= 0) o.upscaling_quality = q;
    upscalerNamed = true;
  }
  // 16-17. Spatial upscaler and its quality.
  if (!upscalerNamed) {
    const std::string scaling = TextOf(map, "brevane_scaling");
    o.scaling = scaling == "fsr" ? 1 : scaling == "nis" ? 2 : 0;
    int q = QualityIndex(TextOf(map, "launcher_upscaling_quality"));
    if (q >= 0) o.upscaling_quality = q;
    if (o.scaling == 1 || o.scaling == 2) o.internal_height = 0;
  }
  // 18-19.
  o.sharpness = SharpnessStep(o.scaling, ReadDouble(map, "brevane_sharpness", -1.0));
  o.frame_generation = ReadBool(map, "brevane_frame_generation", false);
  // 20. Anisotropic filtering.
  int32_t aniso = ReadInt(map, "anisotropic_override", 5);
  o.anisotropic = aniso < 0 ? 3 : aniso == 1 ? 0 : aniso >= 5 ? 5 : aniso;
  // 21. Render scale.
  const std::string renderScale = TextOf(map, "launcher_render_scale");
  int32_t chosen = ReadInt(map, "launcher_render_scale", 0);
  if (renderScale == "auto") {
    o.render_scale = 0;
  } else if (chosen > 0) {
    o.render_scale = std::min(chosen, 3);
  } else {
    int32_t x = ReadInt(map, "draw_resolution_scale_x", 0), y = ReadInt(map, "draw_resolution_scale_y", 0);
    o.render_scale = (x > 0 && x == y) ? std::min(x, 3) : 0;
  }
  // 22-26. Keyboard, mouse and gamepad.
  o.mnk_mode = ReadBool(map, "mnk_mode", false);
  o.mnk_mouse = ReadBool(map, "mnk_mouse", false);
  double sensitivity = ReadDouble(map, "mnk_sensitivity", 1.0);
  if (std::isnan(sensitivity)) sensitivity = 1.0;  // "nan" would pass every range check and reach the game
  o.mnk_sensitivity = static_cast<float>(std::clamp(sensitivity, 0.01, 10.0));
  for (int i = 0; i < kControlCount; ++i)
    o.keybinds[i] = Has(map, kKeyBindingDefaults[i].key) ? Unescape(TextOf(map, kKeyBindingDefaults[i].key))
                                                          : kKeyBindingDefaults[i].value;
  o.gamepad_remap = Unescape(TextOf(map, "gamepad_remap"));
  o.gamepad_device_remap = Unescape(TextOf(map, "gamepad_device_remap"));
  // A remap value that does not follow its format is refused as a whole: applied in part it would
  // give the player other buttons than the ones written.
  for (auto [key, value, devices] : {std::tuple{"gamepad_remap", &o.gamepad_remap, false},
                                     std::tuple{"gamepad_device_remap", &o.gamepad_device_remap, true}}) {
    const std::string problem = RemapValueProblem(*value, devices);
    if (problem.empty()) continue;
    LogLine("options: %s refused, it has %s", key, problem.c_str());
    value->clear();
  }
  // 27-33. Launcher.
  o.any_frame_rate = ReadBool(map, "launcher_any_frame_rate", false);
  o.launcher_language = ReadInt(map, "launcher_language", 0);
  if (o.launcher_language < 1 || !IsLanguageCode(o.launcher_language)) o.launcher_language = 0;
  o.launcher_check_updates = ReadBool(map, "launcher_check_updates", true);
  {
    const std::string text = TextOf(map, "launcher_last_update_check");
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    o.launcher_last_update_check = end == text.c_str() ? 0 : v;
  }
  o.launcher_ui_fullscreen = ReadBool(map, "launcher_ui_fullscreen", true);
  o.launcher_ui_maximized = ReadBool(map, "launcher_ui_maximized", false);
  o.launcher_ui_width = ReadInt(map, "launcher_ui_width", 0);
  o.launcher_ui_height = ReadInt(map, "launcher_ui_height", 0);
  return o;
}

bool VulkanLoaderAvailable() {
  void* handle = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  dlclose(handle);
  return true;
}

Options LoadOptionsWith(const std::filesystem::path& folder, std::vector<Monitor> monitors, bool vulkanAvailable) {
  const std::filesystem::path path = folder / kOptionsFileName;
  KeyMap map;
  ReadKeyValueFile(folder / kRuntimeConfigFileName, map);
  ReadKeyValueFile(path, map);
  if (monitors.empty()) monitors.push_back(Monitor{"", true, 1920, 1080, 0, 0, 1920, 1080, 96, {}, 60});
  const int32_t dpi = monitors.front().dpi;
  Options o = ApplyOptions(map, dpi);
  o.path = path;
  o.monitors = std::move(monitors);
  o.dpi = dpi;
  o.resolutions = WindowSizes(o.SelectedMonitor(), {o.window_width, o.window_height});
  o.vulkan_available = vulkanAvailable;
  o.vulkan = o.vulkan && vulkanAvailable;
  o.brevane = o.brevane && vulkanAvailable;
  o.ValidateFrameRate();
  const Size screen = o.GameScreenSize();
  o.upscaling_quality = ValidQuality(o.scaling, o.upscaling_quality, screen, EffectiveAspect(screen, o.aspect));
  return o;
}

Options LoadOptions(const std::filesystem::path& launcherFolder) {
  return LoadOptionsWith(launcherFolder, ListMonitors(), VulkanLoaderAvailable());
}

}  // namespace launcher
