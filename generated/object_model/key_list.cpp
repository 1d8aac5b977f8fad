// Key lists: clearing, copying and handing every entry to the asset registry; and the
// destruction of the registered entry list.

#include "object_model/key_list.h"

#include "asset_registry/asset_registry.h"
#include "engine_objects/class_accessors.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "resource_manager/ref_vector.h"
#include "veskara_pch.h"
#include "world_queries/world_queries.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using K = KeyList;

namespace {
void FreeData(kit::PPCContext& ctx, uint8_t* base, uint32_t slot) {
  const uint32_t data = LoadU32(base, slot);
  if (data != 0) kit::Call(ctx, base, Heap::Free_address, data);
  StoreU32(base, slot, 0);
}
}  // namespace

KIT_GUEST_DEFINE(KeyList::Resize) {
  // A new entry: the key all ones and both flags clear; its last two bytes stay as they were.
  refvector::ResizeRecords(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, KeyList::kEntrySize,
                           [](uint8_t* b, uint32_t entry) {
                             kit::StoreU64(b, entry + KeyList::kEntryKey, ~uint64_t{0});
                             kit::StoreU8(b, entry + KeyList::kEntryFlagA, 0);
                             kit::StoreU8(b, entry + KeyList::kEntryFlagB, 0);
                           });
}

KIT_GUEST_DEFINE_DESTRUCTOR(KeyList) {
  const uint32_t list = ctx.r3.u32;
  StoreU32(base, list, K::kVtableAddress);
  FreeData(ctx, base, list + K::kData);
  ctx.r3.u64 = list;
}

KIT_GUEST_DEFINE(KeyList::Clear) {
  const uint32_t list = ctx.r3.u32;
  StoreU32(base, list + K::kWord24, 0);
  StoreU32(base, list + K::kApplyCount, 0);
  FreeData(ctx, base, list + K::kData);
  StoreU32(base, list + K::kCapacity, 0);
  StoreU32(base, list + K::kCount, 0);
}

KIT_GUEST_DEFINE(KeyList::CopyFrom) {
  const uint32_t destination = ctx.r3.u32;
  const uint32_t source = ctx.r4.u32;
  if (destination == source) return;
  const uint32_t count = LoadU32(base, source + K::kCount);
  kit::Call(ctx, base, K::Resize_address, destination, count, -1);
  // A destination that could not take the entries gets none of them.
  if (LoadU32(base, destination + K::kCount) != count || LoadU32(base, destination + K::kCapacity) < count) return;
  const uint32_t from = LoadU32(base, source + K::kData);
  const uint32_t to = LoadU32(base, destination + K::kData);
  for (uint32_t w = 0; w < count * K::kEntrySize; w += 4) StoreU32(base, to + w, LoadU32(base, from + w));
}

KIT_GUEST_DEFINE(KeyList::ApplyTo) {
  const uint32_t target = ctx.r3.u32;
  const uint32_t list = ctx.r4.u32;
  // The number is read again after every call: the target may be the list itself.
  for (int32_t i = 0; i < kit::LoadS32(base, list + K::kApplyCount); ++i) {
    uint32_t entry;
    if (static_cast<uint32_t>(i) < LoadU32(base, list + K::kCount)) {
      entry = LoadU32(base, list + K::kData) + static_cast<uint32_t>(i) * K::kEntrySize;
    } else {
      const uint32_t guard = K::kDefaultEntryGuard.Get(base);
      if ((guard & K::kGuardFilled) == 0) {
        K::kDefaultEntryGuard.Set(base, guard | K::kGuardFilled);
        kit::StoreU64(base, K::kDefaultEntryAddress + K::kEntryKey, ~uint64_t{0});
        kit::StoreU8(base, K::kDefaultEntryAddress + K::kEntryFlagA, 0);
        kit::StoreU8(base, K::kDefaultEntryAddress + K::kEntryFlagB, 0);
      }
      entry = K::kDefaultEntryAddress;
    }
    kit::Call(ctx, base, RequestResourceByKey_address, target, kit::LoadU64(base, entry + K::kEntryKey),
              kit::LoadU8(base, entry + K::kEntryFlagA), kit::LoadU8(base, entry + K::kEntryFlagB));
  }
}

KIT_GUEST_DEFINE_DESTRUCTOR(RegisteredEntryList) {
  using R = RegisteredEntryList;
  const uint32_t list = ctx.r3.u32;
  StoreU32(base, list, R::kVtableAddress);
  if (LoadU32(base, list + R::kFlags) & R::kRegistered) kit::Call(ctx, base, WorldQueryList::Unregister_address, list);
  FreeData(ctx, base, list + R::kData);
  StoreU32(base, list + R::kWord16, 0);
  StoreU32(base, list + R::kCount, 0);
  ctx.r3.u64 = list;
}

KIT_GUEST_DEFINE(RegisteredEntryList::Destroy) {
  RunDeletingDestructor(ctx, base, RegisteredEntryList::Destruct_address);
}

KIT_GUEST_BIND(RegisteredEntryList::GetType_address, &ReturnConstant<RegisteredEntryList::kTypeDescriptorAddress>,
               "RegisteredEntryList::GetType");

}  // namespace veskara::guest
