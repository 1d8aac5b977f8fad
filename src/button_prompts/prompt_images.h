#pragma once
// The program's own prompt pictures, embedded by name (controller glyphs and sprites, two sheets
// of key pictures and their index), and the few operations on straight-alpha RGBA pictures
// that the prompts build pictures with.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace veskara {

struct RgbaImage {
  std::vector<uint8_t> pixels;  // red, green, blue, alpha; rows top to bottom
  uint32_t width = 0;
  uint32_t height = 0;
  bool missing() const { return width == 0 || height == 0; }
};

struct KeyRect {
  uint32_t glyph[4] = {};   // x, y, width, height in the glyph sheet
  uint32_t sprite[4] = {};  // the same in the sprite sheet
};

struct KeyPictures {
  RgbaImage glyph_sheet;
  RgbaImage sprite_sheet;
  std::map<std::string, KeyRect, std::less<>> index;
};

// The embedded resource's bytes; empty when there is none of that name.
std::string_view PromptResource(std::string_view name);

RgbaImage LoadResourceImage(std::string_view name);
std::string LoadResourceText(std::string_view name);
// Blank-separated entries of a name and eight numbers, until one cannot be read whole.
std::map<std::string, KeyRect, std::less<>> ParseKeyIndex(std::string_view text);
// Both sheets and a non-empty index, or false.
bool LoadKeyPictures(KeyPictures& pictures);

RgbaImage MakeImage(uint32_t width, uint32_t height);
RgbaImage CropImage(const RgbaImage& source, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// Source pixels outside the destination are skipped.
void BlendOver(RgbaImage& destination, const RgbaImage& source, int64_t x, int64_t y);
// An area average weighted by alpha; never enlarges (a larger or zero size gives a copy).
RgbaImage DownscaleImage(const RgbaImage& source, uint32_t width, uint32_t height);

}  // namespace veskara
