#include "managers/resource.h"

#include "async_requests/async_requests.h"
#include "app_loop/object_by_id.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "lists/owned_arrays.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "resource_manager/resource_manager.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using D = DataBlockObject;
using Rec = DependencyRecord;

uint8_t State(const uint8_t* base, uint32_t resource) { return kit::LoadU8(base, resource + D::kStatus); }
uint32_t Data(const uint8_t* base, uint32_t resource) { return kit::LoadU32(base, resource + Resource::kLoadedData); }
uint32_t Table(const uint8_t* base, uint32_t resource) { return kit::LoadU32(base, resource + Resource::kDependencies); }

// The loaded data's parent resource is still loading.
bool ParentLoading(const uint8_t* base, uint32_t data) {
  const uint32_t parent = kit::LoadU32(base, data + LoadedData::kParent);
  return parent != 0 && State(base, parent) == Resource::kLoading;
}

uint32_t RecordCount(const uint8_t* base, uint32_t table) {
  return table ? kit::LoadU32(base, table + PtrArray::kCount) : 0;
}
uint32_t RecordAt(const uint8_t* base, uint32_t table, uint32_t i) {
  return kit::LoadU32(base, kit::LoadU32(base, table + PtrArray::kData) + 4 * i);
}

uint32_t FindRecord(const uint8_t* base, uint32_t table, uint32_t key) {
  for (uint32_t i = 0; i < RecordCount(base, table); ++i) {
    const uint32_t record = RecordAt(base, table, i);
    if (record != 0 && kit::LoadU32(base, record + EngineObject::kHash) == key) return record;
  }
  return 0;
}

uint32_t EnsureTable(kit::PPCContext& ctx, uint8_t* base, uint32_t resource) {
  if (const uint32_t table = Table(base, resource)) return table;
  const uint32_t table = kit::CallU32(ctx, base, Heap::Alloc_address, PtrArray::kSize, 0u);
  if (table == 0) return 0;
  kit::StoreU32(base, table + PtrArray::kCapacity, 0);
  kit::StoreU32(base, table + PtrArray::kGrowthStep, 4);
  kit::StoreU32(base, table + PtrArray::kCount, 0);
  kit::StoreU32(base, table + PtrArray::kData, 0);
  kit::StoreU32(base, resource + Resource::kDependencies, table);
  return table;
}

// Makes a record for the key in the wanted state and appends it; false when the heap cannot
// hold the record or the table's growth (nothing is appended then).
bool AppendRecord(kit::PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t key) {
  const uint32_t count = kit::LoadU32(base, table + PtrArray::kCount);
  if (count >= kit::LoadU32(base, table + PtrArray::kCapacity)) {
    kit::Call(ctx, base, PtrArrayOps::Grow_address, table, count + 1);
    if (count >= kit::LoadU32(base, table + PtrArray::kCapacity)) return false;
  }
  const uint32_t record = kit::CallU32(ctx, base, Heap::Alloc_address, Rec::kSize, 0u);
  if (record == 0) return false;
  kit::Call(ctx, base, EngineObject::Construct_address, record);
  kit::StoreU32(base, record, Rec::kVtableAddress);
  kit::StoreU32(base, record + Rec::kReference, 0);
  kit::StoreU8(base, record + Rec::kState, Rec::kWanted);
  kit::CallVirtual(ctx, base, record, Rec::kSlotSetName, key, Rec::kNameAddress, 0u);
  kit::StoreU32(base, kit::LoadU32(base, table + PtrArray::kData) + 4 * count, record);
  kit::StoreU32(base, table + PtrArray::kCount, count + 1);
  return true;
}

// Arms the record of a key (re-arming a released one) or adds it; false when it cannot be had.
bool WantKey(kit::PPCContext& ctx, uint8_t* base, uint32_t resource, uint32_t key) {
  const uint32_t table = EnsureTable(ctx, base, resource);
  if (table == 0) return false;
  if (const uint32_t record = FindRecord(base, table, key)) {
    if (kit::LoadU8(base, record + Rec::kState) == Rec::kReleased) kit::StoreU8(base, record + Rec::kState, Rec::kWanted);
    return true;
  }
  return AppendRecord(ctx, base, table, key);
}

