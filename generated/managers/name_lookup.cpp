#include "managers/name_lookup.h"

#include "lists/owned_arrays.h"
#include "strings/string.h"
#include "strings/string_array.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(LookupNameByHash) {
  const uint32_t key = ctx.r3.u32;
  const uint32_t index = NameTable::kIndexAddress;
  ctx.r3.u64 = NameTable::kDefaultText.Get(base);
  const uint32_t count = kit::LoadU32(base, index + PtrArray::kCount);
  if (key < NameTable::kFirstHash || count == 0) return;
  const uint32_t entries = kit::LoadU32(base, index + PtrArray::kData);
  int32_t lo = 0;
  int32_t hi = static_cast<int32_t>(count) - 1;
  while (lo <= hi) {
    const int32_t middle = lo + (hi - lo) / 2;
    const uint32_t entry = entries + static_cast<uint32_t>(middle) * NameTable::kEntrySize;
    const uint32_t hash = kit::LoadU32(base, entry + NameTable::kEntryHash);
    if (hash < key) {
      lo = middle + 1;
    } else if (hash > key) {
      hi = middle - 1;
    } else {
      const uint32_t chunk = kit::LoadU16(base, entry + NameTable::kEntryChunk);
      // The chunk table has 64 slots; an entry naming another is damaged and finds nothing.
      if (chunk >= 64) return;
      ctx.r3.u64 = kit::LoadU32(base, NameTable::kChunkTableAddress + 4 * chunk) +
                   kit::LoadU16(base, entry + NameTable::kEntryOffset);
      return;
    }
  }
}

KIT_GUEST_DEFINE(Array::AppendWide) {
  const uint32_t array = ctx.r3.u32;
  const uint32_t n = ctx.r4.u32;
  const uint32_t old = kit::LoadU32(base, array + PtrArray::kCount);
  const uint64_t needed = uint64_t(old) + n;
  if (kit::LoadU32(base, array + PtrArray::kCapacity) < needed) {
    if (needed <= 0x1FFFFFFF) kit::Call(ctx, base, Array::ReserveWide_address, array, static_cast<uint32_t>(needed));
    // Without the room the array stays as it was and the caller gets no element.
    if (kit::LoadU32(base, array + PtrArray::kCapacity) < needed) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  kit::StoreU32(base, array + PtrArray::kCount, kit::LoadU32(base, array + PtrArray::kCount) + n);
  ctx.r3.u64 = kit::LoadU32(base, array + PtrArray::kData) + old * Array::kWideElementSize;
}

KIT_GUEST_DEFINE(LoadNameFileOnce) {
  const uint32_t path = ctx.r3.u32;
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t lowered = frame.Local(0);
  kit::Call(ctx, base, String::ConstructFromCStr_address, lowered, path);
  kit::Call(ctx, base, String::ToLower_address, lowered);
  const uint32_t files = NameTable::kLoadedFilesAddress;
  const uint32_t count = kit::LoadU32(base, files + StringArray::kCount);
  bool loaded = false;
  for (uint32_t i = 0; i < count && !loaded; ++i) {
    loaded = kit::CallBool(ctx, base, String::Equals_address, kit::LoadU32(base, files + StringArray::kData) + 4 * i,
                           lowered);
  }
  if (!loaded) kit::Call(ctx, base, StringArray::Append_address, files, lowered);
  kit::Call(ctx, base, NameTable::Load_address, path, loaded ? 1u : 0u);
  kit::Call(ctx, base, String::Release_address, lowered);
}

}  // namespace veskara::guest
