// The graphics host beneath the user interface: an OpenGL 3 context on the launcher's SDL window,
// frame presentation with its slow-present and stall watch, and textures from RGBA pixels.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

namespace launcher {

// Judges present durations: logs slow presents at most once a second and asks for the surface
// to be made again after a present of half a second or more, at most once every 5 s.
class PresentMonitor {
 public:
  using LogFn = std::function<void(const std::string&)>;
  explicit PresentMonitor(LogFn log) : log_(std::move(log)) {}
  // `nowMs` is a steady time; returns true when the surface should be made again.
  bool OnPresent(double durationMs, double nowMs);

 private:
  LogFn log_;
  uint32_t slowCount_ = 0;
  double longest_ = 0;
  bool anySlowLine_ = false;
  double lastSlowLine_ = 0;
  bool anyRecovery_ = false;
  double lastRecovery_ = 0;
};

using TextureHandle = void*;  // what ImGui draws: the GL texture name

class GraphicsHost {
 public:
  static bool Init(SDL_Window* window);
  static void Shutdown();
  static void RecreateSwapChain(const char* reason);
  static void Resize(int width, int height);
  static void BeginFrame(uint32_t clearColour);
  static void Present();
  static SDL_GLContext Context();
  static const char* GlslVersion() { return "#version 330 core"; }
  static TextureHandle CreateTexture(const uint8_t* rgba, int width, int height);
  static void ReleaseTexture(TextureHandle texture);
};

}  // namespace launcher
