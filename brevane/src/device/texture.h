#pragma once
// Textures (2D, 2D array, 3D, cube) and their views. A typeless texture is created with a mutable
// format and is read through typed views; a depth-stencil texture has depth and stencil views.
// Each texture keeps its default views; other views are made on request and keep their texture.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "device/graphics_types.h"
#include "device/memory_allocator.h"
#include "device/vulkan_api.h"

namespace brevane::gfx {

class RenderDevice;
class Texture;

enum class TextureType : uint8_t { kUnknown, k2D, k2DArray, k3D, kCube, kCubeArray };

struct TextureDesc {
  std::string name;
  TextureType type = TextureType::k2D;
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t depth_or_array_size = 1;  // depth of a 3D texture, else the number of slices (6 per cube)
  uint32_t mip_levels = 1;
  uint32_t sample_count = 1;
  TextureFormat format = TextureFormat::kUnknown;
  BindFlags bind_flags = BindFlags::kShaderResource;
  Usage usage = Usage::kDefault;
};

// One subresource's data for creation: rows `stride` bytes apart, slices of 3D textures
// `depth_stride` apart. Given per array slice, mips inside each slice.
struct TextureSubresourceData {
  const void* data = nullptr;
  uint32_t stride = 0;
  uint32_t depth_stride = 0;
};

enum class TextureViewType : uint8_t {
  kShaderResource,
  kRenderTarget,
  kDepthStencil,
  kReadOnlyDepthStencil,
  kUnorderedAccess,
};
constexpr size_t kTextureViewTypeCount = 5;

// Which planes a view of a depth-stencil texture sees.
enum class ViewAspect : uint8_t { kDefault, kDepth, kStencil };

struct TextureViewDesc {
  TextureViewType view_type = TextureViewType::kShaderResource;
  TextureFormat format = TextureFormat::kUnknown;  // kUnknown: the texture's
  TextureType dimension = TextureType::kUnknown;   // kUnknown: the texture's
  uint32_t most_detailed_mip = 0;
  uint32_t mip_count = 0;  // 0: all from the most detailed one
  uint32_t first_slice = 0;
  uint32_t slice_count = 0;  // 0: all from the first
  ViewAspect aspect = ViewAspect::kDefault;
};

class TextureView {
 public:
  TextureView(Texture& texture, const TextureViewDesc& desc, VkImageView view, std::shared_ptr<Texture> owner)
      : texture_(&texture), owner_(std::move(owner)), desc_(desc), view_(view) {}
  ~TextureView();
  TextureView(const TextureView&) = delete;
  TextureView& operator=(const TextureView&) = delete;

  Texture* texture() const { return texture_; }
  const TextureViewDesc& desc() const { return desc_; }
  VkImageView vk_view() const { return view_; }
  // A reference that keeps the view (and its texture) alive.
  std::shared_ptr<TextureView> Ref();
  void set_self(const std::shared_ptr<TextureView>& self) { self_ = self; }

 private:
  Texture* texture_;
  std::shared_ptr<Texture> owner_;  // set for views other than the default ones
  std::weak_ptr<TextureView> self_;
  TextureViewDesc desc_;
  VkImageView view_;
};

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  Texture(RenderDevice& device, const TextureDesc& desc);
  // Wraps an image owned elsewhere (a swap chain's).
  Texture(RenderDevice& device, const TextureDesc& desc, VkImage external);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;
  bool Initialize();

  const TextureDesc& desc() const { return desc_; }
  VkImage vk_image() const { return image_; }
  RenderDevice& device() const { return device_; }
  bool is_depth() const;
  uint32_t slice_count() const { return desc_.type == TextureType::k3D ? 1 : desc_.depth_or_array_size; }

  // The view made with the texture for each way it can be bound (none for a typeless texture,
  // which needs a typed view, or for a bind flag it lacks).
  TextureView* GetDefaultView(TextureViewType type) const {
    return default_views_[static_cast<size_t>(type)].get();
  }
  std::shared_ptr<TextureView> CreateView(const TextureViewDesc& desc);

  ResourceState state() const { return state_; }
  void set_state(ResourceState state) { state_ = state; }
  uint64_t memory_bytes() const { return allocation_.size; }

 private:
  friend class TextureView;
  VkImageView MakeView(const TextureViewDesc& desc);

  RenderDevice& device_;
  TextureDesc desc_;
  VkImage image_ = VK_NULL_HANDLE;
  bool owns_image_ = true;
  Allocation allocation_;
  ResourceState state_ = ResourceState::kUndefined;
  std::array<std::shared_ptr<TextureView>, kTextureViewTypeCount> default_views_{};
};

}  // namespace brevane::gfx
