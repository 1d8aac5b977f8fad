#include "script_glue/record_vectors.h"

#include "resource_manager/ref_vector.h"
#include "veskara_pch.h"

namespace veskara::guest {

namespace {
void ConstructEntry(uint8_t* base, uint32_t entry) {
  kit::StoreU8(base, entry + MatrixListEntry::kFlag, 1);
  kit::StoreU32(base, entry + MatrixListEntry::kWord56, 0);
  kit::StoreU32(base, entry + MatrixListEntry::kWord60, 0);
}
void ConstructPair(uint8_t* base, uint32_t entry) { kit::StoreU8(base, entry + MatrixListPairEntry::kFlag, 1); }
}  // namespace

KIT_GUEST_DEFINE(MatrixListEntryVector::Resize) {
  refvector::ResizeRecords(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, MatrixListEntry::kSize, &ConstructEntry);
}

KIT_GUEST_DEFINE(MatrixListPairVector::Resize) {
  refvector::ResizeRecords(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, MatrixListPairEntry::kSize, &ConstructPair);
}

}  // namespace veskara::guest
