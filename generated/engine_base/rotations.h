#pragma once
// Orientations as rotation matrices (row-vector convention, rows 0 to 2 the images of the axes),
// unit quaternions (x, y, z, w; Hamilton product) and Euler angle triples with a rotation order:
// order n is the product of the three axis rotations qX, qY, qZ in the sequence
//   0 X.Y.Z, 1 X.Z.Y, 2 Y.X.Z, 3 Y.Z.X, 4 Z.X.Y, 5 Z.Y.X
// (any order outside 1..5 is order 0).
// An angle triple passed by value travels in two registers: x in the high word of the first,
// y in its low word, z in the high word of the second.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct RotationMath {
  static constexpr kit::ImageConstant<float> kZero{0x82000734};
  static constexpr kit::ImageConstant<float> kOne{0x82001ED0};
  // Turns an angle into the half angle of a rotation quaternion.
  static constexpr kit::ImageConstant<float> kHalfAngle{0x8200134C};
  // Arc cosines are taken only above this cosine; at or below it the angle is kFlatAngle.
  static constexpr kit::ImageConstant<float> kLowestCosine{0x82059B64};
  static constexpr kit::ImageConstant<float> kFlatAngle{0x820101B8};
  // The angle of a cosine at or above one, and the lower clamp of a step fraction.
  static constexpr kit::ImageConstant<double> kNoAngle{0x82059BB0};
  static constexpr kit::ImageConstant<double> kFullStep{0x82007B88};  // upper clamp of a fraction
  static constexpr kit::ImageConstant<float> kHalfToFull{0x82002530};
  // The smallest normal float, the bit pattern the quaternion kernel builds in registers.
  static constexpr uint32_t kSmallestNormalBits = 0x00800000;
  static constexpr int kOrderCount = 6;
};

// Matrix and quaternion.
KIT_GUEST_FUNCTION(QuatFromMatrix, 0x82344630);       // (out quaternion, matrix)
KIT_GUEST_FUNCTION(QuatFromMatrixValue, 0x82343E60);  // (matrix rows by value in r3..r10) -> v1
KIT_GUEST_FUNCTION(QuatFromAxisAngle, 0x82344938);    // (out quaternion, axis xyz + angle w)

// Euler angles. Named after the rotation code that holds it; callers elsewhere that speak of
// quaternion-to-Euler-angles mean this routine.
KIT_GUEST_FUNCTION(EulerFromQuat, 0x823446C0);       // (quaternion, out three angles, order)
KIT_GUEST_FUNCTION(QuatFromEuler, 0x823445E0);       // (out quaternion, triple by value, order)
KIT_GUEST_FUNCTION(QuatFromEulerOrder0, 0x82344010);  // (out quaternion, triple by value)
KIT_GUEST_FUNCTION(QuatFromEulerOrder1, 0x82344108);
KIT_GUEST_FUNCTION(QuatFromEulerOrder2, 0x82344200);
KIT_GUEST_FUNCTION(QuatFromEulerOrder3, 0x823442F8);
KIT_GUEST_FUNCTION(QuatFromEulerOrder4, 0x823443F0);
KIT_GUEST_FUNCTION(QuatFromEulerOrder5, 0x823444E8);
KIT_GUEST_FUNCTION(MatrixFromEulerZXY, 0x82344D78);  // (out matrix, triple by value): order 4

// Turning orientations.
KIT_GUEST_FUNCTION(QuatAngleBetween, 0x82344878);    // (quaternion a, quaternion b) -> f1
// (out quaternion, from, to, f1 largest step angle, out full angle f32)
KIT_GUEST_FUNCTION(QuatRotateTowards, 0x823449D8);
// (out quaternion, direction a by value, direction b by value): turns b onto a
KIT_GUEST_FUNCTION(QuatFromVectorPair, 0x82344AF0);

}  // namespace veskara::guest
