#pragma once
// The executor: runs the command records the capture side queued, one at a time and in queue
// order, on the renderer's thread or inline on the game's render thread. It keeps the renderer's
// copy of the GPU registers, turns the guest surfaces that draws, clears and resolves name into
// host render targets, copies resolves into resolved textures, draws the front buffer into the
// output at Present and ends frames (unused targets freed, statistics every 600 frames).
//
//   Executor executor(device, context, settings);
//   executor.Initialize();
//   Executor::SetCurrent(&executor);
//   queue.Start(threaded, ExecuteCommand, nullptr);   // or ExecuteCommand(&command) inline

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "blitter.h"
#include "renderer/command.h"
#include "targets/render_targets.h"
#include "targets/resolved_textures.h"

namespace brevane::gfx {
class DeviceContext;
class Query;
class RenderDevice;
class Texture;
class TextureView;
}  // namespace brevane::gfx

namespace brevane::renderer {

// What a draw hands to the draw path: the command, its register file and its five targets
// (colour 0 to 3, then depth; null where the command names none).
struct DrawRequest {
  const Command& command;
  const uint32_t* register_file;
  std::array<HostTarget*, 5> targets;
  bool drop_window_offset;  // inside a tiled pass
};

// The part of the draw path the executor drives.
class DrawPathInterface {
 public:
  virtual ~DrawPathInterface() = default;
  virtual bool Draw(const DrawRequest& request) = 0;
  virtual void EndFrame() {}
  // Forgets the render targets and bindings the path believes bound.
  virtual void ResetBoundState() {}
  // The guest address of the depth resolve the last draw fetched as k_8_8_8_8 words (0: none);
  // cleared when taken.
  virtual uint32_t TakeDepthReadAsColour() { return 0; }
};

// The start-up choices the executor reads.
struct ExecutorSettings {
  uint32_t screen_width = 1280;   // the game's output size
  uint32_t screen_height = 720;
  std::pair<float, float> render_scale{1.0f, 1.0f};
  bool shadow_maps_scaled = false;
  std::pair<float, float> shadow_scale{1.0f, 1.0f};
  bool reduced_copies_native = false;
  bool keep_7e3_alpha = false;
  uint64_t resolved_memory_budget = 384ull << 20;
  // Makes the draw path at the first draw; null or a null result: draws are skipped.
  std::function<std::unique_ptr<DrawPathInterface>()> make_draw_path;
  // The texture the front buffer is drawn into at each Present (the swap chain's current back
  // buffer), with its size; when unset, the output given to SetOutput.
  struct Output {
    gfx::TextureView* view = nullptr;
    uint32_t width = 0, height = 0;
  };
  std::function<Output()> acquire_output;
  // Matches the output to the window's client area; false when that area is empty (minimised):
  // the frame then ends without a present (end_frame_without_present; returns the ms waited).
  std::function<bool()> fit_output;
  std::function<double()> end_frame_without_present;
  // Shows the frame drawn into `output`; returns the milliseconds it waited for the GPU.
  std::function<double()> present;
  // Frames wait in images of ours until the command processor executed their swap.
  bool present_with_swaps = false;
  // Wakes the renderer's thread early (the command queue's Wake).
  std::function<void()> wake;
  // Read for the frame intervals; tests inject their own.
  std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };
};

class Executor {
 public:
  static constexpr uint32_t kFrameTimeQueries = 32;

  Executor(gfx::RenderDevice& device, gfx::DeviceContext& context, ExecutorSettings settings);
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  bool Initialize();
  // The texture the front buffer is drawn into at Present (the back buffer, or an image of ours).
  void SetOutput(gfx::TextureView* output, uint32_t width, uint32_t height);
  // Decided by start-up after the executor exists (it needs the command processor's counters).
  void SetPresentWithSwaps(bool on) { settings_.present_with_swaps = on; }

  void Execute(Command& command);

  static void SetCurrent(Executor* executor);
  static Executor* Current();

  // Readable for statistics and tests.
  RenderTargets& render_targets() { return targets_; }
  ResolvedTextures& resolved_textures() { return resolved_; }
  Blitter& blitter() { return blitter_; }
  const std::vector<uint32_t>& register_file() const { return register_file_; }
  uint64_t draw_ordinal() const { return draw_ordinal_; }
  uint32_t frame_ends() const { return frame_ends_; }
  bool draw_path_failed() const { return draw_path_failed_; }
  bool in_tiled_pass() const { return in_tiled_pass_; }
  bool view_open() const { return view_open_; }
  bool view_aspect() const { return view_aspect_; }
  const std::array<float, 16>& view_matrix() const { return view_matrix_; }
  uint64_t MinuteInFrames() const;
  struct FrameCounters {
    uint32_t clears = 0, resolves = 0, resolves_skipped = 0, draws = 0;
  };
  const FrameCounters& frame_counters() const { return frame_; }
  struct Accounts {
    double cpu_ms = 0, gpu_wait_ms = 0, gpu_wait_max_ms = 0;
    double interval_sum_ms = 0, interval_max_ms = 0;
    uint32_t intervals = 0;
    double gpu_frame_ms = 0, gpu_frame_max_ms = 0;
    uint32_t gpu_results = 0, gpu_missing = 0;
  };
  const Accounts& accounts() const { return accounts_; }
  std::array<uint32_t, 4> present_rect() const { return present_rect_; }
  struct SwapOutcomes {
    uint32_t at_swap = 0, before_swap = 0, after_waiting = 0, skipped = 0;
  };
  const SwapOutcomes& swap_outcomes() const { return swap_outcomes_; }
  size_t pending_frames() const { return pending_.size(); }
  uint64_t next_due_swap() const { return next_due_swap_.load(); }

