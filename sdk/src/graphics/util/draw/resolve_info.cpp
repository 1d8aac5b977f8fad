// Resolves read from the register file, and the copy shader that would perform one.

#include "kit/graphics/resolve_info.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "kit/graphics/cvar_cache.h"
#include "kit/graphics/gpu_log.h"
#include "kit/graphics/gpu_values.h"
#include "kit/graphics/index_conversion.h"
#include "kit/graphics/shared_memory.h"
#include "kit/graphics/texture_format.h"
#include "kit/graphics/texture_layout.h"
#include "kit/graphics/ucode.h"
#include "kit/graphics/xenos_registers.h"
#include "kit/ui/fixed_point.h"

namespace kit::graphics::draw_util {
namespace {

constexpr std::array<ResolveCopyShaderInfo, 10> kCopyShaders = {{
    {"Resolve Copy Fast 32bpp 1x/2xMSAA", 6, 3},
    {"Resolve Copy Fast 32bpp 4xMSAA", 6, 3},
    {"Resolve Copy Fast 64bpp 1x/2xMSAA", 5, 3},
    {"Resolve Copy Fast 64bpp 4xMSAA", 5, 3},
    {"Resolve Copy Full 8bpp", 6, 3},
    {"Resolve Copy Full 16bpp", 5, 3},
    {"Resolve Copy Full 32bpp", 5, 3},
    {"Resolve Copy Full 64bpp", 5, 3},
    {"Resolve Copy Full 128bpp", 4, 3},
    {"", 0, 0},
}};

// Colour render-target formats.
constexpr uint32_t kColor8888 = 0, kColor8888Gamma = 1, kColor2101010 = 2, kColor1616 = 4, kColor16161616 = 5,
                   kColor1616Float = 6, kColor16161616Float = 7, kColor2101010As10101010 = 10,
                   kColor32Float = 14, kColor3232Float = 15;

constexpr uint32_t kMaxHeight = 16376;
// Where RB_COPY_CONTROL asks for EDRAM to be cleared after the copy.
constexpr uint32_t kCopyControlDepthClearBit = 9;
// The destination's size in RB_COPY_DEST_PITCH: pitch in bits 0-13, height in bits 16-29.
constexpr uint32_t kDestPitchBits = 14;

bool Is64bppColor(uint32_t format) {
  return format == kColor16161616 || format == kColor16161616Float || format == kColor3232Float;
}

// Same bits in EDRAM and in the destination: the copy is a plain move.
bool SameBits(uint32_t color_format, TextureFormat dest) {
  switch (color_format) {
    case kColor8888:
    case kColor8888Gamma:
      return dest == TextureFormat::k_8_8_8_8 || dest == TextureFormat::k_8_8_8_8_A ||
             dest == TextureFormat::k_8_8_8_8_AS_16_16_16_16;
    case kColor2101010:
    case kColor2101010As10101010:
      return dest == TextureFormat::k_2_10_10_10 || dest == TextureFormat::k_2_10_10_10_AS_16_16_16_16;
    case kColor1616Float: return dest == TextureFormat::k_16_16_FLOAT;
    case kColor16161616Float: return dest == TextureFormat::k_16_16_16_16_FLOAT;
    case kColor32Float: return dest == TextureFormat::k_32_FLOAT;
    case kColor3232Float: return dest == TextureFormat::k_32_32_FLOAT;
    default: return false;
  }
}

uint32_t SampleCountCode(uint32_t edram_info) { return Bits(edram_info, 10, 2); }
bool Is64bppInfo(uint32_t edram_info) { return Bit(edram_info, 28); }

// 32-bit sample words per pixel, and sample rows per pixel row.
uint32_t WordsPerPixel(uint32_t sample_count_code, bool is_64bpp) {
  return (sample_count_code >= 2 ? 2u : 1u) * (is_64bpp ? 2u : 1u);
}
uint32_t RowsPerPixelRow(uint32_t sample_count_code) { return sample_count_code >= 1 ? 2u : 1u; }

// The rectangle's start is split into an 80-pixel, 16-row band, which is a whole number of tiles
// for every sample count and pixel size, and the offset within it.
constexpr uint32_t kBandPixels = 80;
constexpr uint32_t kBandRows = 16;

uint32_t EdramInfo(uint32_t base_tile, uint32_t surface_pitch, uint32_t sample_count_code, bool is_64bpp,
                   uint32_t format, uint32_t left, uint32_t top, bool fill_half_pixel) {
  const uint32_t words = WordsPerPixel(sample_count_code, is_64bpp);
  const uint32_t pitch_tiles = (surface_pitch * words + kEdramTileWords - 1) / kEdramTileWords;
  const uint32_t band_column = (left - left % kBandPixels) * words / kEdramTileWords;
  const uint32_t band_row = (top - top % kBandRows) * RowsPerPixelRow(sample_count_code) / kEdramTileRows;
  const uint32_t first_tile = (base_tile + band_row * pitch_tiles + band_column) & 0x7FF;
  return (pitch_tiles & 0x3FF) | (sample_count_code << 10) | (first_tile << 13) | ((format & 0xF) << 24) |
         (is_64bpp ? 1u << 28 : 0u) | (fill_half_pixel ? 1u << 29 : 0u);
}

uint32_t RoundUp32(uint32_t value) { return (value + 31) & ~31u; }

}  // namespace

const ResolveCopyShaderInfo& CopyShaderInfo(ResolveCopyShader shader) {
  return kCopyShaders[std::min(uint32_t(shader), uint32_t(ResolveCopyShader::kNone))];
}

bool ResolveResolutionScaleFillHalfPixelOffset() {
  thread_local CachedSetting<bool> cache;
  return CachedBool(cache, "resolve_resolution_scale_fill_half_pixel_offset", true);
}

EdramSpan EdramTileSpan(uint32_t edram_info, uint32_t address_info, uint32_t height_div_8) {
  const uint32_t words = WordsPerPixel(SampleCountCode(edram_info), Is64bppInfo(edram_info));
  const uint32_t rows = RowsPerPixelRow(SampleCountCode(edram_info));
  const uint32_t start_column = Bits(address_info, 0, 4);
  const uint32_t start_row = Bits(address_info, 4, 1);
  const uint32_t width = Bits(address_info, 5, 11);
  const uint32_t first_column = start_column * 8 * words / kEdramTileWords;
  const uint32_t last_column = ((start_column + width) * 8 * words + kEdramTileWords - 1) / kEdramTileWords;
  const uint32_t first_row = start_row * 8 * rows / kEdramTileRows;
  const uint32_t last_row = ((start_row + height_div_8) * 8 * rows + kEdramTileRows - 1) / kEdramTileRows;
  EdramSpan span;
  span.first_tile = Bits(edram_info, 13, 11) + Bits(edram_info, 0, 10) * first_row + first_column;
  span.tiles_per_row = last_column - first_column;
  span.rows = last_row - first_row;
  return span;
}

uint32_t SanitizeSampleSelect(uint32_t select, uint32_t sample_count_code, bool copying_depth) {
  if (sample_count_code >= 2) {
    select = std::min(select, 6u);
    if (copying_depth) {
      if (select == 4 || select == 6) return 0;
      if (select == 5) return 2;
    }
    return select;
  }
  if (sample_count_code == 1) {
    if (select == 2) return 0;
    if (select == 3) return 1;
    if (select >= 4) return copying_depth ? 0 : 4;
    return select;
  }
  return 0;
}

bool GetResolveInfo(RegisterFile regs, std::span<const uint8_t> guest_memory, uint32_t resolution_scale_x,
                    uint32_t resolution_scale_y, bool fixed_16_16_raise_exp_bias,
                    bool fixed_16_16_16_16_raise_exp_bias, ResolveInfo& out) {
  out = ResolveInfo{};
  const uint32_t copy_control = regs[reg::kRbCopyControl];
  const uint32_t copy_command = Bits(copy_control, 20, 2);
  if (copy_command == 2 || copy_command == 3) {
    KIT_LOG(GpuLogger(), spdlog::level::err, "Unsupported resolve copy command {}.{}", copy_command, kReportRequest);
    return false;
  }

  // The rectangle: three vertices of two floats in the buffer of vertex fetch constant 0.
  const uint32_t fetch0 = regs[reg::kShaderConstantFetch00_0];
  const uint32_t fetch1 = regs[reg::kShaderConstantFetch00_0 + 1];
  if (Bits(fetch0, 0, 2) != 3 || Bits(fetch1, 2, 24) != 6) {
    KIT_LOG(GpuLogger(), spdlog::level::err, "Unsupported resolve vertex buffer format");
    return false;
  }
  const uint32_t vertex_address = fetch0 & 0x1FFFFFFC;
  if (guest_memory.size() < 24 || vertex_address > guest_memory.size() - 24) {
    KIT_LOG(GpuLogger(), spdlog::level::err, "Resolve vertex buffer at 0x{:08X} is outside guest memory",
            vertex_address);
    return false;
  }
  float vertices[6];
  for (uint32_t i = 0; i < 6; ++i) {
    uint32_t raw;
    std::memcpy(&raw, guest_memory.data() + vertex_address + 4 * i, 4);
    vertices[i] = std::bit_cast<float>(GuestEndianSwap32(raw, Bits(fetch1, 0, 2)));
  }
  const float pixel_center = Bit(regs[reg::kPaSuVtxCntl], 0) ? 0.0f : 0.5f;
  int32_t fixed[6];
  for (uint32_t i = 0; i < 6; ++i) fixed[i] = ui::FloatToD3D11Fixed16p8(vertices[i] + pixel_center);
  int32_t x0 = (std::min({fixed[0], fixed[2], fixed[4]}) + 127) >> 8;
  int32_t x1 = (std::max({fixed[0], fixed[2], fixed[4]}) + 127) >> 8;
  int32_t y0 = (std::min({fixed[1], fixed[3], fixed[5]}) + 127) >> 8;
  int32_t y1 = (std::max({fixed[1], fixed[3], fixed[5]}) + 127) >> 8;

  if (Bit(regs[reg::kPaSuScModeCntl], 16)) {
    const uint32_t window_offset = regs[reg::kPaScWindowOffset];
    const int32_t dx = SignedBits(window_offset, 0, 15), dy = SignedBits(window_offset, 16, 15);
    x0 += dx;
    x1 += dx;
    y0 += dy;
    y1 += dy;
  }
  ScissorRect scissor;
  ComputeScissor(regs, false, scissor);
  x0 = std::max({x0, int32_t(scissor.left), 0});
  y0 = std::max({y0, int32_t(scissor.top), 0});
  x1 = std::max(std::min(x1, int32_t(scissor.left + scissor.width)), 0);
  y1 = std::max(std::min(y1, int32_t(scissor.top + scissor.height)), 0);
  x0 &= ~7;
  y0 &= ~7;
  x1 = (x1 + 7) & ~7;
  y1 = (y1 + 7) & ~7;

  const uint32_t surface_info = regs[reg::kRbSurfaceInfo];
  const uint32_t sample_count_code = Bits(surface_info, 16, 2);
  if (sample_count_code == 3) {
    KIT_LOG(GpuLogger(), spdlog::level::err,
            "{}x MSAA requested by the guest in a resolve, Xenos only supports up to 4x", 8);
    return false;
  }
  const int32_t pitch = int32_t(Bits(surface_info, 0, 14) & ~7u);
  if (x1 > pitch) {
    KIT_LOG(GpuLogger(), spdlog::level::err, "Resolve region {} <= x < {} is outside the surface pitch {}", x0, x1,
            pitch);
    x0 = std::min(x0, pitch);
    x1 = pitch;
  }
  if (y1 - y0 > int32_t(kMaxHeight)) {
    KIT_LOG(GpuLogger(), spdlog::level::err, "Resolve region {} <= y < {} is taller than {}", y0, y1, kMaxHeight);
    y1 = y0 + int32_t(kMaxHeight);
  }
  if (x1 <= x0 || y1 <= y0) {
    KIT_LOG(GpuLogger(), spdlog::level::err, "Resolve region is empty");
    return false;
  }

  const bool copying_depth = (copy_control & 7) == 4;
  const uint32_t requested_select = Bits(copy_control, 4, 3);
  const uint32_t sample_select = SanitizeSampleSelect(requested_select, sample_count_code, copying_depth);
  if (sample_select != requested_select) {
    KIT_LOG(GpuLogger(), spdlog::level::warn, "Incorrect resolve sample selected for {}-sample {}: {}, treating like {}",
            1u << sample_count_code, copying_depth ? "depth" : "color", requested_select, sample_select);
  }

  const uint32_t depth_info = regs[reg::kRbDepthInfo];
  constexpr uint32_t kColorInfoRegisters[4] = {reg::kRbColorInfo, reg::kRbColor1Info, reg::kRbColor2Info,
                                               reg::kRbColor3Info};
  const uint32_t color_info = regs[kColorInfoRegisters[copy_control & 3]];
  const uint32_t color_format = Bits(color_info, 16, 4);
  const uint32_t dest_info = regs[reg::kRbCopyDestInfo];

  // The destination format.
  TextureFormat dest_format;
  bool dest_writable = true;
  if (copying_depth) {
    dest_format = Bit(depth_info, 16) ? TextureFormat::k_24_8_FLOAT : TextureFormat::k_24_8;
  } else {
    dest_format = static_cast<TextureFormat>(Bits(dest_info, 7, 6));
    TextureFormat treated = dest_format;
    if (dest_format == TextureFormat::k_8_A || dest_format == TextureFormat::k_8_B) treated = TextureFormat::k_8;
    if (dest_format == TextureFormat::k_8_8_8_8_A) treated = TextureFormat::k_8_8_8_8;
    if (treated != dest_format) {
      KIT_LOG(GpuLogger(), spdlog::level::warn, "Resolving to format {}, which is untested - treating like {}.{}",
              TextureFormatInfo(dest_format).name, TextureFormatInfo(treated).name, kReportRequest);
      dest_format = treated;
    }
    if (TextureFormatInfo(dest_format).kind != 0) {
      KIT_LOG(GpuLogger(), spdlog::level::err, "Tried to resolve to format {}, which is not a ColorFormat",
              TextureFormatInfo(dest_format).name);
      dest_writable = false;
    }
  }

  // The exponent bias, raised for 16-bit fixed-point sources when asked.
  int32_t exp_bias = SignedBits(dest_info, 16, 6);
  if (!copying_depth && ((color_format == kColor1616 && fixed_16_16_raise_exp_bias) ||
                         (color_format == kColor16161616 && fixed_16_16_16_16_raise_exp_bias))) {
    exp_bias = std::min(exp_bias + 5, 31);
  }

  const uint32_t left = uint32_t(x0), top = uint32_t(y0);
  const uint32_t width_div_8 = uint32_t(x1 - x0) >> 3;
  const uint32_t scale_x = std::clamp(resolution_scale_x, 1u, 7u);
  const uint32_t scale_y = std::clamp(resolution_scale_y, 1u, 7u);
  const bool fill_half_pixel = (scale_x >= 2 || scale_y >= 2) && ResolveResolutionScaleFillHalfPixelOffset() &&
                               HalfPixelOffset() && !Bit(regs[reg::kPaSuVtxCntl], 0);
  const uint32_t surface_pitch = Bits(surface_info, 0, 14);

  out.copy_control = copy_control;
  if (copying_depth || Bit(copy_control, kCopyControlDepthClearBit)) {
    out.depth_base = Bits(depth_info, 0, 11);
    out.depth_edram_info = EdramInfo(out.depth_base, surface_pitch, sample_count_code, false, Bit(depth_info, 16),
                                     left, top, fill_half_pixel);
  }
  if (!copying_depth) {
    out.color_base = Bits(color_info, 0, 11);
    out.color_edram_info = EdramInfo(out.color_base, surface_pitch, sample_count_code, Is64bppColor(color_format),
                                     color_format, left, top, fill_half_pixel);
  }
  out.address_info = ((left % kBandPixels) / 8) | (((top % kBandRows) / 8) << 4) | (width_div_8 << 5) |
                     (scale_x << 16) | (scale_y << 19);
  out.height_div_8 = uint32_t(y1 - y0) >> 3;
  out.copy_dest_info = (dest_info & ~((0x3Fu << 7) | (0x3Fu << 16))) | (uint32_t(dest_format) << 7) |
                       ((uint32_t(exp_bias) & 0x3F) << 16);
  const uint32_t dest_pitch_info = regs[reg::kRbCopyDestPitch];
  const uint32_t dest_pitch = RoundUp32(Bits(dest_pitch_info, 0, kDestPitchBits));
  const uint32_t dest_height = RoundUp32(Bits(dest_pitch_info, 16, kDestPitchBits));
  out.copy_dest_coordinate_info = (dest_pitch >> 5) | ((dest_height >> 5) << 10) | (sample_select << 28);
  out.copy_dest_base = regs[reg::kRbCopyDestBase];
  out.rb_depth_clear = regs[reg::kRbDepthClear];
  out.rb_color_clear = regs[reg::kRbColorClear];
  out.rb_color_clear_lo = regs[reg::kRbColorClearLo];

  // The whole destination surface, in the console's tiled arrangement, bounded by guest memory.
  out.copy_dest_extent_start = out.copy_dest_base & 0x1FFFFFFF;
  if (dest_writable) {
    const uint32_t log2_bytes = uint32_t(std::countr_zero(TextureFormatInfo(dest_format).bits_per_pixel / 8));
    uint64_t length;
    if (Bit(dest_info, 3)) {
      length = TiledExtent3D(dest_pitch, dest_height, Bits(dest_info, 4, 3) + 1, dest_pitch, dest_height, log2_bytes);
    } else {
      length = TiledExtent2D(dest_pitch, dest_height, dest_pitch, log2_bytes);
    }
    out.copy_dest_extent_length =
        uint32_t(std::min<uint64_t>(length, uint64_t(SharedMemory::kBufferSize) - out.copy_dest_extent_start));
  }

  const uint32_t extent_last = out.copy_dest_extent_start + out.copy_dest_extent_length -
                               (out.copy_dest_extent_length ? 1 : 0);
  KIT_LOG(GpuLogger(), spdlog::level::trace,
          "Resolve: {},{} <= x,y < {},{}, {} -> {} at 0x{:08X} (potentially modified memory range 0x{:08X} to "
          "0x{:08X})",
          x0, y0, x1, y1,
          copying_depth ? DepthTargetFormatName(Bit(depth_info, 16)) : ColorTargetFormatName(color_format),
          TextureFormatInfo(dest_format).name, out.copy_dest_base, out.copy_dest_extent_start, extent_last);
  return true;
}

ResolveCopyShader ResolveInfo::GetCopyShader(uint32_t resolution_scale_x, uint32_t resolution_scale_y,
                                             ResolveCopyConstants& constants_out, uint32_t& group_count_x_out,
                                             uint32_t& group_count_y_out) const {
  const bool depth = IsCopyingDepth();
  const uint32_t edram_info = depth ? depth_edram_info : color_edram_info;
  const auto dest_format = static_cast<TextureFormat>(Bits(copy_dest_info, 7, 6));
  ResolveCopyShader shader;
  if (depth) {
    shader = Bit(edram_info, 11) ? ResolveCopyShader::kFast32bpp4xMsaa : ResolveCopyShader::kFast32bpp1x2xMsaa;
  } else if (Bits(copy_dest_info, 16, 6) == 0 && !Bit(copy_dest_coordinate_info, 30) &&
             SameBits(Bits(edram_info, 24, 4), dest_format)) {
    shader = static_cast<ResolveCopyShader>(2 * uint32_t(Bit(edram_info, 28)) + uint32_t(Bit(edram_info, 11)));
  } else {
    switch (TextureFormatInfo(dest_format).bits_per_pixel) {
      case 8: shader = ResolveCopyShader::kFull8bpp; break;
      case 16: shader = ResolveCopyShader::kFull16bpp; break;
      case 32: shader = ResolveCopyShader::kFull32bpp; break;
      case 64: shader = ResolveCopyShader::kFull64bpp; break;
      case 128: shader = ResolveCopyShader::kFull128bpp; break;
      default: shader = ResolveCopyShader::kNone; break;
    }
  }
  constants_out = ResolveCopyConstants{edram_info, address_info, copy_dest_info, copy_dest_coordinate_info,
                                       copy_dest_base};
  if (shader == ResolveCopyShader::kNone) {
    KIT_LOG(GpuLogger(), spdlog::level::err, "No resolve copy compute shader for the provided configuration");
    group_count_x_out = 0;
    group_count_y_out = 0;
    return shader;
  }
  const uint32_t w = CopyShaderInfo(shader).group_width_log2;
  const uint32_t width_pixels = Bits(address_info, 5, 11) * 8;
  group_count_x_out = (width_pixels * resolution_scale_x + (1u << w) - 1) >> w;
  group_count_y_out = (height_div_8 * resolution_scale_y) & 0x1FFFFFFF;
  return shader;
}

}  // namespace kit::graphics::draw_util
