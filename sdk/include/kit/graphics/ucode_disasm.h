#pragma once
// The text of parsed microcode instructions: one line each, ended by a line break. The program
// listing around these lines (pair markers, labels, instruction markers) is written by the
// analysis (shader.h).

#include "kit/graphics/ucode.h"
#include "kit/string_buffer.h"

namespace kit::graphics {

void DisassembleInstruction(const ParsedExec& exec, string::StringBuffer& out);
void DisassembleInstruction(const ParsedLoopStart& loop, string::StringBuffer& out);
void DisassembleInstruction(const ParsedLoopEnd& loop, string::StringBuffer& out);
void DisassembleInstruction(const ParsedCall& call, string::StringBuffer& out);
void DisassembleInstruction(const ParsedReturn& ret, string::StringBuffer& out);
void DisassembleInstruction(const ParsedJump& jump, string::StringBuffer& out);
void DisassembleInstruction(const ParsedAlloc& alloc, string::StringBuffer& out);
void DisassembleInstruction(const ParsedVertexFetch& fetch, string::StringBuffer& out);
void DisassembleInstruction(const ParsedTextureFetch& fetch, string::StringBuffer& out);
void DisassembleInstruction(const ParsedAluInstruction& alu, string::StringBuffer& out);

// Pieces of the lines, for callers that print single operands and results.
void DisassembleOperand(const InstructionOperand& operand, string::StringBuffer& out);
void DisassembleResult(const InstructionResult& result, string::StringBuffer& out);

}  // namespace kit::graphics
