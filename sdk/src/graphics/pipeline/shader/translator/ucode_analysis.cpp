// Analysis of a shader's microcode: one pass for the program size and branch targets, one that
// gathers what each instruction reads and writes while writing the program's listing, then the
// reachability of memory-export data.

#include <atomic>
#include <bit>
#include <vector>

#include "kit/filesystem.h"
#include "kit/graphics/cvar_cache.h"
#include "kit/graphics/gpu_log.h"
#include "kit/graphics/shader.h"
#include "kit/graphics/ucode_disasm.h"

namespace kit::graphics {
namespace {

class Analyzer {
 public:
  Analyzer(const Shader& shader, UcodeAnalysis& analysis, string::StringBuffer& text)
      : ucode_(shader.ucode()), type_(shader.type()), a_(analysis), text_(text) {}

  void Run() {
    FindProgramSize();
    text_.Reset();
    previous_full_fetch_ = {};
    const uint32_t cf_count = a_.cf_pair_count * 2;
    for (uint32_t i = 0; i < cf_count; ++i) VisitControlFlow(i);
    a_.disassembly = text_.text();
    if (a_.float_constants_addressed_relatively) {
      a_.float_constants_used.fill(~uint64_t(0));
      a_.float_constant_count = 256;
    } else {
      a_.float_constant_count = 0;
      for (uint64_t word : a_.float_constants_used) a_.float_constant_count += uint32_t(std::popcount(word));
    }
    if (a_.memexport_data_written != 0) FindMemExportReachability();
  }

 private:
  uint32_t InstructionCount() const { return uint32_t(ucode_.size() / 3); }

  ControlFlowInstruction ControlFlowAt(uint32_t index) const {
    ControlFlowInstruction cf;
    ControlFlowInstructionAt(ucode_, index, cf);
    return cf;
  }

  void FindProgramSize() {
    a_.cf_pair_count = uint32_t(ucode_.size() / 3);
    for (uint32_t pair = 0; pair < a_.cf_pair_count; ++pair) {
      for (uint32_t k = 0; k < 2; ++k) {
        const ControlFlowInstruction cf = ControlFlowAt(pair * 2 + k);
        if (IsExecOpcode(cf.opcode())) {
          a_.cf_pair_count = std::min(a_.cf_pair_count, ControlFlowAddress(cf));
        } else if (HasLabelAddress(cf.opcode())) {
          a_.labels.insert(ControlFlowAddress(cf));
        }
      }
    }
  }

  void VisitControlFlow(uint32_t index) {
    if (a_.labels.count(index)) text_.AppendFormat("                label L{}\n", index);
    text_.AppendFormat("/* {:4d}.{} */ ", index / 2, index % 2);
    const ControlFlowInstruction cf = ControlFlowAt(index);
    switch (cf.opcode()) {
      case ControlFlowOpcode::kNop: text_.Append("      cnop\n"); break;
      case ControlFlowOpcode::kLoopStart: {
        const ParsedLoopStart loop = ParseLoopStart(cf, index);
        MarkLoopConstant(loop.loop_constant);
        DisassembleInstruction(loop, text_);
        break;
      }
      case ControlFlowOpcode::kLoopEnd: {
        const ParsedLoopEnd loop = ParseLoopEnd(cf, index);
        MarkLoopConstant(loop.loop_constant);
        DisassembleInstruction(loop, text_);
        break;
      }
      case ControlFlowOpcode::kCondCall: {
        const ParsedCall call = ParseCall(cf, index);
        if (call.condition_kind == ConditionKind::kBoolConstant) MarkBoolConstant(call.bool_constant);
        DisassembleInstruction(call, text_);
        break;
      }
      case ControlFlowOpcode::kReturn: DisassembleInstruction(ParseReturn(cf, index), text_); break;
      case ControlFlowOpcode::kCondJmp: {
        const ParsedJump jump = ParseJump(cf, index);
        if (jump.condition_kind == ConditionKind::kBoolConstant) MarkBoolConstant(jump.bool_constant);
        DisassembleInstruction(jump, text_);
        break;
      }
      case ControlFlowOpcode::kAlloc: DisassembleInstruction(ParseAlloc(cf, index, type_), text_); break;
      case ControlFlowOpcode::kMarkVsFetchDone: break;
      default: VisitExec(ParseExec(cf, index)); break;
    }
  }

