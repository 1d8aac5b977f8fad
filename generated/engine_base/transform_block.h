#pragma once
// The transform block of a positioned scene object (a SpatialObject keeps it at its +128):
// world and local transforms, bounds, the render records, update flags and valid bits, and the
// references and area membership the scene's walk keeps current. The engine base calls it
// SpatialState.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct TransformBlock {
  static constexpr uint32_t kWorld = 0;          // 4x4 f32, rows, fourth row the position
  static constexpr uint32_t kLocal = 64;
  static constexpr uint32_t kLocalPosition = 112;
  static constexpr uint32_t kSubtreeBox = 128;   // min, max (4 floats each)
  static constexpr uint32_t kSubtreeSphere = 160;
  static constexpr uint32_t kOwnBox = 176;
  static constexpr uint32_t kOwnSphere = 208;
  static constexpr uint32_t kOwnRender = 224;
  static constexpr uint32_t kInheritedRender = 272;
  static constexpr uint32_t kRenderFlags = 288;  // u16
  static constexpr uint32_t kBodySet = 320;      // counted physics body set
  static constexpr uint32_t kSourceRecord = 320;
  static constexpr uint32_t kBounds = 324;       // counted
  static constexpr uint32_t kBoundsSource = 324;
  static constexpr uint32_t kFlags = 328;
  static constexpr uint32_t kPlacementFlags = 332;  // u8: the area flags
  static constexpr uint32_t kArea = 334;            // u16: the area number, 0xFFFF none
  static constexpr uint32_t kAttachment = 336;
  static constexpr uint32_t kRecord = 340;          // counted SpatialRecord
  static constexpr uint32_t kWorldStamp = 344;
  static constexpr uint32_t kRenderStamp = 348;
  static constexpr uint32_t kSize = 352;

  // Flags word bits.
  static constexpr uint32_t kPointBounds = 0x01000000;
  static constexpr uint32_t kWorldSpaceBounds = 0x02000000;
  static constexpr uint32_t kOwnBoxValid = 0x04000000;
  static constexpr uint32_t kAcceptsBoxes = 0x08000000;
  static constexpr uint32_t kWorldValid = 0x10000000;
  static constexpr uint32_t kSourceChecked = 0x40000000;
  static constexpr uint32_t kRenderValid = 0x80000000;
  // Render flags.
  static constexpr uint16_t kNotifyPosition = 0x1000;
  // A bounds source: byte +72 nonzero when it holds a box at +80 (min) and +96 (max).
  static constexpr uint32_t kSourceHasBox = 72;
  static constexpr uint32_t kSourceMin = 80;
  static constexpr uint32_t kSourceMax = 96;
  // The tolerance within which a world matrix counts as the identity.
  static constexpr kit::ImageConstant<float> kIdentityTolerance{0x820101E8};

  // (block, object): keeps the area membership current. Named by the engine base; callers
  // elsewhere that speak of notifying the position mean this routine.
  KIT_GUEST_METHOD(UpdateArea, 0x82346470);
  // (block, object, matrix) -> 1 or 0: places the physics body set. Named by the engine base;
  // callers elsewhere that speak of checking the source mean this routine.
  KIT_GUEST_METHOD(UpdateBodySet, 0x823470F0);
  KIT_GUEST_METHOD(LeaveArea, 0x82344FD8);      // (block, object)
  KIT_GUEST_METHOD(ClearAreaLink, 0x82344D20);  // (block): no handler is told
  KIT_GUEST_DESTRUCTOR(0x82345DA8);             // (block)
};

}  // namespace veskara::guest
