// The object model's shared containers: pointer arrays that append, add once and resize, the
// paged array of 84-byte elements, the element-constructor loop, self-relative links and the
// reset of a score book.

#include "object_model/containers.h"

#include "heap/heap.h"
#include "lists/owned_arrays.h"
#include "managers/handle_table.h"
#include "object_model/score_book.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;

KIT_GUEST_DEFINE(PtrArray::AppendFill) {
  const auto [array, value, n] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t count = LoadU32(base, array + PtrArray::kCount);
  if (!EnsurePtrArrayRoom(ctx, base, array, count + n)) {
    ctx.r3.s64 = -1;  // no room: the array stays as it was
    return;
  }
  const uint32_t data = LoadU32(base, array + PtrArray::kData);
  for (uint32_t i = 0; i < n; ++i) StoreU32(base, data + 4 * (count + i), value);
  StoreU32(base, array + PtrArray::kCount, count + n);
  ctx.r3.u64 = count;
}

KIT_GUEST_DEFINE(PtrArray::AddUnique) {
  const uint32_t array = ctx.r3.u32;
  const uint32_t value = ctx.r4.u32;
  const uint32_t count = LoadU32(base, array + PtrArray::kCount);
  const uint32_t data = LoadU32(base, array + PtrArray::kData);
  for (uint32_t i = 0; i < count; ++i) {
    if (LoadU32(base, data + 4 * i) == value) {
      ctx.r3.u64 = i;
      return;
    }
  }
  if (!EnsurePtrArrayRoom(ctx, base, array, count + 1)) {
    ctx.r3.s64 = -1;
    return;
  }
  StoreU32(base, LoadU32(base, array + PtrArray::kData) + 4 * count, value);
  StoreU32(base, array + PtrArray::kCount, count + 1);
  ctx.r3.u64 = count;
}

KIT_GUEST_DEFINE(PtrArray::Resize) {
  const auto [array, n, step] = kit::Args<uint32_t, uint32_t, int32_t>(ctx, base);
  if (step != -1) StoreU32(base, array + PtrArray::kGrowthStep, static_cast<uint32_t>(step));
  const uint32_t capacity = LoadU32(base, array + PtrArray::kCapacity);
  const uint32_t count = LoadU32(base, array + PtrArray::kCount);
  if (n == 0) {
    const uint32_t data = LoadU32(base, array + PtrArray::kData);
    if (data != 0) kit::Call(ctx, base, Heap::Free_address, data);
    StoreU32(base, array + PtrArray::kData, 0);
    StoreU32(base, array + PtrArray::kCapacity, 0);
  } else if (n > capacity) {
    // An array that could not grow keeps its count: the new elements would lie past its storage.
    if (!EnsurePtrArrayRoom(ctx, base, array, n)) return;
  } else if (n < count) {
    ResizeArrayStorage(ctx, base, array, n, 4);  // shrinks to exactly n elements
  }
  StoreU32(base, array + PtrArray::kCount, n);
}

KIT_GUEST_DEFINE(PagedArray84::Add) {
  using P = PagedArray84;
  const uint32_t paged = ctx.r3.u32;
  const uint32_t per_page = LoadU32(base, paged + P::kPerPage);
  const uint32_t count = LoadU32(base, paged + P::kCount);
  if (per_page == 0) {
    ctx.r3.u64 = 0;  // no page could hold an element
    return;
  }
  const uint32_t pages = paged + P::kPages;
  const uint32_t page = count / per_page;
  const uint32_t index = count - page * per_page;
  const uint32_t page_count = LoadU32(base, pages + PtrArray::kCount);
  uint32_t element = 0;
  if (page == page_count) {
    const uint64_t bytes = uint64_t{per_page} * P::kElementSize;
    const uint32_t block =
        bytes > 0xFFFFFFF0u ? 0 : kit::CallU32(ctx, base, Heap::Alloc_address, static_cast<uint32_t>(bytes), 0u);
    if (block == 0) {
      ctx.r3.u64 = 0;  // the array stays as it was
      return;
    }
    if (!EnsurePtrArrayRoom(ctx, base, pages, page_count + 1)) {
      kit::Call(ctx, base, Heap::Free_address, block);
      ctx.r3.u64 = 0;
      return;
    }
    StoreU32(base, LoadU32(base, pages + PtrArray::kData) + 4 * page_count, block);
    StoreU32(base, pages + PtrArray::kCount, page_count + 1);
    element = block;
  } else {
    element = LoadU32(base, LoadU32(base, pages + PtrArray::kData) + 4 * page) + index * P::kElementSize;
  }
  StoreU32(base, paged + P::kCount, count + 1);
  StoreU32(base, element + P::kElementLastWord, 0);
  ctx.r3.u64 = element;
}

KIT_GUEST_DEFINE(ConstructArrayElements) {
  const auto [first, size, count, function] = kit::Args<uint32_t, uint32_t, int32_t, uint32_t>(ctx, base);
  for (int32_t k = 0; k < count; ++k) kit::Call(ctx, base, function, first + static_cast<uint32_t>(k) * size);
}

KIT_GUEST_DEFINE(OffsetLink::Target) {
  const uint32_t word = ctx.r3.u32 + OffsetLink::kOffset;
  const uint32_t offset = LoadU32(base, word);
  ctx.r3.u64 = offset == 0 ? 0 : static_cast<uint32_t>(word + offset);
}

namespace {
uint8_t LinkedPartByte(const uint8_t* base, uint32_t object, uint32_t field) {
  return kit::LoadU8(base, object + LoadU32(base, object + OffsetLink::kObjectOffset) + field);
}
}  // namespace

KIT_GUEST_DEFINE(OffsetLink::ByteAt156) { ctx.r3.u64 = LinkedPartByte(base, ctx.r3.u32, OffsetLink::kByte156); }
KIT_GUEST_DEFINE(OffsetLink::ByteAt158) { ctx.r3.u64 = LinkedPartByte(base, ctx.r3.u32, OffsetLink::kByte158); }

KIT_GUEST_DEFINE(ScoreBook::Clear) {
  const uint32_t book = ctx.r3.u32;
  const uint32_t guard = ScoreBook::kEmptyRecordGuard.Get(base);
  if ((guard & ScoreBook::kGuardFilled) == 0) {
    ScoreBook::kEmptyRecordGuard.Set(base, guard | ScoreBook::kGuardFilled);
    for (uint32_t w = 0; w < ScoreBook::kRecordSize; w += 4) StoreU32(base, ScoreBook::kEmptyRecordAddress + w, 0);
  }
  for (uint32_t i = 0; i < ScoreBook::kRecords; ++i) {
    kit::Call(ctx, base, Crt::Memcpy_address, book + i * ScoreBook::kRecordSize, ScoreBook::kEmptyRecordAddress,
              ScoreBook::kRecordSize);
  }
}

}  // namespace veskara::guest