  void VisitExec(const ParsedExec& exec) {
    if (exec.condition_kind == ConditionKind::kBoolConstant) MarkBoolConstant(exec.bool_constant);
    DisassembleInstruction(exec, text_);
    for (uint32_t n = 0; n < exec.count; ++n) {
      const uint32_t address = exec.address + n;
      if (address >= InstructionCount()) {
        KIT_LOG(GpuLogger(), spdlog::level::err,
                "Shader microcode: exec block at control-flow index {} reaches past the microcode", exec.cf_index);
        break;
      }
      const ExecInstructionWords d = {ucode_[address * 3], ucode_[address * 3 + 1], ucode_[address * 3 + 2]};
      text_.AppendFormat("/* {:4d}   */ ", n);
      if (exec.IsSerialize(n)) text_.Append("         serialize\n             ");
      if (!exec.IsFetch(n)) {
        GatherAlu(d, exec.cf_index);
      } else if (IsFetchVertex(d)) {
        GatherVertexFetch(d);
      } else {
        GatherTextureFetch(d);
      }
    }
  }

  void MarkLoopConstant(uint32_t index) { a_.loop_constants_used |= 1u << (index & 31); }
  void MarkBoolConstant(uint32_t index) { a_.bool_constants_used[(index & 255) / 64] |= uint64_t(1) << (index % 64); }

  void GatherOperand(const InstructionOperand& operand) {
    switch (operand.storage_source) {
      case StorageSource::kRegister:
        if (operand.addressing_mode == AddressingMode::kAbsolute) {
          a_.register_count = std::max(a_.register_count, operand.storage_index + 1);
        } else {
          a_.uses_register_addressing = true;
        }
        break;
      case StorageSource::kFloatConstant:
        if (operand.addressing_mode == AddressingMode::kAbsolute) {
          a_.float_constants_used[(operand.storage_index & 255) / 64] |= uint64_t(1) << (operand.storage_index % 64);
        } else {
          a_.float_constants_addressed_relatively = true;
        }
        break;
      default: break;
    }
  }

  void GatherResult(const InstructionResult& result, uint32_t cf_index) {
    const uint32_t written = result.UsedWriteMask();
    if (written == 0) return;
    switch (result.target) {
      case ResultTarget::kRegister:
        if (result.addressing_mode == AddressingMode::kAbsolute) {
          a_.register_count = std::max(a_.register_count, result.index + 1);
        } else {
          a_.uses_register_addressing = true;
        }
        break;
      case ResultTarget::kInterpolator: a_.interpolators_written |= 1u << (result.index & 15); break;
      case ResultTarget::kPointSize: a_.point_size_components_written |= written; break;
      case ResultTarget::kExportData:
        a_.memexport_data_written |= 1u << result.index;
        if (a_.memexport_per_cf.empty()) a_.memexport_per_cf.assign(size_t(a_.cf_pair_count) * 4, 0);
        if (2 * cf_index + 1 < a_.memexport_per_cf.size()) {
          a_.memexport_per_cf[2 * cf_index + 1] |= uint8_t(1u << result.index);
        }
        break;
      case ResultTarget::kColor: a_.color_targets_written |= 1u << (result.index & 3); break;
      case ResultTarget::kDepth: a_.writes_depth = true; break;
      default: break;
    }
  }

