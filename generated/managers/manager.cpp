#include "managers/manager.h"

#include "engine_objects/engine_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "lists/intrusive_list.h"
#include "managers/handle_table.h"
#include "renderer_base/renderer_settings.h"
#include "engine_sync/critical_section.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

void AddToWord(uint8_t* base, uint32_t a, int32_t delta) { kit::StoreU32(base, a, kit::LoadU32(base, a) + delta); }

uint32_t NodeKey(const uint8_t* base, uint32_t node) { return kit::LoadU32(base, node + KeyTable::kNodeKey); }
uint32_t NodeObject(const uint8_t* base, uint32_t node) { return kit::LoadU32(base, node + KeyTable::kNodeObject); }
uint32_t NodeNext(const uint8_t* base, uint32_t node) { return kit::LoadU32(base, node + KeyTable::kNodeNext); }

// The node holding exactly `key`, or 0.
uint32_t FindExact(kit::PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t key) {
  uint32_t node = kit::CallU32(ctx, base, KeyTable::FindFloor_address, table, key);
  while (node != 0 && NodeKey(base, node) != key) node = NodeNext(base, node);
  return node;
}

// Vacates the node of a key when it holds the object; a node already vacant is not counted
// twice, and a node that holds another object under the same key (the object's own insertion
// was refused as a duplicate) keeps indexing that other object.
bool VacateKey(kit::PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t key, uint32_t object) {
  const uint32_t node = FindExact(ctx, base, table, key);
  if (node == 0) return false;
  if (object != 0 && NodeObject(base, node) == object) {
    kit::StoreU32(base, node + KeyTable::kNodeObject, 0);
    AddToWord(base, table + KeyTable::kVacantCount, 1);
  }
  return true;
}

void SyncFlags(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, EngineObject::SyncHandleFlags_address, object);
}

void SetRegistered(kit::PPCContext& ctx, uint8_t* base, uint32_t object, bool registered, bool sync) {
  const uint32_t flags = kit::LoadU32(base, object + EngineObject::kFlags);
  kit::StoreU32(base, object + EngineObject::kFlags,
          registered ? flags | EngineObject::kFlagRegistered : flags & ~EngineObject::kFlagRegistered);
  if (sync) SyncFlags(ctx, base, object);
}

// The two doubly linked lists of a manager, linked through words of the listed objects.
struct ObjectList {
  uint32_t first;     // in the manager
  uint32_t last;      // in the manager
  uint32_t next;      // in the object
  uint32_t previous;  // in the object
};
constexpr ObjectList kEntries{Manager::kFirstEntry, Manager::kLastEntry, Manager::kEntryNext, Manager::kEntryPrevious};
constexpr ObjectList kMembers{Manager::kFirstMember, Manager::kLastMember, Manager::kMemberNext, Manager::kMemberPrevious};

void LinkAtBack(uint8_t* base, uint32_t manager, const ObjectList& list, uint32_t object) {
  const uint32_t last = kit::LoadU32(base, manager + list.last);
  kit::StoreU32(base, object + list.previous, last);
  kit::StoreU32(base, last ? last + list.next : manager + list.first, object);
  kit::StoreU32(base, manager + list.last, object);
}

void LinkAtFront(uint8_t* base, uint32_t manager, const ObjectList& list, uint32_t object) {
  const uint32_t first = kit::LoadU32(base, manager + list.first);
  kit::StoreU32(base, object + list.next, first);
  kit::StoreU32(base, first ? first + list.previous : manager + list.last, object);
  kit::StoreU32(base, manager + list.first, object);
}

void Unlink(uint8_t* base, uint32_t manager, const ObjectList& list, uint32_t object) {
  const uint32_t next = kit::LoadU32(base, object + list.next);
  const uint32_t previous = kit::LoadU32(base, object + list.previous);
  kit::StoreU32(base, previous ? previous + list.next : manager + list.first, next);
  kit::StoreU32(base, next ? next + list.previous : manager + list.last, previous);
  kit::StoreU32(base, object + list.next, 0);
  kit::StoreU32(base, object + list.previous, 0);
}


}  // namespace

