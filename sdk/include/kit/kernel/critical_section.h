#pragma once
// The kernel's critical sections, as the runtime exports them to the game.
//
// A critical section is keyed by the guest address of its record; it is recursive, and a
// thread that enters one held by another thread blocks until it is left. These are runtime
// exports with the guest calling convention (r3 = the record's guest address); translated code
// reaches them with kit::CallHost.

#include <cstdint>

#include "kit/ppc/context.h"

namespace kit::kernel {

void RtlInitializeCriticalSection(PPCContext& ctx, uint8_t* base);
// r4 = spin count (ignored on the host: the lock spins briefly on its own).
void RtlInitializeCriticalSectionAndSpinCount(PPCContext& ctx, uint8_t* base);
void RtlEnterCriticalSection(PPCContext& ctx, uint8_t* base);
// r3 = 1 when the section was entered, else 0.
void RtlTryEnterCriticalSection(PPCContext& ctx, uint8_t* base);
void RtlLeaveCriticalSection(PPCContext& ctx, uint8_t* base);

}  // namespace kit::kernel
