#include "device/texture.h"

#include <fmt/format.h>

#include "device/device_context.h"
#include "device/format_info.h"
#include "device/render_device.h"

namespace brevane::gfx {
namespace {

VkImageViewType ViewType(TextureType type) {
  switch (type) {
    case TextureType::k2DArray: return VK_IMAGE_VIEW_TYPE_2D_ARRAY;
    case TextureType::k3D: return VK_IMAGE_VIEW_TYPE_3D;
    case TextureType::kCube: return VK_IMAGE_VIEW_TYPE_CUBE;
    case TextureType::kCubeArray: return VK_IMAGE_VIEW_TYPE_CUBE_ARRAY;
    default: return VK_IMAGE_VIEW_TYPE_2D;
  }
}

BindFlags BindFlagFor(TextureViewType type) {
  switch (type) {
    case TextureViewType::kShaderResource: return BindFlags::kShaderResource;
    case TextureViewType::kRenderTarget: return BindFlags::kRenderTarget;
    case TextureViewType::kUnorderedAccess: return BindFlags::kUnorderedAccess;
    default: return BindFlags::kDepthStencil;
  }
}

}  // namespace

TextureView::~TextureView() {
  RenderDevice& device = texture_->device();
  VkImageView view = view_;
  device.render_passes().ForgetView(view);
  RenderDevice* device_ptr = &device;
  device.ReleaseWhenUnused([device_ptr, view] {
    device_ptr->vk().vkDestroyImageView(device_ptr->vk_device(), view, nullptr);
  });
}

std::shared_ptr<TextureView> TextureView::Ref() {
  if (owner_ != nullptr) return self_.lock();
  // A default view lives as long as its texture.
  return std::shared_ptr<TextureView>(texture_->shared_from_this(), this);
}

Texture::Texture(RenderDevice& device, const TextureDesc& desc) : device_(device), desc_(desc) {}

Texture::Texture(RenderDevice& device, const TextureDesc& desc, VkImage external)
    : device_(device), desc_(desc), image_(external), owns_image_(false) {}

Texture::~Texture() {
  for (auto& view : default_views_) view.reset();
  if (!owns_image_ || image_ == VK_NULL_HANDLE) return;
  RenderDevice* device = &device_;
  VkImage image = image_;
  Allocation allocation = allocation_;
  device_.ReleaseWhenUnused([device, image, allocation] {
    device->vk().vkDestroyImage(device->vk_device(), image, nullptr);
    device->memory().Free(allocation);
  });
}

bool Texture::is_depth() const { return GetFormatInfo(desc_.format).has_depth; }

bool Texture::Initialize() {
  const FormatInfo& format = GetFormatInfo(desc_.format);
  if (desc_.format == TextureFormat::kUnknown || desc_.width == 0 || desc_.height == 0 ||
      desc_.depth_or_array_size == 0 || desc_.mip_levels == 0) {
    BREVANE_GFX_ERROR(fmt::format("texture \"{}\": no format or an empty size", desc_.name));
    return false;
  }
  if ((desc_.type == TextureType::kCube || desc_.type == TextureType::kCubeArray) &&
      (desc_.depth_or_array_size % 6 != 0 || desc_.width != desc_.height)) {
    BREVANE_GFX_ERROR(fmt::format("cube texture \"{}\" needs square faces in sixes", desc_.name));
    return false;
  }
  const VolkDeviceTable& vk = device_.vk();
  if (owns_image_) {
    VkImageCreateInfo create = MakeVk<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    create.imageType = desc_.type == TextureType::k3D ? VK_IMAGE_TYPE_3D : VK_IMAGE_TYPE_2D;
    create.format = format.vk_format;
    create.extent = {desc_.width, desc_.height, desc_.type == TextureType::k3D ? desc_.depth_or_array_size : 1};
    create.mipLevels = desc_.mip_levels;
    create.arrayLayers = slice_count();
    create.samples = static_cast<VkSampleCountFlagBits>(desc_.sample_count);
    create.tiling = VK_IMAGE_TILING_OPTIMAL;
    create.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (HasAny(desc_.bind_flags, BindFlags::kShaderResource)) create.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    if (HasAny(desc_.bind_flags, BindFlags::kRenderTarget)) create.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (HasAny(desc_.bind_flags, BindFlags::kDepthStencil)) {
      create.usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    }
    if (HasAny(desc_.bind_flags, BindFlags::kUnorderedAccess)) create.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    if (format.typeless) create.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
    if (desc_.type == TextureType::kCube || desc_.type == TextureType::kCubeArray) {
      create.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    }
    create.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (!BREVANE_VK_CHECK(&device_, vk.vkCreateImage(device_.vk_device(), &create, nullptr, &image_))) {
      image_ = VK_NULL_HANDLE;
      return false;
    }
    VkMemoryRequirements requirements{};
    vk.vkGetImageMemoryRequirements(device_.vk_device(), image_, &requirements);
    if (!device_.memory().Allocate(requirements, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, &allocation_)) {
      BREVANE_GFX_ERROR(fmt::format("no memory for texture \"{}\"", desc_.name));
      return false;
    }
    if (!BREVANE_VK_CHECK(&device_, vk.vkBindImageMemory(device_.vk_device(), image_, allocation_.memory,
                                                         allocation_.offset))) {
      return false;
    }
  }
  if (format.typeless) return true;
  for (TextureViewType type : {TextureViewType::kShaderResource, TextureViewType::kRenderTarget,
                               TextureViewType::kDepthStencil, TextureViewType::kUnorderedAccess}) {
    if (!HasAny(desc_.bind_flags, BindFlagFor(type))) continue;
    TextureViewDesc view_desc;
    view_desc.view_type = type;
    VkImageView view = MakeView(view_desc);
    if (view == VK_NULL_HANDLE) return false;
    default_views_[static_cast<size_t>(type)] = std::make_shared<TextureView>(*this, view_desc, view, nullptr);
  }
  return true;
}

VkImageView Texture::MakeView(const TextureViewDesc& requested) {
  TextureViewDesc desc = requested;
  if (desc.format == TextureFormat::kUnknown) desc.format = desc_.format;
  if (desc.dimension == TextureType::kUnknown) desc.dimension = desc_.type;
  // Render targets and storage views see one mip.
  if (desc.mip_count == 0) {
    desc.mip_count = requested.view_type == TextureViewType::kShaderResource
                         ? desc_.mip_levels - std::min(desc.most_detailed_mip, desc_.mip_levels)
                         : 1;
  }
  if (desc.slice_count == 0) desc.slice_count = slice_count() - std::min(desc.first_slice, slice_count());
  const FormatInfo& format = GetFormatInfo(desc.format);
  const FormatInfo& texture_format = GetFormatInfo(desc_.format);
  bool compatible = desc.format == desc_.format ||
                    (texture_format.typeless && format.block_bytes == texture_format.block_bytes &&
                     format.block_width == texture_format.block_width && !format.typeless);
  if (!compatible || format.typeless || desc.mip_count == 0 || desc.slice_count == 0 ||
      desc.most_detailed_mip + desc.mip_count > desc_.mip_levels ||
      desc.first_slice + desc.slice_count > slice_count() ||
      !HasAny(desc_.bind_flags, BindFlagFor(requested.view_type))) {
    BREVANE_GFX_ERROR(fmt::format("texture \"{}\" ({}) has no such view: format {}, mips {}+{}, slices {}+{}",
                                  desc_.name, texture_format.name, format.name, desc.most_detailed_mip,
                                  desc.mip_count, desc.first_slice, desc.slice_count));
    return VK_NULL_HANDLE;
  }
  VkImageViewCreateInfo create = MakeVk<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
  create.image = image_;
  create.viewType = ViewType(desc.dimension);
  create.format = format.vk_format;
  create.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                       VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
  VkImageAspectFlags aspects = FormatAspects(desc.format);
  if (format.has_depth) {
    bool sampled = requested.view_type == TextureViewType::kShaderResource;
    if (desc.aspect == ViewAspect::kStencil && format.has_stencil) {
      aspects = VK_IMAGE_ASPECT_STENCIL_BIT;
    } else if (desc.aspect == ViewAspect::kDepth || sampled) {
      aspects = VK_IMAGE_ASPECT_DEPTH_BIT;  // a sampled view sees one plane; depth unless asked otherwise
    }
  }
  create.subresourceRange = {aspects, desc.most_detailed_mip, desc.mip_count, desc.first_slice, desc.slice_count};
  VkImageView view = VK_NULL_HANDLE;
  if (!BREVANE_VK_CHECK(&device_, device_.vk().vkCreateImageView(device_.vk_device(), &create, nullptr, &view))) {
    return VK_NULL_HANDLE;
  }
  return view;
}

std::shared_ptr<TextureView> Texture::CreateView(const TextureViewDesc& desc) {
  VkImageView view = MakeView(desc);
  if (view == VK_NULL_HANDLE) return nullptr;
  auto result = std::make_shared<TextureView>(*this, desc, view, shared_from_this());
  result->set_self(result);
  return result;
}

std::shared_ptr<Texture> RenderDevice::CreateTexture(const TextureDesc& desc,
                                                     const TextureSubresourceData* initial_data,
                                                     uint32_t initial_data_count) {
  auto texture = std::make_shared<Texture>(*this, desc);
  if (!texture->Initialize()) return nullptr;
  if (initial_data != nullptr) {
    uint32_t index = 0;
    for (uint32_t slice = 0; slice < texture->slice_count(); ++slice) {
      for (uint32_t mip = 0; mip < desc.mip_levels && index < initial_data_count; ++mip, ++index) {
        Box box;
        box.max_x = std::max(1u, desc.width >> mip);
        box.max_y = std::max(1u, desc.height >> mip);
        box.max_z = desc.type == TextureType::k3D ? std::max(1u, desc.depth_or_array_size >> mip) : 1;
        immediate_context()->UpdateTexture(*texture, mip, slice, box, initial_data[index],
                                           TransitionMode::kTransition);
      }
    }
  }
  return texture;
}

}  // namespace brevane::gfx
