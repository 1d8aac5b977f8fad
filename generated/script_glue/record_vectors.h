#pragma once
// The record vectors of the matrix lists: {vtable, capacity, growth step, count, records}, the
// records constructed as they join and kept as they leave.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct MatrixListEntry {
  static constexpr uint32_t kFirstRow = 0;
  static constexpr uint32_t kFlag = 40;    // byte, 1 in a new entry
  static constexpr uint32_t kWord56 = 56;  // 0 in a new entry
  static constexpr uint32_t kWord60 = 60;  // 0 in a new entry
  static constexpr uint32_t kSize = 64;
};

struct MatrixListPairEntry {
  static constexpr uint32_t kFlag = 9;  // byte, 1 in a new entry
  static constexpr uint32_t kSize = 12;
};

struct MatrixListEntryVector {
  KIT_GUEST_METHOD(Resize, 0x8237C590);  // (vector, count, growth step or -1)
};
struct MatrixListPairVector {
  KIT_GUEST_METHOD(Resize, 0x8237B930);  // (vector, count, growth step or -1)
};

}  // namespace veskara::guest
