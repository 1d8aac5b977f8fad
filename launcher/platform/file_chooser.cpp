#include "platform/file_chooser.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <thread>
#include <vector>

extern char** environ;

namespace launcher::platform {
namespace {

// Runs a chooser program with an argument vector (never a shell line) and reads the path it
// prints; none when it cannot run, is cancelled or prints nothing.
std::optional<std::string> RunChooser(const std::vector<std::string>& args) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string out;
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(pipeFds[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.empty()) return std::nullopt;
  return out;
}

}  // namespace

void ShowOpenFileDialog(const std::string& filterName, const std::string& pattern,
                        std::function<void(std::optional<std::string>)> answer) {
  std::vector<std::string> args = {"zenity", "--file-selection", "--file-filter=" + filterName + " | *." + pattern};
  std::thread([args = std::move(args), answer = std::move(answer)] { answer(RunChooser(args)); }).detach();
}

void ShowOpenFolderDialog(std::function<void(std::optional<std::string>)> answer) {
  std::vector<std::string> args = {"zenity", "--file-selection", "--directory"};
  std::thread([args = std::move(args), answer = std::move(answer)] { answer(RunChooser(args)); }).detach();
}

}  // namespace launcher::platform
