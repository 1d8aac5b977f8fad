// A stand-in for the game program in the launcher's tests: it opens a window, waits, and exits
// with the code it is told.
//   --fake_exit_code=N     exit code (default 0)
//   --fake_wait_ms=N       how long the window stays (default 1000)
//   --fake_no_window       exit without opening a window
//   --fake_args_file=PATH  write the arguments it was given there, one a line
//   --install_content=PATH the content tool mode: copies the package into the content folder
//                          below "userdata" and writes its header file with the package's first
//                          name; a package whose file name holds "fail" ends with code 1 and one
//                          whose name holds "noheader" with code 0 but no header file
//   --brevane_prepare_pipelines=PATH  the preparation tool mode: reports 1, 2 and 3 of 3 to PATH
//                          (each replacing the file whole), the last with the word given by
//                          --fake_prepare_word= ("done" by default) and --fake_prepare_detail=;
//                          --fake_prepare_ms=N waits that long before each report (default 20)
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void Report(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  std::ofstream(temporary) << text << "\n";
  std::rename(temporary.c_str(), path.c_str());
}

int InstallContent(const std::string& package) {
  const std::string name = package.substr(package.find_last_of('/') + 1);
  if (name.find("fail") != std::string::npos) return 1;
  const std::string title = "userdata/0000000000000000/5E31A0C4/";
  SDL_Delay(300);  // long enough for the launcher to look at the folder growing
  std::ifstream in(package, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::create_directories(title + "00000002/" + name);
  std::ofstream(title + "00000002/" + name + "/content.bin", std::ios::binary) << bytes;
  if (name.find("noheader") != std::string::npos) return 0;
  std::filesystem::create_directories(title + "Headers/00000002");
  std::string header(264, '\0');
  if (bytes.size() >= 0x411 + 0x80) header.replace(8, 0x80, bytes.substr(0x411, 0x80));
  std::ofstream(title + "Headers/00000002/" + name + ".header", std::ios::binary) << header;
  return 0;
}

int PreparePipelines(const std::string& path, const std::string& word, const std::string& detail, int waitMs) {
  for (int i = 1; i <= 3; ++i) {
    SDL_Delay(static_cast<Uint32>(waitMs));
    const std::string step = i < 3 ? "compiling" : word;
    Report(path, step + " " + std::to_string(i) + " 3" + (i == 3 && word != "done" ? " " + detail : ""));
  }
  return word == "done" ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int exitCode = 0;
  int waitMs = 1000;
  bool window = true;
  std::string argsFile;
  std::string installPath;
  std::string preparePath, prepareWord = "done", prepareDetail;
  int prepareMs = 20;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--fake_exit_code=", 0) == 0) exitCode = std::atoi(a.c_str() + 17);
    if (a.rfind("--fake_wait_ms=", 0) == 0) waitMs = std::atoi(a.c_str() + 15);
    if (a == "--fake_no_window") window = false;
    if (a.rfind("--fake_args_file=", 0) == 0) argsFile = a.substr(17);
    if (a.rfind("--install_content=", 0) == 0) installPath = a.substr(18);
    if (a.rfind("--brevane_prepare_pipelines=", 0) == 0) preparePath = a.substr(28);
    if (a.rfind("--fake_prepare_word=", 0) == 0) prepareWord = a.substr(20);
    if (a.rfind("--fake_prepare_detail=", 0) == 0) prepareDetail = a.substr(22);
    if (a.rfind("--fake_prepare_ms=", 0) == 0) prepareMs = std::atoi(a.c_str() + 18);
  }
  if (!argsFile.empty()) {
    std::ofstream out(argsFile);
    for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
  }
  if (!installPath.empty()) return InstallContent(installPath);
  if (!preparePath.empty()) return PreparePipelines(preparePath, prepareWord, prepareDetail, prepareMs);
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
