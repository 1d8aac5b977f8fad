// Decoded pictures: PNG and other image files to RGBA pixels, square avatar pictures, PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace launcher {

struct Image {
  std::vector<uint8_t> pixels;  // rows top to bottom, 4 bytes a pixel: red, green, blue, alpha
  uint32_t width = 0;
  uint32_t height = 0;
};

// What the decoders take at most, whatever they scale to: a header's claimed size is checked
// against these before a single pixel is allocated.
inline constexpr int64_t kLargestSourceSide = 16384;
inline constexpr int64_t kLargestSourcePixels = 8192LL * 8192LL;
// True when a picture of that size may be decoded (both sides at least 1 and within the limits).
bool DecodableSize(int64_t width, int64_t height);

// Pictures larger than 1024 x 1024 are refused by the plain decoders.
std::optional<Image> DecodeImage(const std::vector<uint8_t>& bytes);
std::optional<Image> DecodeImageFile(const std::filesystem::path& path);
// The centred square of a picture of any size, scaled to edge x edge pixels.
std::optional<Image> DecodeImageFileScaled(const std::filesystem::path& path, int edge);
// Writes a PNG through a temporary file moved into place; the old file stays on failure.
bool SavePng(const std::filesystem::path& path, const Image& image);

}  // namespace launcher