// The resource's state as a user sees it (GetState with records skipped).
uint8_t UsableState(kit::PPCContext& ctx, uint8_t* base, uint32_t resource) {
  const uint32_t data = Data(base, resource);
  if (data == 0) return State(base, resource);
  if (ParentLoading(base, data)) return Resource::kLoading;
  return static_cast<uint8_t>(kit::CallU32(ctx, base, Resource::ComputeState_address, resource, 0u));
}

void WaitFor(kit::PPCContext& ctx, uint8_t* base, uint32_t resource) {
  const uint32_t record = kit::LoadU32(base, resource + D::kRecord);
  if (record != 0) kit::Call(ctx, base, ResourceManager::WaitForRequest_address, ResourceManager::kAddress, record);
}

}  // namespace

KIT_GUEST_DEFINE(Resource::Create) {
  const uint32_t resource = kit::CallU32(ctx, base, Heap::Alloc_address, Resource::kSize, 0u);
  if (resource != 0) {
    kit::Call(ctx, base, D::Construct_address, resource);
    kit::StoreU32(base, resource, Resource::kVtableAddress);
    kit::StoreU32(base, resource + Resource::kDependencies, 0);
    kit::StoreU32(base, resource + Resource::kLoadedData, 0);
    kit::StoreU8(base, resource + Resource::kMoved, 0);
  }
  ctx.r3.u64 = resource;
}

KIT_GUEST_DEFINE(Resource::GetType) { ctx.r3.u64 = Resource::kTypeDescriptorAddress; }
KIT_GUEST_DEFINE(Resource::GetClassInfo) { ctx.r3.u64 = Resource::kClassInfoAddress; }
KIT_GUEST_DEFINE(Resource::GetClassStatic) { ctx.r3.u64 = Resource::kClassStatic.Get(base); }
KIT_GUEST_DEFINE(Resource::GetClassInfoWord) { ctx.r3.u64 = kit::LoadU32(base, Resource::kClassInfoAddress); }

KIT_GUEST_DEFINE(Resource::IsReady) {
  const uint32_t resource = ctx.r3.u32;
  const uint32_t data = Data(base, resource);
  if (data == 0) {
    ctx.r3.u64 = State(base, resource) == Resource::kReady;
  } else if (ParentLoading(base, data)) {
    ctx.r3.u64 = 0;
  } else {
    ctx.r3.u64 = kit::CallU32(ctx, base, Resource::ComputeState_address, resource, 0u) == Resource::kReady;
  }
}

KIT_GUEST_DEFINE(Resource::GetState) {
  const uint32_t resource = ctx.r3.u32;
  const bool skip = ctx.r4.u8 != 0;
  const uint32_t data = Data(base, resource);
  if (data == 0) {
    ctx.r3.u64 = State(base, resource);
  } else if (ParentLoading(base, data)) {
    ctx.r3.u64 = Resource::kLoading;
  } else {
    ctx.r3.u64 = skip ? Resource::kReady : kit::CallU32(ctx, base, Resource::ComputeState_address, resource, 0u);
  }
}

