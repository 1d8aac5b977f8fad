// A stand-in for the game program in the launcher's tests: it opens a window, waits, and exits
// with the code it is told.
//   --fake_exit_code=N     exit code (default 0)
//   --fake_wait_ms=N       how long the window stays (default 1000)
//   --fake_no_window       exit without opening a window
//   --fake_args_file=PATH  write the arguments it was given there, one a line
#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  int exitCode = 0;
  int waitMs = 1000;
  bool window = true;
  std::string argsFile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--fake_exit_code=", 0) == 0) exitCode = std::atoi(a.c_str() + 17);
    if (a.rfind("--fake_wait_ms=", 0) == 0) waitMs = std::atoi(a.c_str() + 15);
    if (a == "--fake_no_window") window = false;
    if (a.rfind("--fake_args_file=", 0) == 0) argsFile = a.substr(17);
  }
  if (!argsFile.empty()) {
    std::ofstream out(argsFile);
    for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
  }
  if (!window) return exitCode;
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 101;
  SDL_Window* w = SDL_CreateWindow("Veskara (test)", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
  if (!w) return 102;
  const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(waitMs);
  while (SDL_GetTicks64() < end) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    SDL_Delay(10);
  }
  SDL_DestroyWindow(w);
  SDL_Quit();
  return exitCode;
}
