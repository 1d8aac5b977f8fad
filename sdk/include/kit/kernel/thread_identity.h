#pragma once
// The identity the kernel records for the calling thread (for example as a critical
// section's owner).

#include <cstdint>

namespace kit::kernel {

// The guest thread block (r13) of the guest thread running here; a host thread that runs no
// guest thread gets a nonzero token of its own, below the guest's null page so that it never
// equals a guest address.
uint32_t CurrentThreadIdentity();

}  // namespace kit::kernel
