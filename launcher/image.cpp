#include "image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace launcher {

namespace {

constexpr int kMaxSide = 1024;

struct StbFree {
  void operator()(unsigned char* p) const { stbi_image_free(p); }
};
using StbPixels = std::unique_ptr<unsigned char, StbFree>;

std::optional<Image> Decode(const std::vector<uint8_t>& bytes, bool limit) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  const auto* data = bytes.data();
  const int size = static_cast<int>(bytes.size());
  if (!stbi_info_from_memory(data, size, &w, &h, &channels)) return std::nullopt;
  if (!DecodableSize(w, h) || (limit && (w > kMaxSide || h > kMaxSide))) return std::nullopt;
  StbPixels pixels(stbi_load_from_memory(data, size, &w, &h, &channels, 4));
  if (!pixels) return std::nullopt;
  Image image;
  image.width = static_cast<uint32_t>(w);
  image.height = static_cast<uint32_t>(h);
  image.pixels.assign(pixels.get(), pixels.get() + static_cast<size_t>(w) * h * 4);
  return image;
}

}  // namespace

std::optional<Image> DecodeImage(const std::vector<uint8_t>& bytes) { return Decode(bytes, true); }

bool SavePng(const std::filesystem::path& path, const Image& image) {
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
    return false;
  const std::filesystem::path temporary = std::filesystem::path(path).concat(".tmp");
  if (!stbi_write_png(temporary.c_str(), static_cast<int>(image.width), static_cast<int>(image.height), 4,
                      image.pixels.data(), static_cast<int>(image.width * 4)))
    return false;
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

}  // namespace launcher
