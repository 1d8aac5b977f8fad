#pragma once
// The swap chain: the images a window shows, or (with no window) a ring of offscreen textures that
// take the same calls, for tests and tools. The present mode is the first of an ordered list of
// preferences that the surface offers, FIFO when it offers none of them.

#include <cstdint>
#include <memory>
#include <vector>

#include "device/graphics_types.h"
#include "device/native_window.h"
#include "device/vulkan_api.h"

namespace brevane::gfx {

class RenderDevice;
class Texture;
class TextureView;

enum class PresentMode : uint8_t { kImmediate, kMailbox, kFifo, kFifoRelaxed };

struct SwapChainDesc {
  uint32_t width = 0;   // 0: the window's
  uint32_t height = 0;
  TextureFormat color_format = TextureFormat::kRGBA8Unorm;
  uint32_t buffer_count = 3;
  float default_depth = 1.0f;
  uint8_t default_stencil = 0;
  bool is_primary = true;
};

class SwapChain {
 public:
  SwapChain(RenderDevice& device, const SwapChainDesc& desc, const NativeWindow* window);
  ~SwapChain();
  SwapChain(const SwapChain&) = delete;
  SwapChain& operator=(const SwapChain&) = delete;
  bool Initialize();

  // The size and format in use (the format may be the BGRA twin of the one asked for when the
  // surface offers only that).
  const SwapChainDesc& desc() const { return desc_; }
  bool offscreen() const { return !window_; }
  Texture* GetCurrentBackBuffer() const;
  TextureView* GetCurrentBackBufferRTV() const;

  // Submits what the context recorded and shows the current image. With a window that changed
  // size the chain is made again at the new size.
  bool Present(uint32_t sync_interval);
  // A new size; 0 takes the window's.
  bool Resize(uint32_t width, uint32_t height);
  // The ordered preference; empty means MAILBOX, then IMMEDIATE. Takes effect at once.
  void SetPresentModePreference(const std::vector<PresentMode>& modes);
  PresentMode present_mode() const { return present_mode_; }
  // The modes the surface offers (empty offscreen).
  const std::vector<PresentMode>& offered_modes() const { return offered_modes_; }

 private:
  bool CreateSurface();
  bool CreateChain(uint32_t width, uint32_t height);
  void DestroyImages();
  bool AcquireNext();
  PresentMode ChooseMode() const;

  RenderDevice& device_;
  SwapChainDesc desc_;
  NativeWindow window_{};
  VkSurfaceKHR surface_ = VK_NULL_HANDLE;
  VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
  std::vector<std::shared_ptr<Texture>> images_;
  std::vector<bool> presented_;
  std::vector<VkSemaphore> acquire_semaphores_;
  std::vector<uint64_t> acquire_fence_values_;
  std::vector<VkSemaphore> render_done_semaphores_;
  uint32_t current_ = 0;
  uint32_t acquire_index_ = 0;
  bool acquired_ = false;
  std::vector<PresentMode> preference_;
  std::vector<PresentMode> offered_modes_;
  PresentMode present_mode_ = PresentMode::kFifo;
};

}  // namespace brevane::gfx
