#include "veskara_pch.h"
#include "xlib/xapi/xapi.h"

namespace veskara::guest {

// The space content of a given size and file count takes on a storage device: its data in
// 4 KB blocks plus the package's header and hash blocks.
KIT_GUEST_DEFINE(Xapi::ContentCalculateSize) {
  const uint64_t size = ctx.r3.u64;
  const uint64_t files = ctx.r4.u32;
  constexpr uint64_t kBlock = 4096;
  const uint64_t data = (size + kBlock - 1) / kBlock * kBlock;
  const uint64_t header = (files * 128 + 8192) / 8192 * 8192;
  const uint64_t n = (data + header) / kBlock;
  const uint64_t h0 = (n + 169) / 170;
  const uint64_t h1 = n > 170 ? (h0 + 169) / 170 : 0;
  const uint64_t h2 = n > 28900 ? 1 : 0;
  ctx.r3.u64 = (2 * (h0 + h1 + h2) + n + 26) * kBlock;
}

}  // namespace veskara::guest
