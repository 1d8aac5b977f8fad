#include "strings/string_array.h"

#include <algorithm>

#include "heap/heap.h"
#include "strings/string.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

int32_t LoadS(const uint8_t* base, uint32_t array, uint32_t field) {
  return kit::LoadS32(base, array + field);
}
void StoreS(uint8_t* base, uint32_t array, uint32_t field, int32_t value) {
  kit::StoreU32(base, array + field, static_cast<uint32_t>(value));
}

void NullElements(uint8_t* base, uint32_t data, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) kit::StoreU32(base, data + 4 * i, 0);
}

void DestroyRange(kit::PPCContext& ctx, uint8_t* base, uint32_t data, int32_t from, int32_t to) {
  if (to > from) kit::Call(ctx, base, StringArray::DestroyElements_address, data + 4 * from, to - from);
}

}  // namespace

static void ArrayInitImpl(kit::PPCContext& ctx, uint8_t* base) {
  const auto [array, initial, step] = kit::Args<uint32_t, int32_t, int32_t>(ctx, base);
  StoreS(base, array, StringArray::kCapacity, 0);
  StoreS(base, array, StringArray::kCount, 0);
  StoreS(base, array, StringArray::kData, 0);
  StoreS(base, array, StringArray::kGrowthStep,
         step < static_cast<int32_t>(StringArray::kDefaultGrowthStep)
             ? static_cast<int32_t>(StringArray::kDefaultGrowthStep)
             : step);
  if (initial > 0) kit::Call(ctx, base, StringArray::SetSize_address, array, initial, -1);
}
void StringArray::Init(kit::PPCContext& ctx, uint8_t* base) { ArrayInitImpl(ctx, base); }
KIT_GUEST_BIND(StringArray::Init_address, &StringArray::Init, "Array::Init");

static void ArrayDestroyImpl(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t array = ctx.r3.u32;
  const uint32_t data = kit::LoadU32(base, array + StringArray::kData);
  if (data != 0) {
    DestroyRange(ctx, base, data, 0, LoadS(base, array, StringArray::kCount));
    kit::Call(ctx, base, Heap::Free_address, data);
  }
  StoreS(base, array, StringArray::kData, 0);
  StoreS(base, array, StringArray::kCapacity, 0);
  StoreS(base, array, StringArray::kCount, 0);
}
void StringArray::Destroy(kit::PPCContext& ctx, uint8_t* base) { ArrayDestroyImpl(ctx, base); }
KIT_GUEST_BIND(StringArray::Destroy_address, &StringArray::Destroy, "Array::Destroy");

KIT_GUEST_DEFINE(StringArray::DestroyElements) {
  const uint32_t first = ctx.r3.u32;
  const int32_t n = ctx.r4.s32;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t element = first + 4 * i;
    text::DropShare(ctx, base, kit::LoadU32(base, element));
    kit::StoreU32(base, element, 0);
  }
}

KIT_GUEST_DEFINE(StringArray::SetSize) {
  const auto [array, n, step] = kit::Args<uint32_t, int32_t, int32_t>(ctx, base);
  if (step != -1) StoreS(base, array, StringArray::kGrowthStep, step);
  const int32_t count = LoadS(base, array, StringArray::kCount);
  const int32_t capacity = LoadS(base, array, StringArray::kCapacity);
  const uint32_t data = kit::LoadU32(base, array + StringArray::kData);
  if (n <= 0) {
    if (data != 0) {
      DestroyRange(ctx, base, data, 0, count);
      kit::Call(ctx, base, Heap::Free_address, data);
    }
    StoreS(base, array, StringArray::kData, 0);
    StoreS(base, array, StringArray::kCapacity, 0);
    StoreS(base, array, StringArray::kCount, 0);
    return;
  }
  if (data == 0) {
    const uint32_t fresh = kit::CallU32(ctx, base, Heap::Alloc_address, uint32_t(n) * 4, 0u);
    if (fresh == 0) return;  // the array stays empty
    NullElements(base, fresh, 0, n);
    StoreS(base, array, StringArray::kData, static_cast<int32_t>(fresh));
    StoreS(base, array, StringArray::kCapacity, n);
    StoreS(base, array, StringArray::kCount, n);
    return;
  }
  if (n <= capacity) {
    if (n > count) NullElements(base, data, count, n);
    if (n < count) DestroyRange(ctx, base, data, n, count);
    StoreS(base, array, StringArray::kCount, n);
    return;
  }
  int32_t growth = LoadS(base, array, StringArray::kGrowthStep);
  if (growth == 0) growth = std::clamp(count / 8, 4, 1024);
  const int32_t new_capacity = std::max(n, capacity + growth);
  const uint32_t grown = kit::CallU32(ctx, base, Heap::Realloc_address, data, uint32_t(new_capacity) * 4);
  if (grown == 0) return;  // the old storage is kept as it was
  NullElements(base, grown, count, n);
  StoreS(base, array, StringArray::kData, static_cast<int32_t>(grown));
  StoreS(base, array, StringArray::kCapacity, new_capacity);
  StoreS(base, array, StringArray::kCount, n);
}

namespace {

// Grows the array by one element and shares the string into it; -1 when it could not grow.
int32_t AppendShared(kit::PPCContext& ctx, uint8_t* base, uint32_t array, uint32_t slot) {
  const int32_t count = LoadS(base, array, StringArray::kCount);
  kit::Call(ctx, base, StringArray::SetSize_address, array, count + 1, -1);
  if (LoadS(base, array, StringArray::kCount) != count + 1) return -1;
  const uint32_t element = kit::LoadU32(base, array + StringArray::kData) + 4 * count;
  kit::Call(ctx, base, String::AssignShared_address, element, slot);
  return count;
}

}  // namespace

KIT_GUEST_DEFINE(StringArray::Append) {
  ctx.r3.s64 = AppendShared(ctx, base, ctx.r3.u32, ctx.r4.u32);
}

KIT_GUEST_DEFINE(StringArray::AppendTokens) {
  const uint32_t source = text::Text(base, ctx.r3.u32);
  const uint32_t array = ctx.r4.u32;
  const uint32_t delimiters = text::Text(base, ctx.r5.u32);
  const bool keep_empty = ctx.r6.u8 != 0;
  const int32_t before = LoadS(base, array, StringArray::kCount);
  kit::GuestFrame frame(ctx, base, StringArray::kTokenBufferSize + 8);
  const uint32_t buffer = frame.Local(0);
  const uint32_t token = frame.Local(StringArray::kTokenBufferSize);
  text::WalkTokens(base, source, delimiters, keep_empty, [&](uint32_t start, uint32_t end) {
    const uint32_t length = std::min(end - start, StringArray::kTokenBufferSize - 1);
    for (uint32_t i = 0; i < length; ++i) kit::StoreU8(base, buffer + i, kit::LoadU8(base, start + i));
    kit::StoreU8(base, buffer + length, 0);
    kit::Call(ctx, base, String::ConstructFromCStr_address, token, buffer);
    AppendShared(ctx, base, array, token);
    kit::Call(ctx, base, String::Release_address, token);
    return true;
  });
  ctx.r3.s64 = LoadS(base, array, StringArray::kCount) - before;
}

}  // namespace veskara::guest
