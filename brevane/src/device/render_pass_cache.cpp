#include "device/render_pass_cache.h"

#include <algorithm>
#include <cstring>

#include <xxhash.h>

#include "device/render_device.h"

namespace brevane::gfx {
namespace {

uint64_t HashKey(const RenderPassKey& key) {
  uint32_t words[13] = {};
  for (size_t i = 0; i < 8; ++i) words[i] = static_cast<uint32_t>(key.colors[i]);
  words[8] = key.color_count;
  words[9] = static_cast<uint32_t>(key.depth);
  words[10] = key.depth_has_stencil;
  words[11] = key.depth_read_only;
  words[12] = key.samples;
  return XXH3_64bits(words, sizeof(words));
}

bool SameKey(const RenderPassKey& a, const RenderPassKey& b) {
  return a.colors == b.colors && a.color_count == b.color_count && a.depth == b.depth &&
         a.depth_has_stencil == b.depth_has_stencil && a.depth_read_only == b.depth_read_only && a.samples == b.samples;
}

}  // namespace

RenderPassCache::~RenderPassCache() {
  const VolkDeviceTable& vk = device_.vk();
  for (const Framebuffer& entry : framebuffers_) vk.vkDestroyFramebuffer(device_.vk_device(), entry.framebuffer, nullptr);
  for (const auto& [hash, list] : passes_) {
    for (const auto& [key, pass] : list) vk.vkDestroyRenderPass(device_.vk_device(), pass, nullptr);
  }
}

VkRenderPass RenderPassCache::GetRenderPass(const RenderPassKey& key) {
  uint64_t hash = HashKey(key);
  std::lock_guard lock(mutex_);
  for (const auto& [known, pass] : passes_[hash]) {
    if (SameKey(known, key)) return pass;
  }
  std::vector<VkAttachmentDescription> attachments;
  std::vector<VkAttachmentReference> colors(key.color_count);
  auto samples = static_cast<VkSampleCountFlagBits>(std::max(1u, key.samples));
  for (uint32_t i = 0; i < key.color_count; ++i) {
    if (key.colors[i] == VK_FORMAT_UNDEFINED) {
      colors[i] = {VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_UNDEFINED};
      continue;
    }
    colors[i] = {static_cast<uint32_t>(attachments.size()), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    attachments.push_back({0, key.colors[i], samples, VK_ATTACHMENT_LOAD_OP_LOAD, VK_ATTACHMENT_STORE_OP_STORE,
                           VK_ATTACHMENT_LOAD_OP_DONT_CARE, VK_ATTACHMENT_STORE_OP_DONT_CARE,
                           VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL});
  }
  VkAttachmentReference depth{VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_UNDEFINED};
  if (key.depth != VK_FORMAT_UNDEFINED) {
    VkImageLayout layout = key.depth_read_only ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                               : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    depth = {static_cast<uint32_t>(attachments.size()), layout};
    // Nothing to store for a read-only depth target (the "none" store is Vulkan 1.3's).
    bool store_none = key.depth_read_only && device_.adapter().api_version >= VK_API_VERSION_1_3;
    VkAttachmentStoreOp store = store_none ? VK_ATTACHMENT_STORE_OP_NONE : VK_ATTACHMENT_STORE_OP_STORE;
    attachments.push_back({0, key.depth, samples, VK_ATTACHMENT_LOAD_OP_LOAD, store,
                           key.depth_has_stencil ? VK_ATTACHMENT_LOAD_OP_LOAD : VK_ATTACHMENT_LOAD_OP_DONT_CARE,
                           key.depth_has_stencil ? store : VK_ATTACHMENT_STORE_OP_DONT_CARE, layout, layout});
  }
  VkSubpassDescription subpass{};
  subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  subpass.colorAttachmentCount = key.color_count;
  subpass.pColorAttachments = colors.data();
  subpass.pDepthStencilAttachment = &depth;
  auto create = MakeVk<VkRenderPassCreateInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO);
  create.attachmentCount = static_cast<uint32_t>(attachments.size());
  create.pAttachments = attachments.data();
  create.subpassCount = 1;
  create.pSubpasses = &subpass;
  VkRenderPass pass = VK_NULL_HANDLE;
  if (!BREVANE_VK_CHECK(&device_, device_.vk().vkCreateRenderPass(device_.vk_device(), &create, nullptr, &pass))) {
    return VK_NULL_HANDLE;
  }
  passes_[hash].emplace_back(key, pass);
  return pass;
}

VkFramebuffer RenderPassCache::GetFramebuffer(VkRenderPass pass, const std::vector<VkImageView>& views, uint32_t width,
                                              uint32_t height) {
  std::lock_guard lock(mutex_);
  for (const Framebuffer& entry : framebuffers_) {
    if (entry.pass == pass && entry.views == views && entry.width == width && entry.height == height) {
      return entry.framebuffer;
    }
  }
  auto create = MakeVk<VkFramebufferCreateInfo>(VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO);
  create.renderPass = pass;
  create.attachmentCount = static_cast<uint32_t>(views.size());
  create.pAttachments = views.data();
  create.width = width;
  create.height = height;
  create.layers = 1;
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  if (!BREVANE_VK_CHECK(&device_, device_.vk().vkCreateFramebuffer(device_.vk_device(), &create, nullptr, &framebuffer))) {
    return VK_NULL_HANDLE;
  }
  framebuffers_.push_back({pass, views, width, height, framebuffer});
  return framebuffer;
}

void RenderPassCache::ForgetView(VkImageView view) {
  std::lock_guard lock(mutex_);
  auto uses = [view](const Framebuffer& entry) {
    return std::find(entry.views.begin(), entry.views.end(), view) != entry.views.end();
  };
  for (const Framebuffer& entry : framebuffers_) {
    if (!uses(entry)) continue;
    RenderDevice* device = &device_;
    VkFramebuffer framebuffer = entry.framebuffer;
    device_.ReleaseWhenUnused(
        [device, framebuffer] { device->vk().vkDestroyFramebuffer(device->vk_device(), framebuffer, nullptr); });
  }
  framebuffers_.erase(std::remove_if(framebuffers_.begin(), framebuffers_.end(), uses), framebuffers_.end());
}

}  // namespace brevane::gfx
