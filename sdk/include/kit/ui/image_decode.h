#pragma once
// Decoding of PNG (and the other common still-image formats) to 8-bit RGBA.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit::ui {

// Pixels as red, green, blue, alpha, rows top to bottom; empty (width and height 0) when the
// data cannot be decoded.
std::vector<uint8_t> DecodeImageRGBA(const void* data, size_t size, uint32_t& width, uint32_t& height);

}  // namespace kit::ui