  void GatherAlu(const ExecInstructionWords& d, uint32_t cf_index) {
    ParsedAluInstruction alu;
    ParseAluInstruction(d, type_, alu);
    DisassembleInstruction(alu, text_);
    if ((VectorOpcodeInfo(alu.vector_opcode).flags | ScalarOpcodeInfo(alu.scalar_opcode).flags) & kAluFlagKills) {
      a_.kills_pixels = true;
    }
    GatherResult(alu.vector_result, cf_index);
    GatherResult(alu.scalar_result, cf_index);
    for (uint32_t i = 0; i < alu.vector_operand_count; ++i) GatherOperand(alu.vector_operands[i]);
    for (uint32_t i = 0; i < alu.scalar_operand_count; ++i) GatherOperand(alu.scalar_operands[i]);
    if (alu.vector_result.target == ResultTarget::kExportAddress) {
      const int32_t stream_constant = MemExportStreamConstant(alu);
      if (stream_constant >= 0) {
        a_.memexport_stream_constants.insert(uint32_t(stream_constant));
      } else {
        KIT_LOG(GpuLogger(), spdlog::level::err,
                "ShaderTranslator::GatherAluInstructionInformation: Couldn't extract memexport stream constant index");
      }
    }
  }

  void GatherFetchRegisters(const InstructionResult& result, const InstructionOperand& source) {
    GatherResult(result, 0);
    GatherOperand(source);
  }

  void GatherVertexFetch(const ExecInstructionWords& d) {
    ParsedVertexFetch fetch;
    if (ParseVertexFetch(d, previous_full_fetch_, fetch)) previous_full_fetch_ = d;
    DisassembleInstruction(fetch, text_);
    GatherFetchRegisters(fetch.result, fetch.operands[0]);
    const uint32_t slot = fetch.fetch_slot();
    a_.vertex_fetch_slots_used[slot / 32] |= 1u << (slot % 32);
    if (fetch.result.ResultComponentsFromData() == 0) return;
    for (UcodeAnalysis::VertexBinding& binding : a_.vertex_bindings) {
      if (binding.fetch_slot == slot) {
        binding.fetches.push_back(fetch);
        return;
      }
    }
    UcodeAnalysis::VertexBinding binding;
    binding.binding_index = uint32_t(a_.vertex_bindings.size());
    binding.fetch_slot = slot;
    binding.stride_words = fetch.stride;
    binding.fetches.push_back(fetch);
    a_.vertex_bindings.push_back(std::move(binding));
  }

  void GatherTextureFetch(const ExecInstructionWords& d) {
    ParsedTextureFetch fetch;
    ParseTextureFetch(d, fetch);
    DisassembleInstruction(fetch, text_);
    if (!fetch.is_valid) return;
    GatherFetchRegisters(fetch.result, fetch.operands[0]);
    if (fetch.result.ResultComponentsFromData() != 0) a_.texture_results_used = true;
    switch (fetch.opcode) {
      case TextureFetchOpcode::kSetTexLod:
      case TextureFetchOpcode::kSetGradientH:
      case TextureFetchOpcode::kSetGradientV:
        return;
      default: break;
    }
    UcodeAnalysis::TextureBinding binding;
    binding.fetch_constant = fetch.fetch_constant();
    binding.binding_index = 0;
    uint32_t next_index = 0;
    bool found = false;
    for (const UcodeAnalysis::TextureBinding& earlier : a_.texture_bindings) {
      next_index = std::max(next_index, earlier.binding_index + 1);
      if (!found && earlier.fetch_constant == binding.fetch_constant) {
        binding.binding_index = earlier.binding_index;
        found = true;
      }
    }
    if (!found) binding.binding_index = next_index;
    binding.fetch = fetch;
    a_.texture_bindings.push_back(binding);
  }

