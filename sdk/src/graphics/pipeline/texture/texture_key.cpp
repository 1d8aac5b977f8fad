// Texture keys from fetch constants.

#include "kit/graphics/texture_key.h"

#include <xxhash.h>

#include "kit/graphics/cvar_cache.h"
#include "kit/graphics/gpu_log.h"
#include "kit/graphics/ucode.h"

namespace kit::graphics {
namespace {

// Formats that load as another format's data.
TextureFormat BaseFormat(TextureFormat format) {
  switch (format) {
    case TextureFormat::k_16_EXPAND: return TextureFormat::k_16_FLOAT;
    case TextureFormat::k_16_16_EXPAND: return TextureFormat::k_16_16_FLOAT;
    case TextureFormat::k_16_16_16_16_EXPAND: return TextureFormat::k_16_16_16_16_FLOAT;
    case TextureFormat::k_8_8_8_8_AS_16_16_16_16:
    case TextureFormat::k_8_8_8_8_GAMMA_EDRAM: return TextureFormat::k_8_8_8_8;
    case TextureFormat::k_DXT1_AS_16_16_16_16: return TextureFormat::k_DXT1;
    case TextureFormat::k_DXT2_3_AS_16_16_16_16: return TextureFormat::k_DXT2_3;
    case TextureFormat::k_DXT4_5_AS_16_16_16_16: return TextureFormat::k_DXT4_5;
    case TextureFormat::k_2_10_10_10_AS_16_16_16_16: return TextureFormat::k_2_10_10_10;
    case TextureFormat::k_10_11_11_AS_16_16_16_16: return TextureFormat::k_10_11_11;
    case TextureFormat::k_11_11_10_AS_16_16_16_16: return TextureFormat::k_11_11_10;
    default: return format;
  }
}

}  // namespace

size_t TextureKeyHash::operator()(const TextureKey& key) const {
  return size_t(XXH3_64bits(key.words.data(), sizeof(key.words)));
}

std::string_view DimensionName(uint32_t dimension) {
  switch (dimension) {
    case kDimension1D: return "1D";
    case kDimension2D: return "2D";
    case kDimension3D: return "3D";
    case kDimensionCube: return "cube";
    default: return "unknown";
  }
}

uint32_t CombineSwizzles(uint32_t guest_swizzle, uint32_t host_swizzle) {
  uint32_t combined = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t component = Bits(guest_swizzle, 3 * i, 3);
    const uint32_t value = component >= 4 ? (component & 5) : Bits(host_swizzle, 3 * component, 3);
    combined |= value << (3 * i);
  }
  return combined;
}

void BindingInfoFromFetchConstant(const FetchConstant& fetch, TextureKey& key, uint8_t* swizzled_signs) {
  key = TextureKey{};
  if (swizzled_signs) *swizzled_signs = 0;
  const uint32_t type = Bits(fetch[0], 0, 2);
  if (type != 2) {
    if (type != 0) {
      KIT_LOG(GpuLogger(), spdlog::level::warn,
              "Texture fetch constant ({:08X} {:08X} {:08X} {:08X} {:08X} {:08X}) is completely invalid!", fetch[0],
              fetch[1], fetch[2], fetch[3], fetch[4], fetch[5]);
      return;
    }
    if (!AllowInvalidFetchConstants()) {
      KIT_LOG(GpuLogger(), spdlog::level::warn,
              "Texture fetch constant ({:08X} {:08X} {:08X} {:08X} {:08X} {:08X}) has \"invalid\" type! This is "
              "incorrect behavior, but you can try bypassing this by launching Corvath with "
              "--gpu_allow_invalid_fetch_constants=true.",
              fetch[0], fetch[1], fetch[2], fetch[3], fetch[4], fetch[5]);
      return;
    }
  }
  FetchSubresources sub;
  FetchConstantSubresources(fetch, sub);
  if (sub.base_page == 0 && sub.mip_page == 0) return;
  const uint32_t dimension = FetchConstantDimension(fetch);
  const bool tiled = Bit(fetch[0], 31);
  const bool packed_mips = Bit(fetch[5], 11);
  if (dimension == kDimension1D) {
    bool refused = false;
    if (sub.width_minus_1 >= 8192) {
      KIT_LOG(GpuLogger(), spdlog::level::err,
              "1D texture is too wide ({}) - ignoring! Report the game to Corvath developers", sub.width_minus_1 + 1);
      refused = true;
    }
    if (tiled) {
      KIT_LOG(GpuLogger(), spdlog::level::err,
              "1D texture has tiling enabled in the fetch constant, but this appears to be completely wrong - "
              "ignoring! Report the game to Corvath developers");
      refused = true;
    }
    if (packed_mips) {
      KIT_LOG(GpuLogger(), spdlog::level::err,
              "1D texture has packed mips enabled in the fetch constant, but this appears to be completely wrong - "
              "ignoring! Report the game to Corvath developers");
      refused = true;
    }
    if (refused) return;
  }
  key.set_base_page(sub.base_page);
  key.set_dimension(dimension);
  key.set_width_minus_1(sub.width_minus_1);
  key.set_height_minus_1(sub.height_minus_1);
  key.set_tiled(tiled);
  key.set_packed_mips(packed_mips);
  key.set_mip_page(sub.mip_page);
  key.set_depth_or_array_minus_1(sub.depth_or_array_minus_1);
  key.set_pitch_32(Bits(fetch[0], 22, 9));
  key.set_mip_max_level(sub.highest_level);
  key.set_format(BaseFormat(static_cast<TextureFormat>(Bits(fetch[1], 0, 6))));
  key.set_endianness(Bits(fetch[1], 6, 2));
  key.set_valid(true);
  if (swizzled_signs) *swizzled_signs = uint8_t(SwizzledSigns(fetch));
}

void TextureKey::LogAction(std::string_view action) const {
  KIT_LOG(GpuLogger(), spdlog::level::trace,
          "{} {} {}{}x{}x{} {} {} texture with {} {}packed mip level{}, base at 0x{:08X} (pitch {}), mips at "
          "0x{:08X}",
          action, tiled() ? "tiled" : "linear", scaled_resolve() ? "scaled " : "", width(), height(),
          depth_or_array_size(), DimensionName(dimension()), TextureFormatInfo(format()).name, mip_max_level() + 1,
          packed_mips() ? "" : "un", mip_max_level() != 0 ? "s" : "", base_page() * 4096, pitch_32() * 32,
          mip_page() * 4096);
}

}  // namespace kit::graphics
