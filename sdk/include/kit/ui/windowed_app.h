#pragma once
// The UI-thread context and the base of windowed applications.
//
// The context remembers the thread that constructed it as the UI thread, keeps the queue of
// functions to run there and ends the message loop. Its platform part (the SDL one) wakes the
// loop when functions are queued and runs the loop itself.

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kit::ui {

class WindowedAppContext {
 public:
  WindowedAppContext();
  virtual ~WindowedAppContext();
  WindowedAppContext(const WindowedAppContext&) = delete;
  WindowedAppContext& operator=(const WindowedAppContext&) = delete;

  bool IsInUIThread() const { return std::this_thread::get_id() == ui_thread_; }

  // Queues the function for the UI thread; on the UI thread it runs at once. False after the
  // final run of pending functions (the function is dropped).
  bool CallInUIThread(std::function<void()> function);
  // Queues the function so that it runs from the message loop, never inside this call.
  bool CallInUIThreadDeferred(std::function<void()> function);
  // Runs the queued functions (those queued meanwhile too). With is_final, later calls are refused.
  void ExecutePendingFunctionsFromUIThread(bool is_final = false);

  // On the UI thread: ends the message loop.
  void QuitFromUIThread();
  // Posts QuitFromUIThread with CallInUIThreadDeferred.
  void RequestDeferredQuit();
  bool HasQuitFromUIThread() const { return has_quit_; }
  // The message loop's result (0 unless set).
  void SetExitCode(int exit_code) { exit_code_ = exit_code; }
  int exit_code() const { return exit_code_; }

 protected:
  // Wakes the loop so that it runs the queued functions (any thread).
  virtual void NotifyUILoopOfPendingFunctions() = 0;
  // Ends the platform's loop (UI thread).
  virtual void PlatformQuitFromUIThread() = 0;

 private:
  std::thread::id ui_thread_;
  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  bool final_run_done_ = false;
  bool has_quit_ = false;
  int exit_code_ = 0;
};

// What every windowed application has: its context, name and positional options.
class WindowedApp {
 public:
  WindowedApp(WindowedAppContext& app_context, std::string_view name, std::string_view extra_text);
  virtual ~WindowedApp() = default;
  WindowedApp(const WindowedApp&) = delete;
  WindowedApp& operator=(const WindowedApp&) = delete;

  virtual bool OnInitialize() = 0;
  virtual void OnDestroy() {}

  WindowedAppContext& app_context() const { return app_context_; }
  const std::string& name() const { return name_; }
  const std::string& extra_text() const { return extra_text_; }
  const std::vector<std::string>& positional_option_names() const { return positional_option_names_; }
  const std::map<std::string, std::string>& positional_options() const { return positional_options_; }
  // Pairs the positional arguments with the option names, in order, for as many as both have.
  void SetPositionalOptions(const std::vector<std::string>& arguments);

 protected:
  std::vector<std::string> positional_option_names_;

 private:
  WindowedAppContext& app_context_;
  std::string name_;
  std::string extra_text_;
  std::map<std::string, std::string> positional_options_;
};

}  // namespace kit::ui
