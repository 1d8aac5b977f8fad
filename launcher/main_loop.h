// The launcher's entry after the process start: start-up, the frame loop and the shutdown.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace launcher {

// Runs the launcher from `exeFolder` with its arguments (without the program name). Returns the
// process exit code: 1 when start-up failed, else 0 or the exit code of a restarted launcher.
int RunLauncher(const std::filesystem::path& exeFolder, const std::vector<std::string>& args);

// True when the environment variable exists and is exactly "1".
bool EnvironmentFlag(const char* name);

// The first window size and its minimum, for a work area and a DPI scale.
struct WindowGeometry {
  int width = 0, height = 0, minWidth = 0, minHeight = 0;
};
WindowGeometry FirstWindowGeometry(int savedWidth, int savedHeight, int workWidth, int workHeight, double dpiScale);

}  // namespace launcher
