#pragma once
// The paged pool of the scene and its views: elements handed out in order from pages that stay
// allocated until the pool is destroyed, reset as a whole. {elements per page, PtrArray of pages,
// elements handed out}.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct PagedPool {
  static constexpr uint32_t kPerPage = 0;
  static constexpr uint32_t kPages = 4;   // PtrArray
  static constexpr uint32_t kHandedOut = 20;
  static constexpr uint32_t kSize = 24;
};

// The next element's storage (not constructed), or 0. A page that cannot be allocated or listed
// counts nothing, so that no later element lands in a page that does not exist.
uint32_t PagedPoolTake(kit::PPCContext& ctx, uint8_t* base, uint32_t pool, uint32_t element_size);
// Runs the destructor at a guest address on every element handed out, in order; none is handed
// out afterwards and the pages stay.
void PagedPoolClear(kit::PPCContext& ctx, uint8_t* base, uint32_t pool, uint32_t element_size, uint32_t destructor);
// Frees every page and the page table.
void PagedPoolFreePages(kit::PPCContext& ctx, uint8_t* base, uint32_t pool);

}  // namespace veskara::guest
