#include "profile_store/store_images.h"

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>

#include <memory>

#include "profile_store/store_files.h"

namespace launcher {
namespace {

struct StbFree {
  void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

std::optional<RgbaImage> Decode(const std::filesystem::path& path, uint32_t largest) {
  const auto bytes = ReadFileBytes(path);
  if (!bytes || bytes->empty() || bytes->size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes->data());
  const int length = static_cast<int>(bytes->size());
  int width = 0;
  int height = 0;
  int channels = 0;
  // The size is checked before the pixels are decoded, so that a huge picture costs nothing.
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return std::nullopt;
  if (!DecodableSize(width, height) || (largest != 0 && (static_cast<uint32_t>(width) > largest ||
                                                         static_cast<uint32_t>(height) > largest))) {
    return std::nullopt;
  }
  std::unique_ptr<unsigned char, StbFree> pixels(stbi_load_from_memory(data, length, &width, &height, &channels, 4));
  if (!pixels) return std::nullopt;
  RgbaImage image;
  image.width = static_cast<uint32_t>(width);
  image.height = static_cast<uint32_t>(height);
  image.pixels.assign(pixels.get(), pixels.get() + size_t(width) * size_t(height) * 4);
  return image;
}

}  // namespace

bool DecodableSize(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kLargestSourceSide && height <= kLargestSourceSide &&
         static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kLargestSourcePixels;
}

std::optional<RgbaImage> DecodeImageFile(const std::filesystem::path& path) { return Decode(path, kLargestPicture); }

std::optional<RgbaImage> DecodeImageFileScaled(const std::filesystem::path& path, uint32_t side) {
  if (side == 0) return std::nullopt;
  auto image = Decode(path, 0);
  if (!image) return std::nullopt;
  const uint32_t square = std::min(image->width, image->height);
  const uint32_t left = (image->width - square) / 2;
  const uint32_t top = (image->height - square) / 2;
  const unsigned char* first = image->pixels.data() + (size_t(top) * image->width + left) * 4;
  RgbaImage scaled;
  scaled.width = side;
  scaled.height = side;
  scaled.pixels.resize(size_t(side) * side * 4);
  const int ok = stbir_resize_uint8_generic(first, int(square), int(square), int(image->width * 4), scaled.pixels.data(),
                                            int(side), int(side), int(side * 4), 4, 3, 0, STBIR_EDGE_CLAMP,
                                            STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr);
  if (!ok) return std::nullopt;
  return scaled;
}

}  // namespace launcher
