#pragma once
// The kernel's events, semaphores, mutants, waits and handle closing, as the runtime exports
// them to the game (guest calling convention: arguments in r3.., the status in r3). Handles and
// out values are 32-bit guest words; time-outs are guest addresses of a 64-bit count of 100-ns
// units (negative relative, positive absolute, 0 for the address waits for ever).

#include <cstdint>

#include "kit/ppc/context.h"

namespace kit::kernel {

// (out handle, object attributes, type: 0 manual reset / 1 auto reset, initially signalled)
void NtCreateEvent(PPCContext& ctx, uint8_t* base);
// (handle, out previous state or 0)
void NtSetEvent(PPCContext& ctx, uint8_t* base);
// (handle)
void NtClearEvent(PPCContext& ctx, uint8_t* base);
// (handle, out previous state or 0)
void NtResetEvent(PPCContext& ctx, uint8_t* base);
void NtPulseEvent(PPCContext& ctx, uint8_t* base);

// (out handle, object attributes, initial count, maximum count)
void NtCreateSemaphore(PPCContext& ctx, uint8_t* base);
// (handle, release count, out previous count or 0)
void NtReleaseSemaphore(PPCContext& ctx, uint8_t* base);

// (out handle, object attributes, initially owned by the caller)
void NtCreateMutant(PPCContext& ctx, uint8_t* base);
// (handle, out previous state or 0)
void NtReleaseMutant(PPCContext& ctx, uint8_t* base);

// (handle, wait mode, alertable, time-out)
void NtWaitForSingleObjectEx(PPCContext& ctx, uint8_t* base);
// (count, address of the handles, wait type: 0 all / 1 any, wait mode, alertable, time-out)
void NtWaitForMultipleObjectsEx(PPCContext& ctx, uint8_t* base);
// (object's dispatcher header in guest memory, wait reason, wait mode, alertable, time-out)
void KeWaitForSingleObject(PPCContext& ctx, uint8_t* base);

// (handle)
void NtClose(PPCContext& ctx, uint8_t* base);

}  // namespace kit::kernel