KIT_GUEST_DEFINE(Manager::AppendToGlobalList) {
  const uint32_t manager = ctx.r3.u32;
  // A null manager has no link to append.
  if (manager == 0) return;
  kit::Call(ctx, base, IntrusiveList::PushBack_address, Manager::kListAddress, manager + Manager::kListNode);
}

KIT_GUEST_DEFINE(Manager::Enrol) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t ordering = ctx.r4.u32;
  kit::Call(ctx, base, Manager::AppendToGlobalList_address, manager);
  kit::StoreU32(base, manager + Manager::kOrdering, ordering);
  for (uint32_t offset = Manager::kFirstEntry; offset <= Manager::kMemberCount; offset += 4) {
    kit::StoreU32(base, manager + offset, 0);
  }
}

KIT_GUEST_DEFINE_CONSTRUCTOR(Manager) {
  const uint32_t manager = ctx.r3.u32;
  const bool late = ctx.r4.u8 != 0;
  kit::Call(ctx, base, EngineObject::Construct_address, manager);
  kit::StoreU32(base, manager, Manager::kVtableAddress);
  const uint32_t table = manager + Manager::kKeyTable;
  kit::StoreU32(base, table + KeyTable::kChainedCount, 0);
  kit::StoreU32(base, table + KeyTable::kVacantCount, 0);
  const uint32_t nodes = kit::CallU32(ctx, base, Heap::Alloc_address, KeyTable::kNodeSize, 0u);
  kit::StoreU32(base, table + KeyTable::kNodes, nodes);
  // Without its sentinel node the table stays empty: lookups find nothing, insertions are refused.
  kit::StoreU32(base, table + KeyTable::kNodeCount, nodes ? 1 : 0);
  if (nodes != 0) {
    for (uint32_t i = 0; i < KeyTable::kNodeSize; i += 4) kit::StoreU32(base, nodes + i, 0);
  }
  InitializeCriticalSectionAndSpinCount(ctx, base, manager + Manager::kKeyLock, Manager::kLockSpinCount);
  InitializeCriticalSectionAndSpinCount(ctx, base, manager + Manager::kMemberLock, Manager::kLockSpinCount);
  kit::Call(ctx, base, Manager::Enrol_address, manager,
            late ? Manager::kOrderingLate : Manager::kOrderingDefault);
  kit::StoreU32(base, manager + Manager::kFlags, kit::LoadU32(base, manager + Manager::kFlags) & ~Manager::kConstructorClearedFlags);
  ctx.r3.u64 = manager;
}

KIT_GUEST_DEFINE(Manager::GetType) { ctx.r3.u64 = Manager::kTypeDescriptorAddress; }
KIT_GUEST_DEFINE(Manager::GetClassInfo) { ctx.r3.u64 = Manager::kClassInfoAddress; }
KIT_GUEST_DEFINE(Manager::GetClassStatic) { ctx.r3.u64 = Manager::kClassStatic.Get(base); }
KIT_GUEST_DEFINE(Manager::GetClassInfoWord) { ctx.r3.u64 = kit::LoadU32(base, Manager::kClassInfoAddress); }

KIT_GUEST_DEFINE_DESTRUCTOR(Manager) {
  const uint32_t manager = ctx.r3.u32;
  kit::StoreU32(base, manager, Manager::kVtableAddress);
  kit::Call(ctx, base, Heap::Free_address, kit::LoadU32(base, manager + Manager::kKeyTable + KeyTable::kNodes));
  // A destroyed manager leaves the global list, so that the per-frame walk never meets its
  // freed link.
  kit::Call(ctx, base, IntrusiveList::Remove_address, Manager::kListAddress, manager + Manager::kListNode);
  kit::Call(ctx, base, EngineObject::Destruct_address, manager);
  ctx.r3.u64 = manager;
}

KIT_GUEST_DEFINE(Manager::Destroy) { RunDeletingDestructor(ctx, base, Manager::Destruct_address); }

