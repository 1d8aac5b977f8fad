#include "device/swap_chain.h"

#include <algorithm>

#include <fmt/format.h>

#include "device/device_context.h"
#include "device/format_info.h"
#include "device/render_device.h"
#include "device/texture.h"

// X11 last: its headers define short macros.
#include <X11/Xlib.h>
#include <vulkan/vulkan_xlib.h>

namespace brevane::gfx {
namespace {

bool ModeFromVk(VkPresentModeKHR mode, PresentMode* out) {
  switch (mode) {
    case VK_PRESENT_MODE_IMMEDIATE_KHR: *out = PresentMode::kImmediate; return true;
    case VK_PRESENT_MODE_MAILBOX_KHR: *out = PresentMode::kMailbox; return true;
    case VK_PRESENT_MODE_FIFO_KHR: *out = PresentMode::kFifo; return true;
    case VK_PRESENT_MODE_FIFO_RELAXED_KHR: *out = PresentMode::kFifoRelaxed; return true;
    default: return false;
  }
}

VkPresentModeKHR ModeToVk(PresentMode mode) {
  switch (mode) {
    case PresentMode::kImmediate: return VK_PRESENT_MODE_IMMEDIATE_KHR;
    case PresentMode::kMailbox: return VK_PRESENT_MODE_MAILBOX_KHR;
    case PresentMode::kFifoRelaxed: return VK_PRESENT_MODE_FIFO_RELAXED_KHR;
    default: return VK_PRESENT_MODE_FIFO_KHR;
  }
}

TextureFormat Twin(TextureFormat format) {
  switch (format) {
    case TextureFormat::kRGBA8Unorm: return TextureFormat::kBGRA8Unorm;
    case TextureFormat::kBGRA8Unorm: return TextureFormat::kRGBA8Unorm;
    case TextureFormat::kRGBA8UnormSrgb: return TextureFormat::kBGRA8UnormSrgb;
    case TextureFormat::kBGRA8UnormSrgb: return TextureFormat::kRGBA8UnormSrgb;
    default: return format;
  }
}

}  // namespace

SwapChain::SwapChain(RenderDevice& device, const SwapChainDesc& desc, const NativeWindow* window)
    : device_(device), desc_(desc) {
  if (window != nullptr) window_ = *window;
}

SwapChain::~SwapChain() {
  device_.immediate_context()->WaitForIdle();
  DestroyImages();
  const VolkDeviceTable& vk = device_.vk();
  for (VkSemaphore semaphore : acquire_semaphores_) vk.vkDestroySemaphore(device_.vk_device(), semaphore, nullptr);
  if (swapchain_ != VK_NULL_HANDLE) vk.vkDestroySwapchainKHR(device_.vk_device(), swapchain_, nullptr);
  if (surface_ != VK_NULL_HANDLE) vkDestroySurfaceKHR(device_.vk_instance(), surface_, nullptr);
}

void SwapChain::DestroyImages() {
  const VolkDeviceTable& vk = device_.vk();
  images_.clear();
  device_.ReleaseStaleResources(true);
  for (VkSemaphore semaphore : render_done_semaphores_) vk.vkDestroySemaphore(device_.vk_device(), semaphore, nullptr);
  render_done_semaphores_.clear();
}

bool SwapChain::Initialize() {
  if (desc_.buffer_count == 0) desc_.buffer_count = 3;
  if (!window_) {
    // Offscreen: a ring of textures of the asked size.
    desc_.width = std::max(1u, desc_.width);
    desc_.height = std::max(1u, desc_.height);
    for (uint32_t i = 0; i < desc_.buffer_count; ++i) {
      TextureDesc texture;
      texture.name = fmt::format("Offscreen back buffer {}", i);
      texture.width = desc_.width;
      texture.height = desc_.height;
      texture.format = desc_.color_format;
      texture.bind_flags = BindFlags::kRenderTarget | BindFlags::kShaderResource;
      auto image = device_.CreateTexture(texture);
      if (image == nullptr) return false;
      images_.push_back(std::move(image));
    }
    return true;
  }
  if (!CreateSurface()) return false;
  uint32_t width = desc_.width, height = desc_.height;
  if (width == 0 || height == 0) GetClientSize(window_, &width, &height);
  return CreateChain(width, height) && AcquireNext();
}

bool SwapChain::CreateSurface() {
  if (!device_.HasInstanceExtension("VK_KHR_xlib_surface") || !device_.presents()) {
    BREVANE_GFX_ERROR("the Vulkan instance cannot show frames in X11 windows");
    return false;
  }
  auto create_surface = reinterpret_cast<PFN_vkCreateXlibSurfaceKHR>(
      vkGetInstanceProcAddr(device_.vk_instance(), "vkCreateXlibSurfaceKHR"));
  if (create_surface == nullptr) return false;
  VkXlibSurfaceCreateInfoKHR create = MakeVk<VkXlibSurfaceCreateInfoKHR>(VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR);
  create.dpy = static_cast<Display*>(window_.display);
  create.window = static_cast<Window>(window_.window);
  if (!BREVANE_VK_CHECK(&device_, create_surface(device_.vk_instance(), &create, nullptr, &surface_))) return false;
  VkBool32 supported = VK_FALSE;
  vkGetPhysicalDeviceSurfaceSupportKHR(device_.vk_physical_device(), device_.queue_family(), surface_, &supported);
  if (!supported) {
    BREVANE_GFX_ERROR("the device's queue cannot present to the window");
    return false;
  }
  uint32_t count = 0;
  vkGetPhysicalDeviceSurfacePresentModesKHR(device_.vk_physical_device(), surface_, &count, nullptr);
  std::vector<VkPresentModeKHR> modes(count);
  vkGetPhysicalDeviceSurfacePresentModesKHR(device_.vk_physical_device(), surface_, &count, modes.data());
  for (VkPresentModeKHR mode : modes) {
    PresentMode ours;
    if (ModeFromVk(mode, &ours)) offered_modes_.push_back(ours);
  }
  return true;
}

PresentMode SwapChain::ChooseMode() const {
  static const std::vector<PresentMode> kDefault = {PresentMode::kMailbox, PresentMode::kImmediate};
  const std::vector<PresentMode>& wanted = preference_.empty() ? kDefault : preference_;
  for (PresentMode mode : wanted) {
    if (std::find(offered_modes_.begin(), offered_modes_.end(), mode) != offered_modes_.end()) return mode;
  }
  return PresentMode::kFifo;  // every surface offers it
}

bool SwapChain::CreateChain(uint32_t width, uint32_t height) {
  VkPhysicalDevice physical = device_.vk_physical_device();
  VkSurfaceCapabilitiesKHR capabilities{};
  if (!BREVANE_VK_CHECK(&device_, vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface_, &capabilities))) {
    return false;
  }
  if (capabilities.currentExtent.width != UINT32_MAX) {
    width = capabilities.currentExtent.width;
    height = capabilities.currentExtent.height;
  }
  width = std::clamp(width, capabilities.minImageExtent.width, capabilities.maxImageExtent.width);
  height = std::clamp(height, capabilities.minImageExtent.height, capabilities.maxImageExtent.height);
  if (width == 0 || height == 0) {
    BREVANE_GFX_ERROR("the window has no area to show frames in");
    return false;
  }
  uint32_t count = 0;
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface_, &count, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(count);
  vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface_, &count, formats.data());
  if (formats.empty()) {
    BREVANE_GFX_ERROR("the window's surface offers no format (a screen of fewer than 24 bits?)");
    return false;
  }
  VkSurfaceFormatKHR chosen{};
  bool found = false;
  for (TextureFormat candidate : {desc_.color_format, Twin(desc_.color_format)}) {
    for (const VkSurfaceFormatKHR& format : formats) {
      if (!found && format.format == GetFormatInfo(candidate).vk_format) {
        chosen = format;
        desc_.color_format = candidate;
        found = true;
      }
    }
  }
  if (!found) {
    BREVANE_GFX_ERROR(fmt::format("the window's surface offers no {} format", GetFormatInfo(desc_.color_format).name));
    return false;
  }
  present_mode_ = ChooseMode();
  uint32_t images = std::max(desc_.buffer_count, capabilities.minImageCount);
  if (capabilities.maxImageCount != 0) images = std::min(images, capabilities.maxImageCount);
  VkSwapchainCreateInfoKHR create = MakeVk<VkSwapchainCreateInfoKHR>(VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR);
  create.surface = surface_;
  create.minImageCount = images;
  create.imageFormat = chosen.format;
  create.imageColorSpace = chosen.colorSpace;
  create.imageExtent = {width, height};
  create.imageArrayLayers = 1;
  create.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                      (capabilities.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
  create.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  create.preTransform = capabilities.currentTransform;
  create.compositeAlpha = (capabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                              ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                              : VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
  create.presentMode = ModeToVk(present_mode_);
  create.clipped = VK_TRUE;
  create.oldSwapchain = swapchain_;
  const VolkDeviceTable& vk = device_.vk();
  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  if (!BREVANE_VK_CHECK(&device_, vk.vkCreateSwapchainKHR(device_.vk_device(), &create, nullptr, &swapchain))) {
    return false;
  }
  if (swapchain_ != VK_NULL_HANDLE) vk.vkDestroySwapchainKHR(device_.vk_device(), swapchain_, nullptr);
  swapchain_ = swapchain;
  desc_.width = width;
  desc_.height = height;
  vk.vkGetSwapchainImagesKHR(device_.vk_device(), swapchain_, &count, nullptr);
  std::vector<VkImage> handles(count);
  vk.vkGetSwapchainImagesKHR(device_.vk_device(), swapchain_, &count, handles.data());
  desc_.buffer_count = count;
  VkSemaphoreCreateInfo semaphore_info = MakeVk<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
  for (uint32_t i = 0; i < count; ++i) {
    TextureDesc texture;
    texture.name = fmt::format("Swap chain image {}", i);
    texture.width = width;
    texture.height = height;
    texture.format = desc_.color_format;
    texture.bind_flags = BindFlags::kRenderTarget;
    auto image = std::make_shared<Texture>(device_, texture, handles[i]);
    if (!image->Initialize()) return false;
    images_.push_back(std::move(image));
    VkSemaphore semaphore = VK_NULL_HANDLE;
    if (!BREVANE_VK_CHECK(&device_, vk.vkCreateSemaphore(device_.vk_device(), &semaphore_info, nullptr, &semaphore))) {
      return false;
    }
    render_done_semaphores_.push_back(semaphore);
  }
  presented_.assign(count, false);
  while (acquire_semaphores_.size() < count + 1) {
    VkSemaphore semaphore = VK_NULL_HANDLE;
    if (!BREVANE_VK_CHECK(&device_, vk.vkCreateSemaphore(device_.vk_device(), &semaphore_info, nullptr, &semaphore))) {
      return false;
    }
    acquire_semaphores_.push_back(semaphore);
    acquire_fence_values_.push_back(0);
  }
  return true;
}

bool SwapChain::AcquireNext() {
  // An acquire semaphore is used again only after the submission that waited on it is done.
  acquire_index_ = (acquire_index_ + 1) % acquire_semaphores_.size();
  if (acquire_fence_values_[acquire_index_] != 0) device_.WaitForFenceValue(acquire_fence_values_[acquire_index_]);
  VkSemaphore semaphore = acquire_semaphores_[acquire_index_];
  VkResult result = device_.vk().vkAcquireNextImageKHR(device_.vk_device(), swapchain_, UINT64_MAX, semaphore,
                                                       VK_NULL_HANDLE, &current_);
  if (result == VK_ERROR_OUT_OF_DATE_KHR) return false;
  if (!BREVANE_VK_CHECK(&device_, result)) return false;
  acquired_ = true;
  // The image keeps what was last shown in it.
  images_[current_]->set_state(presented_[current_] ? ResourceState::kPresent : ResourceState::kUndefined);
  device_.immediate_context()->AddWaitSemaphore(
      semaphore, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT);
  acquire_fence_values_[acquire_index_] = device_.NextFenceValue();
  return true;
}

Texture* SwapChain::GetCurrentBackBuffer() const { return images_.empty() ? nullptr : images_[current_].get(); }

TextureView* SwapChain::GetCurrentBackBufferRTV() const {
  Texture* image = GetCurrentBackBuffer();
  return image != nullptr ? image->GetDefaultView(TextureViewType::kRenderTarget) : nullptr;
}

bool SwapChain::Present(uint32_t) {
  DeviceContext* context = device_.immediate_context();
  if (!window_) {
    context->Flush();
    current_ = (current_ + 1) % static_cast<uint32_t>(images_.size());
    return true;
  }
  if (!acquired_ && !AcquireNext()) return Resize(0, 0);
  Texture& image = *images_[current_];
  StateTransitionDesc transition{&image, nullptr, ResourceState::kPresent};
  context->TransitionResourceStates(1, &transition);
  context->AddSignalSemaphore(render_done_semaphores_[current_]);
  context->Flush();
  acquired_ = false;
  presented_[current_] = true;
  VkPresentInfoKHR present = MakeVk<VkPresentInfoKHR>(VK_STRUCTURE_TYPE_PRESENT_INFO_KHR);
  present.waitSemaphoreCount = 1;
  present.pWaitSemaphores = &render_done_semaphores_[current_];
  present.swapchainCount = 1;
  present.pSwapchains = &swapchain_;
  present.pImageIndices = &current_;
  VkResult result;
  {
    auto lock = device_.LockQueue();
    result = device_.vk().vkQueuePresentKHR(device_.vk_queue(), &present);
  }
  if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR) return Resize(0, 0);
  if (!BREVANE_VK_CHECK(&device_, result)) return false;
  return AcquireNext();
}

