// A virtual X screen of a test's own, on a display number that nothing else uses.
#pragma once

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

// Last: its macros would clash with names declared before it.
#include <X11/Xlib.h>

namespace launcher::test {

// True when an X server answers on display `n` (the desktop's abstract socket name, which
// servers in other folders' views of /tmp still share with us).
inline bool DisplayAnswers(int n) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  const bool answers =
      connect(fd, reinterpret_cast<sockaddr*>(&addr), static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
  close(fd);
  return answers;
}

inline constexpr int kScreenWidth = 1296;
inline constexpr int kScreenHeight = 1016;

// A virtual screen of the test's own, on a display number that nothing else uses, so that tests
// running at the same time, here or beside us, never share one. It does not reset when its last
// client leaves, so that a program connecting right then is not turned away.
class OwnScreen {
 public:
  explicit OwnScreen(int width = kScreenWidth, int height = kScreenHeight) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    for (int n = 400 + getpid() % 400, tries = 0; tries < 50 && display_.empty(); ++n, ++tries) {
      std::error_code ec;
      if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock", ec) || DisplayAnswers(n)) continue;
      const std::string name = ":" + std::to_string(n);
      pid_ = fork();
      if (pid_ == 0) {
        execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", size.c_str(), "-nolisten", "tcp", "-noreset", nullptr);
        _exit(127);
      }
      for (int waited = 0; waited < 200; ++waited) {
        if (waitpid(pid_, nullptr, WNOHANG) != 0) {  // it could not take the display
          pid_ = -1;
          break;
        }
        if (DisplayAnswers(n)) {
          // Our server, and not another that answers to the same name: it has our odd size.
          if (Display* d = XOpenDisplay(name.c_str())) {
            if (DisplayWidth(d, 0) == width && DisplayHeight(d, 0) == height) display_ = name;
            XCloseDisplay(d);
          }
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (display_.empty()) Stop();
    }
  }
  ~OwnScreen() { Stop(); }
  const std::string& display() const { return display_; }

  // Ends the server, as a desktop session that goes away does.
  void Stop() {
    if (pid_ > 0 && kill(pid_, SIGTERM) == 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace launcher::test
