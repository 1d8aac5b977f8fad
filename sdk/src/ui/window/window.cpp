#include "kit/ui/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>

#include "kit/logging.h"

namespace kit::ui {
namespace {

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<Window*>& Registry() {
  static std::vector<Window*> windows;
  return windows;
}

int SdlEventWatch(void*, SDL_Event* event) {
  Window::DispatchSdlEvent(*event);
  return 0;
}

void LogCore(spdlog::level::level_enum level, std::string_view text) {
  if (auto* log = GetLoggerRaw("core")) log->log(level, "{}", text);
}

}  // namespace

std::unique_ptr<Window> Window::Create(UIThreadPoster poster, std::string_view title) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    LogCore(spdlog::level::err, fmt::format("SDL video could not start: {}", SDL_GetError()));
    return nullptr;
  }
  // The presenter draws with OpenGL 3.3 core.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const std::string title_text(title);
  SDL_Window* sdl_window =
      SDL_CreateWindow(title_text.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kDefaultWidth, kDefaultHeight,
                       SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE |
                           SDL_WINDOW_ALLOW_HIGHDPI);
  if (!sdl_window) {
    LogCore(spdlog::level::err, fmt::format("SDL could not create a window: {}", SDL_GetError()));
    return nullptr;
  }
  return std::unique_ptr<Window>(new Window(std::move(poster), title_text, sdl_window));
}

Window::Window(UIThreadPoster poster, std::string title, SDL_Window* sdl_window)
    : poster_(std::move(poster)),
      title_(std::move(title)),
      sdl_window_(sdl_window),
      sdl_window_id_(SDL_GetWindowID(sdl_window)),
      paint_state_(std::make_shared<PaintState>()) {
  paint_state_->window = this;
  std::lock_guard lock(RegistryMutex());
  if (Registry().empty()) SDL_AddEventWatch(&SdlEventWatch, nullptr);
  Registry().push_back(this);
}

Window::~Window() {
  StopPacing();
  {
    std::lock_guard lock(paint_state_->mutex);
    paint_state_->window = nullptr;
  }
  if (presenter_) presenter_->SetWindow(nullptr);
  {
    std::lock_guard lock(RegistryMutex());
    auto& windows = Registry();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    if (windows.empty()) SDL_DelEventWatch(&SdlEventWatch, nullptr);
  }
  SDL_DestroyWindow(sdl_window_);
}

bool Window::Open() {
  if (closing_) return false;
  if (open_) return true;
  SDL_ShowWindow(sdl_window_);
  SDL_RaiseWindow(sdl_window_);
  open_ = true;
  UIEvent event{this};
  for (auto* listener : std::vector(listeners_)) listener->OnOpened(event);
  if (presenter_) StartPacing();
  return true;
}

void Window::RequestClose() {
  if (!open_ || closing_) return;
  closing_ = true;
  UIEvent event{this};
  for (auto* listener : std::vector(listeners_)) listener->OnClosing(event);
  StopPacing();
  SDL_HideWindow(sdl_window_);
  open_ = false;
  for (auto* listener : std::vector(listeners_)) listener->OnClosed(event);
}

void Window::SetTitle(std::string_view title) {
  title_ = std::string(title);
  SDL_SetWindowTitle(sdl_window_, title_.c_str());
}

void Window::SetFullscreen(bool fullscreen) {
  fullscreen_ = fullscreen;
  RefreshFullscreen();
}

void Window::RefreshFullscreen() {
  if (fullscreen_) {
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(monitor_, &bounds) == 0) {
      SDL_SetWindowPosition(sdl_window_, bounds.x, bounds.y);
    }
    SDL_SetWindowFullscreen(sdl_window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(sdl_window_, 0);
    SDL_SetWindowSize(sdl_window_, int(desired_width_), int(desired_height_));
  }
}

void Window::SetMonitor(int32_t monitor) {
  const int displays = SDL_GetNumVideoDisplays();
  monitor_ = (monitor >= 0 && monitor < displays) ? monitor : 0;
  if (fullscreen_) RefreshFullscreen();
}

