#include "resource_manager/ref_vector.h"

#include <algorithm>
#include <cstring>

#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace refvector {
namespace {

using V = KeyedRefVector;  // both vectors share the header layout


void ClearRefs(uint8_t* base, uint32_t data, uint32_t from, uint32_t to, uint32_t size, uint32_t ref) {
  for (uint32_t i = from; i < to; ++i) kit::StoreU32(base, data + i * size + ref, 0);
}

void ReleaseRefs(kit::PPCContext& ctx, uint8_t* base, uint32_t data, uint32_t from, uint32_t to,
                 uint32_t size, uint32_t ref) {
  for (uint32_t i = from; i < to; ++i) ReleaseSlot(ctx, base, data + i * size + ref);
}

// The automatic step: an eighth of the count, at least 4 and at most 1024.
uint32_t AutomaticStep(uint32_t count) { return std::clamp<uint32_t>(count / 8, 4, 1024); }

}  // namespace

void Empty(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t size, uint32_t ref, bool free_storage) {
  const uint32_t data = kit::LoadU32(base, vector + V::kData);
  if (data != 0) ReleaseRefs(ctx, base, data, 0, kit::LoadU32(base, vector + V::kCount), size, ref);
  if (free_storage && data != 0) {
    kit::Call(ctx, base, Heap::Free_address, data);
    kit::StoreU32(base, vector + V::kData, 0);
    kit::StoreU32(base, vector + V::kCapacity, 0);
  }
  kit::StoreU32(base, vector + V::kCount, 0);
}

void Clear(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t size, uint32_t ref) {
  const uint32_t data = kit::LoadU32(base, vector + V::kData);
  if (data != 0) {
    ReleaseRefs(ctx, base, data, 0, kit::LoadU32(base, vector + V::kCount), size, ref);
    kit::Call(ctx, base, Heap::Free_address, data);
    kit::StoreU32(base, vector + V::kData, 0);
  }
  kit::StoreU32(base, vector + V::kCapacity, 0);
  kit::StoreU32(base, vector + V::kCount, 0);
}

namespace {

// The resize both kinds of vector share: `fill` prepares the elements [from, to) that join,
// `drop` lets go of the elements [from, to) that leave (also when the vector is emptied).
template <typename Fill, typename Drop>
void ResizeWith(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t n, uint32_t step_arg, uint32_t size,
                Fill fill, Drop drop) {
  if (step_arg != V::kKeepStep) kit::StoreU32(base, vector + V::kGrowthStep, step_arg);
  const uint32_t step = kit::LoadU32(base, vector + V::kGrowthStep);
  const uint32_t capacity = kit::LoadU32(base, vector + V::kCapacity);
  const uint32_t count = kit::LoadU32(base, vector + V::kCount);
  uint32_t data = kit::LoadU32(base, vector + V::kData);
  if (n == 0) {
    if (data != 0) {
      drop(data, 0, count);
      kit::Call(ctx, base, Heap::Free_address, data);
      kit::StoreU32(base, vector + V::kData, 0);
    }
    kit::StoreU32(base, vector + V::kCapacity, 0);
    kit::StoreU32(base, vector + V::kCount, 0);
    return;
  }
  if (data == 0) {
    const uint32_t wanted = std::max(n, step);
    if (uint64_t(wanted) * size > 0xFFFFFFF0u) return;
    data = kit::CallU32(ctx, base, Heap::Alloc_address, wanted * size, 0u);
    if (data == 0) return;
    fill(data, 0, n);
    kit::StoreU32(base, vector + V::kData, data);
    kit::StoreU32(base, vector + V::kCapacity, wanted);
    kit::StoreU32(base, vector + V::kCount, n);
    return;
  }
  if (n > capacity) {
    const uint32_t grow = step != 0 ? step : AutomaticStep(count);
    const uint32_t wanted = static_cast<uint32_t>(std::max<uint64_t>(n, uint64_t(capacity) + grow));
    if (uint64_t(wanted) * size > 0xFFFFFFF0u) return;
    data = kit::CallU32(ctx, base, Heap::Realloc_address, data, wanted * size);
    if (data == 0) return;
    fill(data, count, n);
    kit::StoreU32(base, vector + V::kData, data);
    kit::StoreU32(base, vector + V::kCapacity, wanted);
  } else if (n > count) {
    fill(data, count, n);
  } else {
    drop(data, n, count);
  }
  kit::StoreU32(base, vector + V::kCount, n);
}

}  // namespace

void Resize(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t n, uint32_t step_arg, uint32_t size,
            uint32_t ref) {
  ResizeWith(
      ctx, base, vector, n, step_arg, size,
      [&](uint32_t data, uint32_t from, uint32_t to) { ClearRefs(base, data, from, to, size, ref); },
      [&](uint32_t data, uint32_t from, uint32_t to) { ReleaseRefs(ctx, base, data, from, to, size, ref); });
}

void ResizeRecords(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t n, uint32_t step_arg,
                   uint32_t size, void (*construct)(uint8_t* base, uint32_t element)) {
  ResizeWith(
      ctx, base, vector, n, step_arg, size,
      [&](uint32_t data, uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to; ++i) construct(base, data + i * size);
      },
      [](uint32_t, uint32_t, uint32_t) {});  // records are never destroyed or cleared
}

