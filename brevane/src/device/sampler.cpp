#include "device/sampler.h"

#include <algorithm>

#include <fmt/format.h>

#include "device/render_device.h"
#include "device/vulkan_enums.h"

namespace brevane::gfx {
namespace {

VkFilter Filter(FilterType type) {
  return type == FilterType::kPoint || type == FilterType::kComparisonPoint ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
}

VkSamplerAddressMode Address(AddressMode mode) {
  switch (mode) {
    case AddressMode::kWrap: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    case AddressMode::kMirror: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case AddressMode::kBorder: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
    case AddressMode::kMirrorOnce: return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
    default: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  }
}

}  // namespace


std::string SamplerDesc::Key() const {
  return fmt::format("{} {} {} {} {} {} {} {} {} {} {} {}", static_cast<int>(min_filter), static_cast<int>(mag_filter),
                     static_cast<int>(mip_filter), static_cast<int>(address_u), static_cast<int>(address_v),
                     static_cast<int>(address_w), static_cast<int>(comparison), static_cast<int>(border),
                     max_anisotropy, mip_lod_bias, min_lod, max_lod);
}

Sampler::~Sampler() {
  if (sampler_ == VK_NULL_HANDLE) return;
  RenderDevice* device = &device_;
  VkSampler sampler = sampler_;
  device_.ReleaseWhenUnused([device, sampler] { device->vk().vkDestroySampler(device->vk_device(), sampler, nullptr); });
}

bool Sampler::Initialize() {
  VkSamplerCreateInfo create = MakeVk<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
  create.magFilter = Filter(desc_.mag_filter);
  create.minFilter = Filter(desc_.min_filter);
  create.mipmapMode = desc_.mip_filter == FilterType::kPoint || desc_.mip_filter == FilterType::kComparisonPoint
                          ? VK_SAMPLER_MIPMAP_MODE_NEAREST
                          : VK_SAMPLER_MIPMAP_MODE_LINEAR;
  create.addressModeU = Address(desc_.address_u);
  create.addressModeV = Address(desc_.address_v);
  create.addressModeW = Address(desc_.address_w);
  create.mipLodBias = desc_.mip_lod_bias;
  bool anisotropic = desc_.min_filter == FilterType::kAnisotropic || desc_.mag_filter == FilterType::kAnisotropic;
  create.anisotropyEnable = anisotropic && desc_.max_anisotropy > 1 ? VK_TRUE : VK_FALSE;
  create.maxAnisotropy = std::min<float>(static_cast<float>(std::max(1u, desc_.max_anisotropy)),
                                         device_.adapter().limits.maxSamplerAnisotropy);
  bool comparison = desc_.min_filter == FilterType::kComparisonPoint || desc_.min_filter == FilterType::kComparisonLinear;
  create.compareEnable = comparison ? VK_TRUE : VK_FALSE;
  create.compareOp = CompareOp(desc_.comparison);
  create.minLod = desc_.min_lod;
  create.maxLod = desc_.max_lod;
  switch (desc_.border) {
    case BorderColor::kOpaqueBlack: create.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK; break;
    case BorderColor::kOpaqueWhite: create.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE; break;
    default: create.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK; break;
  }
  return BREVANE_VK_CHECK(&device_, device_.vk().vkCreateSampler(device_.vk_device(), &create, nullptr, &sampler_));
}

std::shared_ptr<Sampler> RenderDevice::CreateSampler(const SamplerDesc& desc) {
  std::string key = desc.Key();
  std::lock_guard lock(sampler_mutex_);
  auto found = samplers_.find(key);
  if (found != samplers_.end()) return found->second;
  auto sampler = std::make_shared<Sampler>(*this, desc);
  if (!sampler->Initialize()) return nullptr;
  samplers_.emplace(std::move(key), sampler);
  return sampler;
}

}  // namespace brevane::gfx
