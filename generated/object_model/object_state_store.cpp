// The object state store of a progress record and its table of recorded triples.

#include <algorithm>

#include "engine_objects/ref_counting.h"
#include "object_model/checked_cast.h"
#include "object_model/game_managers.h"
#include "object_model/progress_record.h"
#include "veskara_pch.h"
#include "world_queries/world_queries.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using S = ObjectStateStore;
using R = ProgressRecord;

namespace {

uint32_t Rounded(uint32_t size) { return (size + S::kAlignment - 1) & ~(S::kAlignment - 1); }

uint32_t Entry(uint32_t store, uint32_t i) { return store + S::kEntryBytes * i; }

}  // namespace

KIT_GUEST_DEFINE(ObjectStateStore::Add) {
  const auto [store, key, data, size] = kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t used = LoadU32(base, store + S::kUsed);
  const uint32_t count = LoadU32(base, store + S::kCount);
  const uint64_t needed = static_cast<uint64_t>(used) + size;  // a huge size never wraps into room
  const uint32_t peak = LoadU32(base, store + S::kPeak);
  if (needed < S::kDataCapacity && count < S::kMaxEntries) {
    kit::Call(ctx, base, Crt::Memcpy_address, store + S::kData + used, data, size);
    const uint32_t entry = Entry(store, count);
    StoreU32(base, entry + S::kEntryKey, key);
    StoreU32(base, entry + S::kEntrySize, size);
    StoreU32(base, entry + S::kEntryOffset, used);
    const uint32_t now = used + Rounded(size);
    StoreU32(base, store + S::kUsed, now);
    StoreU32(base, store + S::kPeak, std::max(peak, now));
    StoreU32(base, store + S::kCount, count + 1);
  } else {
    StoreU32(base, store + S::kPeak, static_cast<uint32_t>(std::max<uint64_t>(peak, std::min<uint64_t>(needed, 0xFFFFFFFF))));
  }
}

KIT_GUEST_DEFINE(ObjectStateStore::Remove) {
  const uint32_t store = ctx.r3.u32;
  const uint32_t index = ctx.r4.u32;
  const uint32_t count = LoadU32(base, store + S::kCount);
  uint32_t used = LoadU32(base, store + S::kUsed);
  if (index >= count) {  // no such entry: nothing moves
    ctx.r3.u64 = used;
    return;
  }
  const uint32_t offset = LoadU32(base, Entry(store, index) + S::kEntryOffset);
  const uint32_t d = Rounded(LoadU32(base, Entry(store, index) + S::kEntrySize));
  if (index + 1 < count) {
    kit::Call(ctx, base, Crt::Memmove_address, store + S::kData + offset, store + S::kData + offset + d,
              used - offset - d);
    for (uint32_t j = index + 1; j < count; ++j) {
      const uint32_t from = Entry(store, j);
      const uint32_t to = Entry(store, j - 1);
      StoreU32(base, to + S::kEntryKey, LoadU32(base, from + S::kEntryKey));
      StoreU32(base, to + S::kEntrySize, LoadU32(base, from + S::kEntrySize));
      StoreU32(base, to + S::kEntryOffset, LoadU32(base, from + S::kEntryOffset) - d);
    }
  }
  used -= d;
  StoreU32(base, store + S::kCount, count - 1);
  StoreU32(base, store + S::kUsed, used);
  ctx.r3.u64 = used;
}

KIT_GUEST_DEFINE(ProgressManager::AddTriple) {
  const auto [manager, first, second, third] = kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t record = manager + ProgressManager::kCurrent;
  const uint32_t count = LoadU32(base, record + R::kTripleCount);
  for (uint32_t i = 0; i < count && i < R::kMaxTriples; ++i) {
    const uint32_t entry = record + R::kTriples + R::kTripleSize * i;
    if (LoadU32(base, entry) == first && LoadU32(base, entry + 4) == second && LoadU32(base, entry + 8) == third) return;
  }
  if (count >= R::kMaxTriples) return;  // full
  const uint32_t entry = record + R::kTriples + R::kTripleSize * count;
  StoreU32(base, entry, first);
  StoreU32(base, entry + 4, second);
  StoreU32(base, entry + 8, third);
  StoreU32(base, record + R::kTripleCount, count + 1);

  const uint32_t player = PlayerEntity::kCurrent.Get(base);
  if (player == 0) return;
  AddRef(base, player);
  const uint32_t controller =
      kit::CallU32(ctx, base, CastToComponent_address, LoadU32(base, player + ProgressManager::kEntityController));
  if (controller != 0) {
    kit::StoreU8(base, controller + ProgressManager::kControllerTripleByte, ProgressManager::kControllerTripleValue);
  }
  ReleaseRef(ctx, base, player);
}

KIT_GUEST_DEFINE(ProgressManager::RemoveTriple) {
  const uint32_t record = ctx.r3.u32 + ProgressManager::kCurrent;
  const uint32_t third = ctx.r4.u32;
  const uint32_t count = std::min(LoadU32(base, record + R::kTripleCount), R::kMaxTriples);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = record + R::kTriples + R::kTripleSize * i;
    if (LoadU32(base, entry + 8) != third) continue;
    kit::Call(ctx, base, Crt::Memmove_address, entry, entry + R::kTripleSize, (count - i - 1) * R::kTripleSize);
    StoreU32(base, record + R::kTripleCount, count - 1);
    return;
  }
}

}  // namespace veskara::guest