void Window::SetDesiredLogicalSize(uint32_t width, uint32_t height) {
  desired_width_ = width ? width : kDefaultWidth;
  desired_height_ = height ? height : kDefaultHeight;
  if (!fullscreen_) SDL_SetWindowSize(sdl_window_, int(desired_width_), int(desired_height_));
}

std::pair<uint32_t, uint32_t> Window::ResolveConfiguredLogicalSize(uint32_t width,
                                                                   uint32_t height) {
  if (width == 0 && height == 0) return {kDefaultWidth, kDefaultHeight};
  // One side given: keep the default shape.
  if (width == 0) width = uint32_t(uint64_t(height) * kDefaultWidth / kDefaultHeight);
  if (height == 0) height = uint32_t(uint64_t(width) * kDefaultHeight / kDefaultWidth);
  return {width, height};
}

uint32_t Window::client_width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(sdl_window_, &w, &h);
  return uint32_t(std::max(w, 0));
}

uint32_t Window::client_height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(sdl_window_, &w, &h);
  return uint32_t(std::max(h, 0));
}

uint32_t Window::dpi() const {
  float ddpi = 0;
  const int display = SDL_GetWindowDisplayIndex(sdl_window_);
  if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || ddpi <= 0) {
    return kMediumDpi;
  }
  return uint32_t(ddpi + 0.5f);
}

void Window::AddListener(WindowListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
    listeners_.push_back(listener);
  }
}

void Window::RemoveListener(WindowListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void Window::AddInputListener(WindowInputListener* listener, int32_t priority) {
  RemoveInputListener(listener);
  // Stable: equal priorities keep the order they were added in.
  auto at = std::find_if(input_listeners_.begin(), input_listeners_.end(),
                         [&](const auto& entry) { return entry.first < priority; });
  input_listeners_.insert(at, {priority, listener});
}

void Window::RemoveInputListener(WindowInputListener* listener) {
  std::erase_if(input_listeners_, [&](const auto& entry) { return entry.second == listener; });
}

void Window::SetPresenter(Presenter* presenter) {
  if (presenter_ == presenter) return;
  StopPacing();
  if (presenter_) presenter_->SetWindow(nullptr);
  presenter_ = presenter;
  if (presenter_ && !presenter_->SetWindow(this)) {
    LogCore(spdlog::level::err, "The presenter cannot draw into the window");
    presenter_ = nullptr;
  }
  if (presenter_ && open_) StartPacing();
}

void Window::Paint() {
  if (presenter_ && open_) presenter_->Paint();
}

void Window::RequestPaint() {
  {
    std::lock_guard lock(paint_state_->mutex);
    if (paint_state_->pending) return;
    paint_state_->pending = true;
  }
  poster_([state = paint_state_] {
    Window* window;
    {
      std::lock_guard lock(state->mutex);
      state->pending = false;
      window = state->window;
    }
    if (window) window->Paint();
  });
}

void Window::StartPacing() {
  if (pacer_.joinable()) return;
  pacer_stop_ = false;
  pacer_ = std::thread([this] {
    std::unique_lock lock(pacer_mutex_);
    while (!pacer_stop_) {
      lock.unlock();
      RequestPaint();
      lock.lock();
      pacer_cv_.wait_for(lock, std::chrono::milliseconds(16), [this] { return pacer_stop_; });
    }
  });
}

void Window::StopPacing() {
  if (!pacer_.joinable()) return;
  {
    std::lock_guard lock(pacer_mutex_);
    pacer_stop_ = true;
  }
  pacer_cv_.notify_all();
  pacer_.join();
}

void Window::DispatchSdlEvent(const SDL_Event& event) {
  uint32_t window_id = 0;
  switch (event.type) {
    case SDL_WINDOWEVENT: window_id = event.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: window_id = event.key.windowID; break;
    case SDL_TEXTINPUT: window_id = event.text.windowID; break;
    case SDL_MOUSEMOTION: window_id = event.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: window_id = event.button.windowID; break;
    case SDL_MOUSEWHEEL: window_id = event.wheel.windowID; break;
    default: return;
  }
  Window* target = nullptr;
  {
    std::lock_guard lock(RegistryMutex());
    for (Window* window : Registry()) {
      // Injected events may leave the window id 0: they go to the only window.
      if (window->sdl_window_id_ == window_id || (window_id == 0 && Registry().size() == 1)) {
        target = window;
      }
    }
  }
  if (target) target->HandleSdlEvent(event);
}

template <typename Fn>
void Window::ForEachInputListener(Fn&& fn, bool& handled) {
  for (auto& [priority, listener] : std::vector(input_listeners_)) {
    fn(listener);
    if (handled) break;
  }
}

void Window::DispatchKey(KeyEvent& event, bool down) {
  ForEachInputListener(
      [&](WindowInputListener* listener) {
        if (down) {
          listener->OnKeyDown(event);
        } else {
          listener->OnKeyUp(event);
        }
      },
      event.handled);
}

namespace {
MouseEvent::Button ButtonOf(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return MouseEvent::Button::kLeft;
    case SDL_BUTTON_RIGHT: return MouseEvent::Button::kRight;
    case SDL_BUTTON_MIDDLE: return MouseEvent::Button::kMiddle;
    case SDL_BUTTON_X1: return MouseEvent::Button::kX1;
    case SDL_BUTTON_X2: return MouseEvent::Button::kX2;
    default: return MouseEvent::Button::kNone;
  }
}
}  // namespace

