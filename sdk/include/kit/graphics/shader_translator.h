#pragma once
// The base of shader translators: walks an analysed shader's control flow and hands every parsed
// instruction to virtual handlers. A back end derives from it and emits code in the handlers.
//
//   class MyTranslator : public kit::graphics::ShaderTranslator {
//     void ProcessAluInstruction(const ParsedAluInstruction& alu, uint8_t memexport_written) override;
//     std::vector<uint8_t> FinishModule() override;  // the translated code
//     ...
//   };
//   MyTranslator translator;
//   bool valid = translator.TranslateAnalyzedShader(*shader.FindOrAddTranslation(modification));

#include <cstdint>
#include <string>
#include <vector>

#include "kit/graphics/shader.h"
#include "kit/graphics/ucode.h"

namespace kit::graphics {

class ShaderTranslator {
 public:
  virtual ~ShaderTranslator() = default;

  virtual uint64_t DefaultVertexModification() const { return 0; }
  virtual uint64_t DefaultPixelModification() const { return 0; }

  // Runs the handlers over the translation's shader and stores the result in the translation.
  // False when the translation is not valid (a fatal error, or the shader was not analysed).
  bool TranslateAnalyzedShader(Shader::Translation& translation);

  // Records an error of the translation in progress and logs it; never stops the translation.
  virtual void EmitTranslationError(std::string_view message, bool is_fatal = true);

 protected:
  // Clears the errors and the remembered vertex fetch.
  virtual void ResetState();
  // Registers the shader may address when it addresses registers dynamically.
  virtual uint32_t ModificationRegisterCount() const { return 64; }
  virtual void BeginModule() {}
  virtual std::vector<uint8_t> FinishModule() { return {}; }
  virtual void RecordBindings() {}
  // Every control-flow instruction in the low 48 bits of a word, before translation.
  virtual void PreProcessControlFlowInstructions(const std::vector<uint64_t>& instructions) { (void)instructions; }
  virtual void OpenLabel(uint32_t cf_index) { (void)cf_index; }
  virtual void ProcessControlFlowNopInstruction(uint32_t cf_index) { (void)cf_index; }
  virtual void ProcessControlFlowInstructionBegin(uint32_t cf_index) { (void)cf_index; }
  virtual void ProcessControlFlowInstructionEnd(uint32_t cf_index) { (void)cf_index; }
  virtual void ProcessExecInstructionBegin(const ParsedExec& exec) { (void)exec; }
  virtual void ProcessExecInstructionEnd(const ParsedExec& exec) { (void)exec; }
  virtual void ProcessLoopStartInstruction(const ParsedLoopStart& loop) { (void)loop; }
  virtual void ProcessLoopEndInstruction(const ParsedLoopEnd& loop) { (void)loop; }
  virtual void ProcessCallInstruction(const ParsedCall& call) { (void)call; }
  virtual void ProcessReturnInstruction(const ParsedReturn& ret) { (void)ret; }
  virtual void ProcessJumpInstruction(const ParsedJump& jump) { (void)jump; }
  // `memexport_written_before`: export data registers possibly written before this alloc.
  virtual void ProcessAllocInstruction(const ParsedAlloc& alloc, uint8_t memexport_written_before) {
    (void)alloc, (void)memexport_written_before;
  }
  virtual void ProcessVertexFetchInstruction(const ParsedVertexFetch& fetch) { (void)fetch; }
  virtual void ProcessTextureFetchInstruction(const ParsedTextureFetch& fetch) { (void)fetch; }
  // `memexport_written`: export data registers written so far in this exec block (including
  // those possibly written before it).
  virtual void ProcessAluInstruction(const ParsedAluInstruction& alu, uint8_t memexport_written) {
    (void)alu, (void)memexport_written;
  }

  // The translation in progress and its facts.
  Shader::Translation& current_translation() const { return *translation_; }
  const Shader& current_shader() const { return translation_->shader(); }
  uint32_t register_count() const { return register_count_; }
  uint32_t current_cf_index() const { return cf_index_; }
  const std::vector<Shader::TranslationError>& errors() const { return errors_; }

 private:
  void TranslateControlFlowInstruction(uint32_t cf_index);
  void TranslateExec(const ParsedExec& exec);

  Shader::Translation* translation_ = nullptr;
  std::vector<Shader::TranslationError> errors_;
  uint32_t register_count_ = 0;
  uint32_t cf_index_ = 0;
  ExecInstructionWords previous_full_fetch_ = {};
};

}  // namespace kit::graphics
