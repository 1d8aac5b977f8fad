// Verify mode's configuration, its capture window and the recording of every draw the game
// issues while the window is open.

#include <xxhash.h>

#include "capture/verify.h"
#include "kit/cvar.h"
#include "kit/logging.h"
#include "kit/system/gpu_plugin.h"
#include "kit/ui/key_binds.h"

namespace brevane::observer {
namespace {

bool verify_enabled = false;
int32_t verify_frames = 1;
int32_t verify_at = 0;

const kit::cvar::FlagRegistrar verify_flag(kit::cvar::BoolFlag(
    "brevane_verify", "Brevane",
    "Observer: the verify key (or brevane_verify_at) compares the GPU state of every draw with the D3D device's, "
    "through the SDK's draw observer",
    verify_enabled));
const kit::cvar::FlagRegistrar frames_flag(kit::cvar::Int32Flag(
    "brevane_verify_frames", "Brevane", "Observer: how many frames one verification covers", verify_frames));
const kit::cvar::FlagRegistrar at_flag(kit::cvar::Int32Flag(
    "brevane_verify_at", "Brevane", "Observer: verify from the frame with this number without pressing the key (0 = off)",
    verify_at));

constexpr uint32_t kDrainFrames = 8;
constexpr uint32_t kLongRange = 0x10000;
constexpr uint32_t kTailWindow = 0x4000;
constexpr uint32_t kWindowGap = 0x10000;
constexpr uint32_t kMargin = 0x800000;

uint64_t ProgramHash(const StateTracker::Program* program) {
  if (program == nullptr || program->words.empty()) return 0;
  return XXH3_64bits(program->words.data(), program->words.size() * 4);
}

bool InstallObserver(VerifyState& s, bool on) {
  if (s.graphics == nullptr) return false;
  return s.graphics->SetDrawObserver(on ? &OnGpuDraw : nullptr, nullptr);
}

}  // namespace

VerifyState& State() {
  static auto* state = new VerifyState();
  return *state;
}

void MismatchGroup::Note(uint32_t key, uint32_t cpu, uint32_t gpu, uint32_t draw_id) {
  MismatchEntry& entry = entries[key];
  if (entry.count == 0) {
    entry.cpu = cpu;
    entry.gpu = gpu;
    entry.draw_id = draw_id;
  }
  ++entry.count;
}

bool Initialize(const Profile& profile, kit::system::IGraphicsSystem* graphics) {
  VerifyState& s = State();
  {
    std::lock_guard lock(s.mutex);
    s.profile = &profile;
    s.graphics = graphics;
  }
  if (!verify_enabled) return false;
  if (graphics == nullptr) {
    KIT_LOG_CORE(spdlog::level::warn, "[brevane] verify: needs the graphics system; off");
    return false;
  }
  if (!DeviceLayoutComplete(profile.device, "verify")) return false;
  kit::ui::RegisterBind("bind_brevane_verify", "F10", "Brevane: verify the next frames' draws",
                        [] { State().key_pressed.store(true); }, false);
  KIT_LOG_CORE(spdlog::level::info, "[brevane] verify on: F10 (bind_brevane_verify) verifies {} frame(s){}", verify_frames,
               verify_at >= 1 ? fmt::format(", automatically from frame {}", verify_at) : std::string());
  return true;
}

void ResetCapture() {
  VerifyState& s = State();
  s.records.clear();
  s.calls.clear();
  s.windows.clear();
  s.margin_low = 0xFFFFFFFF;
  s.margin_high = 0;
  s.next_draw_id = 0;
  s.calls_read = s.calls_not_fully_read = s.indirect_buffers = s.literal_vec4_loads = 0;
  s.packet_phase = PacketPhase::kBefore;
  s.last_inside_address = 0;
  s.packets_before = s.packets_after = s.packets_inside = s.packets_matched = 0;
  s.draws_fully_matching = s.shaders_without_analysis = s.vs_float_compared = s.ps_float_compared = 0;
  s.unmatched_packets.clear();
  s.outside_packets.clear();
  for (MismatchGroup* g : {&s.render_state, &s.vertex_fetch, &s.texture_fetch, &s.vs_float, &s.ps_float, &s.bools,
                           &s.loops, &s.execution_diff}) {
    g->entries.clear();
  }
  for (ProgramMismatch& m : s.program_mismatch) m = ProgramMismatch{};
  s.mem_export_shaders.clear();
  s.constant_bases.clear();
  s.first_mismatches.clear();
}

void OnFrameEnd(uint32_t frame) {
  VerifyState& s = State();
  CapturePhase phase;
  {
    std::lock_guard lock(s.mutex);
    s.current_frame = frame + 1;
    if (s.phase == CapturePhase::kCapturing && frame >= s.last_frame) {
      s.phase = CapturePhase::kDraining;
      return;
    }
    phase = s.phase;
  }
  if (phase == CapturePhase::kCapturing) return;
  if (phase == CapturePhase::kDraining) {
    if (frame < s.last_frame + kDrainFrames) return;
    InstallObserver(s, false);
    std::lock_guard lock(s.mutex);
    Report();
    ResetCapture();
    s.phase = CapturePhase::kIdle;
    return;
  }
  const bool pressed = s.key_pressed.exchange(false);
  if (!pressed && !(verify_at >= 1 && frame + 1 == static_cast<uint32_t>(verify_at))) return;
  const uint32_t n = verify_frames >= 2 ? static_cast<uint32_t>(verify_frames) : 1;
  {
    std::lock_guard lock(s.mutex);
    ResetCapture();
    s.first_frame = frame + 1;
    s.last_frame = frame + n;
    s.phase = CapturePhase::kCapturing;
  }
  if (!InstallObserver(s, true)) {
    KIT_LOG_CORE(spdlog::level::warn, "[brevane] verify: the graphics system has no draw observer (SDK patch missing?)");
    std::lock_guard lock(s.mutex);
    s.phase = CapturePhase::kIdle;
    return;
  }
  KIT_LOG_CORE(spdlog::level::info, "[brevane] verify: capturing frames {}..{}", s.first_frame, s.last_frame);
}

void VerifyDraw(const StateTracker::CapturedDraw& draw, StateTracker& tracker) {
  VerifyState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.phase != CapturePhase::kCapturing) return;
  const StateTracker::PacketCapture* packets = draw.packets;
  ++s.calls_read;
  if (packets != nullptr) {
    if (!packets->intact) ++s.calls_not_fully_read;
    s.indirect_buffers += packets->indirect_buffers;
    s.literal_vec4_loads += packets->loaded_constants.size() / 4;
  }
  const uint32_t start = draw.packet_start, end = draw.packet_end;
  s.calls.push_back({start, end, draw.kind});

