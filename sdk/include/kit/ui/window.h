#pragma once
// The main window on SDL2, its listeners and its input events.
//
// Events reach the window from SDL's event queue on the UI thread (the thread that pumps SDL
// events). The window repaints through its presenter on the UI thread, at most 60 times a
// second while it is open and has a presenter.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kit/ui/presenter.h"

struct SDL_Window;
union SDL_Event;

namespace kit::ui {

class Window;

// Runs a function on the UI thread (soon, from its loop).
using UIThreadPoster = std::function<void(std::function<void()>)>;

struct UIEvent {
  Window* window = nullptr;
};

struct KeyEvent {
  Window* window = nullptr;
  int32_t key_code = 0;   // SDL_Keycode
  int32_t scan_code = 0;  // SDL_Scancode
  bool repeat = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool handled = false;
};

struct TextEvent {
  Window* window = nullptr;
  std::string text;  // UTF-8
  bool handled = false;
};

struct MouseEvent {
  Window* window = nullptr;
  enum class Button { kNone, kLeft, kRight, kMiddle, kX1, kX2 };
  Button button = Button::kNone;
  int32_t x = 0;
  int32_t y = 0;
  int32_t scroll_x = 0;
  int32_t scroll_y = 0;
  bool handled = false;
};

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  virtual void OnOpened(UIEvent&) {}
  virtual void OnClosing(UIEvent&) {}
  // The window system offers the input focus: the window takes it unless a listener declines.
  virtual bool OnTakeFocus(UIEvent&) { return true; }
  virtual void OnMoved(UIEvent&) {}
  // Minimised, maximised or restored.
  virtual void OnVisibilityChanged(UIEvent&) {}
  virtual void OnClosed(UIEvent&) {}
  virtual void OnDpiChanged(UIEvent&) {}
  virtual void OnResize(UIEvent&) {}
  virtual void OnGotFocus(UIEvent&) {}
  virtual void OnLostFocus(UIEvent&) {}
};

// Input listeners are called in descending priority; one that sets handled stops the event.
class WindowInputListener {
 public:
  virtual ~WindowInputListener() = default;
  virtual void OnKeyDown(KeyEvent&) {}
  virtual void OnKeyUp(KeyEvent&) {}
  virtual void OnText(TextEvent&) {}
  virtual void OnMouseDown(MouseEvent&) {}
  virtual void OnMouseMove(MouseEvent&) {}
  virtual void OnMouseUp(MouseEvent&) {}
  virtual void OnMouseWheel(MouseEvent&) {}
};

class Window {
 public:
  static constexpr uint32_t kDefaultWidth = 1280;
  static constexpr uint32_t kDefaultHeight = 720;
  static constexpr uint32_t kMediumDpi = 96;

  // A window that is not shown yet; none when SDL cannot make one (logged).
  static std::unique_ptr<Window> Create(UIThreadPoster poster, std::string_view title);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Shows the window. False when it is already closed.
  bool Open();
  // Asks to close: the listeners' OnClosing runs, then the window is hidden and OnClosed runs.
  void RequestClose();
  bool is_open() const { return open_; }
  bool has_focus() const { return has_focus_; }

  const std::string& title() const { return title_; }
  void SetTitle(std::string_view title);

  void SetFullscreen(bool fullscreen);
  bool is_fullscreen() const { return fullscreen_; }
  void RefreshFullscreen();
  void SetMonitor(int32_t monitor);
  int32_t monitor() const { return monitor_; }
  // The logical size the window takes when not full screen (0: the default).
  void SetDesiredLogicalSize(uint32_t width, uint32_t height);
  // From the configured window width and height (0 each: the default size).
  static std::pair<uint32_t, uint32_t> ResolveConfiguredLogicalSize(uint32_t width,
                                                                    uint32_t height);

  uint32_t client_width() const;
  uint32_t client_height() const;
  uint32_t dpi() const;

  void AddListener(WindowListener* listener);
  void RemoveListener(WindowListener* listener);
  void AddInputListener(WindowInputListener* listener, int32_t priority);
  void RemoveInputListener(WindowInputListener* listener);

  // The presenter that paints the window (null: none). The window binds it to its surface.
  void SetPresenter(Presenter* presenter);
  Presenter* presenter() const { return presenter_; }
  // Paints now (UI thread) and asks for the next paint.
  void Paint();
  void RequestPaint();

  SDL_Window* sdl_window() const { return sdl_window_; }
  uint32_t sdl_window_id() const { return sdl_window_id_; }

  // Routes one SDL event to the window it belongs to. The window installs this as an SDL event
  // watch; a loop that takes events from SDL itself may also call it.
  static void DispatchSdlEvent(const SDL_Event& event);

 private:
  Window(UIThreadPoster poster, std::string title, SDL_Window* sdl_window);
  void HandleSdlEvent(const SDL_Event& event);
  void DispatchKey(KeyEvent& event, bool down);
  template <typename Fn>
  void ForEachInputListener(Fn&& fn, bool& handled);
  void StartPacing();
  void StopPacing();

  UIThreadPoster poster_;
  std::string title_;
  SDL_Window* sdl_window_ = nullptr;
  uint32_t sdl_window_id_ = 0;
  bool open_ = false;
  bool closing_ = false;
  bool has_focus_ = false;
  bool fullscreen_ = false;
  int32_t monitor_ = 0;
  uint32_t desired_width_ = kDefaultWidth;
  uint32_t desired_height_ = kDefaultHeight;
  Presenter* presenter_ = nullptr;
  std::vector<WindowListener*> listeners_;
  std::vector<std::pair<int32_t, WindowInputListener*>> input_listeners_;

  // Shared with paint requests in flight, so that one reaching the UI thread after the window
  // is gone does nothing.
  struct PaintState {
    std::mutex mutex;
    Window* window = nullptr;
    bool pending = false;
  };
  std::shared_ptr<PaintState> paint_state_;
  std::thread pacer_;
  std::mutex pacer_mutex_;
  std::condition_variable pacer_cv_;
  bool pacer_stop_ = false;
};

}  // namespace kit::ui