void ResizeRecords(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t n, uint32_t step_arg,
                   uint32_t size, void (*construct)(uint8_t* base, uint32_t element),
                   void (*destroy)(uint8_t* base, uint32_t element)) {
  ResizeWith(
      ctx, base, vector, n, step_arg, size,
      [&](uint32_t data, uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to; ++i) construct(base, data + i * size);
      },
      [&](uint32_t data, uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to; ++i) destroy(base, data + i * size);
      });
}

void ResizeRecords(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t n, uint32_t step_arg,
                   uint32_t size, void (*construct)(kit::PPCContext& ctx, uint8_t* base, uint32_t element)) {
  ResizeWith(
      ctx, base, vector, n, step_arg, size,
      [&](uint32_t data, uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to; ++i) construct(ctx, base, data + i * size);
      },
      [](uint32_t, uint32_t, uint32_t) {});
}

namespace {

void ClearLayoutRefs(uint8_t* base, uint32_t data, uint32_t from, uint32_t to, const Layout& layout) {
  for (uint32_t i = from; i < to; ++i) {
    for (uint32_t r = 0; r < layout.ref_count; ++r) kit::StoreU32(base, data + i * layout.size + layout.refs[r], 0);
  }
}

// Releases the references of elements [from, to); the words keep their values.
void ReleaseLayoutRefs(kit::PPCContext& ctx, uint8_t* base, uint32_t data, uint32_t from, uint32_t to,
                       const Layout& layout) {
  for (uint32_t i = from; i < to; ++i) {
    for (uint32_t r = 0; r < layout.ref_count; ++r) {
      if (const uint32_t object = kit::LoadU32(base, data + i * layout.size + layout.refs[r])) {
        ReleaseRef(ctx, base, object);
      }
    }
  }
}

}  // namespace

void Resize(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t n, uint32_t step_arg, const Layout& layout) {
  ResizeWith(
      ctx, base, vector, n, step_arg, layout.size,
      [&](uint32_t data, uint32_t from, uint32_t to) { ClearLayoutRefs(base, data, from, to, layout); },
      [&](uint32_t data, uint32_t from, uint32_t to) { ReleaseLayoutRefs(ctx, base, data, from, to, layout); });
}

void Empty(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, const Layout& layout, bool free_storage) {
  const uint32_t data = kit::LoadU32(base, vector + V::kData);
  if (data != 0) ReleaseLayoutRefs(ctx, base, data, 0, kit::LoadU32(base, vector + V::kCount), layout);
  if (free_storage && data != 0) {
    kit::Call(ctx, base, Heap::Free_address, data);
    kit::StoreU32(base, vector + V::kData, 0);
    kit::StoreU32(base, vector + V::kCapacity, 0);
  }
  kit::StoreU32(base, vector + V::kCount, 0);
}

uint32_t EraseRange(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t index, uint32_t n,
                    const Layout& layout) {
  const uint32_t count = kit::LoadU32(base, vector + V::kCount);
  // A range reaching past the end is cut at the end.
  if (index >= count) return count;
  n = std::min(n, count - index);
  const uint32_t data = kit::LoadU32(base, vector + V::kData);
  ReleaseLayoutRefs(ctx, base, data, index, index + n, layout);
  const uint32_t tail = count - index - n;
  if (tail != 0) {
    std::memmove(kit::HostAddress(base, data + index * layout.size),
                 kit::HostAddress(base, data + (index + n) * layout.size), tail * layout.size);
  }
  kit::StoreU32(base, vector + V::kCount, count - n);
  return count - n;
}

}  // namespace refvector

KIT_GUEST_DEFINE(KeyedRefVector::Clear) {
  refvector::Empty(ctx, base, ctx.r3.u32, KeyedRefVector::kElementSize, KeyedRefVector::kElementRef, ctx.r4.u8 != 0);
}

KIT_GUEST_DEFINE(KeyedRefVector::RemoveRange) {
  const uint32_t vector = ctx.r3.u32;
  const uint32_t first = ctx.r4.u32;
  const uint32_t count = kit::LoadU32(base, vector + KeyedRefVector::kCount);
  // A range reaching past the end is cut at the end.
  if (first >= count) return;
  const uint32_t n = std::min(ctx.r5.u32, count - first);
  const uint32_t data = kit::LoadU32(base, vector + KeyedRefVector::kData);
  constexpr uint32_t size = KeyedRefVector::kElementSize;
  for (uint32_t i = first; i < first + n; ++i) ReleaseSlot(ctx, base, data + i * size + KeyedRefVector::kElementRef);
  const uint32_t tail = count - first - n;
  if (tail != 0) {
    std::memmove(kit::HostAddress(base, data + first * size), kit::HostAddress(base, data + (first + n) * size), tail * size);
  }
  kit::StoreU32(base, vector + KeyedRefVector::kCount, count - n);
}

KIT_GUEST_DEFINE(RefPtrVector::DestroyAndFree) {
  RunDeletingDestructor(ctx, base, RefPtrVector::Destruct_address);
}

KIT_GUEST_DEFINE(KeyedRefVector::Resize) {
  refvector::Resize(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, KeyedRefVector::kElementSize,
                    KeyedRefVector::kElementRef);
}

KIT_GUEST_DEFINE(KeyedRefVector::Reset) {
  refvector::Clear(ctx, base, ctx.r3.u32, KeyedRefVector::kElementSize, KeyedRefVector::kElementRef);
}

}  // namespace veskara::guest
