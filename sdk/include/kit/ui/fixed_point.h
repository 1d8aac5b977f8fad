#pragma once
// Float to the 16.8 fixed point that rasterisers snap vertex positions to.

#include <cmath>
#include <cstdint>

namespace kit::ui {

// 8 fraction bits, rounded to nearest even; NaN gives 0 and values beyond the 24-bit signed
// range saturate.
inline int32_t FloatToD3D11Fixed16p8(float value) {
  if (std::isnan(value)) return 0;
  constexpr double kMax = double((1 << 23) - 1), kMin = -double(1 << 23);
  const double scaled = std::nearbyint(double(value) * 256.0);
  if (scaled >= kMax) return int32_t(kMax);
  if (scaled <= kMin) return int32_t(kMin);
  return int32_t(scaled);
}

}  // namespace kit::ui
