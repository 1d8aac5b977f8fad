// Still images to RGBA through stb_image.

#include "kit/ui/image_decode.h"

#include <stb/stb_image.h>

#include <climits>

namespace kit::ui {

std::vector<uint8_t> DecodeImageRGBA(const void* data, size_t size, uint32_t& width, uint32_t& height) {
  width = 0;
  height = 0;
  if (!data || size == 0 || size > size_t(INT_MAX)) return {};
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(static_cast<const stbi_uc*>(data), int(size), &w, &h, &channels, 4);
  if (!pixels) return {};
  std::vector<uint8_t> result;
  if (w > 0 && h > 0) {
    result.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    width = uint32_t(w);
    height = uint32_t(h);
  }
  stbi_image_free(pixels);
  return result;
}

}  // namespace kit::ui
