// The state tracker's call handling: the call stack, command-buffer positions, inline draws and
// the captured-draw record. The packet scan and the register state are in packet_scan.cpp and
// register_state.cpp.

#include <atomic>

#include "kit/logging.h"
#include "kit/memory.h"
#include "kit/ppc/guest.h"
#include "state/call_kinds.h"
#include "state/state_tracker.h"

namespace brevane {
namespace {

constexpr uint32_t kSegmentRangeLimit = 0x3FFFFF;  // a nested segment call reads at most this far
constexpr uint32_t kCallRangeLimit = 0x400000;     // a call's packets are read when shorter
constexpr uint32_t kInlineAreaLimit = 0xFFFF;

std::atomic<bool> inline_followed_logged{false};
std::atomic<bool> inline_dropped_logged{false};

bool IsSegmentCall(uint8_t kind) { return kind == kKickSegment || kind == kNewSegment; }

}  // namespace

StateTracker::StateTracker(const Profile& profile)
    : profile_(profile), host_registers_(kRegisterCount, 0), shadow_(kRegisterCount, 0) {
  auto excluded = [](uint32_t reg) {
    return reg == kSqProgramCntl || reg == kSqContextMisc || reg == kSqInterpolatorCntl || reg == kVgtIndxOffset;
  };
  for (const RegisterBlock& block : profile.register_blocks) {
    uint32_t run_start = 0;
    for (uint32_t i = 0; i <= block.count; ++i) {
      const bool ends = i == block.count || excluded(block.first_register + i);
      if (!ends) continue;
      if (i > run_start) {
        runs_.push_back({block.first_register + run_start, block.device_offset + 4 * run_start, i - run_start});
      }
      run_start = i + 1;
    }
  }
  Reset();
}

StateTracker::~StateTracker() = default;

uint32_t StateTracker::WritePosition(const uint8_t* base, uint32_t device) const {
  return kit::LoadU32(base, device + static_cast<uint32_t>(profile_.device.command_buffer_write)) + 4;
}

void StateTracker::OnCall(uint8_t kind, uint32_t device, uint8_t* base, bool nested) {
  stack_.push_back(ObservedCall{});
  if (nested) {
    if (!IsSegmentCall(kind) || !stack_.front().active) return;
    stack_.back().segment_inside = true;
    for (size_t i = 1; i + 1 < stack_.size(); ++i) {
      if (stack_[i].segment_inside) return;  // the enclosing segment call has read the packets
    }
    ObservedCall& outer = stack_.front();
    const uint32_t p = WritePosition(base, outer.device);
    if (p < outer.scanned || p - outer.scanned > kSegmentRangeLimit) {
      packets_.intact = false;
      return;
    }
    ScanPackets(base, outer.scanned, p, packets_, false, outer.is_draw, true);
    outer.scanned = p;
    return;
  }

  const CallKindInfo& row = GetCallKindInfo(kind);
  if (row.device_first) {
    last_device_ = device;
    if (IsSegmentCall(kind)) return;
  } else {
    if (!(row.flags & kCallQuery) || last_device_ == 0) return;
    device = last_device_;
  }

  ObservedCall& call = stack_.back();
  call.is_draw = (row.flags & kCallDraw) != 0;
  uint64_t vs_dirty = 0, ps_dirty = 0, fetch_dirty = 0;
  if (call.is_draw || (row.flags & kCallInlineBegin)) {
    const DeviceLayout& layout = profile_.device;
    vs_dirty = kit::LoadU64(base, device + static_cast<uint32_t>(layout.vs_constants_dirty));
    ps_dirty = kit::LoadU64(base, device + static_cast<uint32_t>(layout.ps_constants_dirty));
    fetch_dirty = kit::LoadU64(base, device + static_cast<uint32_t>(layout.fetch_constants_dirty));
  }
  if (row.flags & kCallInlineBegin) {
    inline_pending_ = true;
    inline_vs_dirty_ = vs_dirty;
    inline_ps_dirty_ = ps_dirty;
    inline_fetch_dirty_ = fetch_dirty;
    inline_device_ = device;
    inline_end_ = 0;
  }
  if ((row.flags & kCallInlineEnd) && inline_pending_) {
    vs_dirty = inline_vs_dirty_;
    ps_dirty = inline_ps_dirty_;
    fetch_dirty = inline_fetch_dirty_;
    inline_pending_ = false;
  }
  call.active = true;
  call.device = device;
  call.packet_start = call.scanned = WritePosition(base, device);
  call.vs_dirty = vs_dirty;
  call.ps_dirty = ps_dirty;
  call.fetch_dirty = fetch_dirty;
  ClearPackets();
}

const StateTracker::CapturedDraw* StateTracker::OnReturn(uint8_t kind, uint8_t* base, bool nested) {
  if (stack_.empty()) return nullptr;  // a return without its call: nothing to pair it with
  const ObservedCall call = stack_.back();
  stack_.pop_back();
  if (call.segment_inside && !stack_.empty()) {
    ObservedCall& outer = stack_.front();
    outer.scanned = WritePosition(base, outer.device);  // the game writes into the new segment now
    return nullptr;
  }
  if (nested || !call.active) return nullptr;

  uint32_t end = WritePosition(base, call.device);
  bool draw = call.is_draw;
  bool deferred = false;
  const CallKindInfo& row = GetCallKindInfo(kind);
  bool inline_begun = false;
  if ((row.flags & kCallInlineBegin) && profile_.fields.inline_draws != -1 && inline_pending_) {
    const uint32_t v = kit::LoadU32(base, call.device + static_cast<uint32_t>(profile_.fields.inline_draws));
    if (v >= end && v - end <= kInlineAreaLimit) {
      inline_end_ = v;
      end = v + 4;
      draw = true;
      deferred = true;
      inline_begun = true;
    }
  }
  if (!inline_begun && !draw && skip_empty_calls_ && end == call.packet_start && end == call.scanned && seeded_) {
    return nullptr;
  }
  if (end >= call.scanned && end - call.scanned < kCallRangeLimit) {
    ScanPackets(base, call.scanned, end, packets_, false, draw, false);
  } else {
    packets_.intact = false;
  }
  CaptureState(call, kind, draw, base);
  record_.kind = kind;
  record_.draws = draw ? 1 : 0;
  record_.device = call.device;
  record_.packet_start = PhysicalAddress(call.packet_start);
  record_.packet_end = PhysicalAddress(end);
  record_.packets = &packets_;
  return deferred ? nullptr : &record_;
}

const StateTracker::CapturedDraw* StateTracker::TakeCommittedInlineDraw(uint8_t* base) {
  if (!inline_pending_ || inline_end_ == 0) return nullptr;
  inline_pending_ = false;
  const uint32_t e = inline_end_;
  inline_end_ = 0;
  const uint32_t w = kit::LoadU32(base, inline_device_ + static_cast<uint32_t>(profile_.device.command_buffer_write));
  if (w > e && w - e <= kInlineAreaLimit) {
    if (!inline_followed_logged.exchange(true)) {
      KIT_LOG_CORE(spdlog::level::info,
                   "[brevane] an inline draw was followed by {} bytes of the game's own packets before the next "
                   "device call: drawn (D88)",
                   w - e);
    }
    record_.kind = kEndVertices;
    return &record_;
  }
  if (w == e) {
    record_.kind = kEndVertices;
    return &record_;
  }
  if (!inline_dropped_logged.exchange(true)) {
    KIT_LOG_CORE(spdlog::level::warn, "[brevane] an inline draw was not committed before the next device call: dropped (D77)");
  }
  return nullptr;
}

void StateTracker::Reset() {
  std::fill(host_registers_.begin(), host_registers_.end(), 0);
  std::fill(shadow_.begin(), shadow_.end(), 0);
  seeded_ = false;
  fetch_override_bits_.fill(0);
  fetch_overrides_.fill(0);
  current_programs_.fill(nullptr);
  inline_pending_ = false;
  inline_vs_dirty_ = inline_ps_dirty_ = inline_fetch_dirty_ = 0;
  inline_device_ = 0;
  inline_end_ = 0;
  changes_.clear();
  open_run_ = -1;
  applied_ = 0;
}

void StateTracker::ClearPackets() {
  packets_.registers.clear();
  packets_.predicated.clear();
  packets_.loaded_constants.clear();
  packets_.program_loads.clear();
  packets_.words.clear();
  packets_.draw_packets = 0;
  packets_.indirect_buffers = 0;
  packets_.predicated_packets = 0;
  packets_.intact = true;
}

}  // namespace brevane
