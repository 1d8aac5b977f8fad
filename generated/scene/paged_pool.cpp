#include "scene/paged_pool.h"

#include "heap/heap.h"
#include "lists/owned_arrays.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using kit::LoadU32;
using kit::StoreU32;
using P = PagedPool;

uint32_t PageAt(const uint8_t* base, uint32_t pool, uint32_t i) {
  return LoadU32(base, LoadU32(base, pool + P::kPages + PtrArray::kData) + 4 * i);
}

}  // namespace

uint32_t PagedPoolTake(kit::PPCContext& ctx, uint8_t* base, uint32_t pool, uint32_t element_size) {
  const uint32_t per_page = LoadU32(base, pool + P::kPerPage);
  const uint32_t handed_out = LoadU32(base, pool + P::kHandedOut);
  const uint32_t page = handed_out / per_page;
  const uint32_t table = pool + P::kPages;
  const uint32_t pages = LoadU32(base, table + PtrArray::kCount);
  uint32_t element = 0;
  if (page == pages) {
    element = kit::CallU32(ctx, base, Heap::Alloc_address, per_page * element_size, 0u);
    if (element == 0) return 0;
    if (!EnsurePtrArrayRoom(ctx, base, table, pages + 1)) {
      kit::Call(ctx, base, Heap::Free_address, element);
      return 0;
    }
    StoreU32(base, LoadU32(base, table + PtrArray::kData) + 4 * pages, element);
    StoreU32(base, table + PtrArray::kCount, pages + 1);
  } else {
    element = PageAt(base, pool, page) + (handed_out - page * per_page) * element_size;
  }
  StoreU32(base, pool + P::kHandedOut, handed_out + 1);
  return element;
}

void PagedPoolClear(kit::PPCContext& ctx, uint8_t* base, uint32_t pool, uint32_t element_size, uint32_t destructor) {
  const uint32_t per_page = LoadU32(base, pool + P::kPerPage);
  const uint32_t handed_out = LoadU32(base, pool + P::kHandedOut);
  for (uint32_t n = 0; n < handed_out; ++n) {
    kit::Call(ctx, base, destructor, PageAt(base, pool, n / per_page) + (n % per_page) * element_size);
  }
  StoreU32(base, pool + P::kHandedOut, 0);
}

void PagedPoolFreePages(kit::PPCContext& ctx, uint8_t* base, uint32_t pool) {
  const uint32_t table = pool + P::kPages;
  for (uint32_t i = 0; i < LoadU32(base, table + PtrArray::kCount); ++i) {
    kit::Call(ctx, base, Heap::Free_address, PageAt(base, pool, i));
  }
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, table + PtrArray::kData));
  StoreU32(base, table + PtrArray::kData, 0);
  StoreU32(base, table + PtrArray::kCapacity, 0);
  StoreU32(base, table + PtrArray::kCount, 0);
}

}  // namespace veskara::guest
