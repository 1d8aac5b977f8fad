#pragma once
// The common header of every translated function: the translated-code kit, the trap handler,
// the guest setjmp/longjmp pair and the interrupt-disable depth (see docs/translated-code.md).

#include <cmath>
#include <cstdint>

#include "kit/memory.h"
#include "kit/ppc/context.h"
#include "kit/ppc/guest.h"
#include "kit/ppc/support.h"
#include "kit/thread.h"

// The translated mfmsr and mtmsrd instructions.
inline uint64_t ppc_mfmsr() { return kit::thread::ReadMsr(); }
inline void ppc_mtmsrd(uint64_t value) { kit::thread::WriteMsr(value); }
