#include "render_passes/owned_pair_table.h"

#include "heap/heap.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(OwnedPairTable::Destroy) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t entries = kit::LoadU32(base, table + OwnedPairTable::kEntries);
  const uint32_t count = kit::LoadU32(base, table + OwnedPairTable::kCount);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t owned = kit::LoadU32(base, entries + OwnedPairTable::kEntrySize * i + OwnedPairTable::kEntryOwned);
    kit::Call(ctx, base, Heap::Free_address, owned);
  }
  kit::Call(ctx, base, Heap::Free_address, entries);
}

}  // namespace veskara::guest