  // Frames shown at the guest's swaps: the newest pending frame whose swap executed (or, forced,
  // the oldest of two waiting; or one that waited more than 100 ms). The queue's idle callback.
  void ShowDueFrames(bool force);
  // The command processor executed a swap (its thread): wakes the executor when a frame is due.
  void OnSwapExecuted(uint64_t executed);

  // Steps of the execution, reachable for tests.
  HostTarget* TargetFor(SurfaceDesc surface, int role);
  void ClearColorRect(HostTarget* target, std::array<int32_t, 4> rect, const float color[4]);
  void ClearDepthRect(HostTarget* target, std::array<int32_t, 4> rect, bool clear_depth, float depth,
                      bool clear_stencil, uint8_t stencil);
  bool FillableTarget(const HostTarget& target);
  void CarryColorIntoDepth(const SurfaceDesc& depth_surface, HostTarget& depth);
  void NoteOffscreenUse(HostTarget& target);

 private:
  void ExecuteDraw(Command& command);
  void ExecuteClear(Command& command);
  void ExecuteResolve(Command& command);
  void ExecuteBeginTiling(const Command& command);
  void ExecuteEndTiling(const Command& command);
  void ExecuteQuery(const Command& command);
  void ExecutePresent(Command& command);
  void ExecuteFrameEnd(const Command& command);
  void ClearAfterResolve(const Command& command, HostTarget* source, std::array<int32_t, 4> rect);
  void RaiseInTiledPass(SurfaceDesc& surface) const;
  void PresentFrontBuffer(const Command& command, gfx::TextureView* target);
  void DrawFrameImage(gfx::TextureView* source, uint32_t width, uint32_t height, uint32_t swizzle,
                      gfx::TextureView* target);
  void PresentAndTime();
  struct FrameImage {
    std::shared_ptr<gfx::Texture> texture;
    gfx::TextureView* target = nullptr;
    gfx::TextureView* shader = nullptr;
  };
  bool EnsureFrameImage(FrameImage& image);
  struct PendingFrame {
    uint64_t swap_number;
    uint32_t image_index;
    std::chrono::steady_clock::time_point queued_at;
  };
  void ShowFrame(size_t row);
  void AcquireOutput();
  void BeginFrameTimer();
  void EndFrameTimer();
  void WriteStatistics();
  void ResetDrawPathBoundState();

  gfx::RenderDevice& device_;
  gfx::DeviceContext& context_;
  ExecutorSettings settings_;
  std::vector<uint32_t> register_file_;
  RenderTargets targets_;
  ResolvedTextures resolved_;
  Blitter blitter_;

  std::unique_ptr<DrawPathInterface> draw_path_;
  bool draw_path_failed_ = false;
  uint64_t draw_ordinal_ = 0;
  std::set<RenderTargetKey> shadow_maps_;

  bool in_tiled_pass_ = false;
  uint32_t tile_width_ = 0, tile_height_ = 0;
  uint32_t logged_tile_width_ = 0, logged_tile_height_ = 0;
  bool view_open_ = false;
  bool view_aspect_ = false;
  std::array<float, 16> view_matrix_{};

  uint32_t frame_ends_ = 0;
  uint32_t frame_number_ = 0;
  FrameCounters frame_;
  Accounts accounts_;
  uint32_t period_frames_ = 0;

  gfx::TextureView* output_ = nullptr;
  uint32_t output_width_ = 0, output_height_ = 0;
  std::array<uint32_t, 4> present_rect_{};
  std::array<std::shared_ptr<gfx::Query>, kFrameTimeQueries> frame_time_queries_{};
  std::array<bool, kFrameTimeQueries> query_pending_{};
  uint8_t query_slot_ = 0;
  bool query_open_ = false;
  bool frame_timer_available_ = false;
  bool has_last_present_ = false;
  std::array<FrameImage, 3> frame_images_{};
  uint32_t frame_image_index_ = 0;
  std::vector<PendingFrame> pending_;
  std::atomic<uint64_t> next_due_swap_{0};
  std::atomic<uint64_t> executed_swaps_{0};
  SwapOutcomes swap_outcomes_;
  std::chrono::steady_clock::time_point last_present_{};

  // One-time warnings of the run.
  bool warned_partial_clear_ = false;
  bool warned_dimension_ = false;
  bool warned_end_tiling_ = false;
  bool warned_one_sample_alias_ = false;
  std::array<bool, 2> logged_alias_{};
  std::array<bool, 2> logged_carry_{};
  bool logged_lost_device_ = false;
};

// The guest address of the texture a fetch constant names (the physical view's offset included).
inline uint32_t FetchAddress(const uint32_t* fetch) {
  uint32_t address = fetch[1] & 0x1FFFF000u;
  if ((fetch[1] >> 29) == 7) address += 0x1000;
  return address;
}
// A coordinate the game passed (a rectangle's edge, a point), kept to a range that no surface
// exceeds, so that sums and scaled values of them cannot overflow.
inline int32_t CapturedCoordinate(int32_t value) { return std::clamp(value, -32768, 32767); }
// A guest pixel edge on the host: floor(edge x scale + 0.5).
inline int32_t ScaleEdge(int32_t edge, float scale) { return int32_t(std::floor(double(edge) * scale + 0.5)); }

// The execute callback of the command queue: runs the record on the current executor.
void ExecuteCommand(Command* command);

}  // namespace brevane::renderer
