// The SDL UI-thread context on a virtual X server.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kit/ui/sdl_windowed_app_context.h"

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

}  // namespace
