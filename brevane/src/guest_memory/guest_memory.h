#pragma once
// The renderer's mirror of guest physical memory: one 512 MB GPU buffer at the same offsets as
// the guest's physical addresses, from which shaders fetch vertices, indices and texture data.
//
// Beyond the base's watched pages it handles pages the game rewrites almost every frame: after
// eight quick re-listings such a page is left unwatched and compared at each use (with a copy
// kept on the CPU, or by hash), and copied only when it changed. Pages uploaded through the
// hashed path are not copied again when rewritten with the same bytes.
//
//   GuestMemory memory(hooks, physical, page_size, device, context);
//   if (!memory.Initialize()) ...;
//   memory.RequestRange(address, length);  // then MakeReadable(context) before the GPU reads
//   memory.AdvanceFrame();                 // once per frame end

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "kit/graphics/shared_memory.h"

namespace brevane::gfx {
class Buffer;
class BufferView;
class DeviceContext;
class RenderDevice;
}  // namespace brevane::gfx

namespace brevane {

class GuestMemory : public kit::graphics::SharedMemory {
 public:
  static constexpr uint32_t kCopyUnit = 0x10000;  // the CPU copy is committed in 64 KB units
  static constexpr uint32_t kCopyUnitCount = kBufferSize / kCopyUnit;
  static constexpr uint32_t kRewriteThreshold = 8;  // listings in a row that unwatch a page
  static constexpr uint32_t kBaseRewriteWindow = 16;  // frames, at 60 frames a second
  static constexpr uint32_t kBaseKeepTime = 120;
  static constexpr double kBaseFrameMs = 16.666666666666668;
  static constexpr uint64_t kUploadPiece = 1u << 20;  // bytes per update of the mirror

  enum class PageState : uint8_t { kWatched = 0, kUnwatched = 1, kPinned = 2 };
  struct PageRecord {
    uint32_t rewrite_stamp = 0;  // frame + 1 of the last listing while watched; 0 none
    uint32_t last_changed = 0;
    uint8_t rewrite_count = 0;
    PageState state = PageState::kWatched;
  };

  // `physical_memory` is the host address of guest physical address 0 (512 MB readable);
  // `hooks` may be null.
  GuestMemory(MemoryHooks* hooks, const uint8_t* physical_memory, uint32_t page_size, gfx::RenderDevice& device,
              gfx::DeviceContext& context);
  ~GuestMemory() override;

  // False only when the mirror buffer cannot be created.
  bool Initialize();

  // Writes data saved earlier by the capture side into the mirror. False, doing nothing, for an
  // empty or out-of-range write or when guest memory already holds exactly these bytes.
  bool UploadAhead(gfx::DeviceContext& context, uint32_t address, const void* data, uint32_t length);
  // Pins the pages behind a resolve target: always watched, valid as written by the GPU.
  void WatchResolved(uint32_t address, uint32_t length);
  // Moves the mirror into the states its readers need, once after any number of uploads.
  void MakeReadable(gfx::DeviceContext& context);
  // Per-frame update of the windows and settings; the overload takes the time in ns.
  void AdvanceFrame();
  void AdvanceFrame(uint64_t now_ns);

  // The draw path marks each draw's requests as one pass, so an unwatched page is compared once.
  void BeginRequestPass() {
    ++request_pass_;
    pass_deduplication_ = true;
  }
  void EndRequestPass() { pass_deduplication_ = false; }
  // Raised by guest textures around their requests: pages they reach become pinned.
  void RaiseTextureRequestDepth() { ++texture_request_depth_; }
  void LowerTextureRequestDepth() { --texture_request_depth_; }

  struct Counters {
    uint64_t copied_bytes = 0;
    uint64_t unchanged_bytes = 0;
    uint32_t buffer_copies = 0;
    uint64_t compared_bytes = 0;
  };
  // Reads and zeroes the per-draw counters.
  Counters TakeCounters();
  uint64_t upload_generation() const { return upload_generation_; }
  uint32_t unwatched_page_count() const { return unwatched_count_; }
  uint64_t committed_bytes() const { return committed_bytes_; }
  bool compares_with_copy() const { return compare_with_copy_; }
  uint32_t frame_counter() const { return frame_counter_; }
  uint32_t rewrite_window() const { return rewrite_window_; }
  uint32_t keep_time() const { return keep_time_; }
  const PageRecord& page_record(uint32_t page) const { return records_[page]; }

  gfx::Buffer* buffer() const { return buffer_.get(); }
  gfx::BufferView* shader_resource_view() const { return srv_.get(); }
  gfx::BufferView* unordered_access_view() const { return uav_.get(); }

  // For tests: pretends that the copy's address space could not be reserved.
  void DisableCpuCopyForTesting();

 protected:
  bool UploadInvalidRuns(std::span<const PageRun> runs) override;

 private:
  bool UploadUnwatched(uint32_t first_page, uint32_t page_count);
  void UploadHashed(uint32_t first_page, uint32_t page_count);
  void UpdateMirror(gfx::DeviceContext& context, uint64_t offset, uint64_t bytes, const uint8_t* data);
  void CountCopy(uint64_t bytes);
  void ReleaseCpuCopy();
  void ForgetPage(uint32_t page);  // hash, copy-match bit and request pass
  bool CopyMatches(uint32_t page) const { return (copy_match_[page / 64] >> (page % 64)) & 1; }
  void SetCopyMatch(uint32_t page, bool match);
  void Unwatch(uint32_t page, PageRecord& record);
  void Rewatch(uint32_t page, PageRecord& record);
  uint32_t page_size() const { return 1u << page_shift(); }
  static void MapAhead(const uint8_t* physical_memory, std::atomic<bool>* stop);

  const uint8_t* physical_memory_;
  gfx::RenderDevice& device_;
  gfx::DeviceContext& context_;

  std::vector<PageRecord> records_;
  std::vector<uint32_t> request_passes_;
  uint32_t request_pass_ = 0;
  bool pass_deduplication_ = false;
  uint32_t frame_counter_ = 0;
  uint32_t rewrite_window_ = kBaseRewriteWindow;
  uint32_t keep_time_ = kBaseKeepTime;
  double average_frame_ms_ = kBaseFrameMs;
  uint64_t last_frame_ns_ = 0;
  int32_t texture_request_depth_ = 0;
  bool unwatching_enabled_ = true;
  uint32_t unwatched_count_ = 0;

  std::shared_ptr<gfx::Buffer> buffer_;
  std::shared_ptr<gfx::BufferView> srv_;
  std::shared_ptr<gfx::BufferView> uav_;
  std::vector<uint64_t> page_hashes_;
  std::vector<uint8_t> staging_;

  uint8_t* cpu_copy_ = nullptr;  // reserved address space, committed in 64 KB units
  std::vector<uint64_t> committed_units_;
  std::vector<uint64_t> copy_match_;
  uint64_t committed_bytes_ = 0;
  bool compare_with_copy_ = false;

  std::thread map_ahead_;
  std::atomic<bool> stop_map_ahead_{false};

  Counters counters_;
  uint64_t upload_generation_ = 0;
  bool buffer_ready_ = false;
};

namespace config {
bool* UnwatchRewritten();   // brevane_unwatch_rewritten
bool* MapGuestMemory();     // brevane_map_guest_memory
bool* CompareUnwatched();   // brevane_compare_unwatched
}  // namespace config

}  // namespace brevane
