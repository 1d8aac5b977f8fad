#include "device/fence.h"

#include "device/render_device.h"

namespace brevane::gfx {

Fence::~Fence() {
  if (semaphore_ == VK_NULL_HANDLE) return;
  RenderDevice* device = &device_;
  VkSemaphore semaphore = semaphore_;
  device_.ReleaseWhenUnused([device, semaphore] {
    device->vk().vkDestroySemaphore(device->vk_device(), semaphore, nullptr);
  });
}

bool Fence::Initialize() {
  VkSemaphoreTypeCreateInfo timeline = MakeVk<VkSemaphoreTypeCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO);
  timeline.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
  VkSemaphoreCreateInfo create = MakeVk<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO, &timeline);
  return BREVANE_VK_CHECK(&device_, device_.vk().vkCreateSemaphore(device_.vk_device(), &create, nullptr, &semaphore_));
}

uint64_t Fence::GetCompletedValue() const {
  uint64_t value = 0;
  if (!BREVANE_VK_CHECK(&device_, device_.vk().vkGetSemaphoreCounterValue(device_.vk_device(), semaphore_, &value))) {
    return 0;
  }
  return value;
}

bool Fence::Wait(uint64_t value) {
  VkSemaphoreWaitInfo wait = MakeVk<VkSemaphoreWaitInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO);
  wait.semaphoreCount = 1;
  wait.pSemaphores = &semaphore_;
  wait.pValues = &value;
  return BREVANE_VK_CHECK(&device_, device_.vk().vkWaitSemaphores(device_.vk_device(), &wait, UINT64_MAX));
}

std::shared_ptr<Fence> RenderDevice::CreateFence(const char* name) {
  auto fence = std::make_shared<Fence>(*this, name != nullptr ? name : "");
  if (!fence->Initialize()) return nullptr;
  return fence;
}

}  // namespace brevane::gfx
