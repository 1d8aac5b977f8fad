#pragma once
// The renderer's guest textures: the host side of the kit's texture cache. For every texture the
// game's fetch constants bind it picks a host format (decompressing block-compressed data the
// device cannot take or whose size is not a whole number of blocks), creates the host texture,
// and loads it from the guest memory mirror with a compute shader that untiles, swaps and
// converts into a staging buffer, then copies level by level. Loads whose guest bytes did not
// change since the last load are skipped.
//
//   GuestTextures textures(registers, physical, guest_memory, device, context);
//   textures.Initialize();
//   textures.BeginFrame(frame, completed_fence_value);  // after set-up and at each frame end
//   textures.PrepareTextures(used_fetch_constants);      // per draw
//   gfx::TextureView* view = textures.BoundTexture(slot, kind, is_signed, mismatch);

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "kit/graphics/texture_cache.h"

namespace brevane::gfx {
class Buffer;
class BufferView;
class DeviceContext;
class PipelineState;
class RenderDevice;
class ShaderResourceBinding;
class ShaderResourceVariable;
class Texture;
class TextureView;
enum class TextureFormat : uint16_t;
}  // namespace brevane::gfx

namespace brevane {

class GuestMemory;
class ResolvedTextures;

// How one guest texture format is shown on the host.
struct HostFormatEntry {
  gfx::TextureFormat host;          // kUnknown: not supported
  uint8_t load_shader;              // kNoLoadShader: none
  bool host_block_compressed;
  uint16_t swizzle;                 // four 3-bit selectors: 0-3 RGBA, 4 zero, 5 one
  gfx::TextureFormat signed_view;   // kUnknown: none
};

class GuestTextures : public kit::graphics::TextureCache {
 public:
  static constexpr uint8_t kLoadShaderCount = 37;
  static constexpr uint8_t kNoLoadShader = 37;

  struct Statistics {
    uint64_t loads = 0;
    uint64_t loaded_bytes = 0;
    uint64_t host_textures = 0;
    uint64_t host_bytes = 0;
    uint64_t skipped_loads = 0;
    uint64_t not_created = 0;
  };

  class HostTexture : public Texture {
   public:
    HostTexture(GuestTextures& owner, const TextureKey& key, std::shared_ptr<gfx::Texture> texture,
                std::shared_ptr<gfx::TextureView> view, std::shared_ptr<gfx::TextureView> signed_view, uint64_t size);
    ~HostTexture() override;
    gfx::Texture* texture() const { return texture_.get(); }
    gfx::TextureView* view() const { return view_.get(); }
    gfx::TextureView* signed_view() const { return signed_view_.get(); }

    uint64_t base_hash = 0;
    bool base_hash_valid = false;
    uint64_t mip_hash = 0;
    bool mip_hash_valid = false;

   private:
    GuestTextures& owner_;
    std::shared_ptr<gfx::Texture> texture_;
    std::shared_ptr<gfx::TextureView> view_;
    std::shared_ptr<gfx::TextureView> signed_view_;
    uint64_t size_;
  };

  // `physical_memory` is the host address of guest physical address 0; `resolved` may be null (no
  // base level then comes from a resolve).
  GuestTextures(const uint32_t* registers, const uint8_t* physical_memory, GuestMemory& guest_memory,
                ResolvedTextures* resolved, gfx::RenderDevice& device, gfx::DeviceContext& context);
  ~GuestTextures() override;

  // Creates the load pipelines; a missing one only makes its formats unsupported.
  bool Initialize();
  void BeginFrame(uint64_t submission, uint64_t completed_submission);
  // Per draw: the fetch constants in the mask that changed are evaluated again.
  void PrepareTextures(uint32_t used_slot_mask) override;
  // The view bound to a fetch constant: none without a texture, or (with `mismatch` set) when the
  // texture's dimension does not fit the expected kind (0 or 1 flat, 2 three-dimensional, 3 cube).
  gfx::TextureView* BoundTexture(uint32_t slot, uint32_t expected_kind, bool is_signed, bool& mismatch);

  // The entry of a guest format, and of a key (with the decompression choice).
  static const HostFormatEntry& FormatEntry(uint32_t guest_format);
  HostFormatEntry EntryFor(const TextureKey& key) const;
  bool has_load_pipeline(uint8_t index) const { return index < kLoadShaderCount && pipelines_[index].pipeline; }
  bool bc_supported() const { return bc_supported_; }

  uint64_t binding_generation() const { return binding_generation_; }
  const Statistics& statistics() const { return statistics_; }
  uint64_t staging_size() const { return staging_size_; }
  gfx::Buffer* staging_buffer() const { return staging_.get(); }
  // How many compute dispatches loads made (for tests and statistics).
  uint64_t dispatches() const { return dispatches_; }

 protected:
  uint32_t HostSwizzleForKey(const TextureKey& key) const override;
  uint32_t MaxHostWidthHeight(uint32_t dimension) const override;
  uint32_t MaxHostDepthOrLayers(uint32_t dimension) const override;
  std::unique_ptr<Texture> CreateTexture(const TextureKey& key) override;
  bool LoadFromHostResolveCopy(Texture& texture, bool load_base, bool load_mips) override;
  bool UploadTextureData(Texture& texture, bool load_base, bool load_mips) override;
  void OnBindingsChanged(uint32_t changed_slots) override;

 private:
  struct LoadPipeline {
    std::shared_ptr<gfx::PipelineState> pipeline;
    std::shared_ptr<gfx::ShaderResourceBinding> binding;
    gfx::ShaderResourceVariable* dest = nullptr;
    gfx::ShaderResourceVariable* source = nullptr;
    gfx::ShaderResourceVariable* constants = nullptr;
  };
  bool LoadTexture(HostTexture& texture, bool load_base, bool load_mips);
  std::shared_ptr<gfx::BufferView> GuestRangeView(uint32_t element_bytes, uint32_t address, uint32_t size);
  bool EnsureStaging(uint64_t size);

  const uint32_t* register_file_;
  const uint8_t* physical_memory_;
  GuestMemory& guest_memory_;
  ResolvedTextures* resolved_;
  gfx::RenderDevice& device_;
  gfx::DeviceContext& context_;
  std::array<LoadPipeline, kLoadShaderCount> pipelines_{};
  std::shared_ptr<gfx::Buffer> staging_;
  uint64_t staging_size_ = 0;
  std::shared_ptr<gfx::Buffer> constants_;
  bool bc_supported_ = false;
  std::array<kit::graphics::FetchConstant, kSlotCount> fetch_copies_{};
  uint32_t fetch_copies_valid_ = 0;
  uint64_t binding_generation_ = 1;
  Statistics statistics_;
  uint64_t dispatches_ = 0;
};

}  // namespace brevane
