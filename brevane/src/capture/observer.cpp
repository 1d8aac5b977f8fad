#include "capture/observer.h"

#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

#include "capture/trace.h"
#include "capture/verify.h"
#include "renderer/capture.h"
#include "state/call_kinds.h"

namespace brevane {

std::atomic<bool> observer_on{false};

namespace {

std::atomic<bool> trace_on{false};
std::atomic<bool> verify_on{false};
std::atomic<bool> renderer_on{false};
std::atomic<StateTracker*> tracker{nullptr};
std::mutex trackers_mutex;
std::vector<std::unique_ptr<StateTracker>>& Trackers() {
  static auto* trackers = new std::vector<std::unique_ptr<StateTracker>>();
  return *trackers;
}
std::atomic<uint32_t> render_thread_id{0};
std::atomic<uint32_t> frame_counter{0};

thread_local int32_t nesting_depth = 0;
thread_local bool capture_call = false;

bool CapturesCall(uint8_t kind) {
  const CallKindInfo& row = GetCallKindInfo(kind);
  return row.device_first != 0 || (row.flags & kCallQuery) != 0;
}

// Delivers an inline draw the game committed as an EndVertices call of its device.
void ReplayInlineDraw(const StateTracker::CapturedDraw& draw, StateTracker& t, kit::PPCContext& ctx, uint8_t* base) {
  const uint64_t saved_r3 = ctx.r3.u64;
  ctx.r3.u64 = draw.device;
  if (trace_on.load(std::memory_order_relaxed)) {
    trace::CountCall(kEndVertices, ctx, base, false, false);
    trace::DumpCall(kEndVertices, ctx, base);
  }
  if (verify_on.load(std::memory_order_relaxed)) observer::VerifyDraw(draw, t);
  if (renderer_on.load(std::memory_order_relaxed)) {
    renderer::CaptureCall(kEndVertices, ctx, base, false);
    renderer::CaptureDraw(draw, t, ctx, base);
  }
  ctx.r3.u64 = saved_r3;
}

}  // namespace

uint32_t CurrentThreadId() { return static_cast<uint32_t>(gettid()); }
uint32_t FrameCounter() { return frame_counter.load(); }
uint32_t RenderThreadId() { return render_thread_id.load(std::memory_order_relaxed); }

ObserverConsumers CurrentConsumers() {
  return {trace_on.load(), verify_on.load(), renderer_on.load(), tracker.load()};
}

StateTracker* InstalledTracker() {
  std::lock_guard lock(trackers_mutex);
  return Trackers().empty() ? nullptr : Trackers().back().get();
}

void InstallConsumers(bool trace, bool verify, bool renderer, std::unique_ptr<StateTracker> new_tracker) {
  std::lock_guard lock(trackers_mutex);
  if (new_tracker) {
    Trackers().push_back(std::move(new_tracker));
    tracker.store(Trackers().back().get());
  }
  trace_on.store(trace);
  verify_on.store(verify);
  renderer_on.store(renderer);
  if (StateTracker* t = tracker.load()) {
    t->set_verify(verify);
    t->set_renderer(renderer);
    t->set_skip_empty_calls(!verify);
  }
  observer_on.store(trace || verify || renderer);
}

void ObserverBefore(uint8_t kind, kit::PPCContext& ctx, uint8_t* base) {
  StateTracker* t = tracker.load(std::memory_order_acquire);
  const int32_t depth = nesting_depth;
  if (depth == 0) {
    if (t != nullptr && (kind == kQueryIssue || GetCallKindInfo(kind).device_first)) {
      if (const StateTracker::CapturedDraw* draw = t->TakeCommittedInlineDraw(base)) ReplayInlineDraw(*draw, *t, ctx, base);
    }
    nesting_depth = 1;
    capture_call = CapturesCall(kind);
  } else {
    nesting_depth = depth + 1;
  }
  const bool nested = depth > 0;
  if (trace_on.load(std::memory_order_relaxed)) {
    const uint32_t render_thread = render_thread_id.load(std::memory_order_relaxed);
    const bool other_thread = render_thread != 0 && render_thread != CurrentThreadId();
    trace::CountCall(kind, ctx, base, nested, other_thread);
  }
  if (!capture_call) return;
  if (t != nullptr) t->OnCall(kind, ctx.r3.u32, base, nested);
  if (renderer_on.load(std::memory_order_relaxed)) renderer::CaptureCall(kind, ctx, base, nested);
}

void ObserverAfter(uint8_t kind, kit::PPCContext& ctx, uint8_t* base) {
  StateTracker* t = tracker.load(std::memory_order_acquire);
  nesting_depth = nesting_depth > 0 ? nesting_depth - 1 : 0;
  const bool nested = nesting_depth > 0;
  if (trace_on.load(std::memory_order_relaxed)) trace::DumpCall(kind, ctx, base);
  if (t != nullptr && capture_call) {
    if (const StateTracker::CapturedDraw* draw = t->OnReturn(kind, base, nested)) {
      if (verify_on.load(std::memory_order_relaxed)) observer::VerifyDraw(*draw, *t);
      if (renderer_on.load(std::memory_order_relaxed)) renderer::CaptureDraw(*draw, *t, ctx, base);
    }
  }
  if (nested || kind != kPresent) return;
  render_thread_id.store(CurrentThreadId(), std::memory_order_relaxed);
  const uint32_t frame = frame_counter.fetch_add(1) + 1;
  if (trace_on.load(std::memory_order_relaxed)) trace::OnFrameEnd(frame);
  if (verify_on.load(std::memory_order_relaxed)) observer::OnFrameEnd(frame);
  if (renderer_on.load(std::memory_order_relaxed)) renderer::CaptureFrameEnd(frame);
}

}  // namespace brevane
