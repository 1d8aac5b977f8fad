#pragma once
// The 16-byte key that names a host texture made from a texture fetch constant, and its
// derivation with validation.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

#include "kit/graphics/texture_format.h"

namespace kit::graphics {

// Four words of bit fields; all other bits zero, so keys compare and hash as raw bytes.
struct TextureKey {
  std::array<uint32_t, 4> words{};

  // Word 0
  uint32_t base_page() const { return words[0] & 0x1FFFF; }
  uint32_t dimension() const { return (words[0] >> 17) & 3; }
  uint32_t width_minus_1() const { return words[0] >> 19; }
  // Word 1
  uint32_t height_minus_1() const { return words[1] & 0x1FFF; }
  bool tiled() const { return (words[1] >> 13) & 1; }
  bool packed_mips() const { return (words[1] >> 14) & 1; }
  uint32_t mip_page() const { return words[1] >> 15; }
  // Word 2
  uint32_t depth_or_array_minus_1() const { return words[2] & 0x3FF; }
  uint32_t pitch_32() const { return (words[2] >> 10) & 0x1FF; }
  uint32_t mip_max_level() const { return (words[2] >> 19) & 0xF; }
  TextureFormat format() const { return static_cast<TextureFormat>((words[2] >> 23) & 0x3F); }
  uint32_t endianness() const { return (words[2] >> 29) & 3; }
  bool signed_separate() const { return words[2] >> 31; }
  // Word 3
  bool scaled_resolve() const { return words[3] & 1; }
  bool is_valid() const { return (words[3] >> 1) & 1; }

  uint32_t width() const { return width_minus_1() + 1; }
  uint32_t height() const { return height_minus_1() + 1; }
  uint32_t depth_or_array_size() const { return depth_or_array_minus_1() + 1; }

  void set_base_page(uint32_t v) { Set(0, 0, 17, v); }
  void set_dimension(uint32_t v) { Set(0, 17, 2, v); }
  void set_width_minus_1(uint32_t v) { Set(0, 19, 13, v); }
  void set_height_minus_1(uint32_t v) { Set(1, 0, 13, v); }
  void set_tiled(bool v) { Set(1, 13, 1, v); }
  void set_packed_mips(bool v) { Set(1, 14, 1, v); }
  void set_mip_page(uint32_t v) { Set(1, 15, 17, v); }
  void set_depth_or_array_minus_1(uint32_t v) { Set(2, 0, 10, v); }
  void set_pitch_32(uint32_t v) { Set(2, 10, 9, v); }
  void set_mip_max_level(uint32_t v) { Set(2, 19, 4, v); }
  void set_format(TextureFormat v) { Set(2, 23, 6, static_cast<uint32_t>(v)); }
  void set_endianness(uint32_t v) { Set(2, 29, 2, v); }
  void set_signed_separate(bool v) { Set(2, 31, 1, v); }
  void set_scaled_resolve(bool v) { Set(3, 0, 1, v); }
  void set_valid(bool v) { Set(3, 1, 1, v); }

  bool operator==(const TextureKey&) const = default;

  // "{action} {tiled|linear} {scaled }WxHxD {dimension} {format} texture with ..." at trace
  // level in the "gpu" category.
  void LogAction(std::string_view action) const;

 private:
  void Set(int word, unsigned first, unsigned count, uint32_t value) {
    const uint32_t mask = ((count >= 32 ? 0u : (1u << count)) - 1u) << first;
    words[word] = (words[word] & ~mask) | ((value << first) & mask);
  }
};
static_assert(sizeof(TextureKey) == 16);

struct TextureKeyHash {
  size_t operator()(const TextureKey& key) const;
};

// The key of a fetch constant (invalid on any rejection, with the reason logged) and, when
// asked, its swizzled signs.
void BindingInfoFromFetchConstant(const FetchConstant& fetch, TextureKey& key, uint8_t* swizzled_signs);

// Combines a fetch swizzle (four 3-bit components) with a host format swizzle: 0-3 select that
// component of the host swizzle, 4 and above become value AND 5 (constant 0 or 1).
uint32_t CombineSwizzles(uint32_t guest_swizzle, uint32_t host_swizzle);

std::string_view DimensionName(uint32_t dimension);

}  // namespace kit::graphics
