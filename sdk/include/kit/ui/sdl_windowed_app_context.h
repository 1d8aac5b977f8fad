#pragma once
// The UI-thread context over SDL2's event queue.

#include <cstdint>

#include "kit/ui/windowed_app.h"

namespace kit::ui {

class SDLWindowedAppContext final : public WindowedAppContext {
 public:
  SDLWindowedAppContext() = default;
  ~SDLWindowedAppContext() override;

  // Starts SDL's event system and the dialog handler of message boxes. False when SDL cannot start.
  bool Initialize();
  // Runs queued functions and events until QuitFromUIThread; returns the exit code.
  int RunMainMessageLoop();

 protected:
  void NotifyUILoopOfPendingFunctions() override;
  void PlatformQuitFromUIThread() override;

 private:
  bool initialized_ = false;
  uint32_t wake_event_ = 0;
  bool quit_requested_ = false;
  int result_ = 0;
};

}  // namespace kit::ui
