// The trail-group manager: construction and destruction, members created through it, the
// member flag that scripts switch, its entry table; and the category-8 managed class.

#include "engine_objects/class_accessors.h"
#include "engine_objects/class_info.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_creators.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "managers/manager.h"
#include "resource_manager/ref_vector.h"
#include "script_glue/matrix_list_manager.h"
#include "script_glue/trail_group.h"
#include "script_glue/trail_group_entries.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using G = TrailGroupManager;

namespace {

void StoreManagerVtables(uint8_t* base, uint32_t manager) {
  StoreU32(base, manager, G::kVtableAddress);
  StoreU32(base, manager + G::kEntries, G::kEntriesVtableAddress);
}

void SetMemberFlag(kit::PPCContext& ctx, uint8_t* base, uint32_t object, bool on) {
  const uint32_t flags = LoadU32(base, object + EngineObject::kFlags);
  StoreU32(base, object + EngineObject::kFlags, on ? flags | G::kMemberFlag : flags & ~G::kMemberFlag);
  kit::Call(ctx, base, EngineObject::SyncHandleFlags_address, object);
}

}  // namespace

KIT_GUEST_DEFINE_CONSTRUCTOR(TrailGroupManager) {
  const uint32_t manager = ctx.r3.u32;
  kit::Call(ctx, base, Manager::Construct_address, manager, 0u);
  StoreManagerVtables(base, manager);
  for (uint32_t w = 4; w < RefPtrVector::kSize; w += 4) StoreU32(base, manager + G::kEntries + w, 0);
  kit::Call(ctx, base, EngineObject::SetName_address, manager, EngineObject::kNoHash, G::kNameAddress, 0u);
  kit::StoreU8(base, manager + G::kScriptFlag, 0);
  StoreU32(base, manager + G::kSerialCounter, G::kFirstSerial);
  const uint32_t flags = LoadU32(base, manager + EngineObject::kFlags);
  StoreU32(base, manager + EngineObject::kFlags, flags & ~G::kFlagsConstructorCleared);
  ctx.r3.u64 = manager;
}

KIT_GUEST_DEFINE_DESTRUCTOR(TrailGroupManager) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  StoreManagerVtables(base, manager);
  const uint32_t data = LoadU32(base, manager + G::kEntryData);
  if (data != 0) {
    kit::Call(ctx, base, Heap::Free_address, data);
    StoreU32(base, manager + G::kEntryData, 0);
  }
  kit::Call(ctx, base, Manager::Destruct_address, manager);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, manager);
  ctx.r3.u64 = manager;
}

KIT_GUEST_DEFINE(TrailGroupManager::CreateMember) {
  const auto [slot, manager, first, argument, second] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t object =
      kit::CallU32(ctx, base, ClassInfo::CreateInstance_address, manager, TrailGroup::kClassInfoAddress, argument);
  StoreU32(base, slot, 0);
  if (object != 0) {  // nothing made: the slot stays empty
    AddRef(base, object);
    kit::Call(ctx, base, ManagedObject::SetSource_address, object, manager);
    kit::CallVirtual(ctx, base, object, G::kSlotMemberInitialise, first, second, 0u);
    const uint32_t owner = kit::CallVirtualU32(ctx, base, manager, EngineObject::kSlotManager);
    kit::Call(ctx, base, Manager::AppendMember_address, owner, object);
    kit::CallVirtual(ctx, base, object, G::kSlotMemberStart);
    StoreU32(base, slot, object);
    AddRef(base, object);
    ReleaseRef(ctx, base, object);
  }
  ctx.r3.u64 = slot;
}

KIT_GUEST_DEFINE(TrailGroupManager::ApplyMemberFlags) {
  const uint32_t records = ctx.r4.u32;
  const uint32_t apply = ctx.r5.u32;
  if (kit::LoadU8(base, apply) != 0) {
    const bool on = kit::LoadU8(base, G::kAddress + G::kScriptFlag) != 0;
    for (uint32_t member = LoadU32(base, G::kAddress + Manager::kFirstMember); member != 0;
         member = LoadU32(base, member + Manager::kMemberNext)) {
      SetMemberFlag(ctx, base, member, on);
    }
  }
  const uint32_t count = LoadU32(base, records + G::kRecordListCount);
  const uint32_t data = LoadU32(base, records + G::kRecordListData);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t group = trail_entries::GroupAt(base, LoadU32(base, data + G::kRecordSize * i));
    if (group != 0) SetMemberFlag(ctx, base, group, true);  // an emptied entry has no group to mark
  }
}

KIT_GUEST_DEFINE(TrailGroupManager::ClearEntry) {
  trail_entries::ClearGroup(base, LoadU32(base, ctx.r3.u32 + TrailGroup::kSlot));
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE(TrailGroupEntryVector::Resize) {
  // New entries are not prepared: the caller writes all three words.
  refvector::ResizeRecords(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, G::kEntrySize,
                           [](uint8_t*, uint32_t) {});
}

KIT_GUEST_DEFINE(TrailGroupManager::RegisterGroup) {
  const auto [manager, group, key] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t serial = LoadU32(base, group + TrailGroup::kSerial);
  const uint32_t count = LoadU32(base, manager + G::kEntryCount);
  const uint32_t data = LoadU32(base, manager + G::kEntryData);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry = data + G::kEntrySize * i;
    if (LoadU32(base, entry + G::kEntryKey) == key && LoadU32(base, entry + G::kEntrySerial) == serial) {
      StoreU32(base, entry + G::kEntryGroup, group);
      ctx.r3.u64 = i;
      return;
    }
  }
  kit::Call(ctx, base, TrailGroupEntryVector::Resize_address, manager + G::kEntries, count + 1, 0xFFFFFFFFu);
  if (LoadU32(base, manager + G::kEntryCount) != count + 1) {
    ctx.r3.u64 = TrailGroup::kNoEntry;  // the table could not grow: the group stays unregistered
    return;
  }
  const uint32_t entry = LoadU32(base, manager + G::kEntryData) + G::kEntrySize * count;
  StoreU32(base, entry + G::kEntryKey, key);
  StoreU32(base, entry + G::kEntrySerial, serial);
  StoreU32(base, entry + G::kEntryGroup, group);
  ctx.r3.u64 = count;
}

KIT_GUEST_DEFINE(Category8Object::Create) {
  CreateOnHeap(ctx, base, ManagedObject::kSize, &ConstructManaged<Category8Object::kVtableAddress>);
}

KIT_GUEST_DEFINE(Category8Object::DeletingDestructor) {
  StoreU32(base, ctx.r3.u32, Category8Object::kVtableAddress);
  RunDeletingDestructor(ctx, base, ManagedObject::Destruct_address);
}

VESKARA_BIND_CLASS_RECORDS(TrailGroupManager);
VESKARA_BIND_CLASS_RECORDS(Category8Object);
VESKARA_BIND_CLASS_RECORDS(TrailGroup);

}  // namespace veskara::guest
