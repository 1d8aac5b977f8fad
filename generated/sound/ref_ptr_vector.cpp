// The sound code's resize of a vector of counted references.
#include "resource_manager/ref_vector.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(RefPtrVector::Resize) {
  refvector::Resize(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, RefPtrVector::kElementSize, 0);
}

}  // namespace veskara::guest

namespace veskara::guest {

KIT_GUEST_DEFINE_DESTRUCTOR(KeyedRefVector) {
  refvector::Clear(ctx, base, ctx.r3.u32, KeyedRefVector::kElementSize, KeyedRefVector::kElementRef);
}

}  // namespace veskara::guest
