// The texture cache: bindings, the texture map, loads through the memory mirror, eviction and
// scaled-resolve pages.

#include "kit/graphics/texture_cache.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "kit/cvar.h"
#include "kit/graphics/cvar_cache.h"
#include "kit/graphics/gpu_log.h"
#include "kit/graphics/ucode.h"
#include "kit/graphics/xenos_registers.h"
#include "kit/thread.h"

namespace kit::graphics {
namespace {

constexpr uint32_t kPageCount = SharedMemory::kBufferSize >> 12;  // 4 KB pages
constexpr uint32_t kPageWordCount = kPageCount / 32;               // 128 KB blocks

uint32_t AlignUp16(uint32_t value) { return (value + 15) & ~15u; }

bool AnyNotSigned(uint8_t signs) { return signs != 0x55; }
bool AnySigned(uint8_t signs) {
  for (uint32_t i = 0; i < 4; ++i) {
    if (((signs >> (2 * i)) & 3) == 1) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Textures

TextureCache::Texture::Texture(TextureCache& cache, const TextureKey& key, bool track_usage)
    : cache_(cache), key_(key), track_usage_(track_usage) {
  guest_layout_ = ComputeGuestLayout(key.dimension(), key.pitch_32(), key.width(), key.height(),
                                     key.depth_or_array_size(), key.tiled(), key.format(), key.packed_mips(),
                                     key.base_page() != 0, key.mip_max_level());
  last_usage_submission_ = cache.current_submission_;
  last_usage_time_ = cache.current_submission_time_;
  if (track_usage_) {
    used_previous_ = cache.most_recently_used_;
    if (used_previous_) {
      used_previous_->used_next_ = this;
    } else {
      cache.least_recently_used_ = this;
    }
    cache.most_recently_used_ = this;
  }
  base_outdated_ = base_size() != 0;
  mips_outdated_ = mips_size() != 0;
  outdated_.store((base_outdated_ ? 1u : 0u) | (mips_outdated_ ? 2u : 0u), std::memory_order_release);
}

TextureCache::Texture::~Texture() {
  {
    auto lock = thread::global_critical_region::Acquire();
    if (mips_watch_) cache_.shared_memory_.UnwatchRange(mips_watch_);
    if (base_watch_) cache_.shared_memory_.UnwatchRange(base_watch_);
    mips_watch_ = base_watch_ = nullptr;
  }
  if (track_usage_) {
    if (used_previous_) {
      used_previous_->used_next_ = used_next_;
    } else {
      cache_.least_recently_used_ = used_next_;
    }
    if (used_next_) {
      used_next_->used_previous_ = used_previous_;
    } else {
      cache_.most_recently_used_ = used_previous_;
    }
  }
  cache_.AdjustHostMemoryUsage(0, host_memory_usage_);
}

void TextureCache::Texture::ReportHostMemory(uint64_t bytes) {
  cache_.AdjustHostMemoryUsage(bytes, host_memory_usage_);
  host_memory_usage_ = bytes;
}

void TextureCache::Texture::Touch() {
  if (!track_usage_ || last_usage_submission_ >= cache_.current_submission_) return;
  last_usage_submission_ = cache_.current_submission_;
  last_usage_time_ = cache_.current_submission_time_;
  if (!used_next_) return;  // already the most recently used
  // Unlink, then append at the most recently used end.
  if (used_previous_) {
    used_previous_->used_next_ = used_next_;
  } else {
    cache_.least_recently_used_ = used_next_;
  }
  used_next_->used_previous_ = used_previous_;
  used_previous_ = cache_.most_recently_used_;
  used_next_ = nullptr;
  used_previous_->used_next_ = this;
  cache_.most_recently_used_ = this;
}

void TextureCache::Texture::LogAction(std::string_view action) const {
  KIT_LOG(GpuLogger(), spdlog::level::trace,
          "{} {} {}{}x{}x{} {} {} texture with {} {}packed mip level{}, base at 0x{:08X} (pitch {}, size 0x{:08X}), "
          "mips at 0x{:08X} (size 0x{:08X})",
          action, key_.tiled() ? "tiled" : "linear", key_.scaled_resolve() ? "scaled " : "", key_.width(),
          key_.height(), key_.depth_or_array_size(), DimensionName(key_.dimension()),
          TextureFormatInfo(key_.format()).name, key_.mip_max_level() + 1, key_.packed_mips() ? "" : "un",
          key_.mip_max_level() != 0 ? "s" : "", key_.base_page() * 4096, key_.pitch_32() * 32, base_size(),
          key_.mip_page() * 4096, mips_size());
}

void TextureCache::Texture::OnRangeWritten(SharedMemory::Lock&, void* context, void*, uint64_t argument, bool) {
  Texture* texture = static_cast<Texture*>(context);
  if (argument == 1) {
    texture->mips_outdated_ = true;
    texture->mips_watch_ = nullptr;
    texture->outdated_.fetch_or(2, std::memory_order_acq_rel);
  } else {
    texture->base_outdated_ = true;
    texture->base_watch_ = nullptr;
    texture->outdated_.fetch_or(1, std::memory_order_acq_rel);
  }
  texture->cache_.texture_became_outdated_.store(1, std::memory_order_release);
}

bool TextureCache::Texture::CollectOutdatedRanges(bool& load_base, bool& load_mips,
                                                  std::vector<SharedMemory::Range>& ranges) {
  load_base = load_mips = false;
  const uint32_t bits = outdated_.load(std::memory_order_acquire);
  if (!bits) return false;
  {
    auto lock = thread::global_critical_region::Acquire();
    load_base = (bits & 1) && base_outdated_;
    load_mips = (bits & 2) && mips_outdated_;
  }
  if (!load_base && !load_mips) return false;
  if (load_base) ranges.push_back({key_.base_page() * 4096, AlignUp16(base_size())});
  if (load_mips) ranges.push_back({key_.mip_page() * 4096, AlignUp16(mips_size())});
  return true;
}

void TextureCache::Texture::RewatchOutdatedParts() {
  SharedMemory& memory = cache_.shared_memory_;
  if (base_outdated_) {
    base_outdated_ = false;
    base_watch_ = memory.WatchRange(key_.base_page() * 4096, base_size(), OnRangeWritten, this, nullptr, 0);
    outdated_.fetch_and(~1u, std::memory_order_acq_rel);
  }
  if (mips_outdated_) {
    mips_outdated_ = false;
    mips_watch_ = memory.WatchRange(key_.mip_page() * 4096, mips_size(), OnRangeWritten, this, nullptr, 1);
    outdated_.fetch_and(~2u, std::memory_order_acq_rel);
  }
}

// ---------------------------------------------------------------------------------------------
// The cache

TextureCache::TextureCache(const uint32_t* registers, SharedMemory& shared_memory, uint32_t draw_resolution_scale_x,
                           uint32_t draw_resolution_scale_y)
    : registers_(registers),
      shared_memory_(shared_memory),
      draw_resolution_scale_x_(std::max(draw_resolution_scale_x, 1u)),
      draw_resolution_scale_y_(std::max(draw_resolution_scale_y, 1u)) {
  if (IsDrawResolutionScaled()) {
    scaled_page_bits_.assign(kPageWordCount, 0);
    global_watch_ = shared_memory_.AddGlobalWatch(OnGlobalRangeWritten, this);
  }
}

TextureCache::~TextureCache() {
  ReleaseAllTextures(true);
  if (global_watch_) shared_memory_.RemoveGlobalWatch(global_watch_);
}

void TextureCache::ReleaseAllTextures(bool from_destructor) {
  ClearBindings(from_destructor);
  textures_.clear();
}

void TextureCache::ClearBindings(bool quiet) {
  uint32_t cleared = 0;
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    if (!bindings_[slot].key.is_valid()) continue;
    bindings_[slot] = SlotBinding{};
    cleared |= 1u << slot;
  }
  bindings_in_sync_ &= ~cleared;
  if (!quiet && cleared) OnBindingsChanged(cleared);
}

bool TextureCache::NeedsSeparateSignedTexture(const TextureKey&) const { return false; }
bool TextureCache::SupportsScaledResolve(const TextureKey&) const { return false; }
bool TextureCache::CommitScaledResolveMemory(uint32_t, uint32_t, uint32_t) { return false; }
bool TextureCache::LoadFromHostResolveCopy(Texture&, bool, bool) { return false; }
void TextureCache::OnBindingsChanged(uint32_t) {}

uint64_t TextureCache::QueryUptimeMillis() const {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

void TextureCache::OnSubmissionBegin(uint64_t submission) {
  current_submission_ = submission;
  current_submission_time_ = QueryUptimeMillis();
}

void TextureCache::AdjustHostMemoryUsage(uint64_t new_size, uint64_t old_size) {
  total_host_memory_usage_ = total_host_memory_usage_ + new_size - old_size;
}

void TextureCache::EvictUnused(uint64_t completed_submission) {
  const uint64_t now = QueryUptimeMillis();
  thread_local CachedSetting<int32_t> render_to_texture_limit, soft_limit, hard_limit, soft_lifetime;
  const uint32_t add = uint32_t(CachedInt32(render_to_texture_limit, "texture_cache_memory_limit_render_to_texture")) *
                       (draw_resolution_scale_x_ * draw_resolution_scale_y_ - 1);
  const uint32_t soft = uint32_t(CachedInt32(soft_limit, "texture_cache_memory_limit_soft")) + add;
  const uint32_t hard = uint32_t(CachedInt32(hard_limit, "texture_cache_memory_limit_hard")) + add;
  const uint64_t lifetime =
      uint64_t(std::max(0, CachedInt32(soft_lifetime, "texture_cache_memory_limit_soft_lifetime"))) * 1000;
  bool bindings_cleared = false;
  while (least_recently_used_) {
    const uint64_t usage_mb = (total_host_memory_usage_ + 0xFFFFF) >> 20;
    if (usage_mb <= soft && usage_mb <= hard) break;
    Texture* texture = least_recently_used_;
    if (texture->last_usage_submission_ > completed_submission) break;
    if (usage_mb <= hard && texture->last_usage_time_ + lifetime > now) break;
    if (!bindings_cleared) {
      ClearBindings(false);
      bindings_cleared = true;
    }
    const TextureKey key = texture->key_;  // the texture goes with its entry
    if (textures_.erase(key) == 0) break;
  }
}

TextureCache::Texture* TextureCache::LookUpOrCreateTexture(TextureKey key) {
  if (IsDrawResolutionScaled() && key.tiled() && SupportsScaledResolve(key)) {
    const GuestLayout layout = ComputeGuestLayout(key.dimension(), key.pitch_32(), key.width(), key.height(),
                                                  key.depth_or_array_size(), key.tiled(), key.format(),
                                                  key.packed_mips(), key.base_page() != 0, key.mip_max_level());
    const uint32_t base_size = layout.base.level_data_extent_bytes;
    const uint32_t mips_size = layout.mips_total_extent_bytes;
    if ((base_size && IsRangeScaled(key.base_page() * 4096, base_size)) ||
        (mips_size && IsRangeScaled(key.mip_page() * 4096, mips_size))) {
      key.set_scaled_resolve(true);
    }
  }
  bool base_dropped = false;
  while (true) {
    const uint32_t dimension = key.dimension();
    const uint64_t host_width = uint64_t(key.width()) * (key.scaled_resolve() ? draw_resolution_scale_x_ : 1);
    const uint64_t host_height = uint64_t(key.height()) * (key.scaled_resolve() ? draw_resolution_scale_y_ : 1);
    const uint32_t max_size = MaxHostWidthHeight(dimension);
    const bool size_fits = host_width <= max_size && host_height <= max_size;
    const bool depth_fits = key.depth_or_array_minus_1() < MaxHostDepthOrLayers(dimension);
    if (size_fits && depth_fits) break;
    if (key.scaled_resolve()) {
      key.set_scaled_resolve(false);
      continue;
    }
    // Drop the base level, once: the first mip level becomes the texture.
    if (base_dropped) return nullptr;
    if (size_fits && !depth_fits && dimension != kDimension3D) return nullptr;
    if (key.mip_page() == 0 || key.mip_max_level() == 0) return nullptr;
    if (key.width() == 1 && key.height() == 1 && (dimension != kDimension3D || key.depth_or_array_size() == 1)) {
      return nullptr;
    }
    const TextureFormatRecord& format = TextureFormatInfo(key.format());
    const uint32_t old_width = key.width();
    uint32_t row = std::max(1u, std::bit_ceil(old_width) / 2);
    row = (row + format.block_width - 1) / format.block_width * format.block_width;
    row = (row + 31) / 32 * 32;
    if (!key.tiled()) {
      const uint32_t bytes_per_block = std::max(1u, format.bytes_per_block());
      uint32_t blocks = row / format.block_width;
      const uint32_t bytes = (blocks * bytes_per_block + 255) / 256 * 256;
      blocks = bytes / bytes_per_block;
      row = blocks * format.block_width;
    }
    if (row > 16383) return nullptr;
    key.set_width_minus_1(std::max(1u, key.width() / 2) - 1);
    key.set_height_minus_1(std::max(1u, key.height() / 2) - 1);
    if (dimension == kDimension3D) key.set_depth_or_array_minus_1(std::max(1u, key.depth_or_array_size() / 2) - 1);
    key.set_base_page(key.mip_page());
    key.set_mip_page(0);
    key.set_packed_mips(false);
    key.set_mip_max_level(0);
    key.set_pitch_32(std::max(1u, row / 32));
    base_dropped = true;
  }
  auto found = textures_.find(key);
  if (found != textures_.end()) return found->second.get();
  std::unique_ptr<Texture> texture = CreateTexture(key);
  if (!texture) {
    key.LogAction("Failed to create");
    return nullptr;
  }
  Texture* created = texture.get();
  textures_.emplace(key, std::move(texture));
  created->LogAction("Created");
  return created;
}

bool TextureCache::FinishTextureLoad(const LoadRequest& request) {
  Texture* texture = request.texture;
  if (!texture || (!request.load_base && !request.load_mips)) return true;
  const TextureKey& key = texture->key();
  if (key.scaled_resolve()) {
    if (request.load_base && !CommitScaledResolveMemory(key.base_page() * 4096, texture->base_size(), 4)) return false;
    if (request.load_mips && !CommitScaledResolveMemory(key.mip_page() * 4096, texture->mips_size(), 4)) return false;
  }
  if (!UploadTextureData(*texture, request.load_base, request.load_mips)) return false;
  {
    auto lock = thread::global_critical_region::Acquire();
    texture->RewatchOutdatedParts();
  }
  texture->LogAction("Loaded");
  return true;
}

bool TextureCache::LoadTexture(Texture& texture) {
  bool load_base, load_mips;
  std::vector<SharedMemory::Range> ranges;
  if (!texture.CollectOutdatedRanges(load_base, load_mips, ranges)) return true;
  if (LoadFromHostResolveCopy(texture, load_base, load_mips)) {
    {
      auto lock = thread::global_critical_region::Acquire();
      texture.RewatchOutdatedParts();
    }
    texture.LogAction("Loaded from a host resolve copy");
    return true;
  }
  if (!shared_memory_.RequestRanges(ranges.data(), uint32_t(ranges.size()))) return false;
  return FinishTextureLoad({&texture, load_base, load_mips});
}

void TextureCache::PrepareTextures(uint32_t used_slot_mask) {
  if (texture_became_outdated_.exchange(0, std::memory_order_acq_rel)) ClearBindings(false);
  pending_loads_.clear();
  pending_ranges_.clear();
  auto collect = [&](Texture* texture) {
    if (!texture) return;
    for (const LoadRequest& request : pending_loads_) {
      if (request.texture == texture) return;
    }
    bool load_base, load_mips;
    const size_t ranges_before = pending_ranges_.size();
    if (!texture->CollectOutdatedRanges(load_base, load_mips, pending_ranges_)) return;
    if (LoadFromHostResolveCopy(*texture, load_base, load_mips)) {
      pending_ranges_.resize(ranges_before);
      {
        auto lock = thread::global_critical_region::Acquire();
        texture->RewatchOutdatedParts();
      }
      texture->LogAction("Loaded from a host resolve copy");
      return;
    }
    pending_loads_.push_back({texture, load_base, load_mips});
  };

  uint32_t changed = 0;
  uint32_t to_evaluate = used_slot_mask & ~bindings_in_sync_;
  while (to_evaluate) {
    const uint32_t slot = uint32_t(std::countr_zero(to_evaluate));
    to_evaluate &= to_evaluate - 1;
    SlotBinding& binding = bindings_[slot];
    const SlotBinding old = binding;
    FetchConstant fetch;
    std::copy_n(registers_ + reg::kShaderConstantFetch00_0 + 6 * slot, 6, fetch.begin());
    uint8_t signs = 0;
    BindingInfoFromFetchConstant(fetch, binding.key, &signs);
    binding.swizzled_signs = signs;
    bindings_in_sync_ |= 1u << slot;
    if (!binding.key.is_valid()) {
      if (old.key.is_valid()) changed |= 1u << slot;
      binding = SlotBinding{};
      continue;
    }
    binding.host_swizzle = CombineSwizzles(Bits(fetch[3], 1, 12), HostSwizzleForKey(binding.key));
    const bool key_changed = binding.key != old.key;
    if (key_changed || binding.host_swizzle != old.host_swizzle ||
        AnyNotSigned(signs) != AnyNotSigned(old.swizzled_signs) || AnySigned(signs) != AnySigned(old.swizzled_signs)) {
      changed |= 1u << slot;
    }
    if (NeedsSeparateSignedTexture(binding.key)) {
      if (AnyNotSigned(signs)) {
        if (key_changed || !AnyNotSigned(old.swizzled_signs)) {
          binding.texture = LookUpOrCreateTexture(binding.key);
          collect(binding.texture);
        }
      } else {
        binding.texture = nullptr;
      }
      if (AnySigned(signs)) {
        if (key_changed || !AnySigned(old.swizzled_signs)) {
          TextureKey signed_key = binding.key;
          signed_key.set_signed_separate(true);
          binding.texture_signed = LookUpOrCreateTexture(signed_key);
          collect(binding.texture_signed);
        }
      } else {
        binding.texture_signed = nullptr;
      }
    } else {
      binding.texture_signed = nullptr;
      if (key_changed) {
        binding.texture = LookUpOrCreateTexture(binding.key);
        collect(binding.texture);
      }
    }
  }

  bool requested = true;
  if (!pending_ranges_.empty()) {
    requested = shared_memory_.RequestRanges(pending_ranges_.data(), uint32_t(pending_ranges_.size()));
  }
  for (const LoadRequest& request : pending_loads_) {
    if (requested) {
      FinishTextureLoad(request);
    } else {
      LoadTexture(*request.texture);
    }
  }
  if (changed) OnBindingsChanged(changed);
}

// ---------------------------------------------------------------------------------------------
// Scaled-resolve pages

void TextureCache::MarkResolvedRange(uint32_t start, uint32_t length) {
  if (length == 0) return;
  start &= SharedMemory::kBufferSize - 1;
  length = std::min(length, SharedMemory::kBufferSize - start);
  if (IsDrawResolutionScaled()) {
    auto lock = thread::global_critical_region::Acquire();
    const uint32_t first_page = start >> 12;
    const uint32_t last_page = (start + length - 1) >> 12;
    for (uint32_t page = first_page; page <= last_page; ++page) {
      scaled_page_bits_[page / 32] |= 1u << (page % 32);
      scaled_block_bits_[page / 32 / 64] |= uint64_t(1) << ((page / 32) % 64);
    }
  }
  shared_memory_.MarkGpuWritten(start, length);
}

bool TextureCache::IsRangeScaled(uint32_t start, uint32_t length) const {
  if (!IsDrawResolutionScaled()) return false;
  start = std::min(start, SharedMemory::kBufferSize);
  length = std::min(length, SharedMemory::kBufferSize - start);
  if (length == 0) return false;
  auto lock = thread::global_critical_region::Acquire();
  const uint32_t first_page = start >> 12;
  const uint32_t last_page = (start + length - 1) >> 12;
  for (uint32_t block = first_page / 32; block <= last_page / 32; ++block) {
    if (!(scaled_block_bits_[block / 64] >> (block % 64) & 1)) continue;
    uint32_t mask = ~0u;
    if (block == first_page / 32) mask &= ~0u << (first_page % 32);
    if (block == last_page / 32) mask &= ~0u >> (31 - last_page % 32);
    if (scaled_page_bits_[block] & mask) return true;
  }
  return false;
}

void TextureCache::OnGlobalRangeWritten(SharedMemory::Lock&, void* context, uint32_t first, uint32_t last,
                                        bool invalidated_by_gpu) {
  if (invalidated_by_gpu) return;
  TextureCache* cache = static_cast<TextureCache*>(context);
  if (cache->scaled_page_bits_.empty()) return;
  thread_local CachedSetting<bool> pre_mask_setting;
  const bool pre_mask = CachedBool(pre_mask_setting, "pre_mask_resolve_l2_block");
  last = std::min(last, SharedMemory::kBufferSize - 1);
  if (first > last) return;
  const uint32_t first_page = first >> 12, last_page = last >> 12;
  const uint32_t first_block = first_page / 32, last_block = last_page / 32;
  for (uint32_t word = first_block / 64; word <= last_block / 64; ++word) {
    uint64_t blocks = cache->scaled_block_bits_[word];
    if (pre_mask) {
      const uint32_t low = word == first_block / 64 ? first_block % 64 : 0;
      const uint32_t high = word == last_block / 64 ? last_block % 64 : 63;
      blocks &= (~uint64_t(0) << low) & (~uint64_t(0) >> (63 - high));
    }
    while (blocks) {
      const uint32_t bit = uint32_t(std::countr_zero(blocks));
      blocks &= blocks - 1;
      const uint32_t block = word * 64 + bit;
      uint32_t keep = 0;
      if (block == first_block) keep |= (1u << (first_page % 32)) - 1;
      if (block == last_block && last_page % 32 != 31) keep |= ~0u << (last_page % 32 + 1);
      uint32_t& pages = cache->scaled_page_bits_[block];
      pages &= keep;
      if (!pages) cache->scaled_block_bits_[word] &= ~(uint64_t(1) << bit);
    }
  }
}

bool TextureCache::ReadConfiguredResolutionScale(uint32_t& x, uint32_t& y) {
  int32_t sx = cvar::QueryInt32("draw_resolution_scale_x", 1);
  int32_t sy = cvar::QueryInt32("draw_resolution_scale_y", 1);
  if (cvar::QuerySource("resolution_scale").value_or(cvar::Source::kDefault) != cvar::Source::kDefault) {
    const int32_t both = cvar::QueryInt32("resolution_scale", 1);
    if (cvar::QuerySource("draw_resolution_scale_x").value_or(cvar::Source::kDefault) == cvar::Source::kDefault) {
      sx = both;
    }
    if (cvar::QuerySource("draw_resolution_scale_y").value_or(cvar::Source::kDefault) == cvar::Source::kDefault) {
      sy = both;
    }
  }
  x = sx < 2 ? 1 : uint32_t(std::min(sx, 7));
  y = sy < 2 ? 1 : uint32_t(std::min(sy, 7));
  return sx <= 7 && sy <= 7;
}

}  // namespace kit::graphics
