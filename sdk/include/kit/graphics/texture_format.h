#pragma once
// The console GPU's 64 texture formats and the decoding of texture fetch constants (six 32-bit
// words in host order).

#include <array>
#include <cstdint>
#include <string_view>

namespace kit::graphics {

enum class TextureFormat : uint32_t {
  k_1_REVERSE = 0, k_1 = 1, k_8 = 2, k_1_5_5_5 = 3, k_5_6_5 = 4, k_6_5_5 = 5, k_8_8_8_8 = 6,
  k_2_10_10_10 = 7, k_8_A = 8, k_8_B = 9, k_8_8 = 10, k_Cr_Y1_Cb_Y0_REP = 11, k_Y1_Cr_Y0_Cb_REP = 12,
  k_16_16_EDRAM = 13, k_8_8_8_8_A = 14, k_4_4_4_4 = 15, k_10_11_11 = 16, k_11_11_10 = 17, k_DXT1 = 18,
  k_DXT2_3 = 19, k_DXT4_5 = 20, k_16_16_16_16_EDRAM = 21, k_24_8 = 22, k_24_8_FLOAT = 23, k_16 = 24,
  k_16_16 = 25, k_16_16_16_16 = 26, k_16_EXPAND = 27, k_16_16_EXPAND = 28, k_16_16_16_16_EXPAND = 29,
  k_16_FLOAT = 30, k_16_16_FLOAT = 31, k_16_16_16_16_FLOAT = 32, k_32 = 33, k_32_32 = 34,
  k_32_32_32_32 = 35, k_32_FLOAT = 36, k_32_32_FLOAT = 37, k_32_32_32_32_FLOAT = 38, k_32_AS_8 = 39,
  k_32_AS_8_8 = 40, k_16_MPEG = 41, k_16_16_MPEG = 42, k_8_INTERLACED = 43, k_32_AS_8_INTERLACED = 44,
  k_32_AS_8_8_INTERLACED = 45, k_16_INTERLACED = 46, k_16_MPEG_INTERLACED = 47,
  k_16_16_MPEG_INTERLACED = 48, k_DXN = 49, k_8_8_8_8_AS_16_16_16_16 = 50, k_DXT1_AS_16_16_16_16 = 51,
  k_DXT2_3_AS_16_16_16_16 = 52, k_DXT4_5_AS_16_16_16_16 = 53, k_2_10_10_10_AS_16_16_16_16 = 54,
  k_10_11_11_AS_16_16_16_16 = 55, k_11_11_10_AS_16_16_16_16 = 56, k_32_32_32_FLOAT = 57, k_DXT3A = 58,
  k_DXT5A = 59, k_CTX1 = 60, k_DXT3A_AS_1_1_1_1 = 61, k_8_8_8_8_GAMMA_EDRAM = 62,
  k_2_10_10_10_FLOAT_EDRAM = 63,
};

struct TextureFormatRecord {
  uint32_t code;
  std::string_view name;
  // 0: uncompressed colour that resolves and memory exports may write; 1: other uncompressed;
  // 2: block-compressed or packed.
  uint32_t kind;
  uint32_t block_width;
  uint32_t block_height;
  uint32_t bits_per_pixel;

  uint32_t bytes_per_block() const { return block_width * block_height * bits_per_pixel / 8; }
};

// The record of a format code; codes above 63 use their low six bits.
const TextureFormatRecord& TextureFormatInfo(uint32_t code);
inline const TextureFormatRecord& TextureFormatInfo(TextureFormat format) {
  return TextureFormatInfo(static_cast<uint32_t>(format));
}

using FetchConstant = std::array<uint32_t, 6>;

// Texture dimension codes of fetch constants (word 5 bits 9-10).
inline constexpr uint32_t kDimension1D = 0;
inline constexpr uint32_t kDimension2D = 1;  // also stacked
inline constexpr uint32_t kDimension3D = 2;
inline constexpr uint32_t kDimensionCube = 3;

uint32_t FetchConstantDimension(const FetchConstant& fetch);

struct FetchSubresources {
  uint32_t width_minus_1 = 0;
  uint32_t height_minus_1 = 0;
  uint32_t depth_or_array_minus_1 = 0;  // array size - 1 when stacked, 5 for cubes
  uint32_t base_page = 0;
  uint32_t mip_page = 0;
  uint32_t lowest_level = 0;
  uint32_t highest_level = 0;
};

// The sizes and mip range a fetch constant describes; returns the highest stored mip level.
uint32_t FetchConstantSubresources(const FetchConstant& fetch, FetchSubresources& out);

// Address modes of x, y and z.
std::array<uint32_t, 3> FetchConstantAddressModes(const FetchConstant& fetch);

// The 2-bit sign of each result component x, y, z, w in bits 0-1 ... 6-7.
uint32_t SwizzledSigns(const FetchConstant& fetch);

}  // namespace kit::graphics
