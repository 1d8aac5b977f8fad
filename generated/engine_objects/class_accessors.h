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

}  // namespace veskara::guest
