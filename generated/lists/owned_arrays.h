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
  KIT_GUEST_METHOD(AppendFill, 0x8208EDC0);  // (array, value, n) -> the old count, or -1
  KIT_GUEST_METHOD(AddUnique, 0x82098038);   // (array, value) -> its index, or -1
  KIT_GUEST_METHOD(Clear, 0x820FB158);  // (array, free-storage byte)
  // (array, new count, new growth step or -1 to keep it)
  KIT_GUEST_METHOD(Resize, 0x82097F90);
};

// Makes room for `needed` elements with PtrArray::Grow when the capacity is short. False when
// the array could not grow: the caller then stores nothing, as writing past the storage would
// corrupt the heap.
bool EnsurePtrArrayRoom(kit::PPCContext& ctx, uint8_t* base, uint32_t array, uint32_t needed);

// The growth rule of the arrays that grow by their step: the capacity rises by the step at
// least once, then until it reaches `wanted` (unsigned); the storage is moved to it. A step of 0
// could never get there and takes `wanted` directly. False when there was no room.
bool GrowArrayByStep(kit::PPCContext& ctx, uint8_t* base, uint32_t array, uint32_t wanted,
                     uint32_t element_size);

// Moves a growable array's storage to `capacity` elements of `element_size` bytes with
// Heap::Realloc and stores the new storage and capacity. Every array grows through here, so the
// allocation is checked once: a size beyond the guest space or a failed reallocation leaves the
// array as it was and answers false. The count is the caller's.
bool ResizeArrayStorage(kit::PPCContext& ctx, uint8_t* base, uint32_t array, uint64_t capacity,
                        uint32_t element_size);

struct Array {
  static constexpr uint32_t kWideElementSize = 8;
  static constexpr uint32_t kReserve20ElementSize = 20;

  KIT_GUEST_METHOD(ReserveWide, 0x82343850);  // (wide array, wanted capacity)
  KIT_GUEST_METHOD(AppendWide, 0x82320600);   // (wide array, n) -> the first of n new elements
  // (wide array, value f1, n): appends n copies of the value
  KIT_GUEST_METHOD(AppendFillWide, 0x823438E8);
  KIT_GUEST_METHOD(Reserve20, 0x82094810);  // (array of 20-byte elements, minimum capacity)
};

// A growable array of 16-byte vectors.
struct Vec4Array {
  static constexpr uint32_t kElementSize = 16;
  KIT_GUEST_METHOD(Grow, 0x8208E5B0);  // (array, minimum capacity)
};

}  // namespace veskara::guest
