#pragma once
// Facts a host draw needs from the console GPU's register state: whether it can draw anything,
// whether its pixel shader matters, depth control, colour masks, polygon offset, the host
// viewport with its normalised-device-coordinate transform, the scissor, and the guest memory
// that memory export may write. Pure functions of the register file.

#include <cstdint>
#include <vector>

#include "kit/graphics/shader.h"

namespace kit::graphics::draw_util {

// One 32-bit value per console GPU register, indexed by register number (reg::kRegisterCount).
using RegisterFile = const uint32_t*;

struct HostViewport {
  uint32_t left = 0, top = 0, width = 0, height = 0;
  float z_min = 0.0f, z_max = 1.0f;
  float ndc_scale[3] = {1.0f, 1.0f, 1.0f};
  float ndc_offset[3] = {0.0f, 0.0f, 0.0f};
};

struct ScissorRect {
  uint32_t left = 0, top = 0, width = 0, height = 0;
};

struct MemExportRange {
  uint32_t base = 0;
  uint32_t size_bytes = 0;
  bool operator==(const MemExportRange&) const = default;
};

// Components of a colour render-target format (0 for the unknown codes).
uint32_t ColorTargetComponentCount(uint32_t format);

// `half_pixel_offset`, cached per thread.
bool HalfPixelOffset();

bool MayRasterize(RegisterFile regs, bool primitive_polygonal);
// A null shader is never needed.
bool PixelShaderNeeded(const Shader* pixel_shader, RegisterFile regs, bool memexport_counts);
uint32_t EffectiveDepthControl(RegisterFile regs);
uint32_t EffectiveColorMask(RegisterFile regs, uint32_t shader_color_targets);
void PickPolygonOffset(RegisterFile regs, bool primitive_polygonal, float& scale, float& offset);
void ComputeHostViewport(RegisterFile regs, uint32_t resolution_scale_x, uint32_t resolution_scale_y, bool flip_y,
                         uint32_t x_limit, uint32_t y_limit, bool allow_reverse_depth, uint32_t depth_control,
                         bool round_depth_to_float24, bool float24_covers_0_to_1, bool pixel_shader_writes_depth,
                         HostViewport& out);
void ComputeScissor(RegisterFile regs, bool clamp_to_surface_pitch, ScissorRect& out);
void AddMemExportRanges(RegisterFile regs, const Shader& shader, std::vector<MemExportRange>& ranges);

}  // namespace kit::graphics::draw_util
