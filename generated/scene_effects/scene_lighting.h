#pragma once
// The frame's lights as the scene views use them: the lighting object's light list and the
// fields of a light that the views' light assignment and draw-list merge read.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct SceneLighting {
  static constexpr uint32_t kAddress = 0x82643410;
  KIT_GUEST_METHOD(LightCount, 0x823DBD80);    // (lighting) -> count
  KIT_GUEST_METHOD(LightSlot, 0x823DBD88);     // (lighting, index) -> address of the light's slot
  KIT_GUEST_METHOD(AddPassLight, 0x823DE5F8);  // (lighting, slot holding a light)
};

struct SceneLight {
  static constexpr uint32_t kBounds = 304;       // box {min, max}
  static constexpr uint32_t kRange = 336;        // sphere
  static constexpr uint32_t kGroupMask = 512;    // 0: every group
  static constexpr uint32_t kPassWord = 516;
  static constexpr uint32_t kLightMask = 520;
  static constexpr uint32_t kHasBounds = 784;    // byte
  static constexpr uint32_t kFlags = 788;
  static constexpr uint32_t kPassRecord = 792;   // this frame's pass record
  static constexpr uint32_t kMainLight = 796;    // byte
};

}  // namespace veskara::guest
