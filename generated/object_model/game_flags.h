#pragma once
// Numbered game flags: an id of the game-flag category names one bit of a flag set whose
// address the caller passes. A 4096-flag set is 128 words; a 32-flag set is one word.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct GameFlags {
  static constexpr uint32_t kFirstId = 0xF3300001;
  static constexpr uint32_t kBits = 4096;  // 128 words
  static constexpr uint32_t kNoFlag = 0xFFFFFFFF;

  KIT_GUEST_METHOD(Test, 0x82094A58);   // (set, id) -> 1 or 0
  KIT_GUEST_METHOD(Set, 0x820944B0);    // (set, id)
  KIT_GUEST_METHOD(Clear, 0x82094550);  // (set, id)
  // (id): sets the flag of the current record's set A once, with its notifications.
  KIT_GUEST_METHOD(SetWithNotify, 0x820F2A38);
};

struct GameFlags32 {
  static constexpr uint32_t kFirstId = 0xF3400001;
  static constexpr uint32_t kBits = 32;  // one word

  KIT_GUEST_METHOD(Test, 0x820943F8);  // (word, id) -> 1 or 0
  KIT_GUEST_METHOD(Set, 0x82094358);   // (word, id)
};

// (out word index, out mask, bit) -> 1 when the bit lies in the set, else 0 with the outs kept.
struct FlagBits {
  KIT_GUEST_METHOD(Locate, 0x82094960);
};
struct FlagBits32 {
  KIT_GUEST_METHOD(Locate, 0x820945F0);
};

}  // namespace veskara::guest
