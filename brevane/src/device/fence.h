#pragma once
// A fence the context signals with growing values and the CPU reads or waits on (a Vulkan
// timeline semaphore).

#include <cstdint>
#include <memory>
#include <string>

#include "device/vulkan_api.h"

namespace brevane::gfx {

class RenderDevice;

class Fence {
 public:
  Fence(RenderDevice& device, std::string name) : device_(device), name_(std::move(name)) {}
  ~Fence();
  Fence(const Fence&) = delete;
  Fence& operator=(const Fence&) = delete;
  bool Initialize();

  const std::string& name() const { return name_; }
  VkSemaphore vk_semaphore() const { return semaphore_; }
  // The largest value the GPU has signalled.
  uint64_t GetCompletedValue() const;
  // Blocks until the fence reaches the value. The signal must have been flushed to the GPU.
  bool Wait(uint64_t value);

 private:
  RenderDevice& device_;
  std::string name_;
  VkSemaphore semaphore_ = VK_NULL_HANDLE;
};

}  // namespace brevane::gfx
