#pragma once
// The class function of a pooled engine class: given 0 it makes an object from the class's
// chunk pool (creating the pool on first use), given an object it destroys it and returns its
// element. One shape for every pooled class; each class gives its pool and its constructor.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct PooledClass {
  kit::GuestGlobal<uint32_t> guard;  // bit 0x1 once the pool was created
  kit::GuestGlobal<uint32_t> pool;   // the 28-byte pool object (its chunk pool at +8), 0 when none
  uint32_t elements_per_chunk;
  uint32_t alloc_address;  // (chunk pool) -> element or 0
  uint32_t free_address;   // (chunk pool, element)
  bool release_returns_object = false;  // a release answers the object given, else 0
};

// r3: 0 or an object. Creates (running `construct` on the new element) or destroys (virtual
// slot 1 with 0, then the element back to the pool); r3 the new object or 0. A pool that could
// not be created is not marked created (the next call tries again), makes no object and takes
// none back.
void PooledClassFunction(kit::PPCContext& ctx, uint8_t* base, const PooledClass& pooled,
                         void (*construct)(kit::PPCContext& ctx, uint8_t* base, uint32_t object));

}  // namespace veskara::guest
