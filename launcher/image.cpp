#include "image.h"

#include <stb_image.h>
#include <stb_image_resize.h>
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

std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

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

bool DecodableSize(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kLargestSourceSide && height <= kLargestSourceSide &&
         width * height <= kLargestSourcePixels;
}

std::optional<Image> DecodeImage(const std::vector<uint8_t>& bytes) { return Decode(bytes, true); }

std::optional<Image> DecodeImageFile(const std::filesystem::path& path) {
  auto bytes = ReadFile(path);
  if (!bytes) return std::nullopt;
  return Decode(*bytes, true);
}

std::optional<Image> DecodeImageFileScaled(const std::filesystem::path& path, int edge) {
  if (edge < 1) return std::nullopt;
  auto bytes = ReadFile(path);
  if (!bytes) return std::nullopt;
  auto full = Decode(*bytes, false);
  if (!full) return std::nullopt;
  const uint32_t side = std::min(full->width, full->height);
  const uint32_t left = (full->width - side) / 2, top = (full->height - side) / 2;
  const uint8_t* origin = full->pixels.data() + (static_cast<size_t>(top) * full->width + left) * 4;
  Image out;
  out.width = out.height = static_cast<uint32_t>(edge);
  out.pixels.resize(static_cast<size_t>(edge) * edge * 4);
  if (!stbir_resize_uint8_generic(origin, static_cast<int>(side), static_cast<int>(side),
                                  static_cast<int>(full->width * 4), out.pixels.data(), edge, edge, edge * 4, 4, 3, 0,
                                  STBIR_EDGE_CLAMP, STBIR_FILTER_CUBICBSPLINE, STBIR_COLORSPACE_LINEAR, nullptr))
    return std::nullopt;
  return out;
}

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
