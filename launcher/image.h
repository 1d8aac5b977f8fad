// Decoded pictures: PNG and other image files to RGBA pixels, square avatar pictures, PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// The pixels, the limits and the file decoders are the profile store's, shared by both programs.
#include "profile_store/store_images.h"

namespace launcher {

using Image = RgbaImage;

// Pictures larger than 1024 x 1024 are refused.
std::optional<Image> DecodeImage(const std::vector<uint8_t>& bytes);
// Writes a PNG through a temporary file moved into place; the old file stays on failure.
bool SavePng(const std::filesystem::path& path, const Image& image);

}  // namespace launcher
