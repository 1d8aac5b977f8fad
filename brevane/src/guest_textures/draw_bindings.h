#pragma once
// The texture and sampler bindings of draws: for a translated shader's texture binding and the
// game's fetch constant, the view a draw binds (a resolved texture, a guest texture or a
// placeholder), the swizzle and signs the shader's constants need, and the sampler. Small caches
// make unchanged bindings cost one generation check and a comparison of six words.
//
//   DrawBindings bindings;
//   bindings.CreatePlaceholders(device, resolved, guest_textures);
//   gfx::TextureView* view = bindings.TextureViewFor(slot, fetch, kind, is_signed);
//   gfx::Sampler* sampler = bindings.SamplerFor(fetch, sampler_word, lod_bias);

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

#include "kit/graphics/texture_format.h"

namespace brevane::gfx {
class RenderDevice;
class Sampler;
class Texture;
class TextureView;
enum class TextureType : uint8_t;
}  // namespace brevane::gfx

namespace brevane {

class GuestTextures;
class ResolvedTexture;
class ResolvedTextures;

class DrawBindings {
 public:
  using FetchConstant = kit::graphics::FetchConstant;
  // Texture binding word: fetch constant index (bits 0-4), expected kind (bits 5-6: 0 or 1 flat,
  // 2 three-dimensional, 3 cube), signed (bit 7).
  enum class Outcome : uint8_t { kResolved = 0, kGuest = 1, kMissing = 2, kWrongDimension = 3 };

  DrawBindings();
  ~DrawBindings();
  DrawBindings(const DrawBindings&) = delete;
  DrawBindings& operator=(const DrawBindings&) = delete;

  bool CreatePlaceholders(gfx::RenderDevice& device, ResolvedTextures& resolved, GuestTextures& guest);
  static std::shared_ptr<gfx::Texture> MakePlaceholder(gfx::RenderDevice& device, gfx::TextureType type,
                                                       const char* name, uint32_t texel);

  gfx::TextureView* TextureViewFor(uint32_t slot, const FetchConstant& fetch, uint32_t kind, bool is_signed);
  void TextureSwizzleFor(uint32_t slot, const FetchConstant& fetch, uint32_t& swizzle, uint32_t& signs);
  bool ReadsScaledResolve(uint32_t slot, const FetchConstant& fetch);
  ResolvedTexture* ResolvedTextureFor(const FetchConstant& fetch);
  bool ReadsDepthAsColour(uint32_t slot, const FetchConstant& fetch);
  gfx::Sampler* SamplerFor(const FetchConstant& fetch, uint32_t sampler_word, float lod_bias);

  // The guest address of the last depth resolve a draw read as colour words; cleared when taken.
  uint32_t TakeDepthReadAsColour() { return std::exchange(depth_read_as_colour_, 0u); }
  const std::array<uint64_t, 4>& outcome_counts() const { return outcomes_; }
  uint64_t generation() const { return generation_; }
  size_t sampler_count() const { return samplers_.size(); }

 private:
  struct ViewEntry {
    FetchConstant fetch{};
    uint64_t generation = 0;
    gfx::TextureView* view = nullptr;
    Outcome outcome = Outcome::kMissing;
    bool guest_read = false;
    uint32_t value = 0;
  };
  template <typename T>
  struct SlotEntry {
    FetchConstant fetch{};
    uint64_t generation = 0;
    T result{};
  };
  struct SamplerCacheEntry {
    std::array<uint32_t, 9> key{};  // six fetch words, the key word, the bias bits, the override
    gfx::Sampler* sampler = nullptr;
  };
  struct Swizzle {
    uint32_t swizzle = 0, signs = 0;
  };

  void Refresh();  // applies resolve invalidations and raises the generation when anything changed
  ResolvedTexture* ResolveAt(const FetchConstant& fetch, bool cube);
  gfx::TextureView* SelectTextureView(ViewEntry& entry, uint32_t slot, const FetchConstant& fetch, uint32_t kind,
                                      bool is_signed);
  std::shared_ptr<gfx::Sampler> MakeSampler(const FetchConstant& fetch, uint32_t sampler_word, float lod_bias,
                                            bool depth_as_colour, int32_t anisotropic_override);

  gfx::RenderDevice* device_ = nullptr;
  ResolvedTextures* resolved_ = nullptr;
  GuestTextures* guest_ = nullptr;
  std::shared_ptr<gfx::Texture> placeholder_2d_, placeholder_3d_, placeholder_cube_, placeholder_packed_;
  uint64_t generation_ = 1;
  uint64_t seen_resolved_generation_ = ~uint64_t(0);
  uint64_t seen_guest_generation_ = ~uint64_t(0);
  std::array<ViewEntry, 32 * 3 * 2> views_{};
  std::array<SlotEntry<Swizzle>, 32> swizzles_{};
  std::array<SlotEntry<bool>, 32> scaled_{};
  std::array<SlotEntry<bool>, 32> depth_as_colour_{};
  std::array<SamplerCacheEntry, 128> sampler_cache_{};
  std::unordered_map<uint64_t, std::shared_ptr<gfx::Sampler>> samplers_;
  std::array<uint64_t, 4> outcomes_{};
  uint32_t depth_read_as_colour_ = 0;
};

}  // namespace brevane
