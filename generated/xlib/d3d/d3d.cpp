#include "xlib/d3d/d3d.h"

#include "veskara_pch.h"

namespace veskara::guest {

uint64_t D3DDevice::PixelGroupMask(uint32_t first, uint32_t count) {
  if (count == 0) return 0;
  // One set bit per group the run touches, from the top, then moved down to the first group.
  const uint32_t span = (first + count - 1) / 4 - first / 4;
  const uint64_t groups = span >= 63 ? ~uint64_t{0} : ~(~uint64_t{0} >> (span + 1));
  const uint32_t shift = first / 4;
  return shift >= 64 ? 0 : groups >> shift;
}

}  // namespace veskara::guest
