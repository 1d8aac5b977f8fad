// Verify mode's report, and the console GPU's register names it uses.

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "capture/verify.h"
#include "kit/logging.h"
#include "state/call_kinds.h"

namespace brevane::observer {
namespace {

struct NamedRun {
  uint32_t first;
  std::vector<const char*> names;
};

const std::vector<NamedRun>& NamedRegisters() {
  static const std::vector<NamedRun> runs = {
      {0x2000, {"RB_SURFACE_INFO", "RB_COLOR_INFO", "RB_DEPTH_INFO", "RB_COLOR1_INFO", "RB_COLOR2_INFO", "RB_COLOR3_INFO",
                "COHER_DEST_BASE_0", "COHER_DEST_BASE_1", "COHER_DEST_BASE_2", "COHER_DEST_BASE_3", "COHER_DEST_BASE_4",
                "COHER_DEST_BASE_5", "COHER_DEST_BASE_6", "COHER_DEST_BASE_7", "PA_SC_SCREEN_SCISSOR_TL",
                "PA_SC_SCREEN_SCISSOR_BR"}},
      {0x2080, {"PA_SC_WINDOW_OFFSET", "PA_SC_WINDOW_SCISSOR_TL", "PA_SC_WINDOW_SCISSOR_BR", "PA_SC_CLIPRECT_RULE",
                "PA_SC_CLIPRECT_0_TL", "PA_SC_CLIPRECT_0_BR", "PA_SC_CLIPRECT_1_TL", "PA_SC_CLIPRECT_1_BR",
                "PA_SC_CLIPRECT_2_TL", "PA_SC_CLIPRECT_2_BR", "PA_SC_CLIPRECT_3_TL", "PA_SC_CLIPRECT_3_BR"}},
      {0x2100, {"VGT_MAX_VTX_INDX", "VGT_MIN_VTX_INDX", "VGT_INDX_OFFSET", "VGT_MULTI_PRIM_IB_RESET_INDX", "RB_COLOR_MASK",
                "RB_BLEND_RED", "RB_BLEND_GREEN", "RB_BLEND_BLUE", "RB_BLEND_ALPHA", "RB_FOG_COLOR_RED",
                "RB_FOG_COLOR_GREEN", "RB_FOG_COLOR_BLUE", "RB_STENCILREFMASK_BF", "RB_STENCILREFMASK", "RB_ALPHA_REF",
                "PA_CL_VPORT_XSCALE", "PA_CL_VPORT_XOFFSET", "PA_CL_VPORT_YSCALE", "PA_CL_VPORT_YOFFSET",
                "PA_CL_VPORT_ZSCALE", "PA_CL_VPORT_ZOFFSET"}},
      {0x2180, {"SQ_PROGRAM_CNTL", "SQ_CONTEXT_MISC", "SQ_INTERPOLATOR_CNTL", "SQ_WRAPPING_0", "SQ_WRAPPING_1"}},
      {0x21F4, {"GFX_COPY_STATE", "SQ_CF_RD_BASE", "SQ_PS_PROGRAM", "SQ_VS_PROGRAM"}},
      {0x21F9, {"VGT_EVENT_INITIATOR", "VGT_DMA_BASE", "VGT_DMA_SIZE", "VGT_DRAW_INITIATOR", "VGT_IMMED_DATA"}},
      {0x2200, {"RB_DEPTHCONTROL", "RB_BLENDCONTROL0", "RB_COLORCONTROL", "RB_HIZCONTROL", "PA_CL_CLIP_CNTL",
                "PA_SU_SC_MODE_CNTL", "PA_CL_VTE_CNTL", "VGT_CURRENT_BIN_ID_MIN", "RB_MODECONTROL", "RB_BLENDCONTROL1",
                "RB_BLENDCONTROL2", "RB_BLENDCONTROL3"}},
      {0x2210, {"GRAS_CONTROL"}},
      {0x2280, {"PA_SU_POINT_SIZE", "PA_SU_POINT_MINMAX", "PA_SU_LINE_CNTL", "PA_SC_LINE_STIPPLE", "VGT_OUTPUT_PATH_CNTL",
                "VGT_HOS_CNTL", "VGT_HOS_MAX_TESS_LEVEL", "VGT_HOS_MIN_TESS_LEVEL", "VGT_HOS_REUSE_DEPTH",
                "VGT_GROUP_PRIM_TYPE", "VGT_GROUP_FIRST_DECR", "VGT_GROUP_DECR", "VGT_GROUP_VECT_0_CNTL",
                "VGT_GROUP_VECT_1_CNTL", "VGT_GROUP_VECT_0_FMT_CNTL", "VGT_GROUP_VECT_1_FMT_CNTL", "UNKNOWN_2290",
                "UNKNOWN_2291", "PA_SC_MPASS_PS_CNTL", "PA_SC_VIZ_QUERY", "VGT_ENHANCE"}},
      {0x2300, {"PA_SC_LINE_CNTL", "PA_SC_AA_CONFIG", "PA_SU_VTX_CNTL", "PA_CL_GB_VERT_CLIP_ADJ", "PA_CL_GB_VERT_DISC_ADJ",
                "PA_CL_GB_HORZ_CLIP_ADJ", "PA_CL_GB_HORZ_DISC_ADJ", "SQ_VS_CONST", "SQ_PS_CONST", "SQ_DEBUG_MISC_0",
                "SQ_DEBUG_MISC_1", "UNKNOWN_230B", "UNKNOWN_230C", "UNKNOWN_230D", "UNKNOWN_230E", "UNKNOWN_230F",
                "UNKNOWN_2310", "UNKNOWN_2311", "PA_SC_AA_MASK", "UNKNOWN_2313", "UNKNOWN_2314", "SQ_CF_PROGRAM_SIZE",
                "VGT_VERTEX_REUSE_BLOCK_CNTL", "VGT_OUT_DEALLOC_CNTL", "RB_COPY_CONTROL", "RB_COPY_DEST_BASE",
                "RB_COPY_DEST_PITCH", "RB_COPY_DEST_INFO", "RB_HIZ_CLEAR", "RB_DEPTH_CLEAR", "RB_COLOR_CLEAR",
                "RB_COLOR_CLEAR_LO", "RB_COPY_FUNC", "RB_COPY_REF", "RB_COPY_MASK", "RB_COPY_SURFACE_SLICE",
                "RB_SAMPLE_COUNT_CTL", "RB_SAMPLE_COUNT_ADDR", "RB_COLOR_DEST_MASK"}},
      {0x2340, {"GRAS_UCP0X"}},
      {0x2357, {"GRAS_UCP5W"}},
      {0x2360, {"GRAS_UCP_ENABLED"}},
      {0x2380, {"PA_SU_POLY_OFFSET_FRONT_SCALE", "PA_SU_POLY_OFFSET_FRONT_OFFSET", "PA_SU_POLY_OFFSET_BACK_SCALE",
                "PA_SU_POLY_OFFSET_BACK_OFFSET", "PA_CL_POINT_X_RAD", "PA_CL_POINT_Y_RAD", "PA_CL_POINT_SIZE",
                "PA_CL_POINT_CULL_RAD", "PA_CL_UCP_0_X", "PA_CL_UCP_0_Y", "PA_CL_UCP_0_Z", "PA_CL_UCP_0_W",
                "PA_CL_UCP_1_X", "PA_CL_UCP_1_Y", "PA_CL_UCP_1_Z", "PA_CL_UCP_1_W", "PA_CL_UCP_2_X", "PA_CL_UCP_2_Y",
                "PA_CL_UCP_2_Z", "PA_CL_UCP_2_W", "PA_CL_UCP_3_X", "PA_CL_UCP_3_Y", "PA_CL_UCP_3_Z", "PA_CL_UCP_3_W",
                "PA_CL_UCP_4_X", "PA_CL_UCP_4_Y", "PA_CL_UCP_4_Z", "PA_CL_UCP_4_W", "PA_CL_UCP_5_X", "PA_CL_UCP_5_Y",
                "PA_CL_UCP_5_Z", "PA_CL_UCP_5_W"}},
  };
  return runs;
}

// The register's name, empty when it has none.
std::string Name(uint32_t reg) {
  if (reg >= 0x4000 && reg < 0x4800) {
    return fmt::format("SHADER_CONSTANT_{:03}_{}", (reg - 0x4000) / 4, "XYZW"[(reg - 0x4000) % 4]);
  }
  if (reg >= 0x4800 && reg < 0x48C0) return fmt::format("SHADER_CONSTANT_FETCH_{:02}_{}", (reg - 0x4800) / 6, (reg - 0x4800) % 6);
  if (reg >= 0x4900 && reg < 0x4908) {
    const uint32_t i = reg - 0x4900;
    return fmt::format("SHADER_CONSTANT_BOOL_{:03}_{:03}", 32 * i, 32 * i + 31);
  }
  if (reg >= 0x4908 && reg < 0x4928) return fmt::format("SHADER_CONSTANT_LOOP_{:02}", reg - 0x4908);
  static const auto* table = [] {
    auto* map = new std::unordered_map<uint32_t, const char*>();
    for (const NamedRun& run : NamedRegisters()) {
      for (size_t i = 0; i < run.names.size(); ++i) (*map)[run.first + static_cast<uint32_t>(i)] = run.names[i];
    }
    return map;
  }();
  auto it = table->find(reg);
  return it == table->end() ? std::string() : it->second;
}

void Log(const std::string& text) { KIT_LOG_CORE(spdlog::level::info, "[brevane] verify: {}", text); }

// The call whose range holds the address: the greatest start not above it, the address below
// its end. `calls` is sorted by start.
const CallRange* CallAt(const std::vector<CallRange>& calls, uint32_t address) {
  auto it = std::upper_bound(calls.begin(), calls.end(), address,
                             [](uint32_t a, const CallRange& c) { return a < c.start; });
  if (it == calls.begin()) return nullptr;
  --it;
  return address < it->end ? &*it : nullptr;
}

std::string CountedTexts(const std::map<std::string, uint32_t>& counts) {
  std::string text;
  for (const auto& [line, count] : counts) text += fmt::format("\n    {} x{}", line, count);
  return text;
}

}  // namespace

std::string RegisterName(uint32_t reg) {
  const std::string name = Name(reg);
  return name.empty() ? fmt::format("{:04X}", reg) : fmt::format("{}({:04X})", name, reg);
}

std::string FormatMismatchGroup(const MismatchGroup& group, uint32_t limit,
                                const std::function<std::string(uint32_t)>& namer) {
  if (group.entries.empty()) return " none";
  std::vector<std::pair<uint32_t, MismatchEntry>> entries(group.entries.begin(), group.entries.end());
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second.count > b.second.count; });
  std::string text;
  const size_t shown = std::min<size_t>(limit, entries.size());
  for (size_t i = 0; i < shown; ++i) {
    const auto& [key, e] = entries[i];
    text += fmt::format("\n    {} x{} (e.g. #{} cpu={:#x} gpu={:#x})", namer(key), e.count, e.draw_id, e.cpu, e.gpu);
  }
  if (entries.size() > limit) text += fmt::format("\n    ... {} more", entries.size() - limit);
  return text;
}

