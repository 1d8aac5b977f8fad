#pragma once
// Arrays of owned elements: the exit-time destruction of a binding table and the growth of an
// array of 8-byte elements.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// The four-word header of every growable array of the game {capacity, growth step, count,
// storage}: the pointer arrays, the wide arrays, the string arrays and the entry arrays.
struct PtrArray {
  static constexpr uint32_t kCapacity = 0;
  static constexpr uint32_t kGrowthStep = 4;
  static constexpr uint32_t kCount = 8;
  static constexpr uint32_t kData = 12;
  static constexpr uint32_t kSize = 16;

  // (binding table): destroys every 72-byte binding record, returns it to its pool, frees data.
  KIT_GUEST_METHOD(DeleteAll, 0x8233B340);
  KIT_GUEST_METHOD(EraseRange, 0x822D0E10);  // (array, index, count)
  KIT_GUEST_METHOD(Remove, 0x821422B8);      // (array, element): the first equal element
};

// Moves a growable array's storage to `capacity` elements of `element_size` bytes with
// Heap::Realloc and stores the new storage and capacity. Every array grows through here, so the
// allocation is checked once: a size beyond the guest space or a failed reallocation leaves the
// array as it was and answers false. The count is the caller's.
bool ResizeArrayStorage(kit::PPCContext& ctx, uint8_t* base, uint32_t array, uint64_t capacity,
                        uint32_t element_size);

struct Array {
  static constexpr uint32_t kWideElementSize = 8;

  KIT_GUEST_METHOD(ReserveWide, 0x82343850);  // (wide array, wanted capacity)
  KIT_GUEST_METHOD(AppendWide, 0x82320600);   // (wide array, n) -> the first of n new elements
  // (wide array, value f1, n): appends n copies of the value
  KIT_GUEST_METHOD(AppendFillWide, 0x823438E8);
};

}  // namespace veskara::guest
