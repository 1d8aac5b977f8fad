#pragma once
// The back-end-independent half of the console GPU texture cache: for each draw it turns the
// used texture fetch constants into keys, finds or creates one host texture per key through the
// back end, keeps each texture's guest memory watched so that writes mark it outdated, reloads
// outdated data in one batched memory request, and evicts least recently used textures when
// host memory passes the configured limits. Resolve output rendered at a raised resolution
// (scaled resolve) is tracked per 4 KB page.
//
//   class HostTextures : public kit::graphics::TextureCache {
//     std::unique_ptr<Texture> CreateTexture(const TextureKey& key) override;
//     bool UploadTextureData(Texture& texture, bool base, bool mips) override;
//     ...
//   };
//   cache.PrepareTextures(used_fetch_constant_mask);   // per draw
//   cache.binding(n).texture                            // what slot n shows

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/graphics/shared_memory.h"
#include "kit/graphics/texture_key.h"
#include "kit/graphics/texture_layout.h"

namespace kit::graphics {

class TextureCache {
 public:
  using TextureKey = ::kit::graphics::TextureKey;
  static constexpr uint32_t kSlotCount = 32;
  static constexpr uint32_t kResetHostSwizzle = 0x924;  // all four components constant 0

  class Texture {
   public:
    Texture(TextureCache& cache, const TextureKey& key, bool track_usage = true);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    TextureCache& cache() const { return cache_; }
    const TextureKey& key() const { return key_; }
    const GuestLayout& guest_layout() const { return guest_layout_; }
    uint32_t base_size() const { return guest_layout_.base.level_data_extent_bytes; }
    uint32_t mips_size() const { return guest_layout_.mips_total_extent_bytes; }
    uint64_t host_memory_usage() const { return host_memory_usage_; }
    uint64_t last_usage_submission() const { return last_usage_submission_; }
    uint64_t last_usage_time() const { return last_usage_time_; }
    // Parts that a write made outdated (bit 0 base, bit 1 mips).
    uint32_t outdated_bits() const { return outdated_.load(std::memory_order_acquire); }

    // The back end's host size of the texture.
    void ReportHostMemory(uint64_t bytes);
    // Marks the texture used by the current submission.
    void Touch();
    void LogAction(std::string_view action) const;

   private:
    friend class TextureCache;
    static void OnRangeWritten(SharedMemory::Lock& lock, void* context, void* data, uint64_t argument,
                               bool invalidated_by_gpu);
    // The parts to load and their guest ranges; false when nothing is outdated.
    bool CollectOutdatedRanges(bool& load_base, bool& load_mips, std::vector<SharedMemory::Range>& ranges);
    // Global critical region held.
    void RewatchOutdatedParts();

    TextureCache& cache_;
    TextureKey key_;
    GuestLayout guest_layout_;
    uint64_t host_memory_usage_ = 0;
    uint64_t last_usage_submission_ = 0;
    uint64_t last_usage_time_ = 0;
    Texture* used_previous_ = nullptr;
    Texture* used_next_ = nullptr;
    bool track_usage_ = false;
    bool base_outdated_ = false;
    bool mips_outdated_ = false;
    std::atomic<uint32_t> outdated_{0};
    SharedMemory::WatchHandle base_watch_ = nullptr;
    SharedMemory::WatchHandle mips_watch_ = nullptr;
  };

  struct SlotBinding {
    TextureKey key;
    uint32_t host_swizzle = kResetHostSwizzle;
    uint8_t swizzled_signs = 0;
    Texture* texture = nullptr;
    Texture* texture_signed = nullptr;
  };

  // `registers` holds one value per console GPU register (fetch constant n at 0x4800 + 6n).
  TextureCache(const uint32_t* registers, SharedMemory& shared_memory, uint32_t draw_resolution_scale_x,
               uint32_t draw_resolution_scale_y);
  virtual ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  virtual void DropAllTextures() { ReleaseAllTextures(false); }
  virtual void EvictUnused(uint64_t completed_submission);
  virtual void OnSubmissionBegin(uint64_t submission);
  virtual void OnFrameBegin() { ClearBindings(false); }
  virtual bool CommitScaledResolveMemory(uint32_t start, uint32_t length, uint32_t alignment_log2);
  virtual void PrepareTextures(uint32_t used_slot_mask);

