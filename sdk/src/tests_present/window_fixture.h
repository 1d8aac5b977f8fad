#pragma once
// A window with the stand-in GPU plug-in's presenter, run from a small UI-thread queue, for tests
// under a virtual X server.

#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kit/system/gpu_plugin.h"
#include "kit/ui/immediate_drawer.h"
#include "kit/ui/window.h"

namespace kit::test {

class UIQueue {
 public:
  void Post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(fn));
  }
  void RunPending() {
    std::deque<std::function<void()>> run;
    {
      std::lock_guard lock(mutex_);
      run.swap(pending_);
    }
    for (auto& fn : run) fn();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
};

// Pumps SDL events and the queue until done() holds (at most about ten seconds).
inline bool PumpUntil(UIQueue& queue, const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < limit) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    queue.RunPending();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Pushes a key going down or up into SDL's queue, as the keyboard would.
inline void PushKey(const ui::Window& window, SDL_Scancode scan_code, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = window.sdl_window_id();
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scan_code;
  event.key.keysym.sym = SDL_GetKeyFromScancode(scan_code);
  SDL_PushEvent(&event);
}

// Pushes a mouse button going down or up over the window into SDL's queue.
inline void PushMouseButton(const ui::Window& window, uint8_t button, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = window.sdl_window_id();
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = 10;
  event.button.y = 10;
  SDL_PushEvent(&event);
}

// A key press and its release.
inline void PressKey(const ui::Window& window, SDL_Scancode scan_code) {
  PushKey(window, scan_code, true);
  PushKey(window, scan_code, false);
}

// The whole virtual screen as RGB bytes (xwd, converted by ImageMagick).
inline std::vector<uint8_t> ScreenshotRgb(const std::filesystem::path& folder) {
  const auto xwd = folder / "screen.xwd";
  const auto rgb = folder / "screen.rgb";
  const std::string take = "xwd -root -silent > '" + xwd.string() + "'";
  const std::string convert =
      "/usr/bin/convert 'xwd:" + xwd.string() + "' -depth 8 'rgb:" + rgb.string() + "'";
  if (std::system(take.c_str()) != 0 || std::system(convert.c_str()) != 0) return {};
  std::ifstream in(rgb, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline size_t DistinctColours(const std::vector<uint8_t>& rgb) {
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    colours.insert(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
  }
  return colours.size();
}

}  // namespace kit::test