bool SwapChain::Resize(uint32_t width, uint32_t height) {
  if (!window_) {
    if (width == 0 || height == 0 || (width == desc_.width && height == desc_.height)) return true;
    device_.immediate_context()->WaitForIdle();
    images_.clear();
    desc_.width = width;
    desc_.height = height;
    current_ = 0;
    return Initialize();
  }
  if (width == 0 || height == 0) GetClientSize(window_, &width, &height);
  DeviceContext* context = device_.immediate_context();
  if (acquired_) {
    // An acquired image cannot be handed back: a submission consumes the wait on its semaphore.
    context->Flush();
    acquired_ = false;
  }
  context->WaitForIdle();
  DestroyImages();
  if (!CreateChain(width, height)) return false;
  return AcquireNext();
}

void SwapChain::SetPresentModePreference(const std::vector<PresentMode>& modes) {
  preference_ = modes;
  if (!window_ || ChooseMode() == present_mode_) return;
  Resize(desc_.width, desc_.height);
}

std::shared_ptr<SwapChain> RenderDevice::CreateSwapChain(const SwapChainDesc& desc, const NativeWindow* window) {
  auto swap_chain = std::make_shared<SwapChain>(*this, desc, window);
  if (!swap_chain->Initialize()) return nullptr;
  return swap_chain;
}

}  // namespace brevane::gfx
