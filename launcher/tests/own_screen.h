// A virtual X screen of a test's own, on a display number that nothing else uses.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Last: its macros would clash with names declared before it.
#include <X11/Xlib.h>

namespace launcher::test {

inline constexpr int kScreenWidth = 1296;
inline constexpr int kScreenHeight = 1016;

// A virtual screen of the test's own, on a display number that nothing else uses, so that tests
// running at the same time, here or beside us, never share one: the server picks a free number
// itself and tells it through a pipe once it accepts connections (choosing a number here and
// checking it afterwards races with other servers started at the same moment). It does not reset
// when its last client leaves, so that a program connecting right then is not turned away.
class OwnScreen {
 public:
  explicit OwnScreen(int width = kScreenWidth, int height = kScreenHeight) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
    for (int tries = 0; tries < 5 && display_.empty(); ++tries) {
      int pipe_fds[2];
      if (pipe(pipe_fds) != 0) return;
      pid_ = fork();
      if (pid_ == 0) {
        close(pipe_fds[0]);
        const std::string fd = std::to_string(pipe_fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", size.c_str(), "-nolisten", "tcp",
               "-noreset", nullptr);
        _exit(127);
      }
      close(pipe_fds[1]);
      std::string number;
      if (pid_ > 0) {
        // The number ends with a newline; the pipe closes without one if the server gave up.
        pollfd ready{pipe_fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&ready, 1, 60000) > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
        if (c != '\n') number.clear();
      }
      close(pipe_fds[0]);
      if (!number.empty()) display_ = ":" + number;
      else Stop();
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
