#pragma once
// The kernel's critical sections, as the runtime exports them to the game.
//
// A critical section is keyed by the guest address of its record; it is recursive, and a
// thread that enters one held by another thread blocks until it is left. These are runtime
// exports with the guest calling convention (r3 = the record's guest address); translated code
// reaches them with kit::CallHost. Host code uses the functions in the second block on the same
// records.
//
// The 28-byte record in guest memory is kept current, because game code reads it:
//   +0   dispatcher header (16 bytes)
//   +16  lock count (s32): -1 when free, else entries plus waiting threads minus one
//   +20  recursion count (s32): how often the owner has entered
//   +24  owning thread (u32): the owner's thread identity, 0 when free

#include <cstdint>

#include "kit/ppc/context.h"

namespace kit::kernel {

struct CriticalSectionRecord {
  static constexpr uint32_t kHeader = 0;
  static constexpr uint32_t kLockCount = 16;
  static constexpr uint32_t kRecursionCount = 20;
  static constexpr uint32_t kOwningThread = 24;
  static constexpr uint32_t kSize = 28;
};

void RtlInitializeCriticalSection(PPCContext& ctx, uint8_t* base);
// r4 = spin count (ignored on the host: the lock spins briefly on its own).
void RtlInitializeCriticalSectionAndSpinCount(PPCContext& ctx, uint8_t* base);
void RtlEnterCriticalSection(PPCContext& ctx, uint8_t* base);
// r3 = 1 when the section was entered, else 0.
void RtlTryEnterCriticalSection(PPCContext& ctx, uint8_t* base);
void RtlLeaveCriticalSection(PPCContext& ctx, uint8_t* base);

// The same operations for host code.
void InitializeCriticalSection(uint8_t* base, uint32_t record);
void EnterCriticalSection(uint8_t* base, uint32_t record);
bool TryEnterCriticalSection(uint8_t* base, uint32_t record);
// Leaving a section the calling thread does not hold is logged and changes nothing.
void LeaveCriticalSection(uint8_t* base, uint32_t record);

}  // namespace kit::kernel
