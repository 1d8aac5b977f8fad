// The renderer's whole start on a window of its own under a virtual X server with the stand-in
// GPU plug-in: the device and swap chain, the render scale, the executor inline on the game's
// thread, and a frame presented through the command queue.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "device/device.h"
#include "device_fixture.h"
#include "kit/system/gpu_plugin.h"
#include "kit/testing/log_capture.h"
#include "kit/ui/window.h"
#include "renderer/command_queue.h"
#include "renderer/renderer_state.h"
#include "renderer_config.h"

namespace brevane::renderer {
namespace {

TEST(RendererStartWindowTest, TheRendererStartsOnTheGamesWindowAndPresentsAFrame) {
  gfx::testing::UseSoftwareDevice();
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  auto window = kit::ui::Window::Create([](std::function<void()> fn) { fn(); }, "renderer start");
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->Open());
  std::unique_ptr<kit::system::IGraphicsSystem> graphics = kit::system::LoadGpuPlugin("xenos", "any");
  ASSERT_TRUE(graphics);
  ASSERT_EQ(graphics->Setup(), kit::system::kStatusSuccess);
  window->SetPresenter(graphics->presenter());

  Profile profile{};
  profile.device = {0x10, 0x14, 0x18, 40, 0x20, 0x100, 0x400, 0x1400, 0x2400};
  profile.objects = {0x20, 0x24, 0x28, 0x2C, 0, 13, 13, 13, 0x30, 0x34};
  profile.output_width = 640;
  profile.output_height = 360;
  *config::Enabled() = true;
  *config::Thread() = false;
  kit::testing::LogCapture log("core");
  ASSERT_TRUE(Initialize(profile, graphics.get(), window.get(), ::testing::TempDir()));
  EXPECT_TRUE(active);
  ASSERT_NE(device, nullptr);
  ASSERT_NE(device->swap_chain, nullptr);
  EXPECT_TRUE(log.Contains("[brevane] render scale"));
  EXPECT_TRUE(log.Contains("[brevane] renderer on: the SDK runs the command buffer for synchronization only; the "
                           "renderer runs on the game's render thread; frames are shown when the game calls Present"));

  // A Present committed to the queue runs inline and shows a frame.
  const uint64_t frames = device->frame_count;
  Command& present = GlobalCommandQueue().Reserve();
  present.code = CommandCode::kPresent;
  GlobalCommandQueue().Commit();
  EXPECT_EQ(device->frame_count, frames + 1);
  // The exit-time handler releases the renderer before the window and SDL go.
}

}  // namespace
}  // namespace brevane::renderer
