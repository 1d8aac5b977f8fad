#pragma once
// Point arithmetic of the trail groups as the console's vector unit does it: single precision,
// denormal inputs and results flushed to zero.

#include <cstdint>

namespace veskara::guest::trail_geometry {

float FlushDenormal(float x);

// out = p.x * row0 + p.y * row1 + p.z * row2 + row3 of the 4x4 matrix at `matrix`.
void TransformPoint(const uint8_t* base, uint32_t matrix, const float p[3], float out[4]);

}  // namespace veskara::guest::trail_geometry
