#pragma once
// The frame's lights as the scene views use them: the lighting object's light list and the
// fields of a light that the views' light assignment and draw-list merge read.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct SceneLighting {
  static constexpr uint32_t kAddress = 0x82643410;
  static constexpr kit::GuestGlobal<uint8_t> kMainLightEnabled{0x825BE058};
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
  static constexpr uint32_t kFlagNoOpaque = 0x100;
  static constexpr uint32_t kFlagSecondOpaqueList = 0x200;
  static constexpr uint32_t kFlagMayBeMain = 0x800;
  static constexpr uint32_t kGroupNoFlagged = 0x2;
  // Virtual slots.
  static constexpr uint32_t kSlotBegin = 35;
  static constexpr uint32_t kSlotAccept = 36;    // (light, record or entry)
  static constexpr uint32_t kSlotFinish = 37;    // (light) -> 0 when it needs a pass of its own
  static constexpr uint32_t kSlotFillPass = 41;  // (light, pass record, 0)
  // A pass record's words the assignment writes.
  static constexpr uint32_t kPassRecordWord = 0;
  static constexpr uint32_t kPassRecordFlags = 8;
  // A drawn object's fields the flagged entries are tested by.
  static constexpr uint32_t kObjectGroups = 116;          // u16
  static constexpr uint32_t kObjectLightMask = 120;
  static constexpr uint32_t kObjectMaterialHolder = 160;  // its +32 names the material
  static constexpr uint32_t kHolderMaterial = 32;
  static constexpr uint32_t kMaterialMarks = 50;          // u16
  static constexpr uint32_t kMarkUnlit = 0x10;
};

}  // namespace veskara::guest