void Report() {
  VerifyState& s = State();
  std::map<uint8_t, uint32_t> by_kind;
  std::map<uint32_t, uint32_t> by_executions;
  uint32_t executed = 0;
  for (const auto& [end, record] : s.records) {
    ++by_kind[record->kind];
    ++by_executions[record->executions];
    if (record->executions != 0) ++executed;
  }
  std::string kinds, executions;
  for (const auto& [kind, count] : by_kind) kinds += fmt::format(" {}={}", CallKindName(kind), count);
  for (const auto& [n, count] : by_executions) executions += fmt::format(" {}x:{}", n, count);
  Log(fmt::format("frames {}..{}: CPU draw calls {}:{}; executions per call:{}", s.first_frame, s.last_frame,
                  s.records.size(), kinds, executions));
  const double percent = executed == 0 ? 0.0 : static_cast<double>(s.draws_fully_matching) * 100.0 / executed;
  Log(fmt::format("GPU draw packets of the verified frames {} (the GPU {} them; before: {}, after: {}): {} matched to a "
                  "D3D draw call; {} of {} draw calls fully match the rebuilt state ({:.1f} %); {} packets not matched; "
                  "shaders without analysis: {}",
                  s.packets_inside, s.packet_phase == PacketPhase::kAfter ? "finished" : "did NOT finish",
                  s.packets_before, s.packets_after, s.packets_matched, s.draws_fully_matching, executed, percent,
                  s.unmatched_packets.size(), s.shaders_without_analysis));
  Log(fmt::format("packets read: {} calls ({} not fully), {} indirect buffers, {} literal vec4 loads", s.calls_read,
                  s.calls_not_fully_read, s.indirect_buffers, s.literal_vec4_loads));

  std::stable_sort(s.calls.begin(), s.calls.end(), [](const CallRange& a, const CallRange& b) { return a.start < b.start; });
  std::map<std::string, uint32_t> unmatched;
  std::vector<uint32_t> outside_addresses;
  for (const PacketNote& note : s.unmatched_packets) {
    std::string text;
    if (const CallRange* call = CallAt(s.calls, note.address)) {
      text = fmt::format("{} (prim {} count {} surface {:#x} color {:#x} depth {:#x} mode {})", CallKindName(call->kind),
                         note.draw_initiator & 0x3F, note.draw_initiator >> 16, note.surface_info, note.color_info,
                         note.depth_info, note.mode_control & 7);
    } else {
      text = "written outside any hooked call";
      if (outside_addresses.size() < 16) outside_addresses.push_back(note.address);
    }
    ++unmatched[text];
  }
  Log("unmatched draw packets by the call that wrote them:" + (unmatched.empty() ? std::string(" none") : CountedTexts(unmatched)));
  if (!outside_addresses.empty()) {
    std::string text = "  draw packets written outside any hooked call, first addresses:";
    for (uint32_t a : outside_addresses) text += fmt::format(" {:#x}", a);
    Log(text);
  }
  std::map<std::string, uint32_t> outside;
  for (const PacketNote& note : s.outside_packets) {
    const CallRange* call = CallAt(s.calls, note.last_inside);
    ++outside[fmt::format("after {}: at {:#x}.. prim {} count {} surface {:#x} color {:#x} depth {:#x} mode {} vs {:016x} "
                          "ps {:016x}",
                          call ? CallKindName(call->kind) : "?", note.address & 0xFFFFF000, note.draw_initiator & 0x3F,
                          note.draw_initiator >> 16, note.surface_info, note.color_info, note.depth_info,
                          note.mode_control & 7, note.vertex_hash, note.pixel_hash)];
  }
  Log(fmt::format("draw packets from buffers outside the command buffer ring: {}{}", s.outside_packets.size(),
                  CountedTexts(outside)));

  auto named = [](const char* pattern) {
    return [pattern](uint32_t key) { return fmt::format(fmt::runtime(pattern), key); };
  };
  Log("render state mismatches:" + FormatMismatchGroup(s.render_state, 24, RegisterName));
  Log("vertex fetch mismatches (constants the VS reads):" + FormatMismatchGroup(s.vertex_fetch, 12, named("vfetch{}")));
  Log("texture fetch slot differences (all slots, read or not):" +
      FormatMismatchGroup(s.texture_fetch, 12, named("tfetch{}")));
  Log(fmt::format("VS float constant mismatches ({} compared):", s.vs_float_compared) +
      FormatMismatchGroup(s.vs_float, 16, named("c{}")));
  Log(fmt::format("PS float constant mismatches ({} compared):", s.ps_float_compared) +
      FormatMismatchGroup(s.ps_float, 16, named("c{}")));
  for (int stage = 0; stage < 2; ++stage) {
    const ProgramMismatch& m = s.program_mismatch[stage];
    std::string pairs;
    for (const auto& [tracker_hash, cp_hash] : m.pairs) pairs += fmt::format(" {:016x}/{:016x}", tracker_hash, cp_hash);
    Log(fmt::format("{} program mismatches (tracker's microcode vs the command processor's): {} draws, {} with an inline "
                    "program; tracker/CP hashes:{}",
                    stage == 0 ? "vertex" : "pixel", m.draws, m.inline_draws, pairs.empty() ? " none" : pairs));
  }
  Log("bool constant mismatches:" + FormatMismatchGroup(s.bools, 8, named("b{}")));
  Log("loop constant mismatches:" + FormatMismatchGroup(s.loops, 8, named("i{}")));
  std::string bases;
  for (const auto& [vs, ps] : s.constant_bases) bases += fmt::format(" (VS {:#x}, PS {:#x})", vs, ps);
  Log("SQ_VS_CONST / SQ_PS_CONST seen:" + bases);
  Log("registers that differ between executions of the same packet (tiles):" +
      FormatMismatchGroup(s.execution_diff, 32, RegisterName));
  std::string exports;
  for (uint64_t hash : s.mem_export_shaders) exports += fmt::format(" {:016x}", hash);
  Log("shaders with memexport:" + (exports.empty() ? std::string(" none") : exports));
  for (const std::string& line : s.first_mismatches) Log("  first mismatch of " + line);
}

}  // namespace brevane::observer
