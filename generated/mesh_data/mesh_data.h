#pragma once
// Mesh data: data channels resolved to a counted buffer and an offset, and the attachment build.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// {counted buffer, byte offset}: the data lies at the buffer's data pointer (+32) plus the offset.
struct DataChannel {
  static constexpr uint32_t kResolvedBuffer = 0;
  static constexpr uint32_t kResolvedOffset = 4;
  static constexpr uint32_t kResolvedSize = 8;
  KIT_GUEST_METHOD(Resolve, 0x82437E30);  // (out {buffer, offset}, channel)
};

KIT_GUEST_FUNCTION(BuildAttachments, 0x824333A8);  // (object)

}  // namespace veskara::guest