  // Which export data may be pending at each control-flow instruction and at the program's end.
  void FindMemExportReachability() {
    const uint32_t cf_count = a_.cf_pair_count * 2;
    for (uint32_t start = 0; start < cf_count; ++start) {
      const ControlFlowInstruction start_cf = ControlFlowAt(start);
      const uint32_t f = start_cf.opcode() == ControlFlowOpcode::kCondCall ? a_.memexport_data_written
                                                                           : a_.MemExportWrittenInBlock(start);
      if (f == 0) continue;
      std::vector<uint32_t> work = {start};
      bool start_visited = false;
      while (!work.empty()) {
        const uint32_t i = work.back();
        work.pop_back();
        if (i == start) {
          // The start's own data is not "written before" it; visit it once.
          if (start_visited) continue;
          start_visited = true;
        } else {
          uint8_t& before = a_.memexport_per_cf[2 * i];
          if ((before & f) == f) continue;
          before |= uint8_t(f);
        }
        const ControlFlowInstruction cf = ControlFlowAt(i);
        auto push = [&](uint32_t target) {
          if (target < cf_count) work.push_back(target);
        };
        auto go_on = [&] {
          if (i + 1 < cf_count) {
            work.push_back(i + 1);
          } else {
            a_.memexport_pending_at_end |= f;
          }
        };
        switch (cf.opcode()) {
          case ControlFlowOpcode::kExecEnd: a_.memexport_pending_at_end |= f; break;
          case ControlFlowOpcode::kReturn:
          case ControlFlowOpcode::kAlloc: break;
          case ControlFlowOpcode::kCondExecEnd:
          case ControlFlowOpcode::kCondExecPredEnd:
          case ControlFlowOpcode::kCondExecPredCleanEnd:
            a_.memexport_pending_at_end |= f;
            go_on();
            break;
          case ControlFlowOpcode::kLoopStart:
          case ControlFlowOpcode::kLoopEnd:
          case ControlFlowOpcode::kCondCall:
            push(ControlFlowAddress(cf));
            go_on();
            break;
          case ControlFlowOpcode::kCondJmp:
            push(ControlFlowAddress(cf));
            if (ParseJump(cf, i).condition_kind != ConditionKind::kUnconditional) go_on();
            break;
          default: go_on(); break;
        }
      }
    }
  }

  std::span<const uint32_t> ucode_;
  ShaderType type_;
  UcodeAnalysis& a_;
  string::StringBuffer& text_;
  ExecInstructionWords previous_full_fetch_ = {};
};

std::atomic<bool> dump_failure_logged{false};

}  // namespace

void AnalyzeUcode(Shader& shader, string::StringBuffer& buffer) {
  if (shader.analysis_.analysed) return;
  Analyzer(shader, shader.analysis_, buffer).Run();
  shader.analysis_.analysed = true;
  const std::string& folder = DumpShadersSetting();
  if (!folder.empty() && !shader.ucode().empty()) {
    std::string error;
    shader.WriteUcodeDump(::kit::to_path(folder), &error);
    if (!error.empty() && !dump_failure_logged.exchange(true)) {
      KIT_LOG(GpuLogger(), spdlog::level::err, "Shader dumps are off: the dump folder cannot be made ({})", error);
    }
  }
}

void AnalyzeUcode(Shader& shader) {
  thread_local string::StringBuffer buffer;
  AnalyzeUcode(shader, buffer);
}

std::string DisassembleUcode(ShaderType type, std::span<const uint32_t> ucode) {
  Shader shader(type, 0, ucode.data(), ucode.size(), false);
  string::StringBuffer buffer;
  UcodeAnalysis analysis;
  Analyzer(shader, analysis, buffer).Run();
  return analysis.disassembly;
}

InterpolatorInputs InterpolatorInputMask(const Shader& pixel_shader, uint32_t sq_program_cntl,
                                         uint32_t sq_context_misc) {
  const UcodeAnalysis& analysis = pixel_shader.analysis();
  uint32_t count = analysis.register_count;
  const uint32_t program_registers = Bits(sq_program_cntl, 8, 6) + 1;
  if (analysis.uses_register_addressing && program_registers > count) count = program_registers;
  count = std::min(count, 16u);
  InterpolatorInputs inputs;
  inputs.mask = count == 0 ? 0 : ((1u << count) - 1u);
  const uint32_t param_gen = Bits(sq_context_misc, 8, 8);
  if (Bit(sq_program_cntl, 18) && param_gen < count) {
    inputs.param_gen_interpolator = param_gen;
    inputs.mask &= ~(1u << param_gen);
  }
  return inputs;
}

}  // namespace kit::graphics
