// Decoding the store's pictures (game icons, achievement icons, photo avatars) into RGBA pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace launcher {

struct RgbaImage {
  std::vector<uint8_t> pixels;  // 4 bytes a pixel, rows top to bottom
  uint32_t width = 0;
  uint32_t height = 0;
};

inline constexpr uint32_t kLargestPicture = 1024;
// What any decoder here takes at most, whatever it scales to: a header's claimed size is checked
// against these before a single pixel is allocated.
inline constexpr uint32_t kLargestSourceSide = 16384;
inline constexpr uint64_t kLargestSourcePixels = 8192ull * 8192ull;

// True when a picture of that size may be decoded (both sides at least 1 and within the limits).
bool DecodableSize(int64_t width, int64_t height);

// The picture's first frame at full size; none when it cannot be decoded or a side is 0 or above
// 1,024 pixels.
std::optional<RgbaImage> DecodeImageFile(const std::filesystem::path& path);

// The largest centred square of the picture scaled to side x side pixels; none on any failure,
// and for a picture beyond the source limits.
std::optional<RgbaImage> DecodeImageFileScaled(const std::filesystem::path& path, uint32_t side);

}  // namespace launcher
