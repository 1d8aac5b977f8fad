#pragma once
// The render view: the 4000-byte counted engine object on which the renderer's view classes
// build, with its camera, projection view, the objects it holds while it draws them, and its
// draw lists.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct RenderView {
  static constexpr uint32_t kName = 12;
  static constexpr uint32_t kFlags = 2272;
  static constexpr uint32_t kLayer = 2276;
  static constexpr uint32_t kX = 2280;
  static constexpr uint32_t kY = 2284;
  static constexpr uint32_t kWidth = 2288;
  static constexpr uint32_t kHeight = 2292;
  static constexpr uint32_t kCoverWord = 2296;  // top byte 0xFF: covers nothing
  static constexpr uint32_t kHidden = 3216;     // byte
  static constexpr uint32_t kCamera = 3584;        // RefPtr
  static constexpr uint32_t kVectorSource = 3588;  // the projection view
  static constexpr uint32_t kHeldRefs = 3596;      // RefPtrVector of the objects the view draws
  static constexpr uint32_t kSourceVector = 352;  // in the vector source
  static constexpr uint32_t kNoOverlapTest = 3620;
  static constexpr uint32_t kNext = 3660;
  static constexpr uint32_t kPrevious = 3664;
  static constexpr uint32_t kFlagFirstUpdate = 0x1;
  static constexpr uint32_t kFlagOpaque = 0x2;
  static constexpr uint32_t kFlagAlwaysShown = 0x8000;
  static constexpr uint32_t kFlagCovered = 0x20000;
  static constexpr uint32_t kLayers = 4;
  static constexpr uint32_t kSlotFirstUpdate = 13;
  static constexpr uint32_t kSlotUpdate = 16;
  static constexpr uint32_t kSlotLateUpdate = 17;

  // The draw-record vectors of the view, one per frame-list index (20 bytes apart).
  static constexpr uint32_t kMainList = 3220;
  static constexpr uint32_t kListStride = 20;
  static constexpr kit::GuestGlobal<uint32_t> kFrameListIndex{0x825BDB6C};

  KIT_GUEST_METHOD(SetFlags, 0x8232DFB8);             // (view, flags word)
  // The main list of the current frame-list index, as the scene's draw walk reads it.
  KIT_GUEST_METHOD(GetDrawRecordCount, 0x8232E038);   // (view) -> count
  KIT_GUEST_METHOD(GetDrawRecord, 0x8232E060);        // (view, index) -> record
  KIT_GUEST_METHOD(AppendHeldReference, 0x82333218);  // (view, source slot)
  KIT_GUEST_METHOD(GetHeldReference, 0x82330198);     // (out slot, view, index) -> out slot
};

}  // namespace veskara::guest
