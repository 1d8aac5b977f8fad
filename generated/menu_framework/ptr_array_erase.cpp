// The menu framework's removal of a run of elements from a pointer array.
#include <cstring>

#include "lists/owned_arrays.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(PtrArray::EraseRange) {
  const uint32_t array = ctx.r3.u32;
  const uint32_t index = ctx.r4.u32;
  uint32_t count = ctx.r5.u32;
  const uint32_t size = kit::LoadU32(base, array + PtrArray::kCount);
  if (index >= size) return;
  if (count > size - index) count = size - index;
  const uint32_t data = kit::LoadU32(base, array + PtrArray::kData);
  const uint32_t tail = size - index - count;
  std::memmove(kit::HostAddress(base, data + 4 * index), kit::HostAddress(base, data + 4 * (index + count)), 4 * tail);
  kit::StoreU32(base, array + PtrArray::kCount, size - count);
}

}  // namespace veskara::guest
