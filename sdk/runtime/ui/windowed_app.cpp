#include "kit/ui/windowed_app.h"

namespace kit::ui {

WindowedAppContext::WindowedAppContext() : ui_thread_(std::this_thread::get_id()) {}

WindowedAppContext::~WindowedAppContext() = default;

bool WindowedAppContext::CallInUIThread(std::function<void()> function) {
  if (IsInUIThread()) {
    {
      std::lock_guard lock(mutex_);
      if (final_run_done_) return false;
    }
    function();
    return true;
  }
  return CallInUIThreadDeferred(std::move(function));
}

bool WindowedAppContext::CallInUIThreadDeferred(std::function<void()> function) {
  {
    std::lock_guard lock(mutex_);
    if (final_run_done_) return false;
    pending_.push_back(std::move(function));
  }
  NotifyUILoopOfPendingFunctions();
  return true;
}

void WindowedAppContext::ExecutePendingFunctionsFromUIThread(bool is_final) {
  for (;;) {
    std::function<void()> function;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) {
        if (is_final) final_run_done_ = true;
        return;
      }
      function = std::move(pending_.front());
      pending_.pop_front();
    }
    function();
  }
}

void WindowedAppContext::QuitFromUIThread() {
  has_quit_ = true;
  PlatformQuitFromUIThread();
}

void WindowedAppContext::RequestDeferredQuit() {
  CallInUIThreadDeferred([this] { QuitFromUIThread(); });
}

WindowedApp::WindowedApp(WindowedAppContext& app_context, std::string_view name, std::string_view extra_text)
    : app_context_(app_context), name_(name), extra_text_(extra_text) {}

void WindowedApp::SetPositionalOptions(const std::vector<std::string>& arguments) {
  std::map<std::string, std::string> options;
  for (size_t i = 0; i < arguments.size() && i < positional_option_names_.size(); ++i) {
    options[positional_option_names_[i]] = arguments[i];
  }
  positional_options_ = std::move(options);
}

}  // namespace kit::ui
