#pragma once
// The engine's growable array of String slots: a four-word record embedded in its owner
// {capacity, growth step, count, storage}, the same layout as the program's other growable
// arrays. Every element below the count is the null string or holds one share of its block.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct StringArray {
  static constexpr uint32_t kCapacity = 0;    // s32
  static constexpr uint32_t kGrowthStep = 4;  // s32, 0 = an eighth of the count (4 to 1024)
  static constexpr uint32_t kCount = 8;       // s32
  static constexpr uint32_t kData = 12;       // guest address of the slots, 0 when none
  static constexpr uint32_t kSize = 16;
  static constexpr uint32_t kDefaultGrowthStep = 8;
  static constexpr uint32_t kTokenBufferSize = 256;

  // The game's generic array entry points, registered as "Array::Init" and "Array::Destroy".
  KIT_GUEST_METHOD(Init, 0x8230ABC0);     // (array, initial size, growth step)
  KIT_GUEST_METHOD(Destroy, 0x8230A6F8);  // (array)

  KIT_GUEST_METHOD(DestroyElements, 0x8230A698);  // (first element, number of elements)
  KIT_GUEST_METHOD(SetSize, 0x8230A758);          // (array, new size, growth step or -1)
  // (array, string slot) -> index of the new element, or -1 when the array could not grow
  KIT_GUEST_METHOD(Append, 0x8230A918);
  // (source slot, array, delimiter slot, keep-empty byte) -> number of elements appended
  KIT_GUEST_METHOD(AppendTokens, 0x8230A960);
};

}  // namespace veskara::guest
