#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "button_prompts/tiled_texture.h"

// Checks a texture header given as guest data and, when it is accepted, draws a picture over
// the whole texture at every level: every write must stay inside the blob.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 48) return 0;
  std::vector<uint8_t> blob(data, data + size);
  veskara::TextureDesc desc;
  if (!veskara::ParseTextureHeader(blob.data(), 0, desc)) return 0;
  // The header alone: give the blob the size it needs, up to a bound.
  const auto layout = veskara::ComputeTiledLayout(desc.width, desc.height, desc.levels);
  const size_t needed = 4096 + size_t{layout.base_size} + (desc.levels >= 2 ? layout.mip_extent : 0);
  if (needed > (64u << 20)) return 0;
  blob.resize(std::max(needed, blob.size()));
  if (!veskara::ParseTextureHeader(blob.data(), needed, desc)) abort();
  const uint32_t w = std::min(desc.width, 64u), h = std::min(desc.height, 64u);
  std::vector<uint8_t> pixels(size_t{w} * h * 4, 0x80);
  veskara::WriteTiledTexture(desc, desc.width - w, desc.height - h, pixels.data(), w, h, 0xFFFFFFFF);
  return 0;
}
