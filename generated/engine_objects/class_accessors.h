#pragma once
// The one-line class-identity accessors every engine class answers through its vtable: a
// constant (a type descriptor or class record address) or the current content of a word.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

template <uint32_t kValue>
void ReturnConstant(kit::PPCContext& ctx, uint8_t*) {
  ctx.r3.u64 = kValue;
}

template <uint32_t kAddress>
void ReturnWordAt(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = kit::LoadU32(base, kAddress);
}

template <uint32_t kOffset>
void ReturnWordAtOffset(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = kit::LoadU32(base, ctx.r3.u32 + kOffset);
}

// The entry of a secondary base at `kOffset`: moves r3 back to the whole object and continues in
// the primary routine with every other register as it came.
template <uint32_t kOffset, uint32_t kPrimary>
void ContinueFromSecondaryBase(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.u64 = ctx.r3.u32 - kOffset;
  kit::Call(ctx, base, kPrimary);
}

}  // namespace veskara::guest
