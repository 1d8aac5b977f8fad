#include "capture/trace.h"

#include <array>
#include <atomic>
#include <bit>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "capture/observer.h"
#include "kit/cvar.h"
#include "kit/logging.h"
#include "kit/ppc/guest.h"
#include "kit/ui/key_binds.h"
#include "state/call_kinds.h"

namespace brevane::trace {
namespace {

bool trace_enabled = false;
int32_t trace_interval = 300;
int32_t trace_dump_frames = 1;
int32_t trace_dump_at = 0;

const kit::cvar::FlagRegistrar trace_flag(kit::cvar::BoolFlag(
    "brevane_trace", "Brevane",
    "Count the game's D3D calls per frame and log a summary; the trace key or brevane_trace_dump_at dumps whole "
    "frames, call by call",
    trace_enabled));
const kit::cvar::FlagRegistrar interval_flag(kit::cvar::Int32Flag(
    "brevane_trace_interval", "Brevane", "Trace: log the call counts of one frame every this many frames (0 = never)",
    trace_interval));
const kit::cvar::FlagRegistrar dump_frames_flag(kit::cvar::Int32Flag(
    "brevane_trace_dump_frames", "Brevane", "Trace: how many consecutive frames one dump covers", trace_dump_frames));
const kit::cvar::FlagRegistrar dump_at_flag(kit::cvar::Int32Flag(
    "brevane_trace_dump_at", "Brevane", "Trace: dump the frame with this number without pressing the key (0 = off)",
    trace_dump_at));

struct CallEntry {
  uint8_t kind = 0;
  uint32_t args[8] = {};
  double float_arg = 0.0;
  uint32_t command_buffer = 0;
  uint32_t return_address = 0;
  uint32_t caller_return_address = 0;
  bool other_thread = false;
  std::string state;
};

std::atomic<const Profile*> trace_profile{nullptr};
std::array<std::array<std::atomic<uint32_t>, kCallKindCount>, 3> counts{};
std::atomic<int32_t> dump_frames_remaining{0};
std::atomic<bool> dump_requested{false};
std::atomic<uint32_t> last_device{0};
std::atomic<bool> device_changed{false};
std::mutex dump_mutex;
uint32_t dump_line_counter = 0;
std::vector<std::string> dump_lines;
thread_local std::vector<CallEntry> call_stack;

// A profile field: -1 means the title gives none.
bool Has(int32_t field) { return field != -1; }
uint32_t At(int32_t field) { return static_cast<uint32_t>(field); }

std::string Rect(const uint8_t* base, uint32_t a) {
  if (a == 0) return {};
  return fmt::format(" [rect {} {} {} {}]", kit::LoadU32(base, a), kit::LoadU32(base, a + 4), kit::LoadU32(base, a + 8),
                     kit::LoadU32(base, a + 12));
}

std::string Color(const uint8_t* base, uint32_t a) {
  if (a == 0) return {};
  return fmt::format(" [color {} {} {} {}]", kit::LoadF32(base, a), kit::LoadF32(base, a + 4), kit::LoadF32(base, a + 8),
                     kit::LoadF32(base, a + 12));
}

std::string Fetch(const Profile& p, const uint8_t* base, uint32_t texture) {
  if (texture == 0 || !Has(p.objects.texture_fetch_constant)) return {};
  const uint32_t f = texture + At(p.objects.texture_fetch_constant);
  return fmt::format(" [fetch1={:#x} fetch2={:#x}]", kit::LoadU32(base, f + 4), kit::LoadU32(base, f + 8));
}

std::string Surface(const Profile& p, const uint8_t* base, uint32_t surface) {
  const ObjectLayout& o = p.objects;
  if (surface == 0 || !Has(o.surface_info) || !Has(o.surface_color_depth_info)) return {};
  std::string size;
  if (Has(o.surface_size)) {
    const uint32_t w = kit::LoadU32(base, surface + At(o.surface_size));
    auto field = [w](uint32_t shift, uint32_t bits) {
      const uint32_t mask = bits >= 32 ? ~0u : (1u << bits) - 1;
      return ((shift >= 32 ? 0 : w >> shift) & mask) + 1;
    };
    size = fmt::format(" {}x{}", field(o.width_shift, o.width_bits), field(o.height_shift, o.height_bits));
  }
  return fmt::format(" [surface info={:#x} color/depth info={:#x}{}]", kit::LoadU32(base, surface + At(o.surface_info)),
                     kit::LoadU32(base, surface + At(o.surface_color_depth_info)), size);
}

std::string Extra(const Profile& p, const uint8_t* base, const CallEntry& e) {
  const uint32_t* a = e.args;
  switch (e.kind) {
    case kSetRenderTarget: return Surface(p, base, a[2]);
    case kSetDepthStencilSurface: return Surface(p, base, a[1]);
    case kClearF: return Rect(base, a[2]) + Color(base, a[3]);
    case kResolve: return Rect(base, a[2]) + Fetch(p, base, a[3]);
    case kBeginTiling: {
      std::string text;
      for (uint32_t i = 0; i < std::min<uint32_t>(a[2], 8); ++i) text += Rect(base, a[3] + 16 * i);
      return text;
    }
    case kEndTiling: return Fetch(p, base, a[3]);
    case kSetTexture: return Fetch(p, base, a[2]);
    case kVertexBufferLock:
    case kVertexBufferUnlock:
    case kIndexBufferLock:
    case kIndexBufferUnlock:
      if (a[0] == 0 || !Has(p.objects.buffer_base_address) || !Has(p.objects.buffer_size)) return {};
      return fmt::format(" [base={:#x} size={:#x}]", kit::LoadU32(base, a[0] + At(p.objects.buffer_base_address)),
                         kit::LoadU32(base, a[0] + At(p.objects.buffer_size)));
    case kTextureUnlock: return Fetch(p, base, a[0]);
    default: return {};
  }
}

std::string DrawState(const Profile& p, const uint8_t* base, uint32_t device) {
  auto word = [&](int32_t field) { return Has(field) ? kit::LoadU32(base, device + At(field)) : 0u; };
  const DeviceFields& f = p.fields;
  std::string state = fmt::format("vs={:#x} ps={:#x} decl={:#x} ib={:#x} rt0={:#x} ds={:#x}", word(f.vertex_shader),
                                  word(f.pixel_shader), word(f.vertex_declaration), word(f.index_buffer),
                                  word(f.render_target_0), word(f.depth_stencil));
  for (const RegisterBlock& block : p.register_blocks) {
    if (block.first_register != 0x2000 || block.count == 0) continue;
    const uint32_t at = device + block.device_offset;
    state += fmt::format(" surface={:#x} color={:#x} depth={:#x}", kit::LoadU32(base, at), kit::LoadU32(base, at + 4),
                         kit::LoadU32(base, at + 8));
  }
  if (Has(f.predication)) state += fmt::format(" pred={:#x}", word(f.predication));
  if (Has(f.flags)) state += fmt::format(" flags={:#010x}", word(f.flags));
  return state;
}

std::string Parameters(uint8_t kind, const CallEntry& e) {
  std::string text;
  std::string_view params = GetCallKindInfo(kind).params;
  size_t j = 0;
  while (!params.empty() && j < 8) {
    const size_t blank = params.find(' ');
    const std::string_view name = params.substr(0, blank);
    params = blank == std::string_view::npos ? std::string_view() : params.substr(blank + 1);
    std::string item;
    if (!name.empty() && name[0] == '.') {
      item = fmt::format("{}={}", name.substr(1), e.float_arg);
    } else if (name != "dev") {
      item = fmt::format("{}={:#x}", name, e.args[j]);
    }
    if (!item.empty()) {
      if (!text.empty()) text += ' ';
      text += item;
    }
    ++j;
  }
  return text;
}

}  // namespace

bool Initialize(const Profile& profile) {
  trace_profile.store(&profile);
  if (!trace_enabled) return false;
  kit::ui::RegisterBind("bind_brevane_trace", "F9", "Brevane: dump the next frame's D3D calls", [] { RequestDump(); },
                        false);
  KIT_LOG_CORE(spdlog::level::info, "[brevane] trace on: summary every {} frames, F9 (bind_brevane_trace) dumps {} frame(s){}",
               trace_interval, trace_dump_frames,
               trace_dump_at > 0 ? fmt::format(", automatic dump at frame {}", trace_dump_at) : std::string());
  return true;
}

void RequestDump() { dump_requested.store(true); }

void CountCall(uint8_t kind, const kit::PPCContext& ctx, const uint8_t* base, bool nested, bool other_thread) {
  if (kind >= kCallKindCount) return;
  counts[other_thread ? 2 : nested ? 1 : 0][kind].fetch_add(1, std::memory_order_relaxed);
  CallEntry& e = call_stack.emplace_back();
  e.kind = kind;
  const kit::PPCRegister* regs[8] = {&ctx.r3, &ctx.r4, &ctx.r5, &ctx.r6, &ctx.r7, &ctx.r8, &ctx.r9, &ctx.r10};
  for (int i = 0; i < 8; ++i) e.args[i] = regs[i]->u32;
  e.float_arg = ctx.f1.f64;
  e.return_address = static_cast<uint32_t>(ctx.lr);
  const uint32_t back_chain = kit::LoadU32(base, ctx.r1.u32);
  e.caller_return_address = back_chain >= 8 ? kit::LoadU32(base, back_chain - 8) : 0;
  e.other_thread = other_thread;
  const CallKindInfo& row = GetCallKindInfo(kind);
  if (row.device_first) {
    const uint32_t previous = last_device.exchange(ctx.r3.u32);
    if (previous != 0 && previous != ctx.r3.u32) device_changed.store(true);
  }
  const Profile* p = trace_profile.load();
  if (p == nullptr || dump_frames_remaining.load() <= 0 || !row.device_first) return;
  if (Has(p->device.command_buffer_write)) e.command_buffer = kit::LoadU32(base, ctx.r3.u32 + At(p->device.command_buffer_write));
  if (row.flags & kCallDraw) e.state = DrawState(*p, base, ctx.r3.u32);
}

void DumpCall(uint8_t kind, const kit::PPCContext& ctx, const uint8_t* base) {
  if (call_stack.empty()) return;  // a return whose call was not counted
  const CallEntry e = std::move(call_stack.back());
  call_stack.pop_back();
  const Profile* p = trace_profile.load();
  if (p == nullptr || dump_frames_remaining.load() <= 0) return;
  std::string line = std::string(2 * call_stack.size(), ' ') + fmt::format("{} {}", CallKindName(kind), Parameters(kind, e));
  line += Extra(*p, base, e);
  if (!e.state.empty()) line += " | " + e.state;
  line += fmt::format(" -> {:#x} from {:#x} < {:#x}", ctx.r3.u32, e.return_address, e.caller_return_address);
  if (e.command_buffer != 0 && Has(p->device.command_buffer_write)) {
    line += fmt::format(" cb {:#x}..{:#x}", e.command_buffer, kit::LoadU32(base, e.args[0] + At(p->device.command_buffer_write)));
  }
  if (e.other_thread) line += fmt::format(" thread={}", CurrentThreadId());
  std::lock_guard lock(dump_mutex);
  dump_lines.push_back(fmt::format("#{} {}", dump_line_counter++, line));
}

void OnFrameEnd(uint32_t frame) {
  std::array<std::array<uint32_t, kCallKindCount>, 3> taken{};
  for (size_t g = 0; g < 3; ++g) {
    for (size_t k = 0; k < kCallKindCount; ++k) taken[g][k] = counts[g][k].exchange(0);
  }
  const int32_t remaining = dump_frames_remaining.load();
  if (remaining > 0 || (trace_interval >= 1 && frame % static_cast<uint32_t>(trace_interval) == 0)) {
    std::string text;
    for (size_t k = 0; k < kCallKindCount; ++k) {
      if (taken[0][k] == 0 && taken[1][k] == 0 && taken[2][k] == 0) continue;
      text += fmt::format(" {}={}", CallKindName(static_cast<uint8_t>(k)), taken[0][k]);
      if (taken[1][k] != 0) text += fmt::format("+{}i", taken[1][k]);
      if (taken[2][k] != 0) text += fmt::format("+{}t", taken[2][k]);
    }
    KIT_LOG_CORE(spdlog::level::info, "[brevane] trace frame {} (engine+internal(i)+other threads(t)):{}", frame, text);
  }
  if (device_changed.exchange(false)) {
    KIT_LOG_CORE(spdlog::level::warn, "[brevane] trace: the device pointer changed, now {:#x}", last_device.load());
  }
  if (remaining > 0) {
    std::vector<std::string> lines;
    {
      std::lock_guard lock(dump_mutex);
      lines.swap(dump_lines);
    }
    for (const std::string& line : lines) KIT_LOG_CORE(spdlog::level::info, "[brevane] {}", line);
    KIT_LOG_CORE(spdlog::level::info, "[brevane] trace: end of dumped frame {} ({} calls)", frame, lines.size());
    dump_frames_remaining.fetch_sub(1);
  }
  const bool requested = dump_requested.exchange(false);
  if ((requested || (trace_dump_at > 0 && static_cast<uint32_t>(trace_dump_at) == frame + 1)) &&
      dump_frames_remaining.load() < 1) {
    const int32_t n = trace_dump_frames < 2 ? 1 : trace_dump_frames;
    {
      std::lock_guard lock(dump_mutex);
      dump_line_counter = 0;
    }
    KIT_LOG_CORE(spdlog::level::info, "[brevane] trace: dumping frames {}..{} (device {:#x}, render thread {})", frame + 1,
                 frame + static_cast<uint32_t>(n), last_device.load(), CurrentThreadId());
    dump_frames_remaining.store(n);
  }
}

}  // namespace brevane::trace