KIT_GUEST_DEFINE(Manager::AppendMember) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  CriticalSectionScope lock(ctx, base, manager + Manager::kMemberLock);
  SetRegistered(ctx, base, object, true, true);
  kit::StoreU32(base, object + Manager::kMemberNext, 0);
  LinkAtBack(base, manager, kMembers, object);
  AddToWord(base, manager + Manager::kMemberCount, 1);
}

KIT_GUEST_DEFINE(Manager::PrependMember) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  CriticalSectionScope lock(ctx, base, manager + Manager::kMemberLock);
  SetRegistered(ctx, base, object, true, true);
  kit::StoreU32(base, object + Manager::kMemberPrevious, 0);
  LinkAtFront(base, manager, kMembers, object);
  AddToWord(base, manager + Manager::kMemberCount, 1);
}

KIT_GUEST_DEFINE(Manager::RemoveMember) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  CriticalSectionScope lock(ctx, base, manager + Manager::kMemberLock);
  Unlink(base, manager, kMembers, object);
  SetRegistered(ctx, base, object, false, true);
  AddToWord(base, manager + Manager::kMemberCount, -1);
}

KIT_GUEST_DEFINE(Manager::InsertKeyed) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  kit::Call(ctx, base, KeyTable::Insert_address, manager + Manager::kKeyTable, object);
  SetRegistered(ctx, base, object, true, false);
  AddRef(base, object);
  AddToWord(base, manager + Manager::kEntryCount, 1);
}

KIT_GUEST_DEFINE(Manager::Add) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  CriticalSectionScope lock(ctx, base, manager + Manager::kKeyLock);
  LinkAtBack(base, manager, kEntries, object);
  kit::Call(ctx, base, Manager::InsertKeyed_address, manager, object);
}

KIT_GUEST_DEFINE(Manager::AddFront) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  CriticalSectionScope lock(ctx, base, manager + Manager::kKeyLock);
  LinkAtFront(base, manager, kEntries, object);
  kit::Call(ctx, base, Manager::InsertKeyed_address, manager, object);
}

KIT_GUEST_DEFINE(Manager::Remove) {
  const uint32_t manager = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  CriticalSectionScope lock(ctx, base, manager + Manager::kKeyLock);
  Unlink(base, manager, kEntries, object);
  kit::Call(ctx, base, KeyTable::Remove_address, manager + Manager::kKeyTable, object);
  SetRegistered(ctx, base, object, false, false);
  ReleaseRef(ctx, base, object);
  AddToWord(base, manager + Manager::kEntryCount, -1);
}

KIT_GUEST_DEFINE(Manager::FindRef) {
  const auto [result, manager, key] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  uint32_t object = 0;
  if (key != KeyTable::kNoKey) {
    CriticalSectionScope lock(ctx, base, manager + Manager::kKeyLock);
    const uint32_t node = FindExact(ctx, base, manager + Manager::kKeyTable, key);
    object = node ? NodeObject(base, node) : 0;
    if (object != 0) AddRef(base, object);
  }
  kit::StoreU32(base, result, object);
  ctx.r3.u64 = result;
}

KIT_GUEST_DEFINE(Manager::FindByHashRef) {
  const auto [result, manager, hash] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  uint32_t found = 0;
  {
    CriticalSectionScope lock(ctx, base, manager + Manager::kMemberLock);
    for (uint32_t m = kit::LoadU32(base, manager + Manager::kFirstMember); m != 0; m = kit::LoadU32(base, m + Manager::kMemberNext)) {
      if (kit::LoadU32(base, m + EngineObject::kHash) == hash) {
        found = m;
        AddRef(base, found);
        break;
      }
    }
  }
  kit::StoreU32(base, result, found);
  ctx.r3.u64 = result;
}

