// The SDL UI-thread context on a virtual X server.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <SDL.h>

#include <csignal>
#include <cstdlib>

#include <string>

#include "kit/ui/sdl_windowed_app_context.h"
#include "kit/ui/window.h"
#include "kit_app.h"

namespace {

TEST(SdlAppContext, RunsFunctionsFromOtherThreadsOnTheUiThreadAndQuitsCleanly) {
  kit::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  const auto ui_thread = std::this_thread::get_id();
  std::vector<std::string> order;

  bool deferred_ran = false;
  context.CallInUIThreadDeferred([&] {
    deferred_ran = true;
    order.push_back("deferred");
  });
  EXPECT_FALSE(deferred_ran);  // never inside the call, even on the UI thread

  std::thread worker([&] {
    context.CallInUIThread([&] {
      EXPECT_EQ(std::this_thread::get_id(), ui_thread);
      order.push_back("from worker");
      context.QuitFromUIThread();
    });
  });
  const int result = context.RunMainMessageLoop();
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(context.HasQuitFromUIThread());
  EXPECT_EQ(order, (std::vector<std::string>{"deferred", "from worker"}));
}

TEST(SdlAppContext, DeferredQuitRequestedBeforeTheLoopEndsItFromTheLoop) {
  kit::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  context.RequestDeferredQuit();
  EXPECT_FALSE(context.HasQuitFromUIThread());
  bool on_ui_thread_ran = false;
  context.CallInUIThread([&] { on_ui_thread_ran = true; });  // on the UI thread: at once
  EXPECT_TRUE(on_ui_thread_ran);
  EXPECT_EQ(context.RunMainMessageLoop(), 0);
  EXPECT_TRUE(context.HasQuitFromUIThread());
  // After the final run nothing more is accepted.
  context.ExecutePendingFunctionsFromUIThread(true);
  EXPECT_FALSE(context.CallInUIThreadDeferred([] {}));
}

TEST(SdlAppContext, TerminationSignalStillEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGTERM, SIG_DFL);  // as a program starts
        kit::ui::SDLWindowedAppContext context;
        if (!context.Initialize()) std::_Exit(2);
        std::raise(SIGTERM);
        SDL_PumpEvents();
        std::_Exit(3);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

constexpr kit::PPCFuncMapping kNoFunctions[] = {{0, nullptr}};
constexpr kit::PPCImageInfo kNoImage{0x82080000, 0x1000, 0x82000000, 0x10000, kNoFunctions, 0, {}, nullptr, {}, 1};

// The frame with its window-event hooks recorded; it declines the focus when asked to.
class WindowHookApp final : public kit::KitApp {
 public:
  explicit WindowHookApp(kit::ui::WindowedAppContext& context) : kit::KitApp(context, "window_hooks", "", kNoImage) {}
  std::vector<std::string> hooks;
  bool decline_focus = false;

 protected:
  bool OnWindowTakeFocus() override {
    hooks.push_back("take focus");
    return !decline_focus && kit::KitApp::OnWindowTakeFocus();
  }
  void OnWindowMoved() override { hooks.push_back("moved"); }
  void OnWindowVisibilityChanged() override { hooks.push_back("visibility"); }
};

// Listens after the frame and records whether the window asked it about the focus.
struct FocusListener : kit::ui::WindowListener {
  int asked = 0;
  bool OnTakeFocus(kit::ui::UIEvent&) override {
    ++asked;
    return true;
  }
};

TEST(KitAppWindowEvents, FurtherWindowEventsReachTheirHooks) {
  kit::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  auto window = kit::ui::Window::Create([&](std::function<void()> fn) { context.CallInUIThread(std::move(fn)); },
                                        "window hooks");
  ASSERT_NE(window, nullptr);
  WindowHookApp app(context);
  FocusListener after;
  window->AddListener(&app);
  window->AddListener(&after);

  const std::pair<SDL_WindowEventID, const char*> cases[] = {
      {SDL_WINDOWEVENT_MOVED, "moved"},
      {SDL_WINDOWEVENT_MINIMIZED, "visibility"},
      {SDL_WINDOWEVENT_MAXIMIZED, "visibility"},
      {SDL_WINDOWEVENT_RESTORED, "visibility"},
      {SDL_WINDOWEVENT_TAKE_FOCUS, "take focus"},
  };
  for (const auto& [id, hook] : cases) {
    app.hooks.clear();
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = window->sdl_window_id();
    event.window.event = uint8_t(id);
    kit::ui::Window::DispatchSdlEvent(event);
    EXPECT_EQ(app.hooks, std::vector<std::string>{hook}) << hook;
  }
  EXPECT_EQ(after.asked, 1);  // every listener is asked, whatever the one before answered

  window->RemoveListener(&after);
  window->RemoveListener(&app);
}

TEST(KitAppWindowEvents, TheFocusAnswerIsTheHooks) {
  kit::ui::SDLWindowedAppContext context;
  ASSERT_TRUE(context.Initialize());
  WindowHookApp app(context);
  kit::ui::UIEvent event;
  EXPECT_TRUE(app.OnTakeFocus(event));  // the frame's own hook takes the focus
  app.decline_focus = true;
  EXPECT_FALSE(app.OnTakeFocus(event));
}

}  // namespace
