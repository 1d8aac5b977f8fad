// Veskara Launcher's program entry.
#include <string>
#include <vector>

#include "main_loop.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return launcher::RunLauncher(launcher::platform::ExecutablePath().parent_path(), args);
}
