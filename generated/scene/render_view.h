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

  // The draw-record vectors of the view, one per frame-list index (20 bytes apart), and the
  // paged pools (24 bytes apart).
  static constexpr uint32_t kMainList = 3220;       // DrawRecordVector
  static constexpr uint32_t kFarToNearList = 3240;  // DrawRecordVector
  static constexpr uint32_t kSpecialEntries = 3260; // DrawEntryVector
  static constexpr uint32_t kExtraList = 3280;      // DrawRecordVector
  static constexpr uint32_t kMainLightEntries = 3336;
  static constexpr uint32_t kLightEntries = 3356;
  static constexpr uint32_t kEntries = 3376;
  static constexpr uint32_t kPooledEntries = 3456;  // PtrVector
  static constexpr uint32_t kMergedList = 3476;     // PtrVector: the draw list
  static constexpr uint32_t kDrawables = 3496;      // PtrVector
  static constexpr uint32_t kEntryPool = 3516;      // PagedPool of DrawEntry
  static constexpr uint32_t kBlockPool = 3540;      // PagedPool of 832-byte blocks
  static constexpr uint32_t kViewLights = 3716;     // two counted references
  static constexpr uint32_t kListStride = 20;
  static constexpr uint32_t kPoolStride = 24;
  // A draw record's routing byte and the extra list's group bits.
  static constexpr uint8_t kRouteSpecial = 0x04;
  static constexpr uint8_t kRouteFarToNear = 0x02;
  static constexpr uint8_t kExtraGroupMask = 0x07;
  static constexpr kit::GuestGlobal<uint32_t> kFrameListIndex{0x825BDB6C};

  KIT_GUEST_METHOD(SetFlags, 0x8232DFB8);             // (view, flags word)
  // The main list of the current frame-list index, as the scene's draw walk reads it.
  KIT_GUEST_METHOD(GetDrawRecordCount, 0x8232E038);   // (view) -> count
  KIT_GUEST_METHOD(GetDrawRecord, 0x8232E060);        // (view, index) -> record
  KIT_GUEST_METHOD(AppendHeldReference, 0x82333218);  // (view, source slot)
  KIT_GUEST_METHOD(GetHeldReference, 0x82330198);     // (out slot, view, index) -> out slot

  // Filing the frame's draw work.
  KIT_GUEST_METHOD(AddDrawRecord, 0x82334828);         // (view, record): routed by its flags
  KIT_GUEST_METHOD(AddEntry, 0x82333A98);              // (view, record)
  KIT_GUEST_METHOD(AppendLightEntry, 0x82333998);      // (view, record)
  KIT_GUEST_METHOD(AppendMainLightEntry, 0x82333A18);  // (view, record)
  KIT_GUEST_METHOD(AppendFlaggedEntry, 0x82333B18);    // (view, record): the special records
  KIT_GUEST_METHOD(AddPooledEntry, 0x82331FB8);        // (view, record)
  KIT_GUEST_METHOD(AppendPooledEntry, 0x82332040);     // (view, record): onto the draw list
  KIT_GUEST_METHOD(AllocLightPass, 0x82331520);        // (view) -> 832-byte block or 0
  KIT_GUEST_METHOD(MergeFarToNear, 0x82333260);        // (view)
  KIT_GUEST_METHOD(OrderMainList, 0x82334A50);         // (view)
  KIT_GUEST_METHOD(SortFarToNearLists, 0x82334930);    // (view)
  KIT_GUEST_METHOD(BuildDrawList, 0x82333488);         // (view): records, drawables and lights
};

}  // namespace veskara::guest
