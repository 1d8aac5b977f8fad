// The display list, from SDL's view of the desktop.
#include <SDL.h>

#include <algorithm>

#include "option_values.h"

namespace launcher {

std::vector<Monitor> ListMonitors() {
  std::vector<Monitor> monitors;
  const bool videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (videoUp) {
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
      Monitor m;
      SDL_Rect bounds{}, work{};
      if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
      if (SDL_GetDisplayUsableBounds(i, &work) != 0) work = bounds;
      // SDL numbers the primary display 0.
      m.primary = i == 0;
      if (const char* name = SDL_GetDisplayName(i)) m.name = name;
      m.width = bounds.w;
      m.height = bounds.h;
      SDL_DisplayMode current{};
      if (SDL_GetCurrentDisplayMode(i, &current) == 0) {
        m.width = current.w;
        m.height = current.h;
        if (current.refresh_rate > 1) m.refresh = current.refresh_rate;
      }
      m.workLeft = work.x;
      m.workTop = work.y;
      m.workRight = work.x + work.w;
      m.workBottom = work.y + work.h;
      const int modes = SDL_GetNumDisplayModes(i);
      for (int k = 0; k < modes; ++k) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(i, k, &mode) != 0 || SDL_BITSPERPIXEL(mode.format) < 24) continue;
        Size s{mode.w, mode.h};
        if (std::find(m.modes.begin(), m.modes.end(), s) == m.modes.end()) m.modes.push_back(s);
      }
      std::sort(m.modes.begin(), m.modes.end(),
                [](Size a, Size b) { return a.width != b.width ? a.width < b.width : a.height < b.height; });
      monitors.push_back(std::move(m));
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  std::stable_partition(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
  if (monitors.empty()) {
    // Nothing to ask: one screen-sized monitor stands in.
    Monitor m;
    m.primary = true;
    m.width = 1920;
    m.height = 1080;
    m.workRight = 1920;
    m.workBottom = 1080;
    monitors.push_back(m);
  }
  return monitors;
}

}  // namespace launcher
