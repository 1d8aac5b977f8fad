// Verify mode's draw observer: places each draw packet the command processor executes among the
// recorded draws and compares the processor's registers with the state the tracker rebuilt.

#include <fmt/format.h>

#include "capture/verify.h"
#include "state/call_kinds.h"

namespace brevane::observer {
namespace {

constexpr uint32_t kRbSurfaceInfo = 0x2000, kRbColorInfo = 0x2001, kRbDepthInfo = 0x2002;
constexpr uint32_t kRbModeControl = 0x2208;
constexpr uint32_t kSqVsConst = 0x2307, kSqPsConst = 0x2308;
constexpr uint32_t kExecutionFirst = 0x2000, kExecutionLast = 0x4927;
constexpr uint32_t kFirstMismatchLimit = 24;
constexpr size_t kProgramPairLimit = 8;

// Offsets into a record's constants: fetch, then float, then bool and loop registers.
constexpr uint32_t kFetchAt = 0, kFloatAt = 192, kBoolAt = 192 + 2048, kLoopAt = kBoolAt + 8;

PacketNote Note(const GpuDrawInfo& info, uint32_t last_inside) {
  const uint32_t* r = info.registers;
  return {info.packet_address, r[kVgtDrawInitiator], r[kRbSurfaceInfo], r[kRbColorInfo], r[kRbDepthInfo],
          r[kRbModeControl],   info.vertex_shader_hash, info.pixel_shader_hash, last_inside};
}

bool Bit(const uint32_t* words, uint32_t i) { return (words[i / 32] >> (i % 32)) & 1; }

void CompareFloatConstants(const ShaderConstantUsage* usage, uint32_t base, MismatchGroup& group, uint64_t& compared,
                           const char* label, const VerifyDrawRecord& record, const uint32_t* gpu, std::string& line) {
  if (usage == nullptr) return;
  for (uint32_t i = 0; i < 256; ++i) {
    if (!usage->dynamic_addressing && !((usage->float_constants[i / 64] >> (i % 64)) & 1)) continue;
    ++compared;
    const uint32_t v = (base + i) % 512;
    for (uint32_t c = 0; c < 4; ++c) {
      const uint32_t cpu = record.constants[kFloatAt + 4 * v + c];
      const uint32_t g = gpu[kFloatConstantsFirst + 4 * v + c];
      if (cpu == g) continue;
      group.Note(i, cpu, g, record.id);
      if (line.empty()) line = fmt::format("{} c{}.{} cpu={:#x} gpu={:#x}", label, i, "xyzw"[c], cpu, g);
      break;
    }
  }
}

}  // namespace

void OnGpuDraw(void*, const void* raw_info) {
  const GpuDrawInfo& info = *static_cast<const GpuDrawInfo*>(raw_info);
  VerifyState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.phase == CapturePhase::kIdle || info.registers == nullptr) return;
  const uint32_t a = info.packet_address;
  const uint32_t* gpu = info.registers;
  if (a < s.margin_low || a >= s.margin_high) {
    if (s.packet_phase == PacketPhase::kInside) s.outside_packets.push_back(Note(info, s.last_inside_address));
    return;
  }
  bool inside = false;
  for (const RingWindow& w : s.windows) inside = inside || (w.low <= a && a < w.high);
  switch (s.packet_phase) {
    case PacketPhase::kAfter:
      ++s.packets_after;
      return;
    case PacketPhase::kInside:
      if (!inside) {
        s.packet_phase = PacketPhase::kAfter;
        ++s.packets_after;
        return;
      }
      break;
    case PacketPhase::kBefore:
      if (!inside) {
        ++s.packets_before;
        return;
      }
      s.packet_phase = PacketPhase::kInside;
      break;
  }

  ++s.packets_inside;
  s.last_inside_address = a;
  auto it = s.records.upper_bound(a);
  VerifyDrawRecord* record = nullptr;
  if (it != s.records.end()) {
    VerifyDrawRecord& r = *it->second;
    const bool matches = r.start <= r.end ? a >= r.start : uint64_t{a} + 0x10000 >= r.end;
    if (matches) record = &r;
  }
  if (record == nullptr) {
    s.unmatched_packets.push_back(Note(info, 0));
    return;
  }
  ++s.packets_matched;
  std::string line;

  // Render state.
  size_t index = 0;
  for (const RegisterBlock& block : s.profile->register_blocks) {
    for (uint32_t i = 0; i < block.count; ++i, ++index) {
      const uint32_t reg = block.first_register + i;
      if ((reg >= 0x2318 && reg <= 0x2323) || reg == 0x2325 || reg > kExecutionLast) continue;
      const uint32_t cpu = record->range_registers[index];
      if (cpu == gpu[reg]) continue;
      s.render_state.Note(reg, cpu, gpu[reg], record->id);
      if (line.empty()) line = fmt::format("{} cpu={:#x} gpu={:#x}", RegisterName(reg), cpu, gpu[reg]);
    }
  }

