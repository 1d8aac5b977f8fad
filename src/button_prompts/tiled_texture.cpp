#include "button_prompts/tiled_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace veskara {
namespace {

constexpr uint32_t kHeaderSize = 4096;
constexpr uint8_t kHeaderMagic[4] = {0xAF, 0x00, 0x00, 0x08};
constexpr uint32_t kMaxSide = 4096;
constexpr uint32_t kBlockBytes = 16;
constexpr uint32_t kLog2BlockBytes = 4;

uint32_t Align(uint32_t value, uint32_t to) { return (value + to - 1) / to * to; }
uint32_t CeilLog2(uint32_t value) {
  uint32_t log = 0;
  while ((uint32_t{1} << log) < value) ++log;
  return log;
}
uint32_t FloorLog2(uint32_t value) {
  uint32_t log = 0;
  while (value > 1) value >>= 1, ++log;
  return log;
}
uint32_t LevelSize(uint32_t pitch, uint32_t block_rows) {
  return Align(pitch * kBlockBytes * block_rows, 4096);
}

struct Texel {
  uint8_t r, g, b, a;
};

void Expand565(uint16_t c, int rgb[3]) {
  rgb[0] = ((c >> 11) & 31) * 255 / 31;
  rgb[1] = ((c >> 5) & 63) * 255 / 63;
  rgb[2] = (c & 31) * 255 / 31;
}

void ColourPalette(uint16_t c0, uint16_t c1, int palette[4][3]) {
  Expand565(c0, palette[0]);
  Expand565(c1, palette[1]);
  for (int k = 0; k < 3; ++k) {
    palette[2][k] = (2 * palette[0][k] + palette[1][k]) / 3;
    palette[3][k] = (palette[0][k] + 2 * palette[1][k]) / 3;
  }
}

void AlphaPalette(int a0, int a1, int palette[8]) {
  palette[0] = a0;
  palette[1] = a1;
  if (a0 > a1) {
    for (int i = 1; i <= 6; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (int i = 1; i <= 4; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    palette[6] = 0;
    palette[7] = 255;
  }
}

// A block as the standard BC3 layout: guest blocks exchange the bytes of each 16-bit unit.
void LoadBlock(const uint8_t* guest, uint8_t block[16]) {
  for (int i = 0; i < 16; ++i) block[i] = guest[i ^ 1];
}
void StoreBlock(const uint8_t block[16], uint8_t* guest) {
  for (int i = 0; i < 16; ++i) guest[i ^ 1] = block[i];
}

void DecodeBlock(const uint8_t block[16], Texel texels[16]) {
  int alphas[8];
  AlphaPalette(block[0], block[1], alphas);
  uint64_t alpha_bits = 0;
  for (int i = 0; i < 6; ++i) alpha_bits |= uint64_t{block[2 + i]} << (8 * i);
  int colours[4][3];
  ColourPalette(static_cast<uint16_t>(block[8] | block[9] << 8), static_cast<uint16_t>(block[10] | block[11] << 8),
                colours);
  uint32_t colour_bits = 0;
  for (int i = 0; i < 4; ++i) colour_bits |= uint32_t{block[12 + i]} << (8 * i);
  for (int t = 0; t < 16; ++t) {
    const int* c = colours[(colour_bits >> (2 * t)) & 3];
    texels[t] = {static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]),
                 static_cast<uint8_t>(alphas[(alpha_bits >> (3 * t)) & 7])};
  }
}

uint16_t To565(const float rgb[3]) {
  auto channel = [](float value, int top) {
    const long v = std::lround(value * top / 255.0f);
    return static_cast<uint16_t>(std::clamp<long>(v, 0, top));
  };
  return static_cast<uint16_t>(channel(rgb[0], 31) << 11 | channel(rgb[1], 63) << 5 | channel(rgb[2], 31));
}

void Multiply(const float m[3][3], const float v[3], float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}
float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void EncodeBlock(const Texel texels[16], uint8_t block[16]) {
  std::memset(block, 0, 16);
  // Alpha: the extremes as endpoints, each texel the nearest of the eight values.
  int mn = 255, mx = 0;
  for (int t = 0; t < 16; ++t) mn = std::min<int>(mn, texels[t].a), mx = std::max<int>(mx, texels[t].a);
  uint64_t alpha_bits = 0;
  if (mn < mx) {
    block[0] = static_cast<uint8_t>(mx);
    block[1] = static_cast<uint8_t>(mn);
    int palette[8];
    AlphaPalette(mx, mn, palette);
    for (int t = 0; t < 16; ++t) {
      int best = 0;
      for (int i = 1; i < 8; ++i)
        if (std::abs(palette[i] - texels[t].a) < std::abs(palette[best] - texels[t].a)) best = i;
      alpha_bits |= uint64_t(best) << (3 * t);
    }
  } else {
    block[0] = block[1] = static_cast<uint8_t>(mn);
  }
  for (int i = 0; i < 6; ++i) block[2 + i] = static_cast<uint8_t>(alpha_bits >> (8 * i));

  // Colour: the principal axis of the visible texels, its extremes inset by a sixteenth.
  bool in_set[16];
  int count = 0;
  for (int t = 0; t < 16; ++t) count += (in_set[t] = texels[t].a > 15);
  if (count == 0) std::fill(in_set, in_set + 16, true), count = 16;
  float mean[3] = {0, 0, 0};
  for (int t = 0; t < 16; ++t)
    if (in_set[t]) mean[0] += texels[t].r, mean[1] += texels[t].g, mean[2] += texels[t].b;
  for (float& m : mean) m /= static_cast<float>(count);
  float cov[3][3] = {};
  for (int t = 0; t < 16; ++t) {
    if (!in_set[t]) continue;
    const float d[3] = {texels[t].r - mean[0], texels[t].g - mean[1], texels[t].b - mean[2]};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) cov[i][j] += d[i] * d[j];
  }
  float axis[3] = {1, 1, 1};
  float v[3];
  Multiply(cov, axis, v);
  if (Length(v) >= 0.000001f) {
    float len = Length(v);
    for (int k = 0; k < 3; ++k) axis[k] = v[k] / len;
    for (int step = 0; step < 7; ++step) {
      Multiply(cov, axis, v);
      len = Length(v);
      if (len < 0.000001f) break;
      for (int k = 0; k < 3; ++k) axis[k] = v[k] / len;
    }
  }
  float tmin = 1e9f, tmax = -1e9f;
  for (int t = 0; t < 16; ++t) {
    if (!in_set[t]) continue;
    const float p = (texels[t].r - mean[0]) * axis[0] + (texels[t].g - mean[1]) * axis[1] +
                    (texels[t].b - mean[2]) * axis[2];
    tmin = std::min(tmin, p);
    tmax = std::max(tmax, p);
  }
  const float inset = (tmax - tmin) * 0.0625f;
  float end_a[3], end_b[3];
  for (int k = 0; k < 3; ++k) {
    end_a[k] = mean[k] + axis[k] * (tmax - inset);
    end_b[k] = mean[k] + axis[k] * (tmin + inset);
  }
  const uint16_t a = To565(end_a), b = To565(end_b);
  const uint16_t c0 = std::max(a, b), c1 = std::min(a, b);
  block[8] = static_cast<uint8_t>(c0), block[9] = static_cast<uint8_t>(c0 >> 8);
  block[10] = static_cast<uint8_t>(c1), block[11] = static_cast<uint8_t>(c1 >> 8);
  int palette[4][3];
  ColourPalette(c0, c1, palette);
  uint32_t colour_bits = 0;
  for (int t = 0; t < 16; ++t) {
    int best = 0, best_distance = 1 << 30;
    for (int i = 0; i < 4; ++i) {
      const int dr = palette[i][0] - texels[t].r, dg = palette[i][1] - texels[t].g, db = palette[i][2] - texels[t].b;
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < best_distance) best = i, best_distance = distance;
    }
    colour_bits |= uint32_t(best) << (2 * t);
  }
  for (int i = 0; i < 4; ++i) block[12 + i] = static_cast<uint8_t>(colour_bits >> (8 * i));
}