  const SlotBinding& binding(uint32_t slot) const { return bindings_[slot & 31]; }
  // A changed fetch constant: its slot is evaluated again at the next PrepareTextures.
  void MarkSlotOutOfSync(uint32_t slot) { bindings_in_sync_ &= ~(1u << (slot & 31)); }
  uint64_t total_host_memory_usage() const { return total_host_memory_usage_; }
  size_t texture_count() const { return textures_.size(); }
  bool IsDrawResolutionScaled() const { return draw_resolution_scale_x_ > 1 || draw_resolution_scale_y_ > 1; }

  // Scaled-resolve pages.
  void MarkResolvedRange(uint32_t start, uint32_t length);
  bool IsRangeScaled(uint32_t start, uint32_t length) const;
  // The configured draw resolution scale (1 to 7 per axis); false when a value needed clamping.
  static bool ReadConfiguredResolutionScale(uint32_t& x, uint32_t& y);

 protected:
  virtual bool NeedsSeparateSignedTexture(const TextureKey& key) const;
  virtual bool SupportsScaledResolve(const TextureKey& key) const;
  virtual uint32_t HostSwizzleForKey(const TextureKey& key) const = 0;
  virtual uint32_t MaxHostWidthHeight(uint32_t dimension) const = 0;
  virtual uint32_t MaxHostDepthOrLayers(uint32_t dimension) const = 0;
  virtual std::unique_ptr<Texture> CreateTexture(const TextureKey& key) = 0;
  virtual bool LoadFromHostResolveCopy(Texture& texture, bool load_base, bool load_mips);
  virtual bool UploadTextureData(Texture& texture, bool load_base, bool load_mips) = 0;
  virtual void OnBindingsChanged(uint32_t changed_slots);
  // Host uptime in milliseconds.
  virtual uint64_t QueryUptimeMillis() const;

  void ReleaseAllTextures(bool from_destructor);
  void ClearBindings(bool quiet);
  Texture* LookUpOrCreateTexture(TextureKey key);
  bool LoadTexture(Texture& texture);
  uint32_t draw_resolution_scale_x() const { return draw_resolution_scale_x_; }
  uint32_t draw_resolution_scale_y() const { return draw_resolution_scale_y_; }
  SharedMemory& shared_memory() const { return shared_memory_; }

 private:
  struct LoadRequest {
    Texture* texture;
    bool load_base;
    bool load_mips;
  };
  bool FinishTextureLoad(const LoadRequest& request);
  void AdjustHostMemoryUsage(uint64_t new_size, uint64_t old_size);
  static void OnGlobalRangeWritten(SharedMemory::Lock& lock, void* context, uint32_t first, uint32_t last,
                                   bool invalidated_by_gpu);

  const uint32_t* registers_;
  SharedMemory& shared_memory_;
  uint32_t draw_resolution_scale_x_;
  uint32_t draw_resolution_scale_y_;
  std::vector<uint32_t> scaled_page_bits_;   // 4096 words, bit p of word b = page 32b + p
  std::array<uint64_t, 64> scaled_block_bits_{};
  SharedMemory::GlobalWatchHandle global_watch_ = nullptr;
  uint64_t current_submission_ = 0;
  uint64_t current_submission_time_ = 0;
  std::unordered_map<TextureKey, std::unique_ptr<Texture>, TextureKeyHash> textures_;
  uint64_t total_host_memory_usage_ = 0;
  Texture* least_recently_used_ = nullptr;
  Texture* most_recently_used_ = nullptr;
  std::atomic<uint8_t> texture_became_outdated_{0};
  std::array<SlotBinding, kSlotCount> bindings_{};
  uint32_t bindings_in_sync_ = 0;
  std::vector<LoadRequest> pending_loads_;
  std::vector<SharedMemory::Range> pending_ranges_;
};

}  // namespace kit::graphics
