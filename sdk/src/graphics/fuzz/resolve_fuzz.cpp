// Random register values and vertex words for a resolve: validation, the record and the copy
// shader choice.

#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/graphics/gpu_log.h"
#include "kit/graphics/resolve_info.h"
#include "kit/graphics/xenos_registers.h"

namespace reg = kit::graphics::reg;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    kit::graphics::GpuLogger()->set_level(spdlog::level::off);  // refused resolves log on every input
    return true;
  }();
  (void)quiet;
  static const uint32_t kRegisters[] = {
      reg::kRbCopyControl,    reg::kRbCopyDestBase,       reg::kRbCopyDestPitch,     reg::kRbCopyDestInfo,
      reg::kRbSurfaceInfo,    reg::kRbColorInfo,          reg::kRbColor1Info,        reg::kRbColor2Info,
      reg::kRbColor3Info,     reg::kRbDepthInfo,          reg::kPaSuVtxCntl,         reg::kPaSuScModeCntl,
      reg::kPaScWindowOffset, reg::kPaScWindowScissorTl,  reg::kPaScWindowScissorBr, reg::kPaScScreenScissorTl,
      reg::kPaScScreenScissorBr, reg::kShaderConstantFetch00_0, reg::kShaderConstantFetch00_0 + 1,
  };
  if (size < 2) return 0;
  const uint8_t scales = data[0], shape = data[1];
  size_t used = 2;
  std::vector<uint32_t> regs(reg::kRegisterCount, 0);
  for (uint32_t index : kRegisters) {
    if (size - used < 4) break;
    std::memcpy(&regs[index], data + used, 4);
    used += 4;
  }
  // The rest is guest memory, so vertex addresses both inside and past it are tried; most inputs
  // get a well-formed vertex buffer so that the checks after it are reached.
  const std::vector<uint8_t> memory(data + used, data + size);
  uint32_t& fetch0 = regs[reg::kShaderConstantFetch00_0];
  uint32_t& fetch1 = regs[reg::kShaderConstantFetch00_0 + 1];
  if (shape & 1) {
    fetch0 |= 3;
    fetch1 = (fetch1 & ~(0xFFFFFFu << 2)) | (6u << 2);
  }
  if ((shape & 2) && memory.size() >= 24) fetch0 = (fetch0 & 3) | ((fetch0 % (memory.size() - 23)) & ~3u);
  kit::graphics::draw_util::ResolveInfo info;
  const uint32_t scale_x = scales & 7, scale_y = (scales >> 3) & 7;
  if (kit::graphics::draw_util::GetResolveInfo(regs.data(), memory, scale_x, scale_y, scales & 0x40, scales & 0x80,
                                               info)) {
    kit::graphics::draw_util::ResolveCopyConstants constants;
    uint32_t groups_x, groups_y;
    info.GetCopyShader(scale_x, scale_y, constants, groups_x, groups_y);
    kit::graphics::draw_util::EdramTileSpan(constants.edram_info, info.address_info, info.height_div_8);
  }
  return 0;
}