// The picture's alpha-weighted average over one texel's footprint at level g.
Texel AverageFootprint(const TextureDesc& desc, uint64_t x, uint64_t y, const uint8_t* pixels, uint32_t w,
                       uint32_t h, uint64_t tx, uint64_t ty, uint32_t g) {
  const uint64_t row0 = std::max(y, ty << g), row1 = std::min({y + h, uint64_t{desc.height}, (ty + 1) << g});
  const uint64_t col0 = std::max(x, tx << g), col1 = std::min({x + w, uint64_t{desc.width}, (tx + 1) << g});
  float sa = 0, sr = 0, sg = 0, sb = 0;
  for (uint64_t r = row0; r < row1; ++r) {
    for (uint64_t c = col0; c < col1; ++c) {
      const uint8_t* p = pixels + ((r - y) * w + (c - x)) * 4;
      const float alpha = p[3];
      sa += alpha, sr += alpha * p[0], sg += alpha * p[1], sb += alpha * p[2];
    }
  }
  if (row1 <= row0 || col1 <= col0 || sa <= 0) return {0, 0, 0, 0};
  const float area = static_cast<float>((std::min<uint64_t>(desc.width, (tx + 1) << g) - (tx << g)) *
                                        (std::min<uint64_t>(desc.height, (ty + 1) << g) - (ty << g)));
  auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); };
  return {byte(sr / sa), byte(sg / sa), byte(sb / sa), byte(sa / area)};
}

}  // namespace

