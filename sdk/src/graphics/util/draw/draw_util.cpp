// Draw state, viewport, scissor and memory-export ranges from the register file.

#include "kit/graphics/draw_util.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "kit/graphics/cvar_cache.h"
#include "kit/graphics/gpu_log.h"
#include "kit/graphics/gpu_values.h"
#include "kit/graphics/texture_format.h"
#include "kit/graphics/ucode.h"
#include "kit/graphics/xenos_registers.h"

namespace kit::graphics::draw_util {
namespace {

float RegisterFloat(RegisterFile regs, uint32_t index) { return std::bit_cast<float>(regs[index]); }

constexpr uint32_t kColorInfoRegisters[4] = {reg::kRbColorInfo, reg::kRbColor1Info, reg::kRbColor2Info,
                                             reg::kRbColor3Info};

uint32_t TargetComponents(RegisterFile regs, uint32_t target) {
  return ColorTargetComponentCount(Bits(regs[kColorInfoRegisters[target]], 16, 4));
}

int32_t SignExtend15(uint32_t value) { return SignedBits(value, 0, 15); }

}  // namespace

uint32_t ColorTargetComponentCount(uint32_t format) {
  switch (format) {
    case 0: case 1: case 2: case 3: case 5: case 7: case 10: case 12: return 4;
    case 4: case 6: case 15: return 2;
    case 14: return 1;
    default: return 0;
  }
}

bool HalfPixelOffset() {
  thread_local CachedSetting<bool> cache;
  return CachedBool(cache, "half_pixel_offset", true);
}

bool MayRasterize(RegisterFile regs, bool primitive_polygonal) {
  const uint32_t mode = Bits(regs[reg::kRbModecontrol], 0, 3);
  if (mode != 4 && mode != 5) return false;
  if (Bits(regs[reg::kSqProgramCntl], 24, 3) == 7) return false;
  if (Bits(regs[reg::kRbSurfaceInfo], 0, 14) == 0) return false;
  if (primitive_polygonal && Bits(regs[reg::kPaSuScModeCntl], 0, 2) == 3) return false;
  return true;
}

bool PixelShaderNeeded(const Shader* pixel_shader, RegisterFile regs, bool memexport_counts) {
  if (!pixel_shader || Bits(regs[reg::kRbModecontrol], 0, 3) != 4) return false;
  const UcodeAnalysis& analysis = pixel_shader->analysis();
  if (analysis.kills_pixels || analysis.writes_depth || (memexport_counts && analysis.UsesMemExport())) return true;
  const uint32_t targets = analysis.color_targets_written;
  if (targets & 1) {
    const uint32_t color_control = regs[reg::kRbColorcontrol];
    if (Bit(color_control, 4) || (Bit(color_control, 3) && Bits(color_control, 0, 3) != 7)) return true;
  }
  for (uint32_t i = 0; i < 4; ++i) {
    if (!(targets >> i & 1)) continue;
    const uint32_t components = TargetComponents(regs, i);
    const uint32_t mask = Bits(regs[reg::kRbColorMask], 4 * i, 4) & ((1u << components) - 1);
    if (mask) return true;
  }
  return false;
}

uint32_t EffectiveDepthControl(RegisterFile regs) {
  if (Bits(regs[reg::kRbModecontrol], 1, 2) != 2) return 0;
  uint32_t depth_control = regs[reg::kRbDepthcontrol];
  if (Bit(depth_control, 1) && !Bit(depth_control, 2) && Bits(depth_control, 4, 3) == 7) {
    depth_control &= ~0x6u;
  }
  return depth_control;
}

uint32_t EffectiveColorMask(RegisterFile regs, uint32_t shader_color_targets) {
  if (Bits(regs[reg::kRbModecontrol], 0, 3) != 4) return 0;
  uint32_t result = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    if (!(shader_color_targets >> i & 1)) continue;
    const uint32_t components = TargetComponents(regs, i);
    const uint32_t low = (1u << components) - 1;
    const uint32_t mask = Bits(regs[reg::kRbColorMask], 4 * i, 4) & low;
    if (mask) result |= ((mask | (0xF & ~low)) & 0xF) << (4 * i);
  }
  return result;
}

void PickPolygonOffset(RegisterFile regs, bool primitive_polygonal, float& scale, float& offset) {
  scale = 0.0f;
  offset = 0.0f;
  const uint32_t mode = regs[reg::kPaSuScModeCntl];
  if (primitive_polygonal) {
    if (Bit(mode, 11) && !Bit(mode, 0)) {
      scale = RegisterFloat(regs, reg::kPaSuPolyOffsetFrontScale);
      offset = RegisterFloat(regs, reg::kPaSuPolyOffsetFrontOffset);
    }
    if (Bit(mode, 12) && !Bit(mode, 1) && scale == 0.0f && offset == 0.0f) {
      scale = RegisterFloat(regs, reg::kPaSuPolyOffsetBackScale);
      offset = RegisterFloat(regs, reg::kPaSuPolyOffsetBackOffset);
    }
  } else if (Bit(mode, 13)) {
    scale = RegisterFloat(regs, reg::kPaSuPolyOffsetFrontScale);
    offset = RegisterFloat(regs, reg::kPaSuPolyOffsetFrontOffset);
  }
}

