#pragma once
// The console GPU's tiled DXT5 textures, as the game keeps its font atlases and HUD sprites:
// a 4096-byte header, then the base level and the mip chain, tiled, in 4x4 blocks of 16 bytes
// whose 16-bit units are byte-swapped. The writer draws RGBA pictures into them.

#include <cstddef>
#include <cstdint>

namespace veskara {

struct TextureDesc {
  uint8_t* base_level = nullptr;
  uint8_t* mip_chain = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t levels = 0;
};

// Where the levels of a tiled 2D DXT5 texture lie.
struct TiledLayout {
  static constexpr uint32_t kMaxLevels = 13;
  uint32_t base_pitch = 0;       // in blocks
  uint32_t base_size = 0;        // bytes
  uint32_t packed_level = 0;     // the level whose storage holds it and every smaller one
  uint32_t highest_level = 0;
  uint32_t pitch[kMaxLevels] = {};   // levels 1 and up, in blocks
  uint32_t size[kMaxLevels] = {};    // levels 1 and up, bytes
  uint32_t offset[kMaxLevels] = {};  // levels 1 and up, from the mip chain's start
  uint32_t mip_extent = 0;       // bytes of the mip chain
};

TiledLayout ComputeTiledLayout(uint32_t width, uint32_t height, uint32_t levels);

// Byte offset of block (x, y) from its level's start; `pitch` in blocks, `log2_block_bytes` 4
// for DXT5.
uint32_t TiledBlockAddress(uint32_t x, uint32_t y, uint32_t pitch, uint32_t log2_block_bytes);

// Where level `level` sits, in blocks, inside the packed level's storage.
void PackedTailOffset(uint32_t width, uint32_t height, uint32_t level, uint32_t& x, uint32_t& y);

// Checks the header of a texture blob and describes it; `length` 0 means unknown (no size
// check). False for anything but a tiled 2D DXT5 texture that fits its blob.
bool ParseTextureHeader(uint8_t* blob, size_t length, TextureDesc& desc);

// Draws a w x h RGBA picture (straight alpha, rows top to bottom) at texel (x, y) of the base
// level into every level below min(max_levels, the texture's levels), each as area averages.
// Only the game's two kinds are written (512x512 font atlases of up to 10 levels, 128x128 HUD
// sprites of up to 8): for other shapes the packed tail can lie outside the texture, so they are
// refused (false) and left untouched.
bool WriteTiledTexture(const TextureDesc& desc, uint32_t x, uint32_t y, const uint8_t* pixels,
                       uint32_t w, uint32_t h, uint32_t max_levels);

}  // namespace veskara
