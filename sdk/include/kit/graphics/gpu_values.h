#pragma once
// Values in the console GPU's own encodings: the piecewise-linear gamma of its 8:8:8:8 gamma
// render targets, the 10-bit 7e3 float of its 2:10:10:10 float targets, the 24-bit 20e4 float
// of its float depth format, and the names of its render-target formats for log texts.

#include <cstdint>
#include <string_view>

namespace kit::graphics {

float DecodePwlGamma(float gamma);
float EncodePwlGamma(float linear);
float HostDecodeFloat7e3(uint32_t bits);
// Round: round half to even on the three dropped bits; else truncate.
uint32_t HostEncodeDepth20e4(float value, bool round);
float HostDecodeDepth20e4(uint32_t bits);
std::string_view ColorTargetFormatName(uint32_t format);
std::string_view DepthTargetFormatName(uint32_t format);

// Gauss-Jordan inverse of a row-major 4x4 matrix with partial pivoting; false (and `inverse`
// left alone) for a singular or badly conditioned matrix.
bool InvertMatrix4x4(const double matrix[16], double inverse[16]);

}  // namespace kit::graphics
