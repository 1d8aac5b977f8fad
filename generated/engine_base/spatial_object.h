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
  static constexpr uint32_t kPosition = 240;        // the transform's fourth row
  // The linked target of the TransformLink base at +108: a RefPtr.
  static constexpr uint32_t kLinkTarget = 112;
  // Fields of the linked target that the setters write.
  static constexpr uint32_t kTargetPosition = 256;     // 16 bytes
  static constexpr uint32_t kTargetOrientation = 336;  // quaternion
  static constexpr uint32_t kTargetSynced = 698;       // byte, cleared on every change

  KIT_GUEST_CONSTRUCTOR(0x82346608);                  // (object) -> object
  KIT_GUEST_DESTRUCTOR(0x82346948);                   // (object)
  KIT_GUEST_METHOD(Deactivate, 0x82346828);           // (object): slot 7
  KIT_GUEST_METHOD(SetTransform, 0x82345048);         // (object, 64-byte matrix)
  // Named by the engine base; callers elsewhere that call it a matrix refresh mean this step.
  KIT_GUEST_METHOD(PrepareLinkedDraw, 0x823459D0);    // (object)
  KIT_GUEST_METHOD(SetRotationFromAngles, 0x8208F290);  // (object, angles vector)
  KIT_GUEST_METHOD(SetPosition, 0x82090F98);            // (object, position vector)
};

// The quaternion of a rotation matrix: rotations.h.

}  // namespace veskara::guest
