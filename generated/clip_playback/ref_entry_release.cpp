// The clip code's destructor of a 12-byte reference entry: its reference goes.
#include "engine_objects/ref_counting.h"
#include "sequences/sequence.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE_DESTRUCTOR(RefEntry) { ReleaseSlot(ctx, base, ctx.r3.u32 + RefEntry::kReference); }

}  // namespace veskara::guest
