#pragma once
// The property registrations of the trail-group manager and the matrix lists, and the record
// builders they use.

#include <cstdint>

#include "kit/ppc/guest.h"
#include "script_glue/matrix_list.h"

namespace veskara::guest {

struct BindingRecordValueTypes {
  static constexpr uint32_t kHalfVtableAddress = 0x820379F8;  // 16-bit values
  static constexpr uint32_t kByteVtableAddress = 0x82057AF0;  // byte values
};

struct TrailGroupManager {
  static constexpr uint32_t kClassInfoAddress = 0x8255BAB8;
  static constexpr uint32_t kBoundNameAddress = 0x820132F0;
  static constexpr uint32_t kBoundTypeAddress = 0x82013308;
  KIT_GUEST_METHOD(RegisterBindings, 0x8237A190);  // ()
};

}  // namespace veskara::guest
