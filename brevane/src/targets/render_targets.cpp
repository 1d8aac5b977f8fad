// Host render targets for the guest's EDRAM surfaces.

#include "targets/render_targets.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "device/format_info.h"
#include "device/render_device.h"
#include "device/texture.h"
#include "kit/logging.h"

namespace brevane {
namespace {

using gfx::TextureFormat;

constexpr uint32_t kGuestDepthFloat = 1;  // the 24-bit float depth format

// Host format of a guest colour format (already folded); kUnknown when not supported.
TextureFormat ColorHostFormat(uint32_t format) {
  switch (format) {
    case 0:
    case 1:
    case 2:
      return TextureFormat::kRGBA8Unorm;
    case 3:
    case 7:
      return TextureFormat::kRGBA16Float;
    case 4:
      return TextureFormat::kRG16Snorm;
    case 5:
      return TextureFormat::kRGBA16Snorm;
    case 6:
      return TextureFormat::kRG16Float;
    case 14:
      return TextureFormat::kR32Float;
    case 15:
      return TextureFormat::kRG32Float;
    default:
      return TextureFormat::kUnknown;
  }
}

const char* ClassSuffix(TargetClass target_class) {
  switch (target_class) {
    case TargetClass::kReduced: return " reduced";
    case TargetClass::kShadow: return " shadow";
    case TargetClass::kNative: return " native";
    default: return "";
  }
}

uint32_t SampleCount(uint32_t msaa) { return msaa == 2 ? 4 : msaa == 1 ? 2 : 1; }

}  // namespace

uint32_t SurfacePitch(const SurfaceDesc& surface) { return surface.surface_info & 0x3FFF; }
uint32_t SurfaceMsaaCode(const SurfaceDesc& surface) { return (surface.surface_info >> 16) & 3; }
uint32_t SurfaceEdramBase(const SurfaceDesc& surface) { return surface.color_depth_info & 0xFFF; }
uint32_t SurfaceFormat(const SurfaceDesc& surface) {
  const uint32_t format = (surface.color_depth_info >> 16) & 0xF;
  if (surface.is_depth) return format;
  // The 2_10_10_10 variants stored as 10_10_10_10 and as 16_16_16_16 share their base's target.
  if (format == 10) return 2;
  if (format == 12) return 3;
  return format;
}

uint32_t ScaledSize(float scale, uint32_t size) {
  return std::max<uint32_t>(1, uint32_t(std::floor(double(scale) * size + 0.5)));
}

RenderTargetKey KeyOf(const SurfaceDesc& surface, TargetClass target_class) {
  RenderTargetKey key;
  key.is_depth = surface.is_depth != 0;
  key.edram_base = SurfaceEdramBase(surface);
  key.pitch = SurfacePitch(surface);
  key.msaa = SurfaceMsaaCode(surface);
  key.format = SurfaceFormat(surface);
  key.width = surface.width;
  key.height = surface.height;
  key.target_class = target_class;
  return key;
}

uint64_t TextureMemoryBytes(const gfx::TextureDesc& desc) {
  uint64_t bytes = 0;
  const bool is_3d = desc.type == gfx::TextureType::k3D;
  for (uint32_t mip = 0; mip < std::max(1u, desc.mip_levels); ++mip) {
    const uint32_t width = std::max(1u, desc.width >> mip);
    const uint32_t height = std::max(1u, desc.height >> mip);
    const uint32_t depth = is_3d ? std::max(1u, desc.depth_or_array_size >> mip) : 1;
    bytes += uint64_t(gfx::SliceBytes(desc.format, width, height)) * depth;
  }
  switch (desc.type) {
    case gfx::TextureType::k2DArray:
    case gfx::TextureType::kCube:
    case gfx::TextureType::kCubeArray:
      bytes *= std::max(1u, desc.depth_or_array_size);
      break;
    default:
      break;
  }
  return bytes * std::max(1u, desc.sample_count);
}

RenderTargets::RenderTargets() = default;
RenderTargets::~RenderTargets() = default;

void RenderTargets::Initialize(gfx::RenderDevice& device, float scale_x, float scale_y) {
  device_ = &device;
  normal_scale_ = view_scale_ = shadow_scale_ = {scale_x, scale_y};
  VkFormatProperties properties{};
  vkGetPhysicalDeviceFormatProperties(device.vk_physical_device(), VK_FORMAT_D24_UNORM_S8_UINT, &properties);
  const VkFormatFeatureFlags needed =
      VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT;
  supports_d24s8_ = (properties.optimalTilingFeatures & needed) == needed;
  if (!supports_d24s8_) {
    KIT_LOG_CORE(spdlog::level::info,
                 "[brevane] the device has no D24_UNORM_S8_UINT depth targets: the guest's D24S8 depth is "
                 "D32_FLOAT_S8X24_UINT (D103)");
  }
}

std::pair<float, float> RenderTargets::ScaleOf(TargetClass target_class) const {
  switch (target_class) {
    case TargetClass::kReduced: return view_scale_;
    case TargetClass::kShadow: return shadow_scale_;
    case TargetClass::kNative: return {1.0f, 1.0f};
    default: return normal_scale_;
  }
}

HostTarget* RenderTargets::Get(const SurfaceDesc& surface, TargetClass target_class) {
  if (surface.guest_address == 0 || !device_) return nullptr;
  const RenderTargetKey key = KeyOf(surface, target_class);
  auto [it, inserted] = targets_.try_emplace(key);
  HostTarget& target = it->second;
  target.last_use_frame = frame_counter_;
  if (!inserted) return target.texture ? &target : nullptr;

  TextureFormat format;
  if (key.is_depth) {
    format = key.format != kGuestDepthFloat && supports_d24s8_ ? TextureFormat::kD24UnormS8Uint
                                                                : TextureFormat::kD32FloatS8Uint;
  } else {
    format = ColorHostFormat(key.format);
    if (format == TextureFormat::kUnknown) {
      KIT_LOG_CORE(spdlog::level::warn, "[brevane] render target format {} not supported", key.format);
      return nullptr;
    }
  }
  const auto [scale_x, scale_y] = ScaleOf(target_class);
  gfx::TextureDesc desc;
  desc.name = fmt::format("Brevane {} {}x{} base {}{}", key.is_depth ? "depth" : "color", key.width, key.height,
                          key.edram_base, ClassSuffix(target_class));
  desc.type = gfx::TextureType::k2D;
  desc.width = ScaledSize(scale_x, key.width);
  desc.height = ScaledSize(scale_y, key.height);
  desc.format = format;
  desc.bind_flags = gfx::BindFlags::kShaderResource |
                    (key.is_depth ? gfx::BindFlags::kDepthStencil : gfx::BindFlags::kRenderTarget);
  desc.usage = gfx::Usage::kDefault;
  std::shared_ptr<gfx::Texture> texture = device_->CreateTexture(desc);
  if (!texture) {
    KIT_LOG_CORE(spdlog::level::err, "[brevane] could not create the render target {}", desc.name);
    return nullptr;
  }
  target.texture = texture;
  target.target_view = texture->GetDefaultView(key.is_depth ? gfx::TextureViewType::kDepthStencil
                                                             : gfx::TextureViewType::kRenderTarget);
  target.shader_view = texture->GetDefaultView(gfx::TextureViewType::kShaderResource);
  if (key.is_depth) {
    gfx::TextureViewDesc stencil;
    stencil.view_type = gfx::TextureViewType::kShaderResource;
    stencil.aspect = gfx::ViewAspect::kStencil;
    target.stencil_view = texture->CreateView(stencil);
  }
  target.host_width = desc.width;
  target.host_height = desc.height;
  target.guest_width = key.width;
  target.guest_height = key.height;
  target.host_format = format;
  target.is_depth = key.is_depth;
  target.float_depth = key.is_depth && key.format == kGuestDepthFloat;
  target.reduced = target_class == TargetClass::kReduced;
  target.shadow = target_class == TargetClass::kShadow;
  target.native = target_class == TargetClass::kNative;
  target.scale_x = scale_x;
  target.scale_y = scale_y;
  KIT_LOG_CORE(spdlog::level::info,
               "[brevane] new render target: {} (pitch {}, {}x MSAA in the guest, guest format {}; {}x{} on the host)",
               desc.name, key.pitch, SampleCount(key.msaa), key.format, desc.width, desc.height);
  return &target;
}

HostTarget* RenderTargets::FindAlias(const SurfaceDesc& surface, uint32_t& x_factor, uint32_t& y_factor) {
  const uint32_t msaa = SurfaceMsaaCode(surface);
  if (surface.guest_address == 0 || msaa == 0) return nullptr;
  x_factor = msaa >= 2 ? 2 : 1;
  y_factor = 2;
  const bool is_depth = surface.is_depth != 0;
  const uint32_t base = SurfaceEdramBase(surface);
  const uint32_t format = SurfaceFormat(surface);
  const uint32_t pitch = SurfacePitch(surface) * x_factor;
  HostTarget* best = nullptr;
  for (auto& [key, target] : targets_) {
    if (key.target_class == TargetClass::kShadow || !target.texture || key.is_depth != is_depth ||
        key.edram_base != base || key.format != format || key.msaa != 0 || key.pitch != pitch) {
      continue;
    }
    if (!best || target.last_written > best->last_written) best = &target;
  }
  if (best) best->last_use_frame = frame_counter_;
  return best;
}

HostTarget* RenderTargets::FindColorWrittenAfter(const SurfaceDesc& depth, TargetClass target_class,
                                                 uint64_t ordinal) {
  if (depth.guest_address == 0 || !depth.is_depth || SurfaceMsaaCode(depth) != 0) return nullptr;
  const uint32_t base = SurfaceEdramBase(depth);
  const uint32_t pitch = SurfacePitch(depth);
  HostTarget* best = nullptr;
  for (auto& [key, target] : targets_) {
    if (key.is_depth || key.edram_base != base || key.pitch != pitch || key.msaa != 0 || key.format != 0) continue;
    if (key.target_class != target_class || !target.texture || target.last_written <= ordinal) continue;
    if (!best || target.last_written > best->last_written) best = &target;
  }
  return best;
}

std::pair<uint32_t, uint64_t> RenderTargets::FreeUnused(uint64_t frames) {
  ++frame_counter_;
  if (frame_counter_ % 600 != 0) return {0, 0};
  uint32_t count = 0;
  uint64_t bytes = 0;
  for (auto it = targets_.begin(); it != targets_.end();) {
    if (it->second.texture && it->second.last_use_frame + frames < frame_counter_) {
      ++count;
      bytes += TextureMemoryBytes(it->second.texture->desc());
      it = targets_.erase(it);
    } else {
      ++it;
    }
  }
  return {count, bytes};
}

uint64_t RenderTargets::MemoryBytes() const {
  uint64_t bytes = 0;
  for (const auto& [key, target] : targets_) {
    if (target.texture) bytes += TextureMemoryBytes(target.texture->desc());
  }
  return bytes;
}

}  // namespace brevane