void ComputeHostViewport(RegisterFile regs, uint32_t resolution_scale_x, uint32_t resolution_scale_y, bool flip_y,
                         uint32_t x_limit, uint32_t y_limit, bool allow_reverse_depth, uint32_t depth_control,
                         bool round_depth_to_float24, bool float24_covers_0_to_1, bool pixel_shader_writes_depth,
                         HostViewport& out) {
  out = HostViewport{};
  resolution_scale_x = std::max(resolution_scale_x, 1u);
  resolution_scale_y = std::max(resolution_scale_y, 1u);
  const uint32_t vte = regs[reg::kPaClVteCntl];
  const float scale[3] = {Bit(vte, 0) ? RegisterFloat(regs, reg::kPaClVportXscale) : 1.0f,
                          Bit(vte, 2) ? RegisterFloat(regs, reg::kPaClVportYscale) : 1.0f,
                          Bit(vte, 4) ? RegisterFloat(regs, reg::kPaClVportZscale) : 1.0f};
  const float offset[3] = {Bit(vte, 1) ? RegisterFloat(regs, reg::kPaClVportXoffset) : 0.0f,
                           Bit(vte, 3) ? RegisterFloat(regs, reg::kPaClVportYoffset) : 0.0f,
                           Bit(vte, 5) ? RegisterFloat(regs, reg::kPaClVportZoffset) : 0.0f};
  float window[2] = {0.0f, 0.0f};
  if (Bit(regs[reg::kPaSuScModeCntl], 16)) {
    const uint32_t window_offset = regs[reg::kPaScWindowOffset];
    window[0] = float(SignExtend15(window_offset));
    window[1] = float(SignExtend15(window_offset >> 16));
  }
  if (HalfPixelOffset() && !Bit(regs[reg::kPaSuVtxCntl], 0)) {
    window[0] += 0.5f;
    window[1] += 0.5f;
  }
  uint32_t limit[2] = {x_limit / resolution_scale_x, y_limit / resolution_scale_y};
  const uint32_t resolution_scale[2] = {resolution_scale_x, resolution_scale_y};
  const uint32_t clip = regs[reg::kPaClClipCntl];
  if (Bit(clip, 16)) {
    for (int axis = 0; axis < 2; ++axis) {
      limit[axis] = std::min(limit[axis], 8192u);
      const float l = float(std::max(limit[axis], 1u));
      out.ndc_scale[axis] = 2.0f * scale[axis] / l;
      out.ndc_offset[axis] = 2.0f * (offset[axis] - l / 2.0f + window[axis]) / l;
    }
    out.left = 0;
    out.top = 0;
    out.width = resolution_scale_x * limit[0];
    out.height = resolution_scale_y * limit[1];
    out.z_min = 0.0f;
    out.z_max = 1.0f;
    out.ndc_scale[2] = scale[2];
    out.ndc_offset[2] = offset[2];
  } else {
    uint32_t first_out[2], extent_out[2];
    for (int axis = 0; axis < 2; ++axis) {
      const float centre = offset[axis] + window[axis];
      const float half = std::fabs(scale[axis]);
      const float l = float(limit[axis]);
      const float first = std::trunc(std::clamp(centre - half, 0.0f, l));
      const float last = std::trunc(std::clamp(centre + half, 0.0f, l));
      first_out[axis] = resolution_scale[axis] * uint32_t(first);
      extent_out[axis] = resolution_scale[axis] * uint32_t(last - first);
      if (last == first) {
        out.ndc_scale[axis] = 1.0f;
        out.ndc_offset[axis] = 0.0f;
      } else {
        const float size = last - first;
        out.ndc_scale[axis] = 2.0f * scale[axis] / size;
        out.ndc_offset[axis] = 2.0f * (centre - size / 2.0f - first) / size;
      }
    }
    out.left = first_out[0];
    out.top = first_out[1];
    out.width = extent_out[0];
    out.height = extent_out[1];
    float z_scale = scale[2];
    float z_offset = offset[2];
    float ndc_s = 1.0f, ndc_o = 0.0f;
    if (!Bit(clip, 19)) {
      z_offset -= z_scale;
      z_scale *= 2.0f;
      ndc_s = 0.5f;
      ndc_o = 0.5f;
    }
    if (pixel_shader_writes_depth) {
      out.z_min = 0.0f;
      out.z_max = 1.0f;
    } else {
      out.z_min = std::clamp(z_offset, 0.0f, 1.0f);
      out.z_max = std::clamp(z_offset + z_scale, 0.0f, 1.0f);
      if (!allow_reverse_depth && out.z_min > out.z_max) {
        std::swap(out.z_min, out.z_max);
        ndc_s = -ndc_s;
        ndc_o = 1.0f - ndc_o;
      }
    }
    out.ndc_scale[2] = ndc_s;
    out.ndc_offset[2] = ndc_o;
  }
  if (Bit(depth_control, 1) && Bit(regs[reg::kRbDepthInfo], 16)) {
    if (round_depth_to_float24) {
      out.z_min = HostDecodeDepth20e4(HostEncodeDepth20e4(out.z_min, true));
      out.z_max = HostDecodeDepth20e4(HostEncodeDepth20e4(out.z_max, true));
    }
    if (float24_covers_0_to_1) {
      out.z_min *= 0.5f;
      out.z_max *= 0.5f;
    }
  }
  if (flip_y) {
    out.ndc_scale[1] = -out.ndc_scale[1];
    out.ndc_offset[1] = -out.ndc_offset[1];
  }
}