  uint32_t low = start;
  if (end - start > kLongRange || end < start) low = end < kTailWindow ? 0 : end - kTailWindow;
  if (s.windows.empty() || low < s.windows.back().high || low - s.windows.back().high >= kWindowGap) {
    s.windows.push_back({low, end});
  } else {
    s.windows.back().high = end;
  }
  s.margin_low = std::min(s.margin_low, low < kMargin ? 0u : low - kMargin);
  s.margin_high = std::max(s.margin_high, end + kMargin);

  if (draw.draws != 1) return;
  auto record = std::make_unique<VerifyDrawRecord>();
  record->kind = draw.kind;
  const uint32_t* registers = tracker.Registers();
  for (const RegisterBlock& block : s.profile->register_blocks) {
    for (uint32_t i = 0; i < block.count; ++i) {
      const uint32_t reg = block.first_register + i;
      record->range_registers.push_back(reg < kRegisterCount ? registers[reg] : 0);
    }
  }
  record->constants.reserve(kFetchConstantRegisters + 2048 + kBoolLoopRegisters);
  record->constants.insert(record->constants.end(), registers + kFetchConstantsFirst,
                           registers + kFetchConstantsFirst + kFetchConstantRegisters);
  record->constants.insert(record->constants.end(), registers + kFloatConstantsFirst, registers + kFloatConstantsFirst + 2048);
  record->constants.insert(record->constants.end(), registers + kBoolConstantsFirst,
                           registers + kBoolConstantsFirst + kBoolLoopRegisters);
  const StateTracker::Program* programs[2] = {tracker.vertex_program(), tracker.pixel_program()};
  for (int stage = 0; stage < 2; ++stage) {
    record->program_hash[stage] = ProgramHash(programs[stage]);
    record->program_inline[stage] = programs[stage] != nullptr && programs[stage]->immediate;
  }
  record->id = s.next_draw_id++;
  record->frame = s.current_frame;
  record->start = start;
  record->end = end;
  record->not_fully_read = packets != nullptr && !packets->intact;
  s.records[end] = std::move(record);
}

}  // namespace brevane::observer
