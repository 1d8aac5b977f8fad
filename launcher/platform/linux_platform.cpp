// Linux implementation of the launcher's platform layer.
#include "platform/platform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

namespace launcher::platform {

namespace fs = std::filesystem;

fs::path ExecutablePath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

static std::optional<fs::path> HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
  std::array<char, 4096> buffer{};
  passwd pw{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result && pw.pw_dir)
    return fs::path(pw.pw_dir);
  return std::nullopt;
}

std::string UserDisplayName() {
  std::array<char, 4096> buffer{};
  passwd pw{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) != 0 || !result) return {};
  // The full-name field may carry office and telephone after commas.
  std::string full = pw.pw_gecos ? pw.pw_gecos : "";
  full = full.substr(0, full.find(','));
  if (!full.empty() && full.find_first_not_of(" \t") != std::string::npos) return full;
  return pw.pw_name ? pw.pw_name : "";
}

std::optional<fs::path> DocumentsFolder() {
  auto home = HomeFolder();
  if (!home) return std::nullopt;
  fs::path config = *home / ".config";
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) config = xdg;
  std::ifstream dirs(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(dirs, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) return *home / fs::path(value.substr(5)).relative_path();
    if (!value.empty() && value.front() == '/') return fs::path(value);
  }
  return *home / "Documents";
}

int UiLanguageCode() {
  // The first of these that is set decides, as gettext does.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string lang(value, strnlen(value, 2));
    if (lang == "de") return 3;
    if (lang == "fr") return 4;
    if (lang == "es") return 5;
    if (lang == "it") return 6;
    return 1;
  }
  return 1;
}

std::string OsVersionText() {
  utsname u{};
  if (uname(&u) != 0) return "?";
  return std::string(u.sysname) + " " + u.release;
}

unsigned long CurrentThreadId() { return static_cast<unsigned long>(syscall(SYS_gettid)); }

void OpenWithDesktop(const std::string& target) {
  std::string program = "/usr/bin/xdg-open";
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  const pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    // A second child of its own session runs the opener, so that it outlives neither this program
    // nor leaves a process behind to be waited for.
    setsid();
    if (fork() == 0) {
      execv(argv[0], argv);
      _exit(127);
    }
    _exit(0);
  }
  waitpid(pid, nullptr, 0);
}

namespace {

// Starts the program; a tied child dies with the launcher, an untied one runs on in a session of
// its own.
bool Spawn(const fs::path& exe, const std::vector<std::string>& args, const fs::path& workingDir, bool tied,
           ChildProcess& child, int& error) {
  CloseProcess(child);
  child = ChildProcess{};
  // Everything the child needs is prepared before the fork: it only calls async-signal-safe code.
  std::string exeText = exe.string();
  std::string dirText = workingDir.string();
  std::vector<char*> argv;
  argv.push_back(exeText.data());
  std::vector<std::string> copies(args);
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    error = errno;
    return false;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    error = errno;
    close(pipeFds[0]);
    close(pipeFds[1]);
    return false;
  }
  if (pid == 0) {
    if (tied) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);  // the launcher died before the line above
    } else {
      setsid();
    }
    int err = 0;
    if (chdir(dirText.c_str()) != 0) err = errno;
    if (err == 0) {
      execv(exeText.c_str(), argv.data());
      err = errno;
    }
    [[maybe_unused]] ssize_t n = write(pipeFds[1], &err, sizeof err);
    _exit(127);
  }
  close(pipeFds[1]);
  int childError = 0;
  ssize_t got;
  do {
    got = read(pipeFds[0], &childError, sizeof childError);
  } while (got < 0 && errno == EINTR);
  close(pipeFds[0]);
  if (got == sizeof childError) {
    int status = 0;
    waitpid(pid, &status, 0);
    error = childError;
    return false;
  }
  child.pid = pid;
  child.pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  error = 0;
  return true;
}

}  // namespace

bool SpawnProcess(const fs::path& exe, const std::vector<std::string>& args, const fs::path& workingDir,
                  ChildProcess& child, int& error) {
  return Spawn(exe, args, workingDir, true, child, error);
}

bool SpawnDetachedProcess(const fs::path& exe, const std::vector<std::string>& args, const fs::path& workingDir,
                          int& error) {
  ChildProcess child;
  const bool started = Spawn(exe, args, workingDir, false, child, error);
  CloseProcess(child);
  return started;
}

