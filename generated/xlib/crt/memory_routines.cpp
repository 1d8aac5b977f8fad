// memcpy, memmove and memset of the console C runtime.
#include <cstring>

#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(Crt::Memmove) {
  const uint32_t destination = ctx.r3.u32;
  std::memmove(kit::HostAddress(base, destination), kit::HostAddress(base, ctx.r4.u32), ctx.r5.u32);
  ctx.r3.u64 = destination;
}

// Overlapping ranges are the caller's error; moving instead of copying keeps the host defined.
KIT_GUEST_DEFINE(Crt::Memcpy) { Crt::Memmove(ctx, base); }
KIT_GUEST_BIND(Crt::MemcpyB_address, &Crt::Memcpy, "Crt::MemcpyB");

KIT_GUEST_DEFINE(Crt::Memset) {
  const uint32_t destination = ctx.r3.u32;
  std::memset(kit::HostAddress(base, destination), ctx.r4.u8, ctx.r5.u32);
  ctx.r3.u64 = destination;
}
KIT_GUEST_BIND(Crt::MemsetB_address, &Crt::Memset, "Crt::MemsetB");

}  // namespace veskara::guest
