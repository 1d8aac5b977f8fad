// Presentation: the front buffer drawn into the output with letterboxing, the present with the
// GPU frame timer, and the CPU, GPU-wait and frame-interval accounts.

#include <algorithm>
#include <cmath>

#include "device/device_context.h"
#include "device/query.h"
#include "device/render_device.h"
#include "device/texture.h"
#include "executor.h"

namespace brevane::renderer {

void Executor::AcquireOutput() {
  if (!settings_.acquire_output) return;
  const ExecutorSettings::Output output = settings_.acquire_output();
  SetOutput(output.view, output.width, output.height);
}

void Executor::ExecutePresent(Command& command) {
  const bool with_swaps = settings_.present_with_swaps && command.swap_number != 0;
  if (with_swaps) ShowDueFrames(true);
  view_aspect_ = false;
  view_open_ = false;
  if (settings_.fit_output && !settings_.fit_output()) {
    // Nothing to show into: the frame ends unseen, and the next one is timed as usual.
    EndFrameTimer();
    if (settings_.end_frame_without_present) settings_.end_frame_without_present();
    BeginFrameTimer();
    ResetDrawPathBoundState();
    return;
  }
  AcquireOutput();
  if (with_swaps) {
    const uint32_t index = (frame_image_index_ + 1) % 3;
    if (EnsureFrameImage(frame_images_[index])) {
      frame_image_index_ = index;
      PresentFrontBuffer(command, frame_images_[index].target);
      pending_.push_back({command.swap_number, index, settings_.clock()});
      next_due_swap_.store(pending_.front().swap_number);
      ShowDueFrames(false);
      return;
    }
  }
  if (output_) PresentFrontBuffer(command, output_);
  PresentAndTime();
}

bool Executor::EnsureFrameImage(FrameImage& image) {
  if (!output_) return false;
  if (image.texture && image.texture->desc().width == output_width_ && image.texture->desc().height == output_height_) {
    return true;
  }
  image = FrameImage{};
  gfx::TextureDesc desc;
  desc.name = "Brevane frame image";
  desc.width = output_width_;
  desc.height = output_height_;
  desc.format = output_->texture()->desc().format;
  desc.bind_flags = gfx::BindFlags::kShaderResource | gfx::BindFlags::kRenderTarget;
  image.texture = device_.CreateTexture(desc);
  if (!image.texture) return false;
  image.target = image.texture->GetDefaultView(gfx::TextureViewType::kRenderTarget);
  image.shader = image.texture->GetDefaultView(gfx::TextureViewType::kShaderResource);
  return true;
}

void Executor::ShowDueFrames(bool force) {
  if (pending_.empty()) return;
  const uint64_t executed = executed_swaps_.load();
  for (size_t row = pending_.size(); row-- > 0;) {
    if (pending_[row].swap_number <= executed) {
      ++swap_outcomes_.at_swap;
      swap_outcomes_.skipped += uint32_t(row);
      ShowFrame(row);
      return;
    }
  }
  if (pending_.size() == 2 && force) {
    ++swap_outcomes_.before_swap;
    ShowFrame(0);
  } else if (settings_.clock() - pending_.front().queued_at > std::chrono::milliseconds(100)) {
    ++swap_outcomes_.after_waiting;
    ShowFrame(0);
  }
}

void Executor::ShowFrame(size_t row) {
  const auto start = std::chrono::steady_clock::now();
  AcquireOutput();
  const FrameImage& image = frame_images_[pending_[row].image_index];
  if (image.shader && output_) {
    const bool same_size =
        image.texture->desc().width == output_width_ && image.texture->desc().height == output_height_;
    blitter_.Blit(context_, image.shader, same_size ? BlitKind::kColor : BlitKind::kScaled,
                  {0, 0, int32_t(image.texture->desc().width), int32_t(image.texture->desc().height)}, output_,
                  {0, 0, int32_t(output_width_), int32_t(output_height_)}, {});
  }
  PresentAndTime();
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(row) + 1);
  next_due_swap_.store(pending_.empty() ? 0 : pending_.front().swap_number);
  accounts_.cpu_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Executor::OnSwapExecuted(uint64_t executed) {
  executed_swaps_.store(executed);
  const uint64_t due = next_due_swap_.load();
  if (due != 0 && executed >= due && settings_.wake) settings_.wake();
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

void Executor::EndFrameTimer() {
  if (!query_open_) return;
  context_.EndQuery(frame_time_queries_[query_slot_].get());
  query_pending_[query_slot_] = true;
  query_slot_ = uint8_t((query_slot_ + 1) % kFrameTimeQueries);
  query_open_ = false;
}

void Executor::PresentAndTime() {
  EndFrameTimer();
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
