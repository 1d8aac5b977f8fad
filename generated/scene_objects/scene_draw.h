#pragma once
// The draw walks over the scene: one object and its subtree for the single active view (over
// the links or over the handle table), the children in link or depth order, and a subtree for
// several views at once over the handle table.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct SceneDraw {
  // Globals.
  static constexpr uint32_t kFlatWalksAddress = 0x8263FBB0;      // byte: the caller's choice
  static constexpr uint32_t kPassSelectAddress = 0x8265F298;     // byte: the eligibility rule
  static constexpr uint32_t kRegionListAddress = 0x8267A150;
  static constexpr uint32_t kInsideAddress = 0x8267A13D;         // byte
  static constexpr uint32_t kViewsInsideAddress = 0x8267A14C;
  static constexpr uint32_t kViewsReachedAddress = 0x8267A148;
  static constexpr uint32_t kViewCountAddress = 0x82643B40;
  static constexpr uint32_t kViewRecordsAddress = 0x82643B44;
  static constexpr uint32_t kViewRecordSize = 256;
  static constexpr uint32_t kOrderByDepthAddress = 0x825BE05B;   // byte
  static constexpr uint32_t kRejectSmallAddress = 0x825BE05C;    // byte
  static constexpr uint32_t kSmallThresholdAddress = 0x825BE060; // f32
  static constexpr uint32_t kDrawContextAddress = 0x825BDF50;  // holds the draw context
  static constexpr uint32_t kNearDepthAddress = 0x82000734;      // f32
  static constexpr uint32_t kProjectionAddress = 0x82002530;     // f32
  // The draw context's camera (+3588) and its view matrix rows.
  static constexpr uint32_t kContextCamera = 3588;
  static constexpr uint32_t kCameraRows = 368;
  // Ordering buffer fields of a first child.
  static constexpr uint32_t kDepth = 88;  // f32
  static constexpr uint32_t kBufferCapacity = 92;
  static constexpr uint32_t kBufferStep = 96;
  static constexpr uint32_t kBufferCount = 100;
  static constexpr uint32_t kBuffer = 104;
  // Group records in a draw record.
  static constexpr uint32_t kGroupSphere = 32;
  static constexpr uint32_t kGroupEnd = 48;

  static constexpr uint32_t kSlotDraw = 11;
  static constexpr uint32_t kSlotLateDraw = 14;
  static constexpr uint32_t kSlotViewsDraw = 12;

  // (object, mask). Called elsewhere collecting an object's draw work.
  KIT_GUEST_METHOD(DrawObject, 0x82337DB8);
  KIT_GUEST_METHOD(DrawChildren, 0x8233AC68);   // (first child, mask)
  // (root, mask). Called elsewhere the other form of collecting draw work.
  KIT_GUEST_METHOD(DrawFlat, 0x82338068);
  // (root, mask, views). Called elsewhere the other form of the pass-light walk.
  KIT_GUEST_METHOD(DrawViewsFlat, 0x82337B48);
};

}  // namespace veskara::guest
