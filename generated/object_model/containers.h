#pragma once
// Containers of the object model that several classes embed: the paged array of 84-byte
// elements, the element-constructor loop and the readers of self-relative links.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// Pages of 84-byte elements: a page is one heap block of `per page` elements; element i lives
// in page i / per-page. Only the last word of a new element is initialised.
struct PagedArray84 {
  static constexpr uint32_t kPerPage = 0;  // must not be 0
  static constexpr uint32_t kPages = 4;    // PtrArray of page addresses
  static constexpr uint32_t kCount = 20;
  static constexpr uint32_t kElementSize = 84;
  static constexpr uint32_t kElementLastWord = 80;

  KIT_GUEST_METHOD(Add, 0x820982F0);  // (paged array) -> the new element, or 0
};

// (first element, element size, count, guest function): calls the function on each element.
KIT_GUEST_FUNCTION(ConstructArrayElements, 0x820913D0);

// A record whose word +12 holds a byte offset measured from that word (0 = no target); a
// second form keeps at +164 a byte offset measured from the object itself.
struct OffsetLink {
  static constexpr uint32_t kOffset = 12;
  static constexpr uint32_t kObjectOffset = 164;
  static constexpr uint32_t kByte156 = 156;
  static constexpr uint32_t kByte158 = 158;

  KIT_GUEST_METHOD(Target, 0x8208EE38);     // (record) -> target or 0
  KIT_GUEST_METHOD(ByteAt156, 0x8208EE58);  // (object) -> byte
  KIT_GUEST_METHOD(ByteAt158, 0x8208EE68);  // (object) -> byte
};

}  // namespace veskara::guest
