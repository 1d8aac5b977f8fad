#pragma once
// A console resolve (a copy out of EDRAM into a texture in guest memory, optionally clearing
// EDRAM afterwards) read from the register file: validated and described as a ResolveInfo, and
// the compute shader that would perform the copy chosen with its dispatch size.
//
//   ResolveInfo info;
//   if (GetResolveInfo(regs, guest_memory, 1, 1, false, false, info)) {
//     ResolveCopyConstants constants;
//     uint32_t groups_x, groups_y;
//     const ResolveCopyShader shader = info.GetCopyShader(1, 1, constants, groups_x, groups_y);
//   }

#include <cstdint>
#include <span>
#include <string_view>

#include "kit/graphics/draw_util.h"

namespace kit::graphics::draw_util {

// EDRAM tiles: 80 32-bit sample words wide, 16 sample rows high.
inline constexpr uint32_t kEdramTileWords = 80;
inline constexpr uint32_t kEdramTileRows = 16;

enum class ResolveCopyShader : uint32_t {
  kFast32bpp1x2xMsaa = 0,
  kFast32bpp4xMsaa = 1,
  kFast64bpp1x2xMsaa = 2,
  kFast64bpp4xMsaa = 3,
  kFull8bpp = 4,
  kFull16bpp = 5,
  kFull32bpp = 6,
  kFull64bpp = 7,
  kFull128bpp = 8,
  kNone = 9,
};

struct ResolveCopyShaderInfo {
  std::string_view name;
  // Pixels one thread group covers, as log2 of its width and height.
  uint32_t group_width_log2;
  uint32_t group_height_log2;
};
// kNone gives an empty name and zero sizes.
const ResolveCopyShaderInfo& CopyShaderInfo(ResolveCopyShader shader);

// What a copy shader reads.
struct ResolveCopyConstants {
  uint32_t edram_info = 0;  // of the source: depth or colour
  uint32_t address_info = 0;
  uint32_t copy_dest_info = 0;
  uint32_t copy_dest_coordinate_info = 0;
  uint32_t copy_dest_base = 0;
  bool operator==(const ResolveCopyConstants&) const = default;
};

// EDRAM info words (depth and colour): bits 0-9 pitch in tiles, bits 10-11 sample count code
// (0 one, 1 two, 2 four samples), bits 13-23 first tile of the rectangle's 80-pixel column and
// 16-row band, bits 24-27 render-target format, bit 28 64 bits per pixel (colour only), bit 29
// fill the half-pixel offset of a scaled resolve.
// Address info: bits 0-3 start column within that band in 8-pixel units, bit 4 start row in
// 8-row units, bits 5-15 width in 8-pixel units, bits 16-18 and 19-21 resolution scale x and y.
// Copy destination info: RB_COPY_DEST_INFO with the format actually used in bits 7-12 and the
// exponent bias actually used in bits 16-21.
// Destination coordinate info: bits 0-9 destination pitch / 32, bits 10-19 destination height
// / 32 (both rounded up to 32 first), bits 28-30 the sample select actually used.
struct ResolveInfo {
  uint32_t copy_control = 0;
  uint32_t depth_edram_info = 0;
  uint32_t color_edram_info = 0;
  uint32_t depth_base = 0;
  uint32_t color_base = 0;
  uint32_t address_info = 0;
  uint32_t height_div_8 = 0;
  uint32_t copy_dest_info = 0;
  uint32_t copy_dest_coordinate_info = 0;
  uint32_t copy_dest_base = 0;
  // Guest memory the copy may modify; empty when the destination format cannot be written.
  uint32_t copy_dest_extent_start = 0;
  uint32_t copy_dest_extent_length = 0;
  uint32_t rb_depth_clear = 0;
  uint32_t rb_color_clear = 0;
  uint32_t rb_color_clear_lo = 0;

  bool IsCopyingDepth() const { return (copy_control & 7) == 4; }
  // Shader kNone (logged) gives group counts 0.
  ResolveCopyShader GetCopyShader(uint32_t resolution_scale_x, uint32_t resolution_scale_y,
                                  ResolveCopyConstants& constants_out, uint32_t& group_count_x_out,
                                  uint32_t& group_count_y_out) const;
};

// The EDRAM tiles a rectangle touches.
struct EdramSpan {
  uint32_t first_tile = 0;
  uint32_t tiles_per_row = 0;
  uint32_t rows = 0;
  bool operator==(const EdramSpan&) const = default;
};
EdramSpan EdramTileSpan(uint32_t edram_info, uint32_t address_info, uint32_t height_div_8);

// The sample select (RB_COPY_CONTROL bits 4-6: 0-3 one sample, 4 samples 0 and 1, 5 samples
// 2 and 3, 6 all four) that a surface of `sample_count_code` samples can give.
uint32_t SanitizeSampleSelect(uint32_t sample_select, uint32_t sample_count_code, bool copying_depth);

// `resolve_resolution_scale_fill_half_pixel_offset`, cached per thread.
bool ResolveResolutionScaleFillHalfPixelOffset();

// `guest_memory` is guest physical memory from address 0; the resolve rectangle's vertices
// must lie inside it. False (logged) for a resolve that cannot be performed.
bool GetResolveInfo(RegisterFile regs, std::span<const uint8_t> guest_memory, uint32_t resolution_scale_x,
                    uint32_t resolution_scale_y, bool fixed_16_16_raise_exp_bias,
                    bool fixed_16_16_16_16_raise_exp_bias, ResolveInfo& out);

}  // namespace kit::graphics::draw_util
