#pragma once
// The scene view's culling geometry: plane sets built from a view volume, the zone records of
// eight plane sets (plane-set lists) kept by zone key in a zone set, and the relation of two
// spheres.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// The view volume a plane set is built from: planes from +0, a vector at +224, the count at +240.
struct ViewVolumeRecord {
  static constexpr uint32_t kPlanes = 0;
  static constexpr uint32_t kVector = 224;
  static constexpr uint32_t kPlaneCount = 240;
};

// A vector {vtable, capacity, step, count, data} of 1296-byte plane-set lists.
struct PlaneSetListVector {
  static constexpr uint32_t kCount = 12;
  static constexpr uint32_t kData = 16;
  static constexpr uint32_t kRecordSize = 1296;
  KIT_GUEST_METHOD(Resize, 0x8232EE70);  // (vector, count, step or keep)
};

// {a vector of slot numbers by zone key (its table at +16), the plane-set-list vector at +20}.
struct ZoneSet {
  static constexpr uint32_t kSlotTable = 16;
  static constexpr uint32_t kLists = 20;
  static constexpr uint32_t kNoSlot = 0xFFFFFFFF;
  KIT_GUEST_METHOD(GetOrCreate, 0x823317E8);  // (zone set, key) -> plane-set list
};

// (sphere a, sphere b) -> 0 apart, 1 overlapping, -1 one inside the other
KIT_GUEST_FUNCTION(SphereRelation, 0x8232EA08);

}  // namespace veskara::guest