void Window::HandleSdlEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: {
      UIEvent ui_event{this};
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: RequestClose(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          for (auto* listener : std::vector(listeners_)) listener->OnResize(ui_event);
          break;
        case SDL_WINDOWEVENT_TAKE_FOCUS: {
          bool take = true;
          for (auto* listener : std::vector(listeners_)) take = listener->OnTakeFocus(ui_event) && take;
          if (take) SDL_SetWindowInputFocus(sdl_window_);
          break;
        }
        case SDL_WINDOWEVENT_MOVED:
          for (auto* listener : std::vector(listeners_)) listener->OnMoved(ui_event);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
          for (auto* listener : std::vector(listeners_)) listener->OnVisibilityChanged(ui_event);
          break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          for (auto* listener : std::vector(listeners_)) listener->OnDpiChanged(ui_event);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          has_focus_ = true;
          for (auto* listener : std::vector(listeners_)) listener->OnGotFocus(ui_event);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          has_focus_ = false;
          for (auto* listener : std::vector(listeners_)) listener->OnLostFocus(ui_event);
          break;
        case SDL_WINDOWEVENT_EXPOSED: RequestPaint(); break;
        default: break;
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyEvent key;
      key.window = this;
      key.key_code = event.key.keysym.sym;
      key.scan_code = event.key.keysym.scancode;
      key.repeat = event.key.repeat != 0;
      key.shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
      key.ctrl = (event.key.keysym.mod & KMOD_CTRL) != 0;
      key.alt = (event.key.keysym.mod & KMOD_ALT) != 0;
      DispatchKey(key, event.type == SDL_KEYDOWN);
      break;
    }
    case SDL_TEXTINPUT: {
      TextEvent text{this, event.text.text, false};
      ForEachInputListener([&](WindowInputListener* l) { l->OnText(text); }, text.handled);
      break;
    }
    case SDL_MOUSEMOTION: {
      MouseEvent mouse{this, MouseEvent::Button::kNone, event.motion.x, event.motion.y};
      ForEachInputListener([&](WindowInputListener* l) { l->OnMouseMove(mouse); }, mouse.handled);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      MouseEvent mouse{this, ButtonOf(event.button.button), event.button.x, event.button.y};
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      ForEachInputListener(
          [&](WindowInputListener* l) { down ? l->OnMouseDown(mouse) : l->OnMouseUp(mouse); },
          mouse.handled);
      break;
    }
    case SDL_MOUSEWHEEL: {
      MouseEvent mouse{this};
      mouse.scroll_x = event.wheel.x;
      mouse.scroll_y = event.wheel.y;
      ForEachInputListener([&](WindowInputListener* l) { l->OnMouseWheel(mouse); },
                           mouse.handled);
      break;
    }
    default: break;
  }
}

}  // namespace kit::ui
