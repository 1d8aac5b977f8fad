// Loading the prompt pictures and composing straight-alpha RGBA pictures.

#include "button_prompts/prompt_images.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/image_decode.h"

namespace veskara {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }

// The next blank-separated token, or empty at the end.
std::string_view NextToken(std::string_view text, size_t& position) {
  while (position < text.size() && IsBlank(text[position])) ++position;
  const size_t start = position;
  while (position < text.size() && !IsBlank(text[position])) ++position;
  return text.substr(start, position - start);
}

bool ParseUnsigned(std::string_view token, uint32_t& value) {
  if (token.empty()) return false;
  uint64_t result = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + uint64_t(c - '0');
    if (result > 0xFFFFFFFFu) return false;
  }
  value = uint32_t(result);
  return true;
}

uint8_t RoundToByte(double value) { return uint8_t(std::clamp(std::round(value), 0.0, 255.0)); }

struct Tap {
  uint32_t input;
  float weight;
};
// Box-filter taps of each of n outputs over m inputs.
std::vector<std::vector<Tap>> BoxWeights(uint32_t n, uint32_t m) {
  std::vector<std::vector<Tap>> taps(n);
  const double step = double(m) / double(n);
  for (uint32_t i = 0; i < n; ++i) {
    const double a = step * i, c = step * (i + 1);
    for (uint32_t j = uint32_t(std::floor(a)); j < m && c > double(j); ++j) {
      taps[i].push_back({j, float(std::min(double(j + 1), c) - std::max(double(j), a))});
    }
  }
  return taps;
}

}  // namespace

RgbaImage LoadResourceImage(std::string_view name) {
  RgbaImage image;
  const std::string_view data = PromptResource(name);
  if (data.empty()) return image;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels = kit::ui::DecodeImageRGBA(data.data(), data.size(), width, height);
  if (width > 0 && height > 0 && !pixels.empty()) {
    image.pixels = std::move(pixels);
    image.width = width;
    image.height = height;
  }
  return image;
}

std::string LoadResourceText(std::string_view name) { return std::string(PromptResource(name)); }

std::map<std::string, KeyRect, std::less<>> ParseKeyIndex(std::string_view text) {
  std::map<std::string, KeyRect, std::less<>> index;
  size_t position = 0;
  while (true) {
    const std::string_view name = NextToken(text, position);
    if (name.empty()) break;
    KeyRect rect;
    bool complete = true;
    for (uint32_t i = 0; i < 8 && complete; ++i) {
      complete = ParseUnsigned(NextToken(text, position), i < 4 ? rect.glyph[i] : rect.sprite[i - 4]);
    }
    if (!complete) break;
    index.insert_or_assign(std::string(name), rect);
  }
  return index;
}

bool LoadKeyPictures(KeyPictures& pictures) {
  pictures.glyph_sheet = LoadResourceImage("PROMPT_KEYS_GLYPH");
  pictures.sprite_sheet = LoadResourceImage("PROMPT_KEYS_SPRITE");
  pictures.index = ParseKeyIndex(LoadResourceText("PROMPT_KEYS_INDEX"));
  return !pictures.glyph_sheet.missing() && !pictures.sprite_sheet.missing() && !pictures.index.empty();
}

RgbaImage MakeImage(uint32_t width, uint32_t height) {
  RgbaImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t(width) * height * 4, 0);
  return image;
}

RgbaImage CropImage(const RgbaImage& source, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  const uint32_t w = x >= source.width ? 0 : std::min(source.width - x, width);
  const uint32_t h = y >= source.height ? 0 : std::min(source.height - y, height);
  RgbaImage result = MakeImage(w, h);
  for (uint32_t row = 0; row < h; ++row) {
    const uint8_t* from = source.pixels.data() + (size_t(y + row) * source.width + x) * 4;
    std::copy(from, from + size_t(w) * 4, result.pixels.data() + size_t(row) * w * 4);
  }
  return result;
}

void BlendOver(RgbaImage& destination, const RgbaImage& source, int64_t x, int64_t y) {
  for (uint32_t sy = 0; sy < source.height; ++sy) {
    const int64_t dy = y + sy;
    if (dy < 0 || dy >= int64_t(destination.height)) continue;
    for (uint32_t sx = 0; sx < source.width; ++sx) {
      const int64_t dx = x + sx;
      if (dx < 0 || dx >= int64_t(destination.width)) continue;
      const uint8_t* s = source.pixels.data() + (size_t(sy) * source.width + sx) * 4;
      uint8_t* d = destination.pixels.data() + (size_t(dy) * destination.width + size_t(dx)) * 4;
      const float sa = s[3] / 255.0f, da = d[3] / 255.0f;
      const float out = da * (1.0f - sa) + sa;
      if (!(out > 0.0f)) continue;
      for (int c = 0; c < 3; ++c) d[c] = RoundToByte((s[c] * sa + d[c] * da * (1.0f - sa)) / out);
      d[3] = RoundToByte(out * 255.0f);
    }
  }
}

RgbaImage DownscaleImage(const RgbaImage& source, uint32_t width, uint32_t height) {
  if (width > source.width || height > source.height || width == 0 || height == 0 || source.width == 0 ||
      source.height == 0) {
    return source;
  }
  const auto across = BoxWeights(width, source.width);
  const auto down = BoxWeights(height, source.height);
  // Horizontal pass: alpha-weighted colour and plain alpha, per source row.
  std::vector<float> middle(size_t(width) * source.height * 4, 0.0f);
  for (uint32_t y = 0; y < source.height; ++y) {
    for (uint32_t i = 0; i < width; ++i) {
      float sums[4] = {}, total = 0.0f;
      for (const Tap& tap : across[i]) {
        const uint8_t* p = source.pixels.data() + (size_t(y) * source.width + tap.input) * 4;
        for (int c = 0; c < 3; ++c) sums[c] += tap.weight * p[3] * p[c];
        sums[3] += tap.weight * p[3];
        total += tap.weight;
      }
      float* out = middle.data() + (size_t(y) * width + i) * 4;
      for (int c = 0; c < 4; ++c) out[c] = total != 0.0f ? sums[c] / total : 0.0f;
    }
  }
  RgbaImage result = MakeImage(width, height);
  for (uint32_t j = 0; j < height; ++j) {
    for (uint32_t i = 0; i < width; ++i) {
      float sums[4] = {}, total = 0.0f;
      for (const Tap& tap : down[j]) {
        const float* p = middle.data() + (size_t(tap.input) * width + i) * 4;
        for (int c = 0; c < 4; ++c) sums[c] += tap.weight * p[c];
        total += tap.weight;
      }
      uint8_t* out = result.pixels.data() + (size_t(j) * width + i) * 4;
      out[3] = total != 0.0f ? RoundToByte(sums[3] / total) : 0;
      for (int c = 0; c < 3; ++c) out[c] = sums[3] > 0.0f ? RoundToByte(sums[c] / sums[3]) : 0;
    }
  }
  return result;
}

}  // namespace veskara
