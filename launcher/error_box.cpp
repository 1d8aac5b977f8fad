#include "error_box.h"

#include <SDL.h>

#include "run_log.h"
#include "version.h"
#include "watchdog.h"

namespace launcher {

namespace {
std::function<void(const std::string&)>& Handler() {
  static std::function<void(const std::string&)> handler;
  return handler;
}
}  // namespace

void SetErrorBoxHandler(std::function<void(const std::string&)> handler) { Handler() = std::move(handler); }

void ShowErrorBox(const std::string& message) {
  LogLine("error shown: %s", message.c_str());
  SetWatchdogPaused(true);
  if (Handler())
    Handler()(message);
  else
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kLauncherName, message.c_str(), nullptr);
  SetWatchdogPaused(false);
}

}  // namespace launcher
