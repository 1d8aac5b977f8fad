#pragma once
// Render pass objects and framebuffers for devices that draw without dynamic rendering: one
// render pass per set of target formats (contents loaded and stored), one framebuffer per set of
// views, forgotten when one of its views goes.

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "device/vulkan_api.h"

namespace brevane::gfx {

class RenderDevice;

struct RenderPassKey {
  std::array<VkFormat, 8> colors{};
  uint32_t color_count = 0;
  VkFormat depth = VK_FORMAT_UNDEFINED;
  bool depth_has_stencil = false;
  bool depth_read_only = false;
  uint32_t samples = 1;
};

class RenderPassCache {
 public:
  explicit RenderPassCache(RenderDevice& device) : device_(device) {}
  ~RenderPassCache();
  RenderPassCache(const RenderPassCache&) = delete;
  RenderPassCache& operator=(const RenderPassCache&) = delete;

  VkRenderPass GetRenderPass(const RenderPassKey& key);
  // Views in attachment order (colour targets that are absent are left out of the render pass).
  VkFramebuffer GetFramebuffer(VkRenderPass pass, const std::vector<VkImageView>& views, uint32_t width,
                               uint32_t height);
  // Drops the framebuffers that use the view.
  void ForgetView(VkImageView view);

 private:
  RenderDevice& device_;
  std::mutex mutex_;
  std::unordered_map<uint64_t, std::vector<std::pair<RenderPassKey, VkRenderPass>>> passes_;
  struct Framebuffer {
    VkRenderPass pass;
    std::vector<VkImageView> views;
    uint32_t width, height;
    VkFramebuffer framebuffer;
  };
  std::vector<Framebuffer> framebuffers_;
};

}  // namespace brevane::gfx