bool WaitForExit(ChildProcess& child, int timeoutMs) {
  if (child.pid <= 0 || child.reaped) return true;
  if (timeoutMs != 0 && child.pidfd >= 0) {
    pollfd pfd{child.pidfd, POLLIN, 0};
    int rc;
    do {
      rc = poll(&pfd, 1, timeoutMs < 0 ? -1 : timeoutMs);
    } while (rc < 0 && errno == EINTR);
  }
  int status = 0;
  pid_t rc = waitpid(child.pid, &status, (timeoutMs < 0 && child.pidfd < 0) ? 0 : WNOHANG);
  if (rc == 0) {
    if (child.pidfd >= 0 || timeoutMs == 0) return false;
    // Without a pidfd, poll for the end in small steps.
    for (int waited = 0; timeoutMs < 0 || waited < timeoutMs; waited += 10) {
      usleep(10000);
      rc = waitpid(child.pid, &status, WNOHANG);
      if (rc != 0) break;
    }
    if (rc == 0) return false;
  }
  child.reaped = true;
  if (rc < 0) {
    child.exitCode = 0;
  } else if (WIFEXITED(status)) {
    child.exitCode = static_cast<uint32_t>(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    child.exitCode = 128u + static_cast<uint32_t>(WTERMSIG(status));
  }
  return true;
}

void KillProcess(ChildProcess& child) {
  if (child.pid > 0 && !child.reaped) {
    kill(-child.pid, SIGKILL);
    kill(child.pid, SIGKILL);
  }
}

void CloseProcess(ChildProcess& child) {
  if (child.pidfd >= 0) close(child.pidfd);
  child.pidfd = -1;
  child.pid = -1;
  child.reaped = false;
}

// --- X11 windows -----------------------------------------------------------------------------

namespace {

std::function<void()>& DisplayLostClose() {
  static std::function<void()> close;
  return close;
}

int OnXConnectionLost(Display*) {
  static std::atomic<bool> closing{false};
  if (!closing.exchange(true) && DisplayLostClose()) DisplayLostClose()();
  // Without running the exit-time destructors: threads of the tasks may still be running.
  std::_Exit(1);
}

}  // namespace

void OnDisplayLost(std::function<void()> close) {
  DisplayLostClose() = std::move(close);
  XSetIOErrorHandler(OnXConnectionLost);
}

namespace {

struct DisplayHandle {
  Display* d = XOpenDisplay(nullptr);
  ~DisplayHandle() {
    if (d) XCloseDisplay(d);
  }
};

long WindowPid(Display* d, Window w) {
  Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
  if (pidAtom == None) return -1;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (format == 32 && count == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

bool IsToolWindow(Display* d, Window w) {
  Atom typeAtom = XInternAtom(d, "_NET_WM_WINDOW_TYPE", True);
  if (typeAtom == None) return false;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  bool tool = false;
  if (XGetWindowProperty(d, w, typeAtom, 0, 16, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(d, atoms[i]);
      if (name) {
        std::string n(name);
        tool = tool || n == "_NET_WM_WINDOW_TYPE_UTILITY" || n == "_NET_WM_WINDOW_TYPE_TOOLTIP" ||
               n == "_NET_WM_WINDOW_TYPE_DOCK";
        XFree(name);
      }
    }
    XFree(data);
  }
  return tool;
}

// Walks the tree below `w`: with or without a window manager the game's window is somewhere in it.
bool FindVisibleWindowOf(Display* d, Window w, long pid, int depth) {
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return false;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) {
    Window c = children[i];
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(d, c, &attrs) || attrs.map_state != IsViewable) continue;
    if (WindowPid(d, c) == pid) {
      // Some toolkits name the root window as the owner of every top-level window: only a
      // visible owner window makes this one a dialog of another.
      Window owner = None;
      bool owned = false;
      if (XGetTransientForHint(d, c, &owner) && owner != None && owner != root) {
        XWindowAttributes ownerAttrs{};
        owned = XGetWindowAttributes(d, owner, &ownerAttrs) && ownerAttrs.map_state == IsViewable;
      }
      if (!owned && !IsToolWindow(d, c)) found = true;
    } else if (depth < 3) {
      found = FindVisibleWindowOf(d, c, pid, depth + 1);
    }
  }
  if (children) XFree(children);
  return found;
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool ProcessHasVisibleWindow(int pid) {
  if (pid <= 0) return false;
  DisplayHandle display;
  if (!display.d) return false;
  auto previous = XSetErrorHandler(IgnoreXErrors);  // windows can vanish while we walk
  bool found = FindVisibleWindowOf(display.d, DefaultRootWindow(display.d), pid, 0);
  XSync(display.d, False);
  XSetErrorHandler(previous);
  return found;
}

std::string FocusedWindowDescription() {
  DisplayHandle display;
  if (!display.d) return "no window";
  auto previous = XSetErrorHandler(IgnoreXErrors);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display.d, &focus, &revert);
  std::string text = "no window";
  if (focus != None && focus != PointerRoot) {
    std::string program = "?";
    long pid = WindowPid(display.d, focus);
    if (pid > 0) {
      std::error_code ec;
      fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
      if (!ec) program = exe.filename().string();
    }
    XClassHint hint{};
    std::string cls;
    if (XGetClassHint(display.d, focus, &hint)) {
      if (hint.res_class) cls = std::string(hint.res_class).substr(0, 127);
      if (hint.res_name) XFree(hint.res_name);
      if (hint.res_class) XFree(hint.res_class);
    }
    text = program + " (" + cls + ")";
  }
  XSync(display.d, False);
  XSetErrorHandler(previous);
  return text;
}

// --- Reports and the fault handler -------------------------------------------------------------

namespace {

void WriteAll(int fd, const char* text, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, text, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}

void WriteText(int fd, const char* text) { WriteAll(fd, text, strlen(text)); }

void CopyFile(int fd, const char* source) {
  int in = open(source, O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  char buffer[4096];
  ssize_t n;
  while ((n = read(in, buffer, sizeof buffer)) > 0) WriteAll(fd, buffer, static_cast<size_t>(n));
  close(in);
}

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_previous[sizeof kFaultSignals / sizeof kFaultSignals[0]];
FaultHandler g_handler = nullptr;

void OnFault(int sig, siginfo_t* info, void* context) {
  FaultInfo fault{sig, info ? info->si_addr : nullptr};
  if (g_handler) g_handler(fault);
  // Hand the signal on as if we had not been there.
  for (size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i) {
    if (kFaultSignals[i] != sig) continue;
    const struct sigaction& prev = g_previous[i];
    if (prev.sa_flags & SA_SIGINFO) {
      if (prev.sa_sigaction) {
        prev.sa_sigaction(sig, info, context);
        return;
      }
    } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
      prev.sa_handler(sig);
      return;
    }
    sigaction(sig, &prev, nullptr);
    raise(sig);
    return;
  }
}

// The main thread writes its own stack into a report when asked by a signal from the reporter.
int StackSignal() { return SIGRTMIN + 3; }
pid_t g_mainThread = 0;
std::atomic<int> g_stackFd{-1};
sem_t g_stackWritten;

void OnStackRequest(int) {
  const int fd = g_stackFd.load();
  if (fd >= 0) {
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, fd);
  }
  sem_post(&g_stackWritten);
}

void WriteMainThreadStack(int fd) {
  if (g_mainThread == 0 || static_cast<pid_t>(syscall(SYS_gettid)) == g_mainThread) return;
  WriteText(fd, "\nstack of the main thread:\n");
  while (sem_trywait(&g_stackWritten) == 0) {
  }
  g_stackFd.store(fd);
  if (syscall(SYS_tgkill, getpid(), g_mainThread, StackSignal()) == 0) {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 2;
    while (sem_timedwait(&g_stackWritten, &deadline) != 0 && errno == EINTR) {
    }
  }
  g_stackFd.store(-1);
}

}  // namespace

void PrepareReports() {
  void* frames[4];
  backtrace(frames, 4);  // loads the unwinder now, not in a crash
  static bool prepared = false;
  if (!prepared) {
    sem_init(&g_stackWritten, 0, 0);
    struct sigaction sa {};
    sa.sa_handler = OnStackRequest;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(StackSignal(), &sa, nullptr);
    prepared = true;
  }
  g_mainThread = static_cast<pid_t>(syscall(SYS_gettid));
}

bool WriteReport(const char* path, const char* kind, const FaultInfo* fault) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  char line[256];
  snprintf(line, sizeof line, "Veskara Launcher report: %s\nprocess %d, thread %lu\n", kind,
           static_cast<int>(getpid()), CurrentThreadId());
  WriteText(fd, line);
  if (fault) {
    snprintf(line, sizeof line, "signal %d (%s) at %p\n", fault->signal, strsignal(fault->signal),
             fault->address);
    WriteText(fd, line);
  }
  WriteText(fd, "\nstack of the reporting thread:\n");
  void* frames[64];
  int n = backtrace(frames, 64);
  backtrace_symbols_fd(frames, n, fd);
  WriteMainThreadStack(fd);
  WriteText(fd, "\nthreads:\n");
  CopyFile(fd, "/proc/self/status");
  WriteText(fd, "\nmemory map:\n");
  CopyFile(fd, "/proc/self/maps");
  bool ok = fsync(fd) == 0 || errno == EINVAL;
  return close(fd) == 0 && ok;
}

void InstallFaultHandler(FaultHandler handler) {
  g_handler = handler;
  static bool installed = false;
  if (installed) return;  // a second install would chain the handler to itself
  installed = true;
  static std::vector<char> altStack(1 << 16);
  stack_t ss{};
  ss.ss_sp = altStack.data();
  ss.ss_size = altStack.size();
  sigaltstack(&ss, nullptr);
  for (size_t i = 0; i < sizeof kFaultSignals / sizeof kFaultSignals[0]; ++i) {
    struct sigaction sa {};
    sa.sa_sigaction = OnFault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(kFaultSignals[i], &sa, &g_previous[i]);
  }
}

}  // namespace launcher::platform