KIT_GUEST_DEFINE(Manager::ReleaseAll) {
  const uint32_t manager = ctx.r3.u32;
  CriticalSectionScope lock(ctx, base, manager + Manager::kKeyLock);
  kit::Call(ctx, base, KeyTable::Rebuild_address, manager + Manager::kKeyTable);
  // The manager ends truly empty: no key, link, last-entry word or count may still point at an
  // entry whose reference is gone, or the next Add would write into a destroyed object.
  for (uint32_t entry = kit::LoadU32(base, manager + Manager::kFirstEntry); entry != 0;) {
    const uint32_t next = kit::LoadU32(base, entry + Manager::kEntryNext);
    kit::Call(ctx, base, KeyTable::Remove_address, manager + Manager::kKeyTable, entry);
    kit::StoreU32(base, entry + Manager::kEntryNext, 0);
    kit::StoreU32(base, entry + Manager::kEntryPrevious, 0);
    SetRegistered(ctx, base, entry, false, false);
    ReleaseRef(ctx, base, entry);
    entry = next;
  }
  kit::StoreU32(base, manager + Manager::kFirstEntry, 0);
  kit::StoreU32(base, manager + Manager::kLastEntry, 0);
  kit::StoreU32(base, manager + Manager::kEntryCount, 0);
}

KIT_GUEST_DEFINE(Manager::UpdateKeyTable) {
  const uint32_t manager = ctx.r3.u32;
  CriticalSectionScope lock(ctx, base, manager + Manager::kKeyLock);
  kit::Call(ctx, base, KeyTable::Rebuild_address, manager + Manager::kKeyTable);
}

KIT_GUEST_DEFINE(KeyTable::FindFloor) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t key = ctx.r4.u32;
  const uint32_t nodes = kit::LoadU32(base, table + KeyTable::kNodes);
  const int32_t count = static_cast<int32_t>(kit::LoadU32(base, table + KeyTable::kNodeCount));
  if (nodes == 0 || count <= 0) {
    ctx.r3.u64 = 0;
    return;
  }
  int32_t low = 0;
  int32_t high = count - 1;
  while (low <= high) {
    const int32_t mid = (low + high) / 2;
    const uint32_t node = nodes + KeyTable::kNodeSize * mid;
    const uint32_t mid_key = NodeKey(base, node);
    if (mid_key == key) {
      ctx.r3.u64 = node;
      return;
    }
    if (mid_key < key) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  uint32_t node = nodes + KeyTable::kNodeSize * (low > 0 ? low - 1 : 0);
  for (uint32_t next = NodeNext(base, node); next != 0 && NodeKey(base, next) <= key; next = NodeNext(base, node)) {
    node = next;
  }
  ctx.r3.u64 = node;
}

KIT_GUEST_DEFINE(KeyTable::Insert) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  const uint32_t key = kit::LoadU32(base, object + EngineObject::kHash);
  ctx.r3.u64 = 0;
  if (key == KeyTable::kNoKey) return;
  const uint32_t floor = kit::CallU32(ctx, base, KeyTable::FindFloor_address, table, key);
  uint32_t inserted = 0;
  if (floor == 0) {
    inserted = 0;  // a table without its sentinel takes nothing
  } else if (NodeKey(base, floor) == key) {
    if (NodeObject(base, floor) == 0) {
      kit::StoreU32(base, floor + KeyTable::kNodeObject, object);
      // The sentinel is not counted as vacant until it was occupied once: never go below 0.
      if (kit::LoadU32(base, table + KeyTable::kVacantCount) != 0) AddToWord(base, table + KeyTable::kVacantCount, -1);
      inserted = 1;
    } else {
      kit::Call(ctx, base, EmptyCallback_address, Manager::kDuplicateKeyReportLevel, Manager::kDuplicateKeyTextAddress,
                key, kit::LoadU32(base, object + EngineObject::kName));
    }
  } else {
    const uint32_t node = kit::CallU32(ctx, base, ChunkPool12::Alloc_address, KeyTable::kNodePool.Get(base));
    if (node != 0) {
      kit::StoreU32(base, node + KeyTable::kNodeKey, key);
      kit::StoreU32(base, node + KeyTable::kNodeObject, object);
      kit::StoreU32(base, node + KeyTable::kNodeNext, NodeNext(base, floor));
      kit::StoreU32(base, floor + KeyTable::kNodeNext, node);
      AddToWord(base, table + KeyTable::kChainedCount, 1);
      inserted = 1;
    }
  }
  ctx.r3.u64 = inserted;
}

