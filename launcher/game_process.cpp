#include "game_process.h"

namespace launcher {

GameProcess::~GameProcess() { Close(); }

bool GameProcess::HasEnded(int waitMs, uint32_t& exitCode) {
  if (!Started()) {
    exitCode = 0;
    return true;
  }
  if (!platform::WaitForExit(child_, waitMs)) return false;
  exitCode = child_.exitCode;
  return true;
}

void GameProcess::Close() {
  if (Started() && !child_.reaped) {
    platform::KillProcess(child_);
    platform::WaitForExit(child_, -1);
  }
  platform::CloseProcess(child_);
}

bool StartGameProcess(GameProcess& game, const std::filesystem::path& exe, const std::vector<std::string>& args,
                      const ErrorSink& showError) {
  game.Close();
  int error = 0;
  if (platform::SpawnProcess(exe, args, exe.parent_path(), game.Child(), error)) return true;
  if (showError) showError("CreateProcess: " + std::to_string(error));
  game.Close();
  return false;
}

bool StartNewLauncher(const std::filesystem::path& exe, const std::vector<std::string>& args,
                      const ErrorSink& showError) {
  int error = 0;
  if (platform::SpawnDetachedProcess(exe, args, exe.parent_path(), error)) return true;
  if (showError) showError("CreateProcess: " + std::to_string(error));
  return false;
}

}  // namespace launcher
