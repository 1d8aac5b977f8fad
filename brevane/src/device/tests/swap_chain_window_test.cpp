// The swap chain on a window of a virtual 24-bit screen, and the renderer's device on it.
#include <gtest/gtest.h>

#include "device/device.h"
#include "device/swap_chain.h"
#include "device_fixture.h"
#include "kit/cvar.h"
#include "kit/testing/log_capture.h"

// X11 last: its headers define short macros.
#include <X11/Xlib.h>

namespace brevane::gfx::testing {
namespace {

// A plain X11 window, mapped, of the given size.
class TestWindow {
 public:
  TestWindow(uint32_t width, uint32_t height) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, width, height, 0, 0, 0);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~TestWindow() {
    if (display_ == nullptr) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  void Resize(uint32_t width, uint32_t height) {
    XResizeWindow(display_, window_, width, height);
    XSync(display_, False);
  }
  NativeWindow native() const { return {display_, window_}; }
  bool open() const { return display_ != nullptr; }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

class SwapChainWindowTest : public DeviceTest {};

TEST_F(SwapChainWindowTest, ShowsFramesInTheWindowAndFollowsItsSize) {
  TestWindow window(96, 64);
  ASSERT_TRUE(window.open());
  NativeWindow native = window.native();
  SwapChainDesc desc;
  auto swap_chain = device().CreateSwapChain(desc, &native);
  ASSERT_NE(swap_chain, nullptr);
  EXPECT_EQ(swap_chain->desc().width, 96u);
  EXPECT_EQ(swap_chain->desc().height, 64u);
  EXPECT_GE(swap_chain->desc().buffer_count, 3u);
  // Immediate, mailbox, FIFO and FIFO relaxed are offered here; FIFO when asked first.
  swap_chain->SetPresentModePreference({PresentMode::kFifo});
  EXPECT_EQ(swap_chain->present_mode(), PresentMode::kFifo);
  swap_chain->SetPresentModePreference({});
  EXPECT_EQ(swap_chain->present_mode(), PresentMode::kMailbox);
  for (int frame = 0; frame < 4; ++frame) {
    TextureView* rtv = swap_chain->GetCurrentBackBufferRTV();
    ASSERT_NE(rtv, nullptr);
    context().SetRenderTargets(1, &rtv, nullptr, TransitionMode::kTransition);
    const float color[4] = {0.1f * static_cast<float>(frame), 0.5f, 0.2f, 1};
    context().ClearRenderTarget(rtv, color, TransitionMode::kTransition);
    ASSERT_TRUE(swap_chain->Present(0));
  }
  window.Resize(128, 80);
  ASSERT_TRUE(swap_chain->Resize(0, 0));
  EXPECT_EQ(swap_chain->desc().width, 128u);
  EXPECT_EQ(swap_chain->desc().height, 80u);
  TextureView* rtv = swap_chain->GetCurrentBackBufferRTV();
  context().SetRenderTargets(1, &rtv, nullptr, TransitionMode::kTransition);
  const float white[4] = {1, 1, 1, 1};
  context().ClearRenderTarget(rtv, white, TransitionMode::kTransition);
  EXPECT_TRUE(swap_chain->Present(0));
  context().SetRenderTargets(0, nullptr, nullptr, TransitionMode::kNone);
  context().WaitForIdle();
}

TEST(DeviceWindowTest, CreatesTheSwapChainOnTheGameWindowAndAppliesThePresentMode) {
  UseSoftwareDevice();
  TestWindow window(64, 48);
  ASSERT_TRUE(window.open());
  NativeWindow native = window.native();
  kit::cvar::SetFlagByName("brevane_present_mode", "VSync");
  kit::testing::LogCapture log("core");
  {
    Device device;
    device.validation = true;
    device.max_viewport_width = device.max_viewport_height = 16384;
    ASSERT_TRUE(device.Create(&native, false, 0));
    ASSERT_NE(device.swap_chain, nullptr);
    EXPECT_TRUE(log.Contains("; swap chain 64x48"));
    device.Present();
    EXPECT_TRUE(log.Contains("[brevane] brevane_present_mode \"VSync\" is not one: the default"));
    EXPECT_TRUE(log.Contains("[brevane] present mode: default (MAILBOX, else IMMEDIATE)"));
    kit::cvar::SetFlagByName("brevane_present_mode", "vsync");
    device.Present();
    EXPECT_TRUE(log.Contains("[brevane] present mode: vsync (FIFO)"));
    EXPECT_EQ(device.swap_chain->present_mode(), PresentMode::kFifo);
    device.Present();  // the third waits for the first
    EXPECT_GE(device.frame_fence->GetCompletedValue(), 1u);
    window.Resize(80, 60);
    EXPECT_TRUE(device.FitSwapChainToWindow());
    EXPECT_EQ(device.swap_chain->desc().width, 80u);
    EXPECT_EQ(device.render_device->ValidationMessageCount(), 0u);
  }
  kit::cvar::SetFlagByName("brevane_present_mode", "");
  SetMessageCallback(nullptr);
}

}  // namespace
}  // namespace brevane::gfx::testing
