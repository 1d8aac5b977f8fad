#pragma once
// Rotation from three angles: a vector sine and cosine, the rotation matrix built from them and
// the matrix written to an out address from angles passed by value.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// (out sines, out cosines), angles in v1: per lane, after reduction to [-pi, pi].
KIT_GUEST_FUNCTION(VectorSinCos, 0x8208F580);
// (out matrix), angles (pitch, yaw, roll) in v1: Rz(roll)·Rx(pitch)·Ry(yaw), row vectors.
KIT_GUEST_FUNCTION(MatrixFromAngles, 0x8208F450);
// (out matrix, angles as a 16-byte value in two places).
KIT_GUEST_FUNCTION(BuildFacingMatrix, 0x8208F3C8);

}  // namespace veskara::guest
