// Conversions of the console GPU's value encodings, and the 4x4 matrix inverse.

#include "kit/graphics/gpu_values.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace kit::graphics {
namespace {

float Clamp01(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }
float BitsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }

}  // namespace

float DecodePwlGamma(float gamma) {
  const float g = Clamp01(gamma);
  float scale, offset;
  if (g >= 192.0f / 255.0f) {
    scale = 8.0f / 1024.0f, offset = -1024.0f;
  } else if (g >= 96.0f / 255.0f) {
    scale = 4.0f / 1024.0f, offset = -256.0f;
  } else if (g >= 64.0f / 255.0f) {
    scale = 2.0f / 1024.0f, offset = -64.0f;
  } else {
    scale = 1.0f / 1024.0f, offset = 0.0f;
  }
  const float x = g * (261120.0f * scale) + offset;
  return (x + std::trunc(x * scale)) * (1.0f / 1023.0f);
}

float EncodePwlGamma(float linear) {
  const float l = Clamp01(linear);
  float scale, offset;
  if (l >= 512.0f / 1023.0f) {
    scale = 127.875f, offset = 128.0f / 255.0f;
  } else if (l >= 128.0f / 1023.0f) {
    scale = 255.75f, offset = 64.0f / 255.0f;
  } else if (l >= 64.0f / 1023.0f) {
    scale = 511.5f, offset = 32.0f / 255.0f;
  } else {
    scale = 1023.0f, offset = 0.0f;
  }
  return std::trunc(l * scale) * (1.0f / 255.0f) + offset;
}

float HostDecodeFloat7e3(uint32_t bits) {
  uint32_t f = bits & 0x3FF;
  if (f == 0) return 0.0f;
  uint32_t e = f >> 7;
  uint32_t m = f & 0x7F;
  if (e == 0) {
    const uint32_t z = uint32_t(std::countl_zero(m));
    e = 25 - z;
    m = (m << (z - 24)) & 0x7F;
  }
  return BitsFloat((e << 23) + (m << 16) + 0x3E000000);
}

uint32_t HostEncodeDepth20e4(float value, bool round) {
  if (!(value > 0.0f)) return 0;
  const uint32_t bits = FloatBits(value);
  if (bits > 0x3FFFFFF7) return 0xFFFFFF;
  uint32_t v;
  if (bits <= 0x387FFFFF) {
    const uint32_t exponent = bits >> 23;
    v = ((bits & 0x7FFFFF) | 0x800000) >> std::min(113u - exponent, 24u);
  } else {
    v = bits - 0x38000000;
  }
  if (round) v += 3 + ((v >> 3) & 1);
  return v >> 3;
}

float HostDecodeDepth20e4(uint32_t bits) {
  const uint32_t f = bits & 0xFFFFFF;
  if (f == 0) return 0.0f;
  uint32_t e = f >> 20;
  uint32_t m = f & 0xFFFFF;
  if (e == 0) {
    const uint32_t z = uint32_t(std::countl_zero(m));
    e = 12 - z;
    m = (m << (z - 11)) & 0xFFFFF;
  }
  return BitsFloat((e << 23) + (m << 3) + 0x38000000);
}

std::string_view ColorTargetFormatName(uint32_t format) {
  switch (format) {
    case 0: return "k_8_8_8_8";
    case 1: return "k_8_8_8_8_GAMMA";
    case 2: return "k_2_10_10_10";
    case 3: return "k_2_10_10_10_FLOAT";
    case 4: return "k_16_16";
    case 5: return "k_16_16_16_16";
    case 6: return "k_16_16_FLOAT";
    case 7: return "k_16_16_16_16_FLOAT";
    case 10: return "k_2_10_10_10_AS_10_10_10_10";
    case 12: return "k_2_10_10_10_FLOAT_AS_16_16_16_16";
    case 14: return "k_32_FLOAT";
    case 15: return "k_32_32_FLOAT";
    default: return "kUnknown";
  }
}

std::string_view DepthTargetFormatName(uint32_t format) {
  switch (format) {
    case 0: return "kD24S8";
    case 1: return "kD24FS8";
    default: return "kUnknown";
  }
}

bool InvertMatrix4x4(const double matrix[16], double inverse[16]) {
  double m[4][8];
  double largest = 0.0;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      m[r][c] = matrix[4 * r + c];
      m[r][4 + c] = r == c ? 1.0 : 0.0;
      largest = std::max(largest, std::fabs(m[r][c]));
    }
  }
  if (!(largest > 0.0)) return false;
  const double threshold = largest * 1e-12;
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
    }
    if (!(std::fabs(m[pivot][c]) > threshold)) return false;
    if (pivot != c) std::swap(m[pivot], m[c]);
    const double p = m[c][c];
    for (double& value : m[c]) value /= p;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double factor = m[r][c];
      for (int k = 0; k < 8; ++k) m[r][k] -= factor * m[c][k];
    }
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) inverse[4 * r + c] = m[r][4 + c];
  }
  return true;
}

}  // namespace kit::graphics
