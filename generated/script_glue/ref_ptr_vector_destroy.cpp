// The script glue's destructor of a vector of counted references.
#include "resource_manager/ref_vector.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE_DESTRUCTOR(RefPtrVector) {
  refvector::Clear(ctx, base, ctx.r3.u32, RefPtrVector::kElementSize, 0);
}

}  // namespace veskara::guest
