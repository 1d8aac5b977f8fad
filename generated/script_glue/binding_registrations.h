#pragma once
// The property registrations of the trail-group manager and the matrix lists, and the record
// builders they use.

#include <cstdint>

#include "kit/ppc/guest.h"
#include "script_glue/matrix_list.h"
#include "script_glue/trail_group.h"

namespace veskara::guest {

struct BindingRecordValueTypes {
  static constexpr uint32_t kHalfVtableAddress = 0x820379F8;  // 16-bit values
  static constexpr uint32_t kByteVtableAddress = 0x82057AF0;  // byte values
};

}  // namespace veskara::guest
