#pragma once
// Verify mode: over a window of frames, checks the device state the state tracker rebuilt for
// every draw against the registers the console GPU's command processor holds when it executes
// the draw's packet, and logs a report once the window has drained.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "state/state_tracker.h"

namespace kit::system {
class IGraphicsSystem;
}

namespace brevane::observer {

// What the shader analysis of the GPU plug-in reports a shader reads.
struct ShaderConstantUsage {
  uint64_t float_constants[4];  // bit i: float constant i (from the stage's base) is read
  uint32_t loop_constants;
  uint32_t bool_constants[8];
  uint32_t vertex_fetch[3];  // bit j: vertex fetch constant j
  uint32_t unused;
  uint8_t dynamic_addressing;  // all 256 float constants count as read
};
static_assert(offsetof(ShaderConstantUsage, loop_constants) == 32);
static_assert(offsetof(ShaderConstantUsage, bool_constants) == 36);
static_assert(offsetof(ShaderConstantUsage, vertex_fetch) == 68);
static_assert(offsetof(ShaderConstantUsage, dynamic_addressing) == 84);

// The record the plug-in hands its draw observer: an interface record with a fixed layout.
struct GpuDrawInfo {
  uint32_t packet_address;
  uint32_t unused0;
  const uint32_t* registers;  // the command processor's registers, up to 0x4927
  uint8_t unused1[32];
  uint64_t vertex_shader_hash;
  uint64_t pixel_shader_hash;
  const ShaderConstantUsage* vertex_usage;
  const ShaderConstantUsage* pixel_usage;
  uint8_t vertex_exports_memory;
  uint8_t pixel_exports_memory;
};
static_assert(offsetof(GpuDrawInfo, registers) == 8);
static_assert(offsetof(GpuDrawInfo, vertex_shader_hash) == 48);
static_assert(offsetof(GpuDrawInfo, vertex_usage) == 64);
static_assert(offsetof(GpuDrawInfo, pixel_usage) == 72);
static_assert(offsetof(GpuDrawInfo, vertex_exports_memory) == 80);

enum class CapturePhase { kIdle = 0, kCapturing = 1, kDraining = 2 };
enum class PacketPhase { kBefore = 0, kInside = 1, kAfter = 2 };

struct VerifyDrawRecord {
  uint32_t id = 0;
  uint8_t kind = 0;
  uint32_t frame = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  std::vector<uint32_t> range_registers;
  std::vector<uint32_t> constants;  // 192 fetch, 2048 float, 40 bool and loop registers
  bool not_fully_read = false;
  uint64_t program_hash[2] = {};
  bool program_inline[2] = {};
  uint32_t executions = 0;
  std::vector<uint32_t> first_execution;  // registers 0x2000 to 0x4927
};

struct CallRange {
  uint32_t start;
  uint32_t end;
  uint8_t kind;
};

struct RingWindow {
  uint32_t low;
  uint32_t high;
};

struct PacketNote {
  uint32_t address;
  uint32_t draw_initiator;
  uint32_t surface_info;
  uint32_t color_info;
  uint32_t depth_info;
  uint32_t mode_control;
  uint64_t vertex_hash;
  uint64_t pixel_hash;
  uint32_t last_inside;
};

struct MismatchEntry {
  uint32_t count = 0;
  uint32_t cpu = 0;
  uint32_t gpu = 0;
  uint32_t draw_id = 0;
};

struct MismatchGroup {
  std::map<uint32_t, MismatchEntry> entries;
  void Note(uint32_t key, uint32_t cpu, uint32_t gpu, uint32_t draw_id);
};

struct ProgramMismatch {
  uint32_t draws = 0;
  uint32_t inline_draws = 0;
  std::set<std::pair<uint64_t, uint64_t>> pairs;  // at most 8
};

struct VerifyState {
  const Profile* profile = nullptr;
  kit::system::IGraphicsSystem* graphics = nullptr;
  std::atomic<bool> key_pressed{false};
  CapturePhase phase = CapturePhase::kIdle;
  uint32_t current_frame = 0;
  uint32_t first_frame = 0;
  uint32_t last_frame = 0;
  uint32_t next_draw_id = 0;
  std::map<uint32_t, std::unique_ptr<VerifyDrawRecord>> records;
  std::vector<CallRange> calls;
  std::vector<RingWindow> windows;
  uint32_t margin_low = 0xFFFFFFFF;
  uint32_t margin_high = 0;
  uint64_t calls_read = 0, calls_not_fully_read = 0, indirect_buffers = 0, literal_vec4_loads = 0;
  // Comparison state.
  PacketPhase packet_phase = PacketPhase::kBefore;
  uint32_t last_inside_address = 0;
  uint64_t packets_before = 0, packets_after = 0, packets_inside = 0, packets_matched = 0;
  uint64_t draws_fully_matching = 0, shaders_without_analysis = 0, vs_float_compared = 0, ps_float_compared = 0;
  std::vector<PacketNote> unmatched_packets;
  std::vector<PacketNote> outside_packets;
  MismatchGroup render_state, vertex_fetch, texture_fetch, vs_float, ps_float, bools, loops, execution_diff;
  ProgramMismatch program_mismatch[2];
  std::set<uint64_t> mem_export_shaders;
  std::set<std::pair<uint32_t, uint32_t>> constant_bases;
  std::vector<std::string> first_mismatches;

  std::mutex mutex;  // the verify lock
};

VerifyState& State();

// True when verify mode runs (brevane_verify, a graphics system, a complete device layout).
bool Initialize(const Profile& profile, kit::system::IGraphicsSystem* graphics);
void VerifyDraw(const StateTracker::CapturedDraw& draw, StateTracker& tracker);
void OnFrameEnd(uint32_t frame);
// The draw observer the command processor calls for each draw packet it executes.
void OnGpuDraw(void* context, const void* info);
// Logs the report of a drained capture; the verify lock is held.
void Report();
// Clears one capture's state; the verify lock is held.
void ResetCapture();

std::string RegisterName(uint32_t reg);
std::string FormatMismatchGroup(const MismatchGroup& group, uint32_t limit,
                                const std::function<std::string(uint32_t)>& namer);

}  // namespace brevane::observer
