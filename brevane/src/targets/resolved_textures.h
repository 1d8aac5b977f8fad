#pragma once
// Host textures that stand for resolve destinations. The renderer never writes guest memory: a
// resolve copies into a host texture kept per destination (address, format, size, class), and
// draws that fetch the same guest address get that texture. Each texture watches its guest
// range: a CPU write there invalidates it, and an allocation, release or file read over it only
// when the bytes really changed (a content hash decides). Textures unused for a minute are
// freed when invalid or when all of them together pass the memory budget.
//
//   textures.SetGuestMemory(&guest_memory, hooks, physical);
//   ResolvedTexture* target = textures.GetOrCreate(address, format, w, h, depth, cube, shadow, native);
//   ... copy into target->SliceView(slice) ...
//   textures.NoteResolve(*target, guest_bytes);
//   ResolvedTexture* fetched = textures.FindAt(address);  // for a draw's texture fetch

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kit/graphics/shared_memory.h"
#include "state/capped_log.h"

namespace brevane::gfx {
class RenderDevice;
class Texture;
class TextureView;
enum class TextureFormat : uint16_t;
}  // namespace brevane::gfx

namespace brevane {

class GuestMemory;

// The host format of a resolve destination's guest format; kUnknown when not supported.
gfx::TextureFormat HostTextureFormat(uint32_t guest_format);
// Whether resolves can stand for textures of the format (blocks one texel high).
bool ResolvableFormat(uint32_t guest_format);

struct ResolvedTextureKey {
  uint32_t address = 0;
  uint32_t format = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  bool cube = false;
  bool shadow = false;
  bool native = false;
  auto Tie() const { return std::tie(address, format, width, height, depth, cube, shadow, native); }
  bool operator<(const ResolvedTextureKey& other) const { return Tie() < other.Tie(); }
};

class ResolvedTexture {
 public:
  // The render-target view of one slice; null without a texture or for a slice out of range.
  gfx::TextureView* SliceView(uint32_t slice);
  // The packed words texture's render-target view of a slice (made on first use); null for cubes.
  gfx::TextureView* PackedSliceView(gfx::RenderDevice& device, uint32_t slice);

  std::shared_ptr<gfx::Texture> texture;
  std::shared_ptr<gfx::TextureView> view_2d;     // slice 0, not for cubes
  std::shared_ptr<gfx::TextureView> view_whole;  // every slice
  std::vector<std::shared_ptr<gfx::TextureView>> slice_views;
  uint32_t host_width = 0, host_height = 0, slices = 1;
  uint32_t guest_width = 0, guest_height = 0, guest_format = 0;
  float scale_x = 1.0f, scale_y = 1.0f;
  bool shadow = false, native = false, cube = false;
  gfx::TextureFormat host_format{};
  uint32_t guest_address = 0;
  uint32_t watched_length = 0;
  bool invalid = false;
  bool watched = false;
  uint64_t resolve_ordinal = 0;
  uint64_t last_use_frame = 0;
  uint64_t last_resolve_frame = 0;
  bool resolved_once = false;
  uint64_t content_hash = 0;
  bool read_as_words = false;
  bool words_written = false;
  std::shared_ptr<gfx::Texture> packed;
  std::shared_ptr<gfx::TextureView> packed_view;
  std::vector<std::shared_ptr<gfx::TextureView>> packed_slice_views;
};

class ResolvedTextures {
 public:
  struct Counters {
    uint32_t invalidated = 0;
    uint32_t kept = 0;
    uint32_t fetches_of_resolved_memory = 0;
  };

  ResolvedTextures();
  ~ResolvedTextures();
  ResolvedTextures(const ResolvedTextures&) = delete;
  ResolvedTextures& operator=(const ResolvedTextures&) = delete;

  void Initialize(gfx::RenderDevice& device, std::pair<float, float> render_scale,
                  std::pair<float, float> shadow_scale);
  // Watches guest memory through `hooks` (may be null); `physical` is guest physical address 0.
  void SetGuestMemory(GuestMemory* memory, kit::graphics::SharedMemory::MemoryHooks* hooks,
                      const uint8_t* physical);
  static kit::graphics::SharedMemory::InvalidatedRange OnGuestMemoryInvalidated(void* context, uint32_t start,
                                                                                uint32_t length, bool exact);
  void ApplyInvalidations();

  ResolvedTexture* GetOrCreate(uint32_t address, uint32_t format, uint32_t width, uint32_t height, uint32_t depth,
                               bool cube, bool shadow, bool native);
  void NoteResolve(ResolvedTexture& texture, uint32_t guest_bytes);
  ResolvedTexture* FindAt(uint32_t address);
  ResolvedTexture* FindAtKind(uint32_t address, bool cube);
  ResolvedTexture* FindKey(const ResolvedTextureKey& key);
  void NoteGuestRead(uint32_t address);
  std::pair<uint32_t, uint64_t> FreeUnused(uint64_t frames, uint64_t budget_bytes);

  uint64_t MemoryBytes() const;
  size_t count() const { return textures_.size(); }
  Counters TakeCounters() { return std::exchange(counters_, Counters{}); }
  uint64_t change_generation() const { return change_generation_; }
  uint64_t frame_counter() const { return frame_counter_; }
  // The pending ranges (first, last, CPU write), for tests.
  struct PendingRange {
    uint32_t first;
    uint32_t last;
    bool cpu_write;
    bool operator==(const PendingRange&) const = default;
  };
  std::vector<PendingRange> PendingRanges();

 private:
  struct ResolveEvent {
    uint32_t width = 0, height = 0, format = 0;
    uint64_t last_resolve_frame = 0;
    uint64_t frame = 0;
    uint8_t kind = 0;  // 0 invalidated, 1 freed unused
    bool reported = false;
  };
  void Invalidate(ResolvedTexture& texture, const PendingRange& range, const char* reason);
  uint64_t HashGuest(uint32_t address, uint32_t length) const;
  static uint64_t RecordBytes(const ResolvedTexture& texture);

  gfx::RenderDevice* device_ = nullptr;
  GuestMemory* guest_memory_ = nullptr;
  kit::graphics::SharedMemory::MemoryHooks* hooks_ = nullptr;
  const uint8_t* physical_ = nullptr;
  void* callback_handle_ = nullptr;
  uint64_t frame_counter_ = 0;
  uint64_t resolve_counter_ = 0;
  std::pair<float, float> render_scale_{1.0f, 1.0f};
  std::pair<float, float> shadow_scale_{1.0f, 1.0f};
  std::map<ResolvedTextureKey, ResolvedTexture> textures_;
  std::mutex mutex_;
  std::vector<PendingRange> pending_;
  std::vector<PendingRange> working_;
  bool pending_flag_ = false;
  std::map<uint32_t, ResolveEvent> events_;
  uint64_t change_generation_ = 0;
  Counters counters_;
  CappedMessage kept_log_, invalidated_log_, reads_log_;
};

}  // namespace brevane