TiledLayout ComputeTiledLayout(uint32_t width, uint32_t height, uint32_t levels) {
  TiledLayout layout;
  layout.base_pitch = Align(Align(width, 32) / 4, 32);
  layout.base_size = LevelSize(layout.base_pitch, Align((height + 3) / 4, 32));
  const uint32_t min_log = CeilLog2(std::min(width, height));
  layout.packed_level = min_log < 4 ? 0 : min_log - 4;
  layout.highest_level = std::min(levels - 1, FloorLog2(std::max(width, height)));
  const uint32_t pw = uint32_t{1} << CeilLog2(width), ph = uint32_t{1} << CeilLog2(height);
  uint32_t offset = 0;
  for (uint32_t i = 1; i < TiledLayout::kMaxLevels && i <= layout.packed_level; ++i) {
    layout.pitch[i] = Align((std::max(pw >> i, 1u) + 3) / 4, 32);
    layout.size[i] = LevelSize(layout.pitch[i], Align((std::max(ph >> i, 1u) + 3) / 4, 32));
    layout.offset[i] = offset;
    offset += layout.size[i];
  }
  const uint32_t last = std::min(layout.packed_level, layout.highest_level);
  layout.mip_extent = last >= 1 ? layout.offset[last] + layout.size[last] : 0;
  return layout;
}

uint32_t TiledBlockAddress(uint32_t x, uint32_t y, uint32_t pitch, uint32_t s) {
  const uint32_t macro = ((x >> 5) + (y >> 5) * (Align(pitch, 32) >> 5)) << (s + 7);
  const uint32_t micro = ((x & 7) + ((y & 0xE) << 2)) << s;
  const uint32_t offset = macro + ((micro & ~0xFu) << 1) + (micro & 0xF) + ((y & 1) << 4);
  return ((offset & ~0x1FFu) << 3) + ((y & 16) << 7) + ((offset & 0x1C0) << 2) +
         (((((y & 8) >> 2) + (x >> 3)) & 3) << 6) + (offset & 0x3F);
}

void PackedTailOffset(uint32_t width, uint32_t height, uint32_t level, uint32_t& x, uint32_t& y) {
  const uint32_t lw = CeilLog2(width), lh = CeilLog2(height), ls = std::min(lw, lh);
  x = y = 0;
  if (ls > level + 4) return;
  const uint32_t b = ls < 4 ? 0 : ls - 4;
  const uint32_t q = level - b;
  if (q <= 2) {
    (lw > lh ? y : x) = 16u >> q;
  } else if (lw > lh) {
    x = (uint32_t{1} << (lw - b)) >> (q - 2);
  } else {
    y = (uint32_t{1} << (lh - b)) >> (q - 2);
  }
  x /= 4;
  y /= 4;
}

