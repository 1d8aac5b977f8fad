// Starting a program (the game, or a new launcher after an update) tied to the launcher's life.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace launcher {

// A started program. It dies with the launcher; a record that is destroyed while its program
// still runs ends that program too.
class GameProcess {
 public:
  GameProcess() = default;
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;
  ~GameProcess();

  bool Started() const { return child_.pid > 0; }
  int ProcessId() const { return child_.pid; }
  // True once the program has ended; `exitCode` then holds its code.
  bool HasEnded(int waitMs, uint32_t& exitCode);
  // Ends the program if it still runs and forgets it.
  void Close();

  platform::ChildProcess& Child() { return child_; }

 private:
  platform::ChildProcess child_;
};

// Shows an error to the player (and logs it); the start-up frame supplies the real one.
using ErrorSink = std::function<void(const std::string& message)>;

// Starts `exe` with `args` in the executable's folder. On failure shows "CreateProcess: <errno>".
bool StartGameProcess(GameProcess& game, const std::filesystem::path& exe, const std::vector<std::string>& args,
                      const ErrorSink& showError);

// Starts the launcher of a new version on its own: this launcher then ends without waiting for it,
// so that a launcher updated again does not leave a chain of waiting launchers behind.
bool StartNewLauncher(const std::filesystem::path& exe, const std::vector<std::string>& args,
                      const ErrorSink& showError);

}  // namespace launcher
