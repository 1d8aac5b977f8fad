// The draw submission's clear of a vector of counted references.
#include "resource_manager/ref_vector.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(RefPtrVector::Clear) {
  refvector::Empty(ctx, base, ctx.r3.u32, RefPtrVector::kElementSize, 0, ctx.r4.u8 != 0);
}

}  // namespace veskara::guest