KIT_GUEST_DEFINE(KeyTable::Remove) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  ctx.r3.u64 = VacateKey(ctx, base, table, kit::LoadU32(base, object + EngineObject::kHash), object) ? 1 : 0;
}

KIT_GUEST_DEFINE(KeyTable::Rekey) {
  const auto [table, object, old_key] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  VacateKey(ctx, base, table, old_key, object);
  ctx.r3.u64 = kit::Call(ctx, base, KeyTable::Insert_address, table, object);
}

KIT_GUEST_DEFINE(KeyTable::Rebuild) {
  const uint32_t table = ctx.r3.u32;
  if (kit::LoadU32(base, table + KeyTable::kChainedCount) == 0 && kit::LoadU32(base, table + KeyTable::kVacantCount) == 0) return;
  const uint32_t old_nodes = kit::LoadU32(base, table + KeyTable::kNodes);
  const uint32_t old_count = kit::LoadU32(base, table + KeyTable::kNodeCount);
  // Count the nodes that will be copied rather than trusting the counters, so that the new
  // array always holds exactly what is written into it.
  uint32_t n = 0;
  for (uint32_t i = 0; i < old_count; ++i) {
    const uint32_t node = old_nodes + KeyTable::kNodeSize * i;
    if (i == 0 || NodeObject(base, node) != 0) ++n;
    for (uint32_t c = NodeNext(base, node); c != 0; c = NodeNext(base, c)) n += NodeObject(base, c) != 0;
  }
  const uint32_t size = n > KeyTable::kMaxNodes ? 0xFFFFFFFF : n * KeyTable::kNodeSize;
  const uint32_t nodes = kit::CallU32(ctx, base, Heap::Alloc_address, size, 0u);
  if (nodes == 0) return;  // the chains stay in place and lookups go on working
  kit::StoreU32(base, table + KeyTable::kNodeCount, n);
  kit::StoreU32(base, table + KeyTable::kChainedCount, 0);
  kit::StoreU32(base, table + KeyTable::kVacantCount, 0);
  kit::StoreU32(base, table + KeyTable::kNodes, nodes);
  const uint32_t pool = KeyTable::kNodePool.Get(base);
  uint32_t out = nodes;
  auto copy = [&](uint32_t node) {
    kit::StoreU32(base, out + KeyTable::kNodeKey, NodeKey(base, node));
    kit::StoreU32(base, out + KeyTable::kNodeObject, NodeObject(base, node));
    kit::StoreU32(base, out + KeyTable::kNodeNext, 0);
    out += KeyTable::kNodeSize;
  };
  for (uint32_t i = 0; i < old_count; ++i) {
    const uint32_t node = old_nodes + KeyTable::kNodeSize * i;
    if (i == 0 || NodeObject(base, node) != 0) copy(node);
    for (uint32_t c = NodeNext(base, node); c != 0;) {
      const uint32_t next = NodeNext(base, c);
      if (NodeObject(base, c) != 0) copy(c);
      kit::Call(ctx, base, ChunkPool12::Free_address, pool, c);
      c = next;
    }
  }
  kit::Call(ctx, base, Heap::Free_address, old_nodes);
}

// The 12-byte chunk pool belongs to the render-pass code; until it is translated its elements
// come straight from the heap.
KIT_GUEST_DEFINE(ChunkPool12::Alloc) {
  ctx.r3.u64 = kit::Call(ctx, base, Heap::Alloc_address, KeyTable::kNodeSize, 0u);
}
KIT_GUEST_DEFINE(ChunkPool12::Free) { kit::Call(ctx, base, Heap::Free_address, ctx.r4.u32); }

KIT_GUEST_DEFINE(EmptyCallback) {}

KIT_GUEST_DEFINE(Manager::RegisterBindings) {
  kit::Call(ctx, base, BindingRecordAdders::AddSixWordRecord_address, HandleTable::kCurrentBindingTable.Get(base),
            Manager::kFlagsMemberNameAddress, Manager::kFlagsGetterAddress, EngineObject::SetFlags_address, 1u,
            Manager::kFlagsMemberTypeAddress, 0u);
}

}  // namespace veskara::guest
