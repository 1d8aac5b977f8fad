#pragma once
// Packed records of the schema readers: fields found by number.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct PackedRecord {
  KIT_GUEST_METHOD(FindField, 0x82358128);  // (record, field number) -> field or 0
};

}  // namespace veskara::guest
