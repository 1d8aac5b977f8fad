#pragma once
// Samplers, made once per distinct description and shared (the device caches them).

#include <cstdint>
#include <memory>
#include <string>

#include "device/graphics_types.h"
#include "device/vulkan_api.h"

namespace brevane::gfx {

class RenderDevice;

struct SamplerDesc {
  FilterType min_filter = FilterType::kLinear;
  FilterType mag_filter = FilterType::kLinear;
  FilterType mip_filter = FilterType::kLinear;
  AddressMode address_u = AddressMode::kClamp;
  AddressMode address_v = AddressMode::kClamp;
  AddressMode address_w = AddressMode::kClamp;
  ComparisonFunc comparison = ComparisonFunc::kNever;  // used by comparison filters
  BorderColor border = BorderColor::kTransparentBlack;
  uint32_t max_anisotropy = 1;
  float mip_lod_bias = 0;
  float min_lod = 0;
  float max_lod = 1000;
  // The cache key: every field, in a fixed text form.
  std::string Key() const;
};

class Sampler : public std::enable_shared_from_this<Sampler> {
 public:
  Sampler(RenderDevice& device, const SamplerDesc& desc) : device_(device), desc_(desc) {}
  ~Sampler();
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;
  bool Initialize();

  const SamplerDesc& desc() const { return desc_; }
  VkSampler vk_sampler() const { return sampler_; }

 private:
  RenderDevice& device_;
  SamplerDesc desc_;
  VkSampler sampler_ = VK_NULL_HANDLE;
};

}  // namespace brevane::gfx
