#include "app_loop/small_objects.h"

#include "engine_objects/class_accessors.h"
#include "engine_objects/managed_creators.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "heap/chunk_pool.h"
#include "managers/manager.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(BitmaskTable::Find) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t key = kit::LoadU32(base, ctx.r4.u32);
  const uint32_t count = kit::LoadU8(base, table + BitmaskTable::kEntryCount);
  const uint32_t entries = kit::LoadU32(base, table + BitmaskTable::kEntries);
  ctx.r3.u64 = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t word = kit::LoadU64(base, table + BitmaskTable::kMask + (i / 64) * 8);
    if (((word >> (i % 64)) & 1) == 0) continue;
    const uint32_t entry = entries + i * BitmaskTable::kEntrySize;
    if (kit::LoadU32(base, entry + BitmaskTable::kEntryKey) == key) {
      ctx.r3.u64 = entry;
      return;
    }
  }
}

namespace {

// The target of the self-relative offset held at `field`, or 0 when the offset is 0.
uint32_t FollowRelative(const uint8_t* base, uint32_t field) {
  const uint32_t offset = kit::LoadU32(base, field);
  return offset == 0 ? 0 : field + offset;
}

uint32_t ResolveRecord(const uint8_t* base, uint32_t record) {
  const uint32_t first = FollowRelative(base, record + RelativeRecord::kFirstLink);
  return first == 0 ? 0 : FollowRelative(base, first + RelativeRecord::kSecondLink);
}

uint32_t TableOf(const uint8_t* base, uint32_t object) {
  const uint32_t holder = kit::LoadU32(base, object + RelativeRecord::kHolder);
  return kit::LoadU32(base, holder + RelativeRecord::kHolderTable);
}

}  // namespace

KIT_GUEST_DEFINE(RelativeRecord::Resolve) { ctx.r3.u64 = ResolveRecord(base, ctx.r4.u32); }

KIT_GUEST_DEFINE(RelativeRecord::ResolveIndexed) {
  const uint32_t table = TableOf(base, ctx.r3.u32);
  const uint32_t index = kit::LoadU32(base, ctx.r4.u32 + RelativeRecord::kIndex);
  const uint32_t entry =
      table == 0 ? 0 : table + RelativeRecord::kTableEntries + index * RelativeRecord::kTableEntrySize;
  ctx.r3.u64 = entry == 0 ? 0 : ResolveRecord(base, entry);
}

KIT_GUEST_DEFINE(RelativeRecord::GetTableOfOwner) {
  const uint32_t owner = kit::LoadU32(base, ctx.r3.u32 + RelativeRecord::kIndexOwner);
  ctx.r3.u64 = owner == 0 ? 0 : TableOf(base, owner);
}

KIT_GUEST_DEFINE(FloatPair::GetRatio) {
  const uint32_t object = ctx.r3.u32;
  const double numerator = kit::LoadF32(base, object + FloatPair::kNumerator);
  const double denominator = kit::LoadF32(base, object + FloatPair::kDenominator);
  ctx.f1.f64 = kit::RoundToSingle(numerator / denominator);
}

// Both forwarders pass the registers on as they came, so an integer or a floating argument
// reaches the slot unchanged.
KIT_GUEST_DEFINE(Object::ForwardToSlot29) {
  kit::Call(ctx, base, kit::VirtualFunction(base, ctx.r3.u32, Object::kSlotGetMember));
}

KIT_GUEST_DEFINE(Object::ForwardToSlot30) {
  ctx.r5.u64 = 0;
  kit::Call(ctx, base, kit::VirtualFunction(base, ctx.r3.u32, Object::kSlotSetMember));
}

KIT_GUEST_DEFINE(SmallObject::Create) {
  CreateOnHeap(ctx, base, SmallObject::kSize, &ConstructManaged<SmallObject::kVtableAddress>);
}

KIT_GUEST_DEFINE(SmallObject::PoolCreate) {
  static constexpr PooledClass kPool{SmallObject::kPoolGuard, SmallObject::kPool, 8, ChunkPool48::Alloc_address,
                                     ChunkPool48::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructManaged<SmallObject::kVtableAddress>);
}

KIT_GUEST_DEFINE(SmallObjectManager::DestroyAndFree) {
  kit::StoreU32(base, ctx.r3.u32, SmallObjectManager::kVtableAddress);
  RunDeletingDestructor(ctx, base, Manager::Destruct_address);
}

using O = SmallObject;
using M = SmallObjectManager;
KIT_GUEST_BIND(O::GetType_address, &ReturnConstant<O::kTypeDescriptorAddress>, "SmallObject::GetType");
KIT_GUEST_BIND(O::GetClassRecord_address, &ReturnConstant<O::kClassInfoAddress>, "SmallObject::GetClassRecord");
KIT_GUEST_BIND(O::GetClassRecordHead_address, &ReturnWordAt<O::kClassInfoAddress>,
               "SmallObject::GetClassRecordHead");
KIT_GUEST_BIND(O::GetClassWord_address, &ReturnWordAt<O::kClassWordAddress>, "SmallObject::GetClassWord");
KIT_GUEST_BIND(M::GetType_address, &ReturnConstant<M::kTypeDescriptorAddress>, "SmallObjectManager::GetType");
KIT_GUEST_BIND(M::GetClassRecord_address, &ReturnConstant<M::kClassInfoAddress>,
               "SmallObjectManager::GetClassRecord");
KIT_GUEST_BIND(M::GetClassRecordHead_address, &ReturnWordAt<M::kClassInfoAddress>,
               "SmallObjectManager::GetClassRecordHead");
KIT_GUEST_BIND(M::GetClassWord_address, &ReturnWordAt<M::kClassWordAddress>, "SmallObjectManager::GetClassWord");

}  // namespace veskara::guest