  // Vertex fetch constants the vertex shader reads.
  if (info.vertex_usage != nullptr) {
    for (uint32_t j = 0; j < 96; ++j) {
      if (!Bit(info.vertex_usage->vertex_fetch, j)) continue;
      for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t cpu = record->constants[kFetchAt + 2 * j + k];
        const uint32_t g = gpu[kFetchConstantsFirst + 2 * j + k];
        if (cpu == g) continue;
        s.vertex_fetch.Note(j, cpu, g, record->id);
        if (line.empty()) line = fmt::format("vertex fetch {} dword {} cpu={:#x} gpu={:#x}", j, k, cpu, g);
      }
    }
  } else {
    ++s.shaders_without_analysis;
  }

  // Texture fetch slots, read or not.
  for (uint32_t slot = 0; slot < 32; ++slot) {
    for (uint32_t w = 6 * slot; w < 6 * slot + 6; ++w) {
      if (record->constants[kFetchAt + w] == gpu[kFetchConstantsFirst + w]) continue;
      s.texture_fetch.Note(slot, record->constants[kFetchAt + w], gpu[kFetchConstantsFirst + w], record->id);
      break;
    }
  }

  s.constant_bases.insert({gpu[kSqVsConst], gpu[kSqPsConst]});
  CompareFloatConstants(info.vertex_usage, gpu[kSqVsConst] & 0x1FF, s.vs_float, s.vs_float_compared, "VS", *record, gpu,
                        line);
  CompareFloatConstants(info.pixel_usage, gpu[kSqPsConst] & 0x1FF, s.ps_float, s.ps_float_compared, "PS", *record, gpu,
                        line);

  // Bool and loop constants.
  for (const ShaderConstantUsage* usage : {info.vertex_usage, info.pixel_usage}) {
    if (usage == nullptr) continue;
    for (uint32_t k = 0; k < 256; ++k) {
      if (!Bit(usage->bool_constants, k)) continue;
      const uint32_t cpu = (record->constants[kBoolAt + k / 32] >> (k % 32)) & 1;
      const uint32_t g = (gpu[kBoolConstantsFirst + k / 32] >> (k % 32)) & 1;
      if (cpu == g) continue;
      s.bools.Note(k, cpu, g, record->id);
      if (line.empty()) line = fmt::format("bool {} cpu={} gpu={}", k, cpu, g);
    }
    for (uint32_t k = 0; k < 32; ++k) {
      if (!((usage->loop_constants >> k) & 1)) continue;
      const uint32_t cpu = record->constants[kLoopAt + k];
      const uint32_t g = gpu[kBoolConstantsFirst + 8 + k];
      if (cpu == g) continue;
      s.loops.Note(k, cpu, g, record->id);
      if (line.empty()) line = fmt::format("loop {} cpu={:#x} gpu={:#x}", k, cpu, g);
    }
  }

  // Programs.
  const uint64_t hashes[2] = {info.vertex_shader_hash, info.pixel_shader_hash};
  for (int stage = 0; stage < 2; ++stage) {
    const uint64_t h = hashes[stage];
    if (h == 0 || h == record->program_hash[stage]) continue;
    ProgramMismatch& m = s.program_mismatch[stage];
    ++m.draws;
    if (record->program_inline[stage]) ++m.inline_draws;
    if (m.pairs.size() < kProgramPairLimit) m.pairs.insert({record->program_hash[stage], h});
    if (line.empty()) {
      line = fmt::format("{} program cpu={:016x}{} gpu={:016x}", stage == 0 ? "vertex" : "pixel",
                         record->program_hash[stage], record->program_inline[stage] ? " (inline)" : "", h);
    }
  }
  if (info.vertex_exports_memory) s.mem_export_shaders.insert(info.vertex_shader_hash);
  if (info.pixel_exports_memory) s.mem_export_shaders.insert(info.pixel_shader_hash);

  // Executions.
  if (record->executions > 0) {
    for (uint32_t reg = kExecutionFirst; reg <= kExecutionLast; ++reg) {
      const uint32_t first = record->first_execution[reg - kExecutionFirst];
      if (first != gpu[reg]) s.execution_diff.Note(reg, first, gpu[reg], record->id);
    }
  } else {
    record->first_execution.assign(gpu + kExecutionFirst, gpu + kExecutionLast + 1);
    if (!line.empty()) {
      if (s.first_mismatches.size() < kFirstMismatchLimit) {
        s.first_mismatches.push_back(fmt::format("#{} {} (frame {}{}) vs={:016x} ps={:016x}: {}", record->id,
                                                 CallKindName(record->kind), record->frame,
                                                 record->not_fully_read ? ", packets not fully read" : "",
                                                 info.vertex_shader_hash, info.pixel_shader_hash, line));
      }
    } else {
      ++s.draws_fully_matching;
    }
  }
  ++record->executions;
}

}  // namespace brevane::observer
