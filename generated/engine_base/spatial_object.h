#pragma once
// The positioned scene object: the operations the engine code calls on it, and the
// quaternion of a rotation matrix.

#include <cstdint>

#include "engine_base/rotations.h"
#include "kit/ppc/guest.h"

namespace veskara::guest {

struct SpatialObject {
  static constexpr uint32_t kMatrix = 128;          // 4x4 f32 (the transform block's world)
  static constexpr uint32_t kWorldTransform = 192;  // 4x4 f32, fourth row the position

  KIT_GUEST_CONSTRUCTOR(0x82346608);                  // (object) -> object
  KIT_GUEST_DESTRUCTOR(0x82346948);                   // (object)
  KIT_GUEST_METHOD(Deactivate, 0x82346828);           // (object): slot 7
  KIT_GUEST_METHOD(SetTransform, 0x82345048);         // (object, 64-byte matrix)
  // Named by the engine base; callers elsewhere that call it a matrix refresh mean this step.
  KIT_GUEST_METHOD(PrepareLinkedDraw, 0x823459D0);    // (object)
};

// The quaternion of a rotation matrix: rotations.h.

}  // namespace veskara::guest
