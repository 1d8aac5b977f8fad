#pragma once
// Vector and box helpers of the game renderer that the scene code calls.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ViewFrustum {
  // (bounds record, 256-byte view record) -> -1 wholly inside, 0 wholly outside, else crossing.
  // Callers elsewhere call it classifying a sphere against a view volume.
  KIT_GUEST_METHOD(TestBounds, 0x823B1810);
};

struct Aabb {
  // (box {min +0, max +16}, matrix): the box enclosing the transformed corners, in place
  KIT_GUEST_METHOD(Transform, 0x823B0E58);
  KIT_GUEST_METHOD(IntersectsPlaneSet, 0x823B1660);  // (box, plane set) -> result
  // (box, point by value (x, y, z, w), f1 margin) -> 1 within the box widened by the margin
  KIT_GUEST_METHOD(ContainsPoint, 0x823B1050);
  KIT_GUEST_METHOD(Intersects, 0x823B1008);          // (box a, box b) -> 128 overlapping, else 0
};

struct Sphere {
  KIT_GUEST_METHOD(IntersectsPlaneSet, 0x823B19C8);  // (sphere, plane set) -> result
};

}  // namespace veskara::guest
