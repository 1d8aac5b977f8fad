// Resolve destinations kept on the host, their watches over guest memory and their release.

#include "targets/resolved_textures.h"

#include <xxhash.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "device/render_device.h"
#include "device/texture.h"
#include "guest_memory.h"
#include "kit/graphics/texture_format.h"
#include "kit/logging.h"
#include "targets/render_targets.h"

namespace brevane {
namespace {

using gfx::TextureFormat;

// A render-target view of one array slice.
std::shared_ptr<gfx::TextureView> SliceRenderView(gfx::Texture& texture, uint32_t slice) {
  gfx::TextureViewDesc desc;
  desc.view_type = gfx::TextureViewType::kRenderTarget;
  desc.dimension = gfx::TextureType::k2DArray;
  desc.first_slice = slice;
  desc.slice_count = 1;
  return texture.CreateView(desc);
}

}  // namespace

TextureFormat HostTextureFormat(uint32_t guest_format) {
  switch (guest_format) {
    case 2: return TextureFormat::kR8Unorm;
    case 3: case 4: case 6: case 15: case 50: return TextureFormat::kRGBA8Unorm;
    case 7: case 54: return TextureFormat::kRGB10A2Unorm;
    case 10: return TextureFormat::kRG8Unorm;
    case 16: case 17: return TextureFormat::kR11G11B10Float;
    case 22: case 23: case 36: return TextureFormat::kR32Float;
    case 24: return TextureFormat::kR16Unorm;
    case 25: return TextureFormat::kRG16Unorm;
    case 26: return TextureFormat::kRGBA16Unorm;
    case 27: case 30: return TextureFormat::kR16Float;
    case 28: case 31: return TextureFormat::kRG16Float;
    case 29: case 32: return TextureFormat::kRGBA16Float;
    case 37: return TextureFormat::kRG32Float;
    case 38: return TextureFormat::kRGBA32Float;
    default: return TextureFormat::kUnknown;
  }
}

bool ResolvableFormat(uint32_t guest_format) {
  return kit::graphics::TextureFormatInfo(guest_format).block_height == 1;
}

gfx::TextureView* ResolvedTexture::SliceView(uint32_t slice) {
  if (!texture || slice >= slices) return nullptr;
  if (slice_views.size() < slices) slice_views.resize(slices);
  if (!slice_views[slice]) slice_views[slice] = SliceRenderView(*texture, slice);
  return slice_views[slice].get();
}

gfx::TextureView* ResolvedTexture::PackedSliceView(gfx::RenderDevice& device, uint32_t slice) {
  if (!texture || cube || slice >= slices) return nullptr;
  if (!packed) {
    gfx::TextureDesc desc;
    desc.name = fmt::format("Brevane resolve packed {}x{}x{}", host_width, host_height, slices);
    desc.type = gfx::TextureType::k2DArray;
    desc.width = host_width;
    desc.height = host_height;
    desc.depth_or_array_size = slices;
    desc.format = TextureFormat::kRGBA8Unorm;
    desc.bind_flags = gfx::BindFlags::kShaderResource | gfx::BindFlags::kRenderTarget;
    packed = device.CreateTexture(desc);
    if (!packed) return nullptr;
    if (gfx::TextureView* view = packed->GetDefaultView(gfx::TextureViewType::kShaderResource)) {
      packed_view = view->Ref();
    }
    packed_slice_views.assign(slices, nullptr);
  }
  if (!packed_slice_views[slice]) packed_slice_views[slice] = SliceRenderView(*packed, slice);
  return packed_slice_views[slice].get();
}

ResolvedTextures::ResolvedTextures() = default;

ResolvedTextures::~ResolvedTextures() {
  if (hooks_ && callback_handle_) hooks_->UnregisterPhysicalMemoryInvalidationCallback(callback_handle_);
}

void ResolvedTextures::Initialize(gfx::RenderDevice& device, std::pair<float, float> render_scale,
                                  std::pair<float, float> shadow_scale) {
  device_ = &device;
  render_scale_ = render_scale;
  shadow_scale_ = shadow_scale;
}

void ResolvedTextures::SetGuestMemory(GuestMemory* memory, kit::graphics::SharedMemory::MemoryHooks* hooks,
                                      const uint8_t* physical) {
  if (hooks_ && callback_handle_) hooks_->UnregisterPhysicalMemoryInvalidationCallback(callback_handle_);
  callback_handle_ = nullptr;
  guest_memory_ = memory;
  hooks_ = hooks;
  physical_ = physical;
  if (hooks_) callback_handle_ = hooks_->RegisterPhysicalMemoryInvalidationCallback(OnGuestMemoryInvalidated, this);
}

kit::graphics::SharedMemory::InvalidatedRange ResolvedTextures::OnGuestMemoryInvalidated(void* context, uint32_t start,
                                                                                        uint32_t length, bool exact) {
  auto* self = static_cast<ResolvedTextures*>(context);
  if (length != 0) {
    std::lock_guard lock(self->mutex_);
    const PendingRange range{start, uint32_t(std::min<uint64_t>(uint64_t(start) + length - 1, 0xFFFFFFFFu)), !exact};
    if (!self->pending_.empty()) {
      PendingRange& last = self->pending_.back();
      if (last.cpu_write == range.cpu_write && uint64_t(last.last) + 1 >= range.first &&
          uint64_t(range.first) + length >= last.first) {
        last.first = std::min(last.first, range.first);
        last.last = std::max(last.last, range.last);
        self->pending_flag_ = true;
        return {0, 0xFFFFFFFF};
      }
    }
    self->pending_.push_back(range);
    self->pending_flag_ = true;
  }
  return {0, 0xFFFFFFFF};
}

std::vector<ResolvedTextures::PendingRange> ResolvedTextures::PendingRanges() {
  std::lock_guard lock(mutex_);
  return pending_;
}

uint64_t ResolvedTextures::HashGuest(uint32_t address, uint32_t length) const {
  return XXH3_64bits(physical_ + address, length);
}

void ResolvedTextures::Invalidate(ResolvedTexture& texture, const PendingRange& range, const char* reason) {
  texture.invalid = true;
  ++change_generation_;
  ++counters_.invalidated;
  events_[texture.guest_address] = {texture.guest_width, texture.guest_height, texture.guest_format,
                                    texture.last_resolve_frame, frame_counter_, 0, false};
  invalidated_log_.Log(spdlog::level::info,
                       "[brevane] resolve target {:#x} {}x{}x{} guest format {} invalidated: guest memory {:#x}-{:#x} "
                       "{}, {} frames after its last resolve",
                       texture.guest_address, texture.guest_width, texture.guest_height, texture.slices,
                       texture.guest_format, range.first, range.last, reason,
                       frame_counter_ - texture.last_resolve_frame);
}

void ResolvedTextures::ApplyInvalidations() {
  {
    std::lock_guard lock(mutex_);
    if (!pending_flag_) return;
    std::swap(pending_, working_);
    pending_flag_ = false;
  }
  for (auto& [key, texture] : textures_) {
    if (!texture.texture || texture.invalid || texture.watched_length == 0) continue;
    const uint64_t first = texture.guest_address;
    const uint64_t last = first + texture.watched_length - 1;
    const PendingRange* exact_range = nullptr;
    const PendingRange* cpu_range = nullptr;
    for (const PendingRange& range : working_) {
      if (range.last < first || range.first > last) continue;
      if (range.cpu_write) {
        cpu_range = &range;
        break;
      }
      if (!exact_range) exact_range = &range;
    }
    if (cpu_range) {
      Invalidate(texture, *cpu_range, "written by the CPU");
    } else if (exact_range) {
      if (!physical_ || HashGuest(texture.guest_address, texture.watched_length) != texture.content_hash) {
        Invalidate(texture, *exact_range, "allocated, released or read into with new data");
      } else {
        ++counters_.kept;
        if (guest_memory_) guest_memory_->WatchResolved(texture.guest_address, texture.watched_length);
        texture.watched = true;
        kept_log_.Log(spdlog::level::info,
                      "[brevane] resolve target {:#x} {}x{}x{} guest format {} kept: guest memory {:#x}-{:#x} "
                      "allocated, released or reprotected with its data unchanged, {} frames after its last resolve",
                      texture.guest_address, texture.guest_width, texture.guest_height, texture.slices,
                      texture.guest_format, exact_range->first, exact_range->last,
                      frame_counter_ - texture.last_resolve_frame);
      }
    }
  }
  working_.clear();
}

ResolvedTexture* ResolvedTextures::GetOrCreate(uint32_t address, uint32_t format, uint32_t width, uint32_t height,
                                               uint32_t depth, bool cube, bool shadow, bool native) {
  ApplyInvalidations();
  ResolvedTextureKey key{address, format & 63, width, height, cube ? 6u : std::max(1u, depth), cube, shadow, native};
  auto [it, inserted] = textures_.try_emplace(key);
  ResolvedTexture& record = it->second;
  if (!inserted) return record.texture ? &record : nullptr;
  record.last_use_frame = frame_counter_;
  ++change_generation_;
  const TextureFormat host = HostTextureFormat(key.format);
  if (host == TextureFormat::kUnknown) {
    KIT_LOG_CORE(spdlog::level::warn, "[brevane] resolve to texture format {} not supported", key.format);
    return nullptr;
  }
  if (!device_) return nullptr;
  const std::pair<float, float> scale = shadow ? shadow_scale_ : native ? std::pair(1.0f, 1.0f) : render_scale_;
  gfx::TextureDesc desc;
  desc.name = fmt::format("Brevane resolve {}{}x{}x{} at {}{}", cube ? "cube " : "", width, height, key.depth, address,
                          shadow ? " shadow" : native ? " native" : "");
  desc.type = cube ? gfx::TextureType::kCube : gfx::TextureType::k2DArray;
  desc.width = ScaledSize(scale.first, width);
  desc.height = ScaledSize(scale.second, height);
  desc.depth_or_array_size = key.depth;
  desc.format = host;
  desc.bind_flags = gfx::BindFlags::kShaderResource | gfx::BindFlags::kRenderTarget;
  record.texture = device_->CreateTexture(desc);
  if (!record.texture) return nullptr;
  if (gfx::TextureView* whole = record.texture->GetDefaultView(gfx::TextureViewType::kShaderResource)) {
    record.view_whole = whole->Ref();
  }
  if (!cube) {
    gfx::TextureViewDesc view;
    view.dimension = gfx::TextureType::k2D;
    view.first_slice = 0;
    view.slice_count = 1;
    record.view_2d = record.texture->CreateView(view);
  }
  record.host_width = desc.width;
  record.host_height = desc.height;
  record.slices = key.depth;
  record.guest_width = width;
  record.guest_height = height;
  record.guest_format = key.format;
  record.scale_x = scale.first;
  record.scale_y = scale.second;
  record.shadow = shadow;
  record.native = native;
  record.cube = cube;
  record.host_format = host;
  record.guest_address = address;
  KIT_LOG_CORE(spdlog::level::info, "[brevane] new resolve target: {:#x} {}x{}x{}{}{} guest format {} ({}x{} on the host)",
               address, width, height, key.depth, cube ? " cube" : "",
               shadow ? " (shadow map)" : native ? " (native: a reduced copy of the screen, D127)" : "", key.format,
               desc.width, desc.height);
  return &record;
}

void ResolvedTextures::NoteResolve(ResolvedTexture& texture, uint32_t guest_bytes) {
  ApplyInvalidations();
  texture.resolve_ordinal = ++resolve_counter_;
  texture.last_use_frame = texture.last_resolve_frame = frame_counter_;
  texture.resolved_once = true;
  texture.invalid = false;
  ++change_generation_;
  events_.erase(texture.guest_address);
  if (texture.watched && texture.watched_length == guest_bytes) return;
  texture.watched_length = guest_bytes;
  texture.watched = guest_memory_ != nullptr && guest_bytes != 0;
  if (texture.watched) {
    guest_memory_->WatchResolved(texture.guest_address, guest_bytes);
    if (physical_ && uint64_t(texture.guest_address) + guest_bytes <= kit::graphics::SharedMemory::kBufferSize) {
      texture.content_hash = HashGuest(texture.guest_address, guest_bytes);
    }
  }
}

ResolvedTexture* ResolvedTextures::FindAtKind(uint32_t address, bool cube) {
  ApplyInvalidations();
  ResolvedTexture* best = nullptr;
  for (auto it = textures_.lower_bound(ResolvedTextureKey{address, 0, 0, 0, 0, false, false, false});
       it != textures_.end() && it->first.address == address; ++it) {
    if (!it->second.texture || it->second.cube != cube) continue;
    if (!best || it->second.resolve_ordinal > best->resolve_ordinal) best = &it->second;
  }
  return best && !best->invalid ? best : nullptr;
}

ResolvedTexture* ResolvedTextures::FindAt(uint32_t address) {
  ApplyInvalidations();
  ResolvedTexture* best = nullptr;
  for (auto it = textures_.lower_bound(ResolvedTextureKey{address, 0, 0, 0, 0, false, false, false});
       it != textures_.end() && it->first.address == address; ++it) {
    if (!it->second.texture) continue;
    if (!best || it->second.resolve_ordinal > best->resolve_ordinal) best = &it->second;
  }
  return best && !best->invalid ? best : nullptr;
}

ResolvedTexture* ResolvedTextures::FindKey(const ResolvedTextureKey& key) {
  auto it = textures_.find(key);
  return it != textures_.end() && it->second.texture ? &it->second : nullptr;
}

void ResolvedTextures::NoteGuestRead(uint32_t address) {
  auto it = events_.find(address);
  if (it == events_.end()) return;
  ++counters_.fetches_of_resolved_memory;
  ResolveEvent& event = it->second;
  if (event.reported) return;
  event.reported = true;
  reads_log_.Log(spdlog::level::info,
                 "[brevane] a draw reads guest memory at {:#x}, where a resolve wrote a {}x{} texture of guest format "
                 "{}: {} {} frames ago, {} frames after its last resolve; it reads what guest memory holds there "
                 "instead",
                 address, event.width, event.height, event.format, event.kind == 0 ? "invalidated" : "freed unused",
                 frame_counter_ - event.frame, event.frame - event.last_resolve_frame);
}

uint64_t ResolvedTextures::RecordBytes(const ResolvedTexture& texture) {
  uint64_t bytes = texture.texture ? TextureMemoryBytes(texture.texture->desc()) : 0;
  if (texture.packed) bytes += TextureMemoryBytes(texture.packed->desc());
  return bytes;
}

std::pair<uint32_t, uint64_t> ResolvedTextures::FreeUnused(uint64_t frames, uint64_t budget_bytes) {
  ++frame_counter_;
  if (frame_counter_ % 600 != 0) return {0, 0};
  uint64_t total = MemoryBytes();
  std::vector<std::map<ResolvedTextureKey, ResolvedTexture>::iterator> candidates;
  for (auto it = textures_.begin(); it != textures_.end(); ++it) {
    if (it->second.texture && it->second.last_use_frame + frames < frame_counter_) candidates.push_back(it);
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    if (a->second.invalid != b->second.invalid) return a->second.invalid;
    return a->second.last_use_frame < b->second.last_use_frame;
  });
  uint32_t count = 0;
  uint64_t bytes = 0;
  for (auto it : candidates) {
    ResolvedTexture& texture = it->second;
    if (!texture.invalid && total <= budget_bytes) break;
    if (texture.resolved_once) {
      events_[texture.guest_address] = {texture.guest_width, texture.guest_height, texture.guest_format,
                                        texture.last_resolve_frame, frame_counter_, 1, false};
    }
    const uint64_t size = RecordBytes(texture);
    total -= std::min(total, size);
    textures_.erase(it);
    ++count;
    bytes += size;
  }
  if (count) ++change_generation_;
  return {count, bytes};
}

uint64_t ResolvedTextures::MemoryBytes() const {
  uint64_t bytes = 0;
  for (const auto& [key, texture] : textures_) bytes += RecordBytes(texture);
  return bytes;
}

}  // namespace brevane