void ComputeScissor(RegisterFile regs, bool clamp_to_surface_pitch, ScissorRect& out) {
  const uint32_t tl = regs[reg::kPaScWindowScissorTl];
  const uint32_t br = regs[reg::kPaScWindowScissorBr];
  int32_t left = int32_t(Bits(tl, 0, 14)), top = int32_t(Bits(tl, 16, 14));
  int32_t right = int32_t(Bits(br, 0, 14)), bottom = int32_t(Bits(br, 16, 14));
  if (!Bit(tl, 31)) {
    const uint32_t window_offset = regs[reg::kPaScWindowOffset];
    const int32_t x = SignExtend15(window_offset), y = SignExtend15(window_offset >> 16);
    left += x;
    right += x;
    top += y;
    bottom += y;
  }
  const uint32_t screen_tl = regs[reg::kPaScScreenScissorTl];
  const uint32_t screen_br = regs[reg::kPaScScreenScissorBr];
  left = std::max(left, SignExtend15(screen_tl));
  top = std::max(top, SignExtend15(screen_tl >> 16));
  right = std::min(right, SignExtend15(screen_br));
  bottom = std::min(bottom, SignExtend15(screen_br >> 16));
  if (clamp_to_surface_pitch) {
    const int32_t pitch = int32_t(Bits(regs[reg::kRbSurfaceInfo], 0, 14));
    left = std::min(left, pitch);
    right = std::min(right, pitch);
  }
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::max(right, left);
  bottom = std::max(bottom, top);
  out.left = uint32_t(left);
  out.top = uint32_t(top);
  out.width = uint32_t(right - left);
  out.height = uint32_t(bottom - top);
}

void AddMemExportRanges(RegisterFile regs, const Shader& shader, std::vector<MemExportRange>& ranges) {
  const UcodeAnalysis& analysis = shader.analysis();
  if (!analysis.UsesMemExport()) return;
  const uint32_t constant_base = Bits(
      regs[shader.type() == ShaderType::kPixel ? reg::kSqPsConst : reg::kSqVsConst], 0, 9);
  for (uint32_t k : analysis.memexport_stream_constants) {
    const uint32_t constant = (constant_base + k) & 511;
    const uint32_t* words = regs + reg::kShaderConstant000X + 4 * constant;
    if (!Bit(words[0], 30) || Bit(words[0], 31)) continue;
    if (words[2] < 0x4B000000 || words[2] > 0x4B0FFFFF) continue;
    if (words[3] < 0x4B000001 || words[3] > 0x4B7FFFFF) continue;
    const TextureFormatRecord& format = TextureFormatInfo(Bits(words[2], 8, 6));
    if (format.kind != 0) {
      KIT_LOG(GpuLogger(), spdlog::level::err, "Unsupported memexport format {}", format.name);
      continue;
    }
    if (format.code == 8 || format.code == 9 || format.code == 14) {
      KIT_LOG(GpuLogger(), spdlog::level::warn,
              "Memexport done to an unresearched format {}.{}", format.name, kReportRequest);
    }
    const uint64_t size = uint64_t(Bits(words[3], 0, 23)) * format.bits_per_pixel / 8;
    const MemExportRange range{Bits(words[0], 0, 30), uint32_t(std::min<uint64_t>(size, 0xFFFFFFFF))};
    auto same_base = std::find_if(ranges.begin(), ranges.end(),
                                  [&](const MemExportRange& listed) { return listed.base == range.base; });
    if (same_base != ranges.end()) {
      same_base->size_bytes = std::max(same_base->size_bytes, range.size_bytes);
    } else {
      ranges.push_back(range);
    }
  }
}

}  // namespace kit::graphics::draw_util