bool ParseTextureHeader(uint8_t* blob, size_t length, TextureDesc& desc) {
  if (blob == nullptr || (length != 0 && length < kHeaderSize)) return false;
  if (std::memcmp(blob, kHeaderMagic, 4) != 0 || blob[47] != 1) return false;
  const uint32_t width = uint32_t{blob[36]} << 8 | blob[37];
  const uint32_t height = uint32_t{blob[38]} << 8 | blob[39];
  const uint32_t levels = blob[45];
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || levels < 1 ||
      levels > TiledLayout::kMaxLevels) {
    return false;
  }
  const TiledLayout layout = ComputeTiledLayout(width, height, levels);
  const uint64_t needed = uint64_t{kHeaderSize} + layout.base_size + (levels >= 2 ? layout.mip_extent : 0);
  if (length != 0 && length < needed) return false;
  desc.base_level = blob + kHeaderSize;
  desc.mip_chain = desc.base_level + layout.base_size;
  desc.width = width;
  desc.height = height;
  desc.levels = levels;
  return true;
}

bool WriteTiledTexture(const TextureDesc& desc, uint32_t x, uint32_t y, const uint8_t* pixels, uint32_t w,
                       uint32_t h, uint32_t max_levels) {
  const bool atlas = desc.width == 512 && desc.height == 512 && desc.levels <= 10;
  const bool sprite = desc.width == 128 && desc.height == 128 && desc.levels <= 8;
  if (!atlas && !sprite) return false;
  if (w == 0 || h == 0 || desc.levels == 0) return true;
  const TiledLayout layout = ComputeTiledLayout(desc.width, desc.height, desc.levels);
  const uint32_t levels = std::min({max_levels, desc.levels, TiledLayout::kMaxLevels});
  for (uint32_t g = 0; g < levels; ++g) {
    const uint64_t x0 = uint64_t{x} >> g, y0 = uint64_t{y} >> g;
    const uint64_t x1 = std::min<uint64_t>((uint64_t{x} + w - 1 + (uint64_t{1} << g)) >> g, std::max(desc.width >> g, 1u));
    const uint64_t y1 = std::min<uint64_t>((uint64_t{y} + h - 1 + (uint64_t{1} << g)) >> g, std::max(desc.height >> g, 1u));
    if (x1 <= x0 || y1 <= y0) continue;
    const uint32_t storage = std::min(g, layout.packed_level);
    uint8_t* data = storage == 0 ? desc.base_level : desc.mip_chain + layout.offset[storage];
    const uint32_t pitch = storage == 0 ? layout.base_pitch : layout.pitch[storage];
    uint32_t packed_x = 0, packed_y = 0;
    if (g >= layout.packed_level) PackedTailOffset(desc.width, desc.height, g, packed_x, packed_y);
    for (uint64_t i = y0 >> 2; i < (y1 + 3) >> 2; ++i) {
      for (uint64_t j = x0 >> 2; j < (x1 + 3) >> 2; ++j) {
        uint8_t* guest = data + TiledBlockAddress(static_cast<uint32_t>(j) + packed_x,
                                                  static_cast<uint32_t>(i) + packed_y, pitch, kLog2BlockBytes);
        uint8_t block[16];
        Texel texels[16];
        LoadBlock(guest, block);
        DecodeBlock(block, texels);
        for (uint32_t t = 0; t < 16; ++t) {
          const uint64_t tx = 4 * j + t % 4, ty = 4 * i + t / 4;
          if (tx >= x0 && tx < x1 && ty >= y0 && ty < y1)
            texels[t] = AverageFootprint(desc, x, y, pixels, w, h, tx, ty, g);
        }
        EncodeBlock(texels, block);
        StoreBlock(block, guest);
      }
    }
  }
  return true;
}

}  // namespace veskara
