#pragma once
// The driver's pipeline cache, filled by pipeline creation and saved between runs. Saved data
// from another device or driver, or damaged data, is dropped and the cache starts empty.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/vulkan_api.h"

namespace brevane::gfx {

class RenderDevice;
struct AdapterInfo;

// Whether saved cache data was made by this device and driver (its header names them).
enum class CacheDataCheck : uint8_t { kUsable, kEmpty, kDamaged, kOtherDevice };
CacheDataCheck CheckPipelineCacheData(const void* data, size_t size, const AdapterInfo& adapter);

class PipelineStateCache {
 public:
  explicit PipelineStateCache(RenderDevice& device) : device_(device) {}
  ~PipelineStateCache();
  PipelineStateCache(const PipelineStateCache&) = delete;
  PipelineStateCache& operator=(const PipelineStateCache&) = delete;
  bool Initialize(const void* data, size_t size);

  VkPipelineCache vk_cache() const { return cache_; }
  // Whether the data given at creation was taken.
  bool loaded_saved_data() const { return loaded_; }
  // The cache's contents, to be saved.
  std::vector<uint8_t> GetData() const;

 private:
  RenderDevice& device_;
  VkPipelineCache cache_ = VK_NULL_HANDLE;
  bool loaded_ = false;
};

}  // namespace brevane::gfx
