#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "options_file.h"
#include "profile_store/store_text.h"
#include "run_log.h"
#include "version.h"

namespace launcher {

namespace {

std::string Bool(bool v) { return v ? "true" : "false"; }
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A text both readers take back unchanged: a backslash before every backslash and double quote.
// Control characters cannot stand in a one-line quoted value and are left out, and bytes that are
// no UTF-8 become U+FFFD (the game program's reader refuses the whole file otherwise); no key name
// or mapping holds either.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : SanitizeUtf8(text)) {
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) continue;
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string Printf(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// "%.6f" without trailing zeros and without a trailing point: 1.5, 2, 0.
std::string ShortFixed(double value) {
  std::string text = Printf("%.6f", value);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// True when the file is there but is no text the reader can take: it cannot be opened or read to
// its end, or it holds NUL bytes (a file zeroed by a crash or another program's data).
bool UnreadableFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    if (std::memchr(buffer, '\0', static_cast<size_t>(in.gcount()))) return true;
  }
  return in.bad();
}

// Moves an unreadable options file to the first free name beside it ("<name>.unreadable",
// "<name>.unreadable-2", ...), so that the save that replaces it loses nothing. False when it
// could not be kept.
bool KeepUnreadableFile(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  for (int n = 1; n <= 100; ++n) {
    fs::path kept = fs::path(path).concat(n == 1 ? ".unreadable" : ".unreadable-" + std::to_string(n));
    std::error_code ec;
    if (fs::exists(fs::symlink_status(kept, ec))) continue;
    fs::rename(path, kept, ec);
    if (ec) break;
    LogLine("options: %s could not be read; it is kept as %s and replaced", path.string().c_str(),
            kept.string().c_str());
    return true;
  }
  LogLine("options: %s could not be read and could not be kept; it is left as it is", path.string().c_str());
  return false;
}

}  // namespace

