#pragma once
// A list of up to eight plane sets (160-byte records) and the queries whether a sphere or a box
// meets any of them.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// A zone's record of plane sets under its key (the scene view's zone records).
struct PlaneSetList {
  static constexpr uint32_t kKey = 0;
  static constexpr uint32_t kCount = 4;
  static constexpr uint32_t kRecords = 16;
  static constexpr uint32_t kRecordSize = 160;
  static constexpr uint32_t kCapacity = 8;

  KIT_GUEST_CONSTRUCTOR(0x82378DF0);        // (list)
  KIT_GUEST_METHOD(Add, 0x823791A8);        // (list, the fill routine's arguments...) -> its result
  KIT_GUEST_METHOD(TestSphere, 0x823783A8); // (list, sphere) -> first non-zero test result, or 0
  KIT_GUEST_METHOD(TestBox, 0x82378408);    // (list, box) -> first non-zero test result, or 0
  // (list, source): the key, the count and all eight plane sets.
  KIT_GUEST_METHOD(Assign, 0x8232EE18);
};

struct PlaneSet {
  static constexpr uint32_t kPlanes = 0;  // eight 16-byte plane vectors
  static constexpr uint32_t kPlaneSize = 16;
  static constexpr uint32_t kPlaneCount = 8;
  static constexpr uint32_t kVector = 128;  // carried with the planes
  static constexpr uint32_t kFlag = 144;    // byte
  static constexpr uint32_t kPlanesInUse = 148;
  // (set, source set): everything, whatever the count. Callers elsewhere call it a fill.
  KIT_GUEST_METHOD(Assign, 0x8232E3C0);
  KIT_GUEST_METHOD(InitFromVolume, 0x8232DFC0);  // (set, view volume)
};

// Sorting steps of the engine: a rotation of a run of words, and the sift-down of a binary
// max-heap of object pointers keyed by the float at object +88.
KIT_GUEST_FUNCTION(RotateWords, 0x82378468);      // (first, middle, end)
KIT_GUEST_FUNCTION(AdjustObjectHeap, 0x82379420); // (first, hole, bottom, pointer, ordering)
// (axis-angle vector, out matrix)
KIT_GUEST_FUNCTION(AxisAngleToMatrix, 0x82377960);

}  // namespace veskara::guest
