#include "device/pipeline_state_cache.h"

#include <cstring>

#include <fmt/format.h>

#include "device/render_device.h"

namespace brevane::gfx {
namespace {

constexpr size_t kHeaderSize = 16 + VK_UUID_SIZE;

uint32_t ReadU32(const uint8_t* bytes) {
  uint32_t value = 0;
  std::memcpy(&value, bytes, 4);
  return value;
}

}  // namespace

CacheDataCheck CheckPipelineCacheData(const void* data, size_t size, const AdapterInfo& adapter) {
  if (data == nullptr || size == 0) return CacheDataCheck::kEmpty;
  if (size < kHeaderSize) return CacheDataCheck::kDamaged;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint32_t header_size = ReadU32(bytes);
  uint32_t version = ReadU32(bytes + 4);
  if (header_size < kHeaderSize || header_size > size || version != VK_PIPELINE_CACHE_HEADER_VERSION_ONE) {
    return CacheDataCheck::kDamaged;
  }
  if (ReadU32(bytes + 8) != adapter.vendor_id || ReadU32(bytes + 12) != adapter.device_id ||
      std::memcmp(bytes + 16, adapter.pipeline_cache_uuid.data(), VK_UUID_SIZE) != 0) {
    return CacheDataCheck::kOtherDevice;
  }
  return CacheDataCheck::kUsable;
}

PipelineStateCache::~PipelineStateCache() {
  if (cache_ == VK_NULL_HANDLE) return;
  RenderDevice* device = &device_;
  VkPipelineCache cache = cache_;
  device_.ReleaseWhenUnused([device, cache] { device->vk().vkDestroyPipelineCache(device->vk_device(), cache, nullptr); });
}

bool PipelineStateCache::Initialize(const void* data, size_t size) {
  VkPipelineCacheCreateInfo create = MakeVk<VkPipelineCacheCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO);
  switch (CheckPipelineCacheData(data, size, device_.adapter())) {
    case CacheDataCheck::kUsable:
      create.initialDataSize = size;
      create.pInitialData = data;
      loaded_ = true;
      break;
    case CacheDataCheck::kEmpty: break;
    case CacheDataCheck::kDamaged:
      BREVANE_GFX_WARNING(fmt::format("the saved pipeline cache ({} bytes) is damaged: starting empty", size));
      break;
    case CacheDataCheck::kOtherDevice:
      BREVANE_GFX_WARNING("the saved pipeline cache is from another device or driver: starting empty");
      break;
  }
  return BREVANE_VK_CHECK(&device_, device_.vk().vkCreatePipelineCache(device_.vk_device(), &create, nullptr, &cache_));
}

std::vector<uint8_t> PipelineStateCache::GetData() const {
  size_t size = 0;
  if (!BREVANE_VK_CHECK(&device_, device_.vk().vkGetPipelineCacheData(device_.vk_device(), cache_, &size, nullptr))) {
    return {};
  }
  std::vector<uint8_t> data(size);
  VkResult result = device_.vk().vkGetPipelineCacheData(device_.vk_device(), cache_, &size, data.data());
  if (!BREVANE_VK_CHECK(&device_, result)) return {};
  data.resize(size);
  return data;
}

std::shared_ptr<PipelineStateCache> RenderDevice::CreatePipelineStateCache(const void* data, size_t size) {
  auto cache = std::make_shared<PipelineStateCache>(*this);
  if (!cache->Initialize(data, size)) return nullptr;
  return cache;
}

}  // namespace brevane::gfx
