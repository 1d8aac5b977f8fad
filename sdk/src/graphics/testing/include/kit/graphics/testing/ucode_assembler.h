#pragma once
// A small assembler for shader microcode, so that tests write shaders as text. It reads the
// program listing that the analysis prints (kit::graphics::DisassembleUcode):
//
//   /*    0.0 */       exec
//   /*    0   */    vfetch_full r0.xyz1, r0.x, vf0, DataFormat=FMT_32_32_32_FLOAT, Stride=3
//   /*    1   */    mul r1, r0, c4
//                 + rcp r2.x___, c5.x
//   /*    0.1 */       exece
//   ...
//
// Every control-flow instruction starts with its pair marker "/* p.k */"; instruction markers
// "/* n */", label lines and the spacing are optional. Exec blocks are laid out one after
// another behind the control-flow section, in the order they appear. Text that prints back
// differently than it was written (something the microcode cannot hold) is not refused here:
// compare DisassembleUcode's text with the source to check a round trip.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/ucode.h"

namespace kit::graphics::testing {

struct AssembledUcode {
  std::vector<uint32_t> words;  // host order
  std::string error;            // empty on success: "line N: what"
  bool ok() const { return error.empty(); }
};

AssembledUcode AssembleUcode(std::string_view text, ShaderType type);

// One execution instruction (ALU or fetch) in the syntax of its line; an ALU instruction may
// hold its scalar half on a second line beginning with "+".
bool AssembleInstruction(std::string_view text, ShaderType type, ExecInstructionWords& out, bool& is_fetch,
                         std::string* error = nullptr);

}  // namespace kit::graphics::testing
