// The executor's dispatch, the small commands (queries, views), and the frame end.

#include "executor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "device/device_context.h"
#include "device/query.h"
#include "device/render_device.h"
#include "kit/graphics/cvar_cache.h"
#include "kit/logging.h"
#include "state/state_tracker.h"

namespace brevane::renderer {
namespace {

std::atomic<Executor*> current_executor{nullptr};

constexpr uint32_t kStatisticsPeriod = 600;
constexpr uint64_t kMinuteFrames = 3600;

}  // namespace

void Executor::SetCurrent(Executor* executor) { current_executor.store(executor); }
Executor* Executor::Current() { return current_executor.load(); }

void ExecuteCommand(Command* command) {
  if (Executor* executor = Executor::Current(); executor && command) executor->Execute(*command);
}

Executor::Executor(gfx::RenderDevice& device, gfx::DeviceContext& context, ExecutorSettings settings)
    : device_(device), context_(context), settings_(std::move(settings)), register_file_(kRegisterCount, 0) {}

Executor::~Executor() {
  if (Current() == this) SetCurrent(nullptr);
  draw_path_.reset();
}

bool Executor::Initialize() {
  targets_.Initialize(device_, settings_.render_scale.first, settings_.render_scale.second);
  if (settings_.shadow_maps_scaled) {
    targets_.SetShadowScale(settings_.shadow_scale.first, settings_.shadow_scale.second);
  }
  resolved_.Initialize(device_, settings_.render_scale,
                       settings_.shadow_maps_scaled ? settings_.shadow_scale : settings_.render_scale);
  if (!blitter_.Initialize(device_)) return false;
  // The GPU frame timer: a ring of duration queries, the first one begun now.
  if (device_.features().duration_queries == gfx::FeatureState::kEnabled) {
    bool all = true;
    for (auto& query : frame_time_queries_) {
      query = device_.CreateQuery(gfx::QueryType::kDuration, "Brevane frame time");
      if (!query) {
        all = false;
        break;
      }
    }
    frame_timer_available_ = all;
  }
  BeginFrameTimer();
  return true;
}

void Executor::SetOutput(gfx::TextureView* output, uint32_t width, uint32_t height) {
  output_ = output;
  output_width_ = width;
  output_height_ = height;
}

void Executor::Execute(Command& command) {
  const auto start = std::chrono::steady_clock::now();
  if (!pending_.empty()) ShowDueFrames(false);
  ApplyRegisterChanges(command.register_writes.data(), command.register_writes.size(), register_file_.data(),
                       register_file_.size());
  switch (command.code) {
    case CommandCode::kDraw: ExecuteDraw(command); break;
    case CommandCode::kClear: ExecuteClear(command); break;
    case CommandCode::kResolve: ExecuteResolve(command); break;
    case CommandCode::kBeginTiling: ExecuteBeginTiling(command); break;
    case CommandCode::kEndTiling: ExecuteEndTiling(command); break;
    case CommandCode::kQuery: ExecuteQuery(command); break;
    case CommandCode::kPresent: ExecutePresent(command); break;
    case CommandCode::kFrameEnd: ExecuteFrameEnd(command); break;
    case CommandCode::kBeginView:
      view_open_ = command.has_matrix != 0;
      if (command.has_matrix) std::memcpy(view_matrix_.data(), command.matrix, sizeof(command.matrix));
      break;
    case CommandCode::kEndViewGeometry: break;  // the scene's upscale hand-off is not part of this executor
    case CommandCode::kViewAspectMode: view_aspect_ = command.small_arg != 0; break;
    default: break;
  }
  accounts_.cpu_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Executor::ExecuteQuery(const Command&) {
  // Occlusion queries are not measured on the host by this executor: the command processor's
  // own sample count answers the game.
}

void Executor::ResetDrawPathBoundState() {
  if (draw_path_) draw_path_->ResetBoundState();
}

uint64_t Executor::MinuteInFrames() const {
  if (accounts_.intervals == 0 || accounts_.interval_sum_ms <= 0) return kMinuteFrames;
  const double per_minute = double(accounts_.intervals) * 60000.0 / accounts_.interval_sum_ms;
  return std::max<uint64_t>(kMinuteFrames, uint64_t(per_minute));
}

void Executor::ExecuteFrameEnd(const Command& command) {
  ++frame_ends_;
  ++period_frames_;
  frame_number_ = command.frame_number;
  kit::graphics::BumpCvarGeneration();
  const uint64_t minute = MinuteInFrames();
  const auto [targets_freed, target_bytes] = targets_.FreeUnused(minute);
  const auto [resolved_freed, resolved_bytes] = resolved_.FreeUnused(minute, settings_.resolved_memory_budget);
  if (targets_freed || resolved_freed) {
    ResetDrawPathBoundState();
    KIT_LOG_CORE(spdlog::level::info,
                 "[brevane] renderer: frame {}: freed after a minute unused: {} render targets ({} MB), {} resolved "
                 "textures ({} MB); {} and {} left",
                 frame_number_, targets_freed, target_bytes >> 20, resolved_freed, resolved_bytes >> 20,
                 targets_.count(), resolved_.count());
  }
  if (frame_ends_ == 1 || frame_ends_ % kStatisticsPeriod == 0) WriteStatistics();
  if (draw_path_) draw_path_->EndFrame();
  frame_ = FrameCounters{};
}

void Executor::WriteStatistics() {
  const ResolvedTextures::Counters resolved = resolved_.TakeCounters();
  KIT_LOG_CORE(spdlog::level::info,
               "[brevane] renderer: frame {}: {} clears, {} resolves ({} skipped); {} render targets, {} resolve targets "
               "({} invalidated by guest memory changes, {} kept with their memory unchanged; {} fetches in 600 frames "
               "read guest memory a resolve had written)",
               frame_number_, frame_.clears, frame_.resolves, frame_.resolves_skipped, targets_.count(),
               resolved_.count(), resolved.invalidated, resolved.kept, resolved.fetches_of_resolved_memory);
  if (accounts_.intervals) {
    const double n = accounts_.intervals;
    KIT_LOG_CORE(spdlog::level::info,
                 "[brevane] renderer: frame {}: frame interval {:.2f} ms average, {:.2f} ms max; renderer CPU {:.2f} ms "
                 "per frame; waiting for the GPU {:.2f} ms per frame, {:.2f} ms max",
                 frame_number_, accounts_.interval_sum_ms / n, accounts_.interval_max_ms, accounts_.cpu_ms / n,
                 accounts_.gpu_wait_ms / n, accounts_.gpu_wait_max_ms);
  }
  const uint64_t next = device_.NextFenceValue();
  const uint64_t completed = device_.CompletedFenceValue();
  KIT_LOG_CORE(spdlog::level::info, "[brevane] renderer: frame {}: GPU {:.2f} ms average, {:.2f} ms max over {} frames "
               "({} more than 32 frames late); queue fence next {}, completed {}",
               frame_number_, accounts_.gpu_results ? accounts_.gpu_frame_ms / accounts_.gpu_results : 0.0,
               accounts_.gpu_frame_max_ms, accounts_.gpu_results, accounts_.gpu_missing, next, completed);
  if (!logged_lost_device_ && next > completed + 1 + 64) {
    logged_lost_device_ = true;
    KIT_LOG_CORE(spdlog::level::err,
                 "[brevane] the device's command queue is {} submissions behind while frames complete: the Vulkan "
                 "device is probably lost",
                 next - 1 - completed);
  }
  accounts_ = Accounts{};
  period_frames_ = 0;
}

}  // namespace brevane::renderer
