#pragma once
// The identity the kernel records for the calling thread (for example as a critical
// section's owner).

#include <cstdint>

#include "kit/thread.h"

namespace kit::kernel {

// A nonzero token of the calling host thread's own, below the guest's null page so that it
// never equals a guest address.
uint32_t HostThreadToken();

// The guest thread block (r13) of the guest thread running here; a host thread that runs no
// guest thread gets its HostThreadToken. Inline: critical sections ask on every enter and leave.
inline uint32_t CurrentThreadIdentity() {
  if (const PPCContext* ctx = thread::CurrentContext(); ctx && ctx->r13.u32 != 0) return ctx->r13.u32;
  return HostThreadToken();
}

}  // namespace kit::kernel