std::string OptionsFileText(const Options& o) {
  std::string out;
  auto line = [&](const std::string& text) { out += text + "\n"; };
  auto key = [&](const char* name, const std::string& value) { line(std::string(name) + " = " + value); };

  line(std::string("# ") + kLauncherName + " options (\"" + kLauncherExecutable + "\"): written whenever a");
  line(std::string("# setting changes. ") + kGameExecutable + " loads them at startup, after " +
       kRuntimeConfigFileName + ", without");
  line("# showing any window.");
  line("# Command line options (for example those of a Steam shortcut) win over these.");
  line("# monitor: 1 = primary, 2.. = the others (SDL order).");
  line("# launcher_*: launcher only. launcher_render_scale is the choice (\"auto\" or 1-3); the");
  line("# actual scale is draw_resolution_scale_x/y (with \"auto\", computed for the monitor or the");
  line("# window). launcher_window_*: the chosen window size, kept even when playing fullscreen");
  line("# (window_width/height are not written then: they are the console video mode).");
  line("# launcher_ui_*: the launcher's own window. launcher_language: its texts' language (1 English,");
  line("# 3 German, 4 French, 5 Spanish, 6 Italian; 0 = the Windows display language's).");

  const Size screen = o.GameScreenSize();
  const double aspect = EffectiveAspect(screen, o.aspect);
  const int32_t valid = ValidQuality(o.scaling, o.upscaling_quality, screen, aspect);
  const int32_t q = std::clamp(valid, 0, 5);
  const int32_t w96 = MulDiv(o.window_width, 96, o.dpi);
  const int32_t h96 = MulDiv(o.window_height, 96, o.dpi);

  key("monitor", std::to_string(o.monitor));
  key("fullscreen", Bool(o.display_mode != 2));
  key("fullscreen_exclusive", Bool(o.display_mode == 0));
  if (o.display_mode == 2) {
    key("window_width", std::to_string(w96));
    key("window_height", std::to_string(h96));
    if (!IsSixteenByNine({o.window_width, o.window_height})) {
      line("video_mode_width = 1920");
      line("video_mode_height = 1080");
    }
  }
  key("launcher_window_width", std::to_string(w96));
  key("launcher_window_height", std::to_string(h96));
  key("launcher_render_scale", o.render_scale != 0 ? std::to_string(o.render_scale) : Quoted("auto"));
  line("resolution_scale = 1");
  const Size drawScale = o.brevane ? Size{1, 1} : o.RenderScale();
  key("draw_resolution_scale_x", std::to_string(drawScale.width));
  key("draw_resolution_scale_y", std::to_string(drawScale.height));
  key("gpu_backend", Quoted(o.vulkan ? "vulkan" : "d3d12"));
  key("brevane_present_mode", Quoted(o.vsync ? "vsync" : "immediate"));
  key("d3d12_allow_variable_refresh_rate_and_tearing", Bool(!o.vsync));
  key("vulkan_allow_present_mode_immediate", Bool(!o.vsync));
  key("vulkan_allow_present_mode_fifo_relaxed", Bool(!o.vsync));
  key("vblank_follows_display", Bool(o.vsync));
  if (o.any_frame_rate) line("launcher_any_frame_rate = true");
  key("veskara_60fps", Bool(o.frame_rate != 0));
  key("veskara_no_msaa", Bool(o.no_msaa));
  for (int i = 0; i < kToggleCount; ++i) key(kToggles[i].key, Bool(o.toggles[i]));
  key("audio_wasapi_exclusive", Bool(o.audio_wasapi_exclusive));
  key("debug_hotkeys", Bool(o.debug_hotkeys));
  key("anisotropic_override", std::to_string(o.anisotropic));
  key("brevane", Bool(o.brevane));

  line("# brevane_fill_screen: Brevane fills a screen or window that is not 16:9 (true), or keeps");
  line("# 16:9 with bars (false). brevane_aspect: with it, the image's aspect ratio (0 = the screen's;");
  line("# 2.3889 = 21:9, 3.5556 = 32:9, with bars where the screen differs). brevane_resolution_scale: its");
  line("# internal resolution, as a multiple of the game's frame height (2 = twice its lines); 0 = the screen's or");
  line("# the window's.");
  const bool fill = !(o.aspect > 0 && SameRatio(o.aspect, kSixteenByNine));
  key("brevane_fill_screen", Bool(fill));
  key("brevane_aspect", Printf("%.4f", fill && AspectInRange(o.aspect) ? o.aspect : 0.0));
  int32_t lines = o.internal_height;
  if (o.scaling == 1 || o.scaling == 2) lines = QualityLines(screen, aspect, q);
  if (o.scaling == 3 || o.scaling == 4) lines = 0;
  key("brevane_resolution_scale", InternalLinesInRange(lines) ? ShortFixed(lines / 720.0) : "0");

  line("# brevane_scaling: bilinear, fsr (AMD FSR 1) or nis (NVIDIA Image Scaling), when the internal");
  line("# resolution is lower than the screen's. brevane_sharpness: 0 to 1 (0 none), or -1 for the");
  line("# filter's default (bilinear none, fsr RCAS at 0.2 stops, nis 0.5); AMD CAS sharpens the bilinear image.");
  line("# launcher_upscaling_quality: the launcher's Quality row (native, ultra_quality, quality, balanced,");
  line("# performance, ultra_performance), which sets the internal resolution with fsr and nis.");
  key("brevane_scaling", Quoted(o.scaling == 1 ? "fsr" : o.scaling == 2 ? "nis" : "bilinear"));
  key("brevane_sharpness", Printf("%g", SharpnessValue(o.scaling, o.sharpness)));
  key("launcher_upscaling_quality", Quoted(kQualityNames[q]));

  line("# brevane_antialiasing: smaa, fxaa or off; with FSR 3.1 or DLSS, their mode: fsr_native or dlaa (antialiasing");
  line("# alone), fsr_quality / dlss_quality, _balanced, _performance, _ultra_performance");
  line("# (experimental).");
  std::string aa;
  if (o.scaling == 4)
    aa = valid == 0 ? "dlaa" : std::string("dlss_") + kQualityNames[q];
  else if (o.scaling == 3)
    aa = std::string("fsr_") + kQualityNames[q];
  else
    aa = kAntialiasingNames[std::clamp(o.antialiasing, 0, 2)];
  key("brevane_antialiasing", Quoted(aa));

  line("# brevane_frame_generation: AMD FSR 3.1's, with FSR 3.1 or DLSS; the frame rate chosen is the");
  line("# one shown, the game runs at half (experimental).");
  key("brevane_frame_generation", Bool(o.frame_generation));
  key("brevane_shadow_scale", o.shadow_scale == 2 ? "4" : o.shadow_scale == 1 ? "2" : "0");

  line("# Keyboard and mouse: mnk_mode plays with them; mnk_mouse moves the camera (the right stick) with the");
  line("# mouse, mnk_sensitivity its speed; keybind_*: each control's keys, comma-separated alternatives.");
  key("mnk_mode", Bool(o.mnk_mode));
  key("mnk_mouse", Bool(o.mnk_mouse));
  const double sensitivity = std::isnan(o.mnk_sensitivity) ? 1.0 : std::clamp<double>(o.mnk_sensitivity, 0.01, 10.0);
  key("mnk_sensitivity", Printf("%.2f", sensitivity));
  for (int i = 0; i < kControlCount; ++i) key(kKeyBindingDefaults[i].key, Quoted(Escaped(o.keybinds[i])));
  key("gamepad_remap", Quoted(Escaped(o.gamepad_remap)));
  key("gamepad_device_remap", Quoted(Escaped(o.gamepad_device_remap)));
  key("launcher_language", std::to_string(static_cast<uint32_t>(o.launcher_language)));
  key("launcher_check_updates", Bool(o.launcher_check_updates));
  if (o.launcher_last_update_check > 0) key("launcher_last_update_check", std::to_string(o.launcher_last_update_check));
  key("launcher_ui_fullscreen", Bool(o.launcher_ui_fullscreen));
  key("launcher_ui_maximized", Bool(o.launcher_ui_maximized));
  if (o.launcher_ui_width > 0 && o.launcher_ui_height > 0) {
    key("launcher_ui_width", std::to_string(o.launcher_ui_width));
    key("launcher_ui_height", std::to_string(o.launcher_ui_height));
  }
  return out;
}

bool SaveOptions(const Options& o) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A file the player made read-only stays as it is, even where the folder would let us replace it.
  auto status = fs::status(o.path, ec);
  if (!ec && fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none) return false;
  if (UnreadableFile(o.path) && !KeepUnreadableFile(o.path)) return false;
  const fs::path temporary = fs::path(o.path).concat(".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const std::string text = OptionsFileText(o);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temporary, ec);
      return false;
    }
  }
  fs::rename(temporary, o.path, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace launcher