KIT_GUEST_DEFINE(Resource::ComputeState) {
  const uint32_t resource = ctx.r3.u32;
  const uint32_t record = FindRecord(base, Table(base, resource), ctx.r4.u32);
  if (record == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t state = kit::CallU32(ctx, base, Resource::DependencyState_address, resource, record);
  ctx.r3.u64 = (state == Rec::kRequested || state == Rec::kWanted) ? Rec::kRequested : state;
}

KIT_GUEST_DEFINE(Resource::DependencyState) {
  const uint32_t resource = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  const uint8_t stored = kit::LoadU8(base, record + Rec::kState);
  const uint32_t data = Data(base, resource);
  if (stored == Rec::kReleased || stored == Rec::kReady) {
    ctx.r3.u64 = stored;
    return;
  }
  if (data == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t answer =
      kit::CallU32(ctx, base, LoadedData::KeyState_address, data, kit::LoadU32(base, record + EngineObject::kHash));
  if (answer == Rec::kRequested || answer == Rec::kFailed) {
    ctx.r3.u64 = answer;
  } else if (answer == Rec::kReady) {
    kit::StoreU8(base, record + Rec::kState, Rec::kReady);
    ctx.r3.u64 = Rec::kReady;
  } else {
    ctx.r3.u64 = stored;
  }
}

KIT_GUEST_DEFINE(Resource::AddDependencyKey) {
  const uint32_t resource = ctx.r3.u32;
  const uint32_t key = ctx.r4.u32;
  if (key != 0 && (key & Rec::kKeyMask) != Rec::kKeyPattern) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = WantKey(ctx, base, resource, key) ? 1 : 0;
}

KIT_GUEST_DEFINE(Resource::AddDependency) {
  const uint32_t resource = ctx.r3.u32;
  const bool no_wait = ctx.r4.u8 != 0;
  const bool skip_record = ctx.r5.u8 != 0;
  if (!skip_record) WantKey(ctx, base, resource, 0);
  const uint8_t state = UsableState(ctx, base, resource);
  ctx.r3.u64 = 0;
  switch (state) {
    case Resource::kNotLoaded: {
      const uint32_t entry = kit::CallU32(ctx, base, ResourceManager::FindEntryById_address, ResourceManager::kAddress,
                                          kit::LoadU32(base, resource + EngineObject::kHash));
      if (entry == 0) return;
      const uint32_t size = kit::LoadU32(base, entry + PackageEntry::kSize);
      const uint32_t block =
          kit::CallU32(ctx, base, AllocArenaBlockRounded_address, size, Resource::kArena, Resource::kArenaFlags);
      if (block == 0) return;
      kit::Call(ctx, base, D::PrepareLoad_address, resource, kit::LoadU32(base, resource + EngineObject::kName), size,
                0u, block, Resource::OnLoadEvent_address);
      kit::Call(ctx, base, ResourceManager::QueueDataBlock_address, ResourceManager::kAddress, resource,
                no_wait ? 1u : 0u);
      ctx.r3.u64 = 1;
      return;
    }
    case Resource::kReady:
      ctx.r3.u64 = 1;
      return;
    case Resource::kLoading: {
      if (no_wait) return;
      if (Data(base, resource) == 0) WaitFor(ctx, base, resource);
      if (const uint32_t data = Data(base, resource); data != 0 && ParentLoading(base, data)) {
        WaitFor(ctx, base, kit::LoadU32(base, data + LoadedData::kParent));
      }
      kit::Call(ctx, base, Resource::RequestDependencies_address, resource, 0u);
      ctx.r3.u64 = kit::CallU32(ctx, base, Resource::GetState_address, resource, 0u) == Resource::kReady;
      return;
    }
    case Resource::kDataPresent: {
      const uint32_t block = kit::LoadU32(base, resource + D::kData);
      kit::StoreU32(base, resource + Resource::kLoadedData, block);
      kit::StoreU8(base, resource + D::kStatus, Resource::kReady);
      kit::Call(ctx, base, Heap::SetBlockFlag_address, block, 1u);
      ctx.r3.u64 = 1;
      return;
    }
    default:
      return;  // failed
  }
}

KIT_GUEST_DEFINE(Resource::RequestDependency) {
  const uint32_t resource = ctx.r3.u32;
  const uint32_t key = ctx.r4.u32;
  const uint32_t no_wait = ctx.r5.u8;
  if (!kit::CallBool(ctx, base, Resource::AddDependencyKey_address, resource, key)) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t data = Data(base, resource);
  const bool usable = data ? !ParentLoading(base, data) : State(base, resource) == Resource::kReady;
  if (!usable) kit::Call(ctx, base, Resource::AddDependency_address, resource, no_wait, 1u);
  kit::Call(ctx, base, Resource::RequestDependencies_address, resource, no_wait);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(Resource::RequestDependencies) {
  const uint32_t resource = ctx.r3.u32;
  const bool no_wait = ctx.r4.u8 != 0;
  const uint32_t table = Table(base, resource);
  const uint32_t data = Data(base, resource);
  bool requested = false;
  // Keys are requested from the loaded data; before it is there they stay wanted.
  for (uint32_t i = 0; data != 0 && i < RecordCount(base, table); ++i) {
    const uint32_t record = RecordAt(base, table, i);
    if (record == 0 || kit::LoadU8(base, record + Rec::kState) != Rec::kWanted) continue;
    kit::Call(ctx, base, LoadedData::RequestKey_address, data, kit::LoadU32(base, record + EngineObject::kHash));
    kit::StoreU8(base, record + Rec::kState, Rec::kRequested);
    requested = true;
  }
  if (requested && !no_wait) {
    kit::Call(ctx, base, ResourceManager::WaitForAll_address, ResourceManager::kAddress);
    kit::Call(ctx, base, HandleTable::SubmitPending_address, HandleTable::kAddress, 1u);
  }
  ctx.r3.u64 = requested ? 1 : 0;
}

KIT_GUEST_DEFINE(Resource::FindObjectRef) {
  const auto [slot, resource, key] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t data = resource ? Data(base, resource) : 0;
  const uint32_t entry = data ? kit::CallU32(ctx, base, LoadedData::FindEntry_address, data, key) : 0;
  if (entry != 0) {
    const uint32_t object = kit::LoadU32(base, entry + LoadedData::kEntryObject);
    if (object != 0) AddRef(base, object);
    kit::StoreU32(base, slot, object);
    return;
  }
  if ((key & 0x80000000u) == 0) {
    kit::StoreU32(base, slot, 0);
    return;
  }
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t local = frame.Local(0);
  kit::StoreU32(base, local, 0);
  kit::Call(ctx, base, FindOrCreateById_address, local, key, 0u);
  const uint32_t object = kit::LoadU32(base, local);
  if (object != 0) AddRef(base, object);
  kit::StoreU32(base, slot, object);
  ReleaseSlot(ctx, base, local);
}

KIT_GUEST_DEFINE(Resource::Activate) {
  const uint32_t resource = ctx.r3.u32;
  kit::Call(ctx, base, D::AdoptLoadedData_address, resource);
  const uint32_t data = kit::LoadU32(base, resource + D::kData);
  kit::StoreU8(base, resource + D::kStatus, Resource::kReady);
  kit::StoreU8(base, resource + Resource::kMoved, 0);
  kit::StoreU32(base, resource + Resource::kLoadedData, data);
  EnsureTable(ctx, base, resource);
  if (data != 0) {
    kit::Call(ctx, base, Heap::SetBlockFlag_address, data, 1u);
    kit::Call(ctx, base, Heap::SetBlockTag_address, data, Resource::OnDataMoved_address);
    kit::StoreU32(base, data + LoadedData::kOwner, resource);
    kit::Call(ctx, base, LoadedData::PrepareTables_address, data);
    kit::Call(ctx, base, Resource::RequestDependencies_address, resource,
              kit::LoadU8(base, resource + D::kRequestFlags) & 0x2u);
  }
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(Resource::ReleaseData) {
  const uint32_t resource = ctx.r3.u32;
  const uint32_t tell = ctx.r4.u8;
  if (const uint32_t block = kit::LoadU32(base, resource + D::kData)) {
    kit::Call(ctx, base, Resource::ReleaseMarkedDependencies_address, resource);
    kit::Call(ctx, base, LoadedData::ReleaseContents_address, block);
  }
  kit::Call(ctx, base, D::ReleaseData_address, resource, tell);
  kit::StoreU32(base, resource + Resource::kLoadedData, 0);
}

KIT_GUEST_DEFINE(Resource::ReleaseMarkedDependencies) {
  const uint32_t resource = ctx.r3.u32;
  const uint32_t table = Table(base, resource);
  const uint32_t data = Data(base, resource);
  // A resource without a table or without activated data has no key objects to let go.
  for (uint32_t i = 0; i < RecordCount(base, table); ++i) {
    const uint32_t record = RecordAt(base, table, i);
    if (record == 0 || kit::LoadU8(base, record + Rec::kState) == Rec::kReleased) continue;
    if (data != 0) {
      kit::Call(ctx, base, LoadedData::ReleaseKey_address, data, kit::LoadU32(base, record + EngineObject::kHash));
    }
    kit::StoreU8(base, record + Rec::kState, Rec::kReleased);
  }
}

KIT_GUEST_DEFINE(Resource::Unload) {
  const uint32_t resource = ctx.r3.u32;
  const bool flush = ctx.r4.u8 != 0;
  kit::Call(ctx, base, Resource::ReleaseData_address, resource, 1u);
  if (flush) kit::Call(ctx, base, HandleTable::SubmitPending_address, HandleTable::kAddress, 1u);
}

KIT_GUEST_DEFINE(Resource::DestroyDependencies) {
  const uint32_t table = ctx.r3.u32;
  for (uint32_t i = 0; i < RecordCount(base, table); ++i) {
    if (const uint32_t record = RecordAt(base, table, i)) kit::CallVirtual(ctx, base, record, Rec::kSlotDestroy, 1u);
  }
  kit::Call(ctx, base, Heap::Free_address, kit::LoadU32(base, table + PtrArray::kData));
}

namespace {
void DropTable(kit::PPCContext& ctx, uint8_t* base, uint32_t resource) {
  const uint32_t table = Table(base, resource);
  if (table == 0) return;
  kit::Call(ctx, base, Resource::DestroyDependencies_address, table);
  kit::Call(ctx, base, Heap::Free_address, table);
  kit::StoreU32(base, resource + Resource::kDependencies, 0);
}
}  // namespace

KIT_GUEST_DEFINE(Resource::DropDependencyTable) {
  const uint32_t resource = ctx.r3.u32;
  if (State(base, resource) == Resource::kNotLoaded) DropTable(ctx, base, resource);
}

KIT_GUEST_DEFINE_DESTRUCTOR(Resource) {
  const uint32_t resource = ctx.r3.u32;
  kit::StoreU32(base, resource, Resource::kVtableAddress);
  kit::Call(ctx, base, Resource::ReleaseData_address, resource, 1u);
  DropTable(ctx, base, resource);
  kit::Call(ctx, base, D::Destruct_address, resource);
  ctx.r3.u64 = resource;
}

KIT_GUEST_DEFINE(Resource::Destroy) { RunDeletingDestructor(ctx, base, Resource::Destruct_address); }

KIT_GUEST_DEFINE(Resource::OnDataMoved) {
  const uint32_t data = ctx.r3.u32;
  const uint32_t reason = ctx.r4.u32;
  const uint32_t owner = kit::LoadU32(base, data + LoadedData::kOwner);
  if (reason != 3 || owner == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kit::StoreU32(base, owner + Resource::kLoadedData, data);
  kit::StoreU8(base, owner + Resource::kMoved, 1);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(Resource::OnLoadEvent) {
  const uint32_t resource = ctx.r3.u32;
  switch (ctx.r4.u32) {
    case 3:
      kit::Call(ctx, base, Resource::Activate_address, resource);
      break;
    case 4:
      kit::Call(ctx, base, Resource::ReleaseData_address, resource, 0u);
      break;
    case 5:
      // The failed start left the record queued: the manager forgets it before it is freed.
      kit::Call(ctx, base, Resource::ReleaseData_address, resource, 1u);
      kit::StoreU8(base, resource + D::kStatus, Resource::kFailed);
      break;
    default:
      break;
  }
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE_DESTRUCTOR(DependencyRecord) {
  const uint32_t record = ctx.r3.u32;
  ReleaseSlot(ctx, base, record + Rec::kReference);
  kit::Call(ctx, base, EngineObject::Destruct_address, record);
  ctx.r3.u64 = record;
}

KIT_GUEST_DEFINE(DependencyRecord::Destroy) { RunDeletingDestructor(ctx, base, DependencyRecord::Destruct_address); }

KIT_GUEST_DEFINE(GetResource) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t key = ctx.r4.u32;
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t local = frame.Local(0);
  kit::StoreU32(base, local, 0);
  kit::Call(ctx, base, ResourceManager::FindOrLoad_address, local, ResourceManager::kAddress, key);
  const uint32_t object = kit::LoadU32(base, local);
  if (object != 0) AddRef(base, object);
  kit::StoreU32(base, slot, object);
  ReleaseSlot(ctx, base, local);
}

}  // namespace veskara::guest
