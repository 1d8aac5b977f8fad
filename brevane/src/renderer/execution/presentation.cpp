// Presentation: the front buffer drawn into the output with letterboxing, the present with the
// GPU frame timer, and the CPU, GPU-wait and frame-interval accounts.

#include <algorithm>
#include <cmath>

#include "device/device_context.h"
#include "device/query.h"
#include "device/texture.h"
#include "executor.h"

namespace brevane::renderer {

void Executor::ExecutePresent(Command& command) {
  view_aspect_ = false;
  view_open_ = false;
  if (settings_.acquire_output) {
    const ExecutorSettings::Output output = settings_.acquire_output();
    SetOutput(output.view, output.width, output.height);
  }
  if (output_) PresentFrontBuffer(command, output_);
  PresentAndTime();
}

void Executor::PresentFrontBuffer(const Command& command, gfx::TextureView* target) {
  ResolvedTexture* front = nullptr;
  uint32_t swizzle = 1672;
  if (command.has_fetch_constant) {
    const uint32_t* fetch = command.fetch_constant;
    front = resolved_.FindAt(FetchAddress(fetch));
    if (front) front->last_use_frame = resolved_.frame_counter();
    swizzle = (fetch[3] >> 1) & 0xFFF;
  }
  present_rect_ = {0, 0, output_width_, output_height_};
  if (front && front->view_2d) {
    DrawFrameImage(front->view_2d.get(), front->host_width, front->host_height, swizzle, target);
  } else {
    DrawFrameImage(nullptr, 0, 0, swizzle, target);
  }
}

void Executor::DrawFrameImage(gfx::TextureView* source, uint32_t width, uint32_t height, uint32_t swizzle,
                              gfx::TextureView* target) {
  const float black[4] = {0, 0, 0, 1};
  context_.SetRenderTargets(1, &target, nullptr, gfx::TransitionMode::kTransition);
  context_.ClearRenderTarget(target, black, gfx::TransitionMode::kTransition);
  if (!source || width == 0 || height == 0) return;
  const float s = std::min(float(output_width_) / float(width), float(output_height_) / float(height));
  const uint32_t dw = uint32_t(float(width) * s), dh = uint32_t(float(height) * s);
  const uint32_t x = (output_width_ - dw) / 2, y = (output_height_ - dh) / 2;
  present_rect_ = {x, y, dw, dh};
  BlitOptions options;
  options.swizzle = int32_t(swizzle);
  blitter_.Blit(context_, source, BlitKind::kScaled, {0, 0, int32_t(width), int32_t(height)}, target,
                {int32_t(x), int32_t(y), int32_t(dw), int32_t(dh)}, options);
}

void Executor::BeginFrameTimer() {
  if (!frame_timer_available_) return;
  gfx::Query* query = frame_time_queries_[query_slot_].get();
  if (query_pending_[query_slot_]) {
    gfx::QueryResult result;
    if (query->GetData(&result) && result.frequency != 0) {
      const double ms = double(result.duration) * 1000.0 / double(result.frequency);
      accounts_.gpu_frame_ms += ms;
      accounts_.gpu_frame_max_ms = std::max(accounts_.gpu_frame_max_ms, ms);
      ++accounts_.gpu_results;
    } else {
      ++accounts_.gpu_missing;
    }
    query_pending_[query_slot_] = false;
  }
  context_.BeginQuery(query);
  query_open_ = true;
}

void Executor::PresentAndTime() {
  if (query_open_) {
    context_.EndQuery(frame_time_queries_[query_slot_].get());
    query_pending_[query_slot_] = true;
    query_slot_ = uint8_t((query_slot_ + 1) % kFrameTimeQueries);
    query_open_ = false;
  }
  const double waited = settings_.present ? settings_.present() : 0.0;
  BeginFrameTimer();
  accounts_.cpu_ms -= waited;
  accounts_.gpu_wait_ms += waited;
  accounts_.gpu_wait_max_ms = std::max(accounts_.gpu_wait_max_ms, waited);
  const auto now = settings_.clock();
  if (has_last_present_) {
    const double ms = std::chrono::duration<double, std::milli>(now - last_present_).count();
    accounts_.interval_sum_ms += ms;
    accounts_.interval_max_ms = std::max(accounts_.interval_max_ms, ms);
    ++accounts_.intervals;
  }
  last_present_ = now;
  has_last_present_ = true;
}

}  // namespace brevane::renderer
