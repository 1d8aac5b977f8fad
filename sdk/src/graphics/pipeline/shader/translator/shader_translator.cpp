// The translation driver: control flow in order, each instruction to its handler.

#include "kit/graphics/shader_translator.h"

#include "kit/graphics/gpu_log.h"

namespace kit::graphics {

void ShaderTranslator::ResetState() {
  errors_.clear();
  previous_full_fetch_ = {};
}

void ShaderTranslator::EmitTranslationError(std::string_view message, bool is_fatal) {
  errors_.push_back({is_fatal, std::string(message)});
  KIT_LOG(GpuLogger(), spdlog::level::err, "Shader translation {}error: {}", is_fatal ? "fatal " : "", message);
}

bool ShaderTranslator::TranslateAnalyzedShader(Shader::Translation& translation) {
  const Shader& shader = translation.shader();
  if (!shader.is_analysed()) {
    KIT_LOG(GpuLogger(), spdlog::level::err, "AnalyzeUcode must be done on the shader before translation");
    return false;
  }
  translation_ = &translation;
  ResetState();
  const UcodeAnalysis& analysis = shader.analysis();
  register_count_ = analysis.register_count;
  if (analysis.uses_register_addressing) register_count_ = std::max(register_count_, ModificationRegisterCount());

  BeginModule();
  const uint32_t cf_count = analysis.cf_pair_count * 2;
  std::vector<uint64_t> instructions;
  instructions.reserve(cf_count);
  for (uint32_t i = 0; i < cf_count; ++i) {
    ControlFlowInstruction cf;
    ControlFlowInstructionAt(shader.ucode(), i, cf);
    instructions.push_back(cf.packed());
  }
  PreProcessControlFlowInstructions(instructions);

  for (uint32_t i = 0; i < cf_count; ++i) {
    cf_index_ = i;
    if (analysis.labels.count(i)) OpenLabel(i);
    ProcessControlFlowInstructionBegin(i);
    TranslateControlFlowInstruction(i);
    ProcessControlFlowInstructionEnd(i);
  }

  translation.errors_ = errors_;
  translation.translated_binary_ = FinishModule();
  translation.is_translated_ = true;
  bool valid = true;
  for (const Shader::TranslationError& error : errors_) valid = valid && !error.is_fatal;
  translation.is_valid_ = valid;
  RecordBindings();
  return valid;
}

void ShaderTranslator::TranslateControlFlowInstruction(uint32_t cf_index) {
  const Shader& shader = current_shader();
  ControlFlowInstruction cf;
  ControlFlowInstructionAt(shader.ucode(), cf_index, cf);
  switch (cf.opcode()) {
    case ControlFlowOpcode::kNop: ProcessControlFlowNopInstruction(cf_index); break;
    case ControlFlowOpcode::kLoopStart: ProcessLoopStartInstruction(ParseLoopStart(cf, cf_index)); break;
    case ControlFlowOpcode::kLoopEnd: ProcessLoopEndInstruction(ParseLoopEnd(cf, cf_index)); break;
    case ControlFlowOpcode::kCondCall: ProcessCallInstruction(ParseCall(cf, cf_index)); break;
    case ControlFlowOpcode::kReturn: ProcessReturnInstruction(ParseReturn(cf, cf_index)); break;
    case ControlFlowOpcode::kCondJmp: ProcessJumpInstruction(ParseJump(cf, cf_index)); break;
    case ControlFlowOpcode::kAlloc:
      ProcessAllocInstruction(ParseAlloc(cf, cf_index, shader.type()),
                              uint8_t(shader.analysis().MemExportWrittenBefore(cf_index)));
      break;
    case ControlFlowOpcode::kMarkVsFetchDone: break;
    default: TranslateExec(ParseExec(cf, cf_index)); break;
  }
}

void ShaderTranslator::TranslateExec(const ParsedExec& exec) {
  const Shader& shader = current_shader();
  const std::span<const uint32_t> ucode = shader.ucode();
  const uint32_t instruction_count = uint32_t(ucode.size() / 3);
  uint8_t memexport_written = uint8_t(shader.analysis().MemExportWrittenBefore(exec.cf_index));
  ProcessExecInstructionBegin(exec);
  for (uint32_t n = 0; n < exec.count; ++n) {
    const uint32_t address = exec.address + n;
    if (address >= instruction_count) break;  // the analysis reported it
    const ExecInstructionWords d = {ucode[address * 3], ucode[address * 3 + 1], ucode[address * 3 + 2]};
    if (!exec.IsFetch(n)) {
      ParsedAluInstruction alu;
      ParseAluInstruction(d, shader.type(), alu);
      for (const InstructionResult* result : {&alu.vector_result, &alu.scalar_result}) {
        if (result->target == ResultTarget::kExportData && result->UsedWriteMask() != 0) {
          memexport_written |= uint8_t(1u << result->index);
        }
      }
      ProcessAluInstruction(alu, memexport_written);
    } else if (IsFetchVertex(d)) {
      ParsedVertexFetch fetch;
      if (ParseVertexFetch(d, previous_full_fetch_, fetch)) previous_full_fetch_ = d;
      ProcessVertexFetchInstruction(fetch);
    } else {
      ParsedTextureFetch fetch;
      ParseTextureFetch(d, fetch);
      if (fetch.is_valid) ProcessTextureFetchInstruction(fetch);
    }
  }
  ProcessExecInstructionEnd(exec);
}

}  // namespace kit::graphics
