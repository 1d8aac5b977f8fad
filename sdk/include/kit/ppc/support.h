#pragma once
// Routines that every translated function may reach: the trap handler and the guest
// setjmp/longjmp pair.

#include <csetjmp>
#include <cstdint>

#include "kit/ppc/context.h"

// A translated trap instruction (tw, td, twi) with its 16-bit code. Logs by code in the "cpu"
// category and returns; execution goes on after the trap.
//   0, 22   warning "tw/td trap hit (type {})"
//   20, 26  debug "(service trap) {}" with the guest text at r3, length in the low 16 bits of r4
//   25      nothing
//   other   warning "Unknown trap type {}"
void ppc_trap(kit::PPCContext& ctx, uint8_t* base, uint16_t code);

// The game's longjmp: jumps to the translated setjmp site that registered the guest jump
// buffer on this thread. Aborts when this thread never registered it.
[[noreturn]] void ppc_longjmp(uint32_t guest_buffer, int value);

namespace kit {
// The host jump buffer of a guest jump buffer in this thread's setjmp map, created (zeroed)
// on first use. Entries live as long as the thread.
std::jmp_buf& GuestSetjmpBuffer(uint32_t guest_buffer);
}  // namespace kit

// The translated setjmp site, in a translated function with the guest buffer address in r3:
// r3 becomes 0 on the first return and the longjmp value when ppc_longjmp arrives, and the
// whole register file is as it was at the setjmp. It declares locals, so it stands at most once
// in a scope; host objects with destructors must not live between it and the longjmp.
#define KIT_GUEST_SETJMP(ctx)                                                     \
  ::kit::PPCContext kit_setjmp_saved_context = (ctx);                             \
  const int kit_setjmp_result = setjmp(::kit::GuestSetjmpBuffer((ctx).r3.u32));  \
  if (kit_setjmp_result != 0) (ctx) = kit_setjmp_saved_context;                   \
  (ctx).r3.s64 = kit_setjmp_result
