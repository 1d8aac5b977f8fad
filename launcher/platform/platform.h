// What the launcher needs of the operating system, behind one interface: processes, windows of
// other processes, folders, the user-interface language, thread ids and crash reports.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace launcher::platform {

// The running executable's full path.
std::filesystem::path ExecutablePath();

// The user's name as the account shows it: the full-name field of the account (up to its first
// comma), else the login name; empty when neither is known.
std::string UserDisplayName();

// The user's Documents folder (XDG user directories, else $HOME/Documents); none without a home.
std::optional<std::filesystem::path> DocumentsFolder();

// The language the desktop's locale asks for: 1 English, 3 German, 4 French, 5 Spanish, 6 Italian.
int UiLanguageCode();

// A short description of the operating system's version, "?" when it cannot be read.
std::string OsVersionText();

// The calling thread's id as the kernel numbers it.
unsigned long CurrentThreadId();

// A started child process. The child is killed when the launcher dies, and never runs a shell.
struct ChildProcess {
  int pid = -1;
  int pidfd = -1;  // waits for the child's end; -1 when none was opened
  bool reaped = false;
  uint32_t exitCode = 0;
};

// Starts `exe` with `args` (without the program name) in `workingDir`. On failure returns false and
// sets `error` to the errno value that stopped it.
bool SpawnProcess(const std::filesystem::path& exe, const std::vector<std::string>& args,
                  const std::filesystem::path& workingDir, ChildProcess& child, int& error);

// Starts `exe` on its own: it does not die with the launcher and is not waited for (the new
// launcher after an update, so that launchers never wait on each other in a chain).
bool SpawnDetachedProcess(const std::filesystem::path& exe, const std::vector<std::string>& args,
                          const std::filesystem::path& workingDir, int& error);

// Waits up to `timeoutMs` (0: no wait, negative: without limit) for the child to end. Returns true
// once it has ended; its exit code is then in `child.exitCode` (128 + the signal for a child that
// was killed by one).
bool WaitForExit(ChildProcess& child, int timeoutMs);

// Closes what the record holds; a child still running keeps running (it still dies with us).
void CloseProcess(ChildProcess& child);

// Sends the child and its process group a kill.
void KillProcess(ChildProcess& child);

// Hands a folder or a web address to the desktop's opener (an argument, never a shell line); the
// opener runs on its own and is not waited for.
void OpenWithDesktop(const std::string& target);

// True when a visible top-level window that is not a tool window or a transient belongs to `pid`.
bool ProcessHasVisibleWindow(int pid);

// A description of the window that has the input focus now: "<program> (<class>)", "no window".
std::string FocusedWindowDescription();

// Writes a report file in place of a memory dump: its kind, the fault when one is given, the
// calling thread's stack, the main thread's stack when another thread reports (a stall or a hang
// shows what the main thread is doing) and the process's memory map. Async-signal-safe enough
// for a crash handler: it allocates nothing once `PrepareReports` has run on the main thread.
struct FaultInfo {
  int signal = 0;
  const void* address = nullptr;
};
void PrepareReports();
bool WriteReport(const char* path, const char* kind, const FaultInfo* fault);

// Installs `handler` for the fatal signals (on its own stack). The handler returns, and the
// previous disposition then runs as if the launcher's handler had not been there.
using FaultHandler = void (*)(const FaultInfo& fault);
void InstallFaultHandler(FaultHandler handler);

// Called when the connection to the desktop's display is lost (the X server went away): the
// launcher closes in order in `close`, then the process ends with exit code 1. The display
// library would otherwise end the process itself, in the middle of whatever ran.
void OnDisplayLost(std::function<void()> close);

}  // namespace launcher::platform
