// The texture format table and the decoding of texture fetch constants.

#include "kit/graphics/texture_format.h"

#include <algorithm>
#include <bit>

#include "kit/graphics/ucode.h"

namespace kit::graphics {
namespace {

constexpr std::array<TextureFormatRecord, 64> kFormats = {{
    {0, "k_1_REVERSE", 1, 1, 1, 1},
    {1, "k_1", 1, 1, 1, 1},
    {2, "k_8", 0, 1, 1, 8},
    {3, "k_1_5_5_5", 0, 1, 1, 16},
    {4, "k_5_6_5", 0, 1, 1, 16},
    {5, "k_6_5_5", 0, 1, 1, 16},
    {6, "k_8_8_8_8", 0, 1, 1, 32},
    {7, "k_2_10_10_10", 0, 1, 1, 32},
    {8, "k_8_A", 0, 1, 1, 8},
    {9, "k_8_B", 0, 1, 1, 8},
    {10, "k_8_8", 0, 1, 1, 16},
    {11, "k_Cr_Y1_Cb_Y0_REP", 2, 2, 1, 16},
    {12, "k_Y1_Cr_Y0_Cb_REP", 2, 2, 1, 16},
    {13, "k_16_16_EDRAM", 1, 1, 1, 32},
    {14, "k_8_8_8_8_A", 0, 1, 1, 32},
    {15, "k_4_4_4_4", 0, 1, 1, 16},
    {16, "k_10_11_11", 0, 1, 1, 32},
    {17, "k_11_11_10", 0, 1, 1, 32},
    {18, "k_DXT1", 2, 4, 4, 4},
    {19, "k_DXT2_3", 2, 4, 4, 8},
    {20, "k_DXT4_5", 2, 4, 4, 8},
    {21, "k_16_16_16_16_EDRAM", 1, 1, 1, 64},
    {22, "k_24_8", 1, 1, 1, 32},
    {23, "k_24_8_FLOAT", 1, 1, 1, 32},
    {24, "k_16", 0, 1, 1, 16},
    {25, "k_16_16", 0, 1, 1, 32},
    {26, "k_16_16_16_16", 0, 1, 1, 64},
    {27, "k_16_EXPAND", 1, 1, 1, 16},
    {28, "k_16_16_EXPAND", 1, 1, 1, 32},
    {29, "k_16_16_16_16_EXPAND", 1, 1, 1, 64},
    {30, "k_16_FLOAT", 0, 1, 1, 16},
    {31, "k_16_16_FLOAT", 0, 1, 1, 32},
    {32, "k_16_16_16_16_FLOAT", 0, 1, 1, 64},
    {33, "k_32", 1, 1, 1, 32},
    {34, "k_32_32", 1, 1, 1, 64},
    {35, "k_32_32_32_32", 1, 1, 1, 128},
    {36, "k_32_FLOAT", 0, 1, 1, 32},
    {37, "k_32_32_FLOAT", 0, 1, 1, 64},
    {38, "k_32_32_32_32_FLOAT", 0, 1, 1, 128},
    {39, "k_32_AS_8", 2, 4, 1, 8},
    {40, "k_32_AS_8_8", 2, 2, 1, 16},
    {41, "k_16_MPEG", 1, 1, 1, 16},
    {42, "k_16_16_MPEG", 1, 1, 1, 32},
    {43, "k_8_INTERLACED", 1, 1, 1, 8},
    {44, "k_32_AS_8_INTERLACED", 2, 4, 1, 8},
    {45, "k_32_AS_8_8_INTERLACED", 2, 1, 1, 16},
    {46, "k_16_INTERLACED", 1, 1, 1, 16},
    {47, "k_16_MPEG_INTERLACED", 1, 1, 1, 16},
    {48, "k_16_16_MPEG_INTERLACED", 1, 1, 1, 32},
    {49, "k_DXN", 2, 4, 4, 8},
    {50, "k_8_8_8_8_AS_16_16_16_16", 0, 1, 1, 32},
    {51, "k_DXT1_AS_16_16_16_16", 2, 4, 4, 4},
    {52, "k_DXT2_3_AS_16_16_16_16", 2, 4, 4, 8},
    {53, "k_DXT4_5_AS_16_16_16_16", 2, 4, 4, 8},
    {54, "k_2_10_10_10_AS_16_16_16_16", 0, 1, 1, 32},
    {55, "k_10_11_11_AS_16_16_16_16", 0, 1, 1, 32},
    {56, "k_11_11_10_AS_16_16_16_16", 0, 1, 1, 32},
    {57, "k_32_32_32_FLOAT", 1, 1, 1, 96},
    {58, "k_DXT3A", 2, 4, 4, 4},
    {59, "k_DXT5A", 2, 4, 4, 4},
    {60, "k_CTX1", 2, 4, 4, 4},
    {61, "k_DXT3A_AS_1_1_1_1", 2, 4, 4, 4},
    {62, "k_8_8_8_8_GAMMA_EDRAM", 1, 1, 1, 32},
    {63, "k_2_10_10_10_FLOAT_EDRAM", 1, 1, 1, 32},
}};

}  // namespace

const TextureFormatRecord& TextureFormatInfo(uint32_t code) { return kFormats[code & 63]; }

uint32_t FetchConstantDimension(const FetchConstant& fetch) { return Bits(fetch[5], 9, 2); }

uint32_t FetchConstantSubresources(const FetchConstant& fetch, FetchSubresources& out) {
  out = FetchSubresources{};
  const uint32_t dimension = FetchConstantDimension(fetch);
  const uint32_t size = fetch[2];
  switch (dimension) {
    case kDimension1D:
      out.width_minus_1 = Bits(size, 0, 24);
      break;
    case kDimension2D:
      out.width_minus_1 = Bits(size, 0, 13);
      out.height_minus_1 = Bits(size, 13, 13);
      out.depth_or_array_minus_1 = Bit(fetch[1], 10) ? Bits(size, 26, 6) : 0;
      break;
    case kDimension3D:
      out.width_minus_1 = Bits(size, 0, 11);
      out.height_minus_1 = Bits(size, 11, 11);
      out.depth_or_array_minus_1 = Bits(size, 22, 10);
      break;
    case kDimensionCube:
      out.width_minus_1 = Bits(size, 0, 13);
      out.height_minus_1 = Bits(size, 13, 13);
      out.depth_or_array_minus_1 = 5;
      break;
  }
  uint32_t size_for_levels = std::max(out.width_minus_1, out.height_minus_1);
  if (dimension == kDimension3D) size_for_levels = std::max(size_for_levels, out.depth_or_array_minus_1);
  const uint32_t last_level = uint32_t(std::bit_width(size_for_levels + 1)) - 1;
  out.base_page = Bits(fetch[1], 12, 17);
  out.mip_page = Bits(fetch[5], 12, 17);
  if (out.mip_page == 0) return 0;
  out.lowest_level = std::min(last_level, Bits(fetch[4], 2, 4));
  out.highest_level = std::max(out.lowest_level, std::min(last_level, Bits(fetch[4], 6, 4)));
  if (out.highest_level == 0) {
    out.mip_page = 0;
    out.lowest_level = 0;
    return 0;
  }
  if (out.lowest_level == 0 && out.base_page == 0) {
    out.lowest_level = 1;
  } else if (out.lowest_level > 0) {
    out.base_page = 0;
  }
  return out.highest_level;
}

std::array<uint32_t, 3> FetchConstantAddressModes(const FetchConstant& fetch) {
  std::array<uint32_t, 3> modes = {2, 2, 2};
  switch (FetchConstantDimension(fetch)) {
    case kDimension3D: modes[2] = Bits(fetch[0], 16, 3); [[fallthrough]];
    case kDimension2D: modes[1] = Bits(fetch[0], 13, 3); [[fallthrough]];
    case kDimension1D: modes[0] = Bits(fetch[0], 10, 3); break;
    default: break;
  }
  return modes;
}

uint32_t SwizzledSigns(const FetchConstant& fetch) {
  uint32_t signs = 0;
  uint32_t constant_mask = 0;
  bool any_not_constant = false;
  bool all_not_constant_signed = true;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t swizzle = Bits(fetch[3], 1 + 3 * i, 3);
    if (swizzle & 4) {
      constant_mask |= 1u << i;
      continue;
    }
    const uint32_t sign = Bits(fetch[0], 2 + 2 * (swizzle & 3), 2);
    signs |= sign << (2 * i);
    any_not_constant = true;
    all_not_constant_signed = all_not_constant_signed && sign == 1;
  }
  const bool constants_signed =
      any_not_constant ? all_not_constant_signed : Bits(fetch[0], 2, 8) == 0x55;
  if (constants_signed) {
    for (uint32_t i = 0; i < 4; ++i) {
      if (constant_mask >> i & 1) signs |= 1u << (2 * i);
    }
  }
  return signs;
}

}  // namespace kit::graphics
