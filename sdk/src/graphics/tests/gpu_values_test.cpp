// Conversions of the console GPU's value encodings and the 4x4 matrix inverse.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "kit/graphics/gpu_values.h"

namespace kit::graphics {
namespace {

TEST(GpuValues, PwlGamma) {
  EXPECT_FLOAT_EQ(DecodePwlGamma(64.0f / 255.0f), 64.0f / 1023.0f);
  EXPECT_FLOAT_EQ(DecodePwlGamma(192.0f / 255.0f), 516.0f / 1023.0f);
  EXPECT_EQ(DecodePwlGamma(1.0f), 1.0f);
  EXPECT_EQ(DecodePwlGamma(std::nanf("")), 0.0f);
  EXPECT_EQ(DecodePwlGamma(-3.0f), 0.0f);
  EXPECT_FLOAT_EQ(EncodePwlGamma(1.0f), 255.0f / 255.0f);
  EXPECT_EQ(EncodePwlGamma(0.0f), 0.0f);
  EXPECT_EQ(EncodePwlGamma(std::nanf("")), 0.0f);
  // Within each piece encoding inverts decoding at the piece's start.
  for (float g : {0.0f, 64.0f / 255.0f, 96.0f / 255.0f, 192.0f / 255.0f}) {
    EXPECT_NEAR(EncodePwlGamma(DecodePwlGamma(g)), g, 1.0f / 255.0f) << g;
  }
}

TEST(GpuValues, Float7e3) {
  EXPECT_EQ(HostDecodeFloat7e3(0x040), 0.125f);
  EXPECT_EQ(HostDecodeFloat7e3(0x3FF), 31.875f);
  EXPECT_EQ(HostDecodeFloat7e3(0), 0.0f);
  EXPECT_EQ(HostDecodeFloat7e3(0x400), 0.0f);  // only bits 0-9 count
  EXPECT_EQ(HostDecodeFloat7e3(3u << 7), 1.0f);  // exponent 3 = bias
}

TEST(GpuValues, Depth20e4) {
  EXPECT_EQ(HostEncodeDepth20e4(1.0f, false), 0xF00000u);
  EXPECT_EQ(HostEncodeDepth20e4(2.0f, true), 0xFFFFFFu);
  EXPECT_EQ(HostEncodeDepth20e4(-1.0f, false), 0u);
  EXPECT_EQ(HostEncodeDepth20e4(std::nanf(""), true), 0u);
  EXPECT_EQ(HostDecodeDepth20e4(0x080000), std::ldexp(1.0f, -15));
  EXPECT_EQ(HostDecodeDepth20e4(0), 0.0f);
  EXPECT_EQ(HostDecodeDepth20e4(0xF00000), 1.0f);
  // Rounding: 1 + 4 units of 2^-23 lies half-way between two 20-bit mantissas (+ half an ulp)
  // and rounds to even; truncation drops it.
  const float between = std::bit_cast<float>(0x3F800000u + 4u);
  EXPECT_EQ(HostEncodeDepth20e4(between, false), 0xF00000u);
  EXPECT_EQ(HostEncodeDepth20e4(between, true), 0xF00000u);
  const float above = std::bit_cast<float>(0x3F800000u + 12u);  // 1.5 ulps: rounds up to 2
  EXPECT_EQ(HostEncodeDepth20e4(above, true), 0xF00002u);
  EXPECT_EQ(HostEncodeDepth20e4(above, false), 0xF00001u);
  // Denormal round trip.
  EXPECT_EQ(HostEncodeDepth20e4(std::ldexp(1.0f, -15), false), 0x080000u);
}

TEST(GpuValues, RenderTargetFormatNames) {
  EXPECT_EQ(ColorTargetFormatName(0), "k_8_8_8_8");
  EXPECT_EQ(ColorTargetFormatName(12), "k_2_10_10_10_FLOAT_AS_16_16_16_16");
  EXPECT_EQ(ColorTargetFormatName(15), "k_32_32_FLOAT");
  for (uint32_t unknown : {8u, 9u, 11u, 13u, 16u, 0xFFFFFFFFu}) EXPECT_EQ(ColorTargetFormatName(unknown), "kUnknown");
  EXPECT_EQ(DepthTargetFormatName(0), "kD24S8");
  EXPECT_EQ(DepthTargetFormatName(1), "kD24FS8");
  EXPECT_EQ(DepthTargetFormatName(2), "kUnknown");
}

TEST(MatrixInverse, Cases) {
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double out[16];
  ASSERT_TRUE(InvertMatrix4x4(identity, out));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], identity[i]);

  const double zero_row[16] = {1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3};
  double untouched[16] = {42};
  EXPECT_FALSE(InvertMatrix4x4(zero_row, untouched));
  EXPECT_EQ(untouched[0], 42);

  const double tiny[16] = {1, 0, 0, 0, 0, 1e-13, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_FALSE(InvertMatrix4x4(tiny, out));
  const double small[16] = {1, 0, 0, 0, 0, 1e-11, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ASSERT_TRUE(InvertMatrix4x4(small, out));
  EXPECT_DOUBLE_EQ(out[5], 1e11);

  const double permutation[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  ASSERT_TRUE(InvertMatrix4x4(permutation, out));
  const double transposed[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], transposed[i]) << i;

  const double zero[16] = {};
  EXPECT_FALSE(InvertMatrix4x4(zero, out));

  // A general matrix: M * inverse is the identity.
  const double m[16] = {2, 1, 0, 3, 1, 3, 2, 0, 0, 2, 4, 1, 5, 0, 1, 2};
  ASSERT_TRUE(InvertMatrix4x4(m, out));
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[4 * r + k] * out[4 * k + c];
      EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-12);
    }
  }
}

}  // namespace
}  // namespace kit::graphics
