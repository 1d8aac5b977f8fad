#include "engine_services/engine_services.h"

#include <cmath>
#include <cstring>

#include "engine_base/spatial_object.h"
#include "engine_objects/engine_object.h"
#include "game_renderer/contact_manager.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "job_queue/frame_signal.h"
#include "lists/intrusive_list.h"
#include "lists/owned_arrays.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "physics/physics_body.h"
#include "render_passes/owned_pair_table.h"
#include "save_games/active_object.h"
#include "scene_objects/scene_object.h"
#include "units/unit_scheduler.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {

using kit::LoadF32;
using kit::LoadU32;
using kit::StoreF32;
using kit::StoreU32;
using E = EngineServices;
using A = ActiveObject;

namespace {

float Single(double x) { return static_cast<float>(x); }

uint32_t Count(const uint8_t* base, uint32_t array) { return LoadU32(base, array + PtrArray::kCount); }
uint32_t Element(const uint8_t* base, uint32_t array, uint32_t i) {
  return LoadU32(base, LoadU32(base, array + PtrArray::kData) + 4 * i);
}

// Appends a word to a pointer array, growing it first; false when it could not grow.
bool Append(kit::PPCContext& ctx, uint8_t* base, uint32_t array, uint32_t value) {
  const uint32_t count = Count(base, array);
  if (count + 1 > LoadU32(base, array + PtrArray::kCapacity)) {
    kit::Call(ctx, base, PtrArrayOps::Grow_address, array, count + 1);
    if (count + 1 > LoadU32(base, array + PtrArray::kCapacity)) return false;
  }
  StoreU32(base, LoadU32(base, array + PtrArray::kData) + 4 * count, value);
  StoreU32(base, array + PtrArray::kCount, count + 1);
  return true;
}

// Removes element i by moving the rest down one place.
void RemoveAt(uint8_t* base, uint32_t array, uint32_t i) {
  const uint32_t count = Count(base, array);
  const uint32_t data = LoadU32(base, array + PtrArray::kData);
  std::memmove(kit::HostAddress(base, data + 4 * i), kit::HostAddress(base, data + 4 * (i + 1)), 4 * (count - i - 1));
  StoreU32(base, array + PtrArray::kCount, count - 1);
}

void SetEmptyArray(uint8_t* base, uint32_t array, uint32_t step) {
  StoreU32(base, array + PtrArray::kCapacity, 0);
  StoreU32(base, array + PtrArray::kGrowthStep, step);
  StoreU32(base, array + PtrArray::kCount, 0);
  StoreU32(base, array + PtrArray::kData, 0);
}

void FreeArray(kit::PPCContext& ctx, uint8_t* base, uint32_t array) {
  kit::Call(ctx, base, Heap::Free_address, LoadU32(base, array + PtrArray::kData));
  StoreU32(base, array + PtrArray::kData, 0);
  StoreU32(base, array + PtrArray::kCapacity, 0);
  StoreU32(base, array + PtrArray::kCount, 0);
}

uint32_t FirstGroup(const uint8_t* base, uint32_t services) {
  return LoadU32(base, services + E::kActiveList + IntrusiveList::kFirst);
}
uint32_t NextGroup(const uint8_t* base, uint32_t group) { return LoadU32(base, group + A::kNext); }

// Calls one group operation on every active group; `before` reads the next link before the
// call (the call may take the group off the list), otherwise after it.
template <typename Call>
void ForEachGroup(const uint8_t* base, uint32_t services, bool before, Call call) {
  for (uint32_t group = FirstGroup(base, services); group != 0;) {
    const uint32_t next = NextGroup(base, group);
    call(group);
    group = before ? next : NextGroup(base, group);
  }
}

// Pops every group, clears it and returns it to the pool.
void ReleaseAllGroups(kit::PPCContext& ctx, uint8_t* base, uint32_t services) {
  while (const uint32_t group = kit::CallU32(ctx, base, IntrusiveList::PopFront_address, services + E::kActiveList)) {
    kit::Call(ctx, base, A::Clear_address, group);
    kit::Call(ctx, base, ChunkPool80::Free_address, services + E::kGroupPool, group);
  }
}

uint32_t GroupOf(const uint8_t* base, uint32_t client) { return LoadU32(base, client + 4); }

// Records a link in its first client's group, merging the groups of its two clients first.
void LinkGroups(kit::PPCContext& ctx, uint8_t* base, uint32_t services, uint32_t link) {
  const uint32_t first = LoadU32(base, link + GroupLink::kFirst);
  const uint32_t second = LoadU32(base, link + GroupLink::kSecond);
  if (second != 0 && GroupOf(base, first) != GroupOf(base, second)) {
    kit::Call(ctx, base, E::MergeGroups_address, services, GroupOf(base, first), GroupOf(base, second));
  }
  kit::Call(ctx, base, A::AddLink_address, GroupOf(base, first), link, 1u);
}

// Puts a member record into a fresh group of its own.
void GiveNewGroup(kit::PPCContext& ctx, uint8_t* base, uint32_t services, uint32_t record) {
  if (const uint32_t old = GroupOf(base, record)) kit::Call(ctx, base, A::RemoveMember_address, old, record);
  const uint32_t group = kit::CallU32(ctx, base, E::NewGroup_address, services);
  // Without a group the record stays out of every group until the next regrouping.
  if (group != 0) kit::Call(ctx, base, A::AddMember_address, group, record, 1u);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The per-frame loop
// ---------------------------------------------------------------------------------------------

KIT_GUEST_DEFINE(EngineServices::UpdateFrame) {
  const uint32_t services = ctx.r3.u32;
  const int32_t even = static_cast<int8_t>(ctx.r5.u8);
  const double frame_time = ctx.f1.f64;
  kit::Call(ctx, base, FrameObjectSet::Update_address, FrameObjectSet::kAddress,
            static_cast<double>(LoadF32(base, E::kStepAddress)));
  const float step_length = LoadF32(base, services + E::kStepLength);
  const float ratio = Single(frame_time / step_length);
  StoreU32(base, services + E::kBatches, 0);
  const float rounded = Single(static_cast<double>(LoadF32(base, E::kRoundingAddress)) + ratio);
  // The step count is unsigned; a time that is no number or out of range makes no steps.
  uint32_t steps = 0;
  if (rounded >= 1.0f && rounded < 4294967296.0f) steps = static_cast<uint32_t>(rounded);
  float step_time;
  if (even != 0) {
    if (steps == 0) steps = 1;
    step_time = Single(frame_time / steps);
  } else {
    step_time = step_length;
    if (steps == 0) return;
  }
  uint32_t batches = 1;
  const uint32_t max = LoadU32(base, services + E::kMaxSteps);
  if (max == 0) ppc_trap(ctx, base, 0);  // the console's divide check: logged, and on
  if (steps > max && max != 0) batches = (steps - 1) / max + 1;
  uint32_t remaining = steps;
  const uint32_t contacts = ContactManager::kAddress;
  for (uint32_t i = 0; i < batches; ++i) {
    StoreU32(base, services + E::kBatches, LoadU32(base, services + E::kBatches) + 1);
    const uint32_t count = std::min(LoadU32(base, services + E::kMaxSteps), remaining);
    const float batch_time = Single(static_cast<double>(static_cast<float>(count)) * step_time);
    const uint32_t flags = LoadU32(base, services + E::kFlags);
    if (flags & E::kFlagRegroup) {
      kit::Call(ctx, base, E::RebuildGroups_address, services);
      StoreU32(base, services + E::kFlags, LoadU32(base, services + E::kFlags) & ~E::kFlagRegroup);
    }
    StoreF32(base, contacts + ContactManager::kBatchTime, batch_time);
    StoreU32(base, contacts + ContactManager::kBatchIndex, i);
    ForEachGroup(base, services, false, [&](uint32_t g) { kit::Call(ctx, base, A::BeginBatch_address, g, static_cast<double>(batch_time)); });
    kit::Call(ctx, base, ContactManager::BeginBatch_address, contacts);
    if (static_cast<uint8_t>(kit::Call(ctx, base, FrameSignal::IsSet_address, FrameSignal::kAddress)) != 0) {
      ForEachGroup(base, services, false, [&](uint32_t g) { kit::Call(ctx, base, A::SignalPass_address, g, static_cast<double>(batch_time)); });
    }
    for (uint32_t e = 0; e < LoadU32(base, contacts + ContactManager::kLinkEntryCount); ++e) {
      const uint32_t entry = LoadU32(base, contacts + ContactManager::kLinkEntries) + LinkEntry::kSize * e;
      kit::Call(ctx, base, LinkEntry::Update_address, entry, static_cast<double>(batch_time));
    }
    kit::Call(ctx, base, ContactManager::EndBatch_address, contacts);
    for (uint32_t e = 0; e < LoadU32(base, contacts + ContactManager::kLinkEntryCount); ++e) {
      kit::Call(ctx, base, LinkEntry::Resolve_address, LoadU32(base, contacts + ContactManager::kLinkEntries) + LinkEntry::kSize * e);
    }
    ForEachGroup(base, services, true, [&](uint32_t g) { kit::Call(ctx, base, A::EndBatch_address, g, static_cast<double>(batch_time)); });
    if (LoadU32(base, services + E::kMaxSteps) != 0 && remaining != 0) {
      for (uint32_t j = 0;;) {
        ForEachGroup(base, services, false, [&](uint32_t g) { kit::Call(ctx, base, A::Step_address, g, static_cast<double>(step_time)); });
        const float countdown = Single(LoadF32(base, services + E::kSleepCountdown) - step_time);
        StoreF32(base, services + E::kSleepCountdown, countdown);
        if (LoadF32(base, E::kSleepThresholdAddress) > countdown) {
          StoreF32(base, services + E::kSleepCountdown, LoadF32(base, services + E::kSleepPeriod));
          ForEachGroup(base, services, true, [&](uint32_t g) { kit::Call(ctx, base, A::CheckSleep_address, g); });
        }
        --remaining;
        ++j;
        if (j >= LoadU32(base, services + E::kMaxSteps) || remaining == 0) break;
      }
    }
  }
  ForEachGroup(base, services, false, [&](uint32_t g) { kit::Call(ctx, base, A::EndFrame_address, g); });
  if (!(LoadU32(base, E::kUnitSchedulerFlagsAddress) & 1)) {
    kit::Call(ctx, base, UnitScheduler::Update_address, UnitScheduler::kAddress, frame_time);
  }
  if (!(LoadU32(base, ScriptObjectList::kFlagsAddress) & 1)) {
    kit::Call(ctx, base, ScriptObjectList::UpdateAll_address, ScriptObjectList::kAddress, frame_time);
  }
}

// ---------------------------------------------------------------------------------------------
// The record, registration and groups
// ---------------------------------------------------------------------------------------------

KIT_GUEST_DEFINE_CONSTRUCTOR(EngineServices) {
  const uint32_t services = ctx.r3.u32;
  kit::Call(ctx, base, Manager::Construct_address, services, 0u);
  StoreU32(base, services, E::kVtableAddress);
  kit::Call(ctx, base, EngineObject::SetName_address, services, 0xFFFFFFFFu, E::kNameAddress, 0u);
  StoreU32(base, services + Manager::kOrdering, static_cast<uint32_t>(-200));
  const uint32_t pool = services + E::kGroupPool;
  StoreU32(base, pool + ChunkPool::kCapacity, 0);
  StoreU32(base, pool + ChunkPool::kGrowthStep, 16);
  StoreU32(base, pool + ChunkPool::kChunkCount, 0);
  StoreU32(base, pool + ChunkPool::kChunkTable, 0);
  StoreU32(base, pool + ChunkPool::kElementsPerChunk, 128);
  StoreU32(base, services + E::kFlags, 0);
  SetEmptyArray(base, services + E::kClients, 4);
  SetEmptyArray(base, services + E::kSyncQueue, 4);
  SetEmptyArray(base, services + E::kLinks, 4);
  SetEmptyArray(base, services + E::kIds, 8);
  StoreU32(base, services + E::kActiveList + IntrusiveList::kFirst, 0);
  StoreU32(base, services + E::kActiveList + IntrusiveList::kLast, 0);
  StoreF32(base, services + E::kSleepCountdown, LoadF32(base, E::kHalfAddress));
  StoreF32(base, services + E::kSleepPeriod, LoadF32(base, E::kHalfAddress));
  StoreF32(base, services + E::kStepLength, LoadF32(base, E::kStepAddress));
  StoreU32(base, services + E::kMaxSteps, 2);
  StoreU32(base, services + E::kBatches, 0);
  StoreU32(base, services + E::kStepMode, 0);
  const uint32_t ids = kit::CallU32(ctx, base, Heap::Realloc_address, 0u, 32u);
  if (ids != 0) {
    StoreU32(base, services + E::kIds + PtrArray::kData, ids);
    StoreU32(base, services + E::kIds + PtrArray::kCapacity, 8);
    StoreU32(base, ids, E::kFirstId);
    StoreU32(base, services + E::kIds + PtrArray::kCount, 1);
  }
}

KIT_GUEST_DEFINE_DESTRUCTOR(EngineServices) {
  const uint32_t services = ctx.r3.u32;
  const uint32_t flag = ctx.r4.u32;
  StoreU32(base, services, E::kVtableAddress);
  for (const uint32_t array : {E::kIds, E::kLinks, E::kSyncQueue, E::kClients}) {
    kit::Call(ctx, base, Heap::Free_address, LoadU32(base, services + array + PtrArray::kData));
  }
  kit::Call(ctx, base, OwnedPairTable::Destroy_address, services + E::kGroupPool);
  kit::Call(ctx, base, Manager::Destruct_address, services);
  if (flag & 1) kit::Call(ctx, base, Heap::Free_address, services);
  ctx.r3.u64 = services;
}

KIT_GUEST_DEFINE(EngineServices::Initialise) {
  kit::Call(ctx, base, SubscribeEvent_address, ctx.r3.u32, E::kEventId);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(EngineServices::Register) {
  const uint32_t services = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  const uint32_t flags = LoadU32(base, object + PhysicsBody::kServiceFlags);
  if (flags & PhysicsBody::kRegistered) return;
  const uint32_t record = object + PhysicsBody::kClient;
  Append(ctx, base, services + E::kClients, record);
  GiveNewGroup(ctx, base, services, record);
  kit::Call(ctx, base, PhysicsBody::ResetMotion_address, object);
  kit::CallVirtual(ctx, base, object, PhysicsBody::kSlotNotify, 1u);
  StoreU32(base, object + PhysicsBody::kServiceFlags,
           LoadU32(base, object + PhysicsBody::kServiceFlags) | PhysicsBody::kRegistered);
  if (kit::LoadU8(base, object + PhysicsBody::kKeepSynced) != 0) {
    kit::Call(ctx, base, E::QueueTransformSync_address, services, object);
  }
}

KIT_GUEST_DEFINE(EngineServices::AddRecord) {
  const uint32_t services = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  Append(ctx, base, services + E::kClients, record);
  GiveNewGroup(ctx, base, services, record);
}

KIT_GUEST_DEFINE(EngineServices::NewGroup) {
  const uint32_t services = ctx.r3.u32;
  const uint32_t group = kit::CallU32(ctx, base, ChunkPool80::Alloc_address, services + E::kGroupPool);
  if (group != 0) {
    for (const uint32_t array : {A::kMembers, A::kSecond, A::kLinks}) SetEmptyArray(base, group + array, 4);
    StoreU32(base, group + A::kComposition, 0);
    StoreU32(base, group + A::kKindOne, 0);
    StoreU32(base, group + A::kKindTwo, 0);
    StoreU32(base, group + A::kEndBatches, 0);
    StoreU32(base, group + A::kWord72, 1);
    kit::StoreU8(base, group + A::kActive, 1);
    kit::Call(ctx, base, IntrusiveList::PushFront_address, services + E::kActiveList, group);
  }
  ctx.r3.u64 = group;
}

KIT_GUEST_DEFINE(EngineServices::MergeGroups) {
  const uint32_t services = ctx.r3.u32;
  const uint32_t a = ctx.r4.u32;
  const uint32_t b = ctx.r5.u32;
  const auto size = [&](uint32_t g) { return LoadU32(base, g + A::kMemberCount) + LoadU32(base, g + A::kSecondCount); };
  const bool a_survives = size(a) >= size(b);
  const uint32_t survivor = a_survives ? a : b;
  const uint32_t other = a_survives ? b : a;
  if (kit::LoadU8(base, a + A::kActive) != kit::LoadU8(base, b + A::kActive)) {
    kit::Call(ctx, base, A::SetActive_address, survivor, 1u);
  }
  kit::Call(ctx, base, A::Absorb_address, survivor, other);
  kit::Call(ctx, base, IntrusiveList::Remove_address, services + E::kActiveList, other);
  kit::Call(ctx, base, A::Clear_address, other);
  kit::Call(ctx, base, ChunkPool80::Free_address, services + E::kGroupPool, other);
}

KIT_GUEST_DEFINE(EngineServices::RebuildGroups) {
  const uint32_t services = ctx.r3.u32;
  ReleaseAllGroups(ctx, base, services);
  const uint32_t clients = services + E::kClients;
  for (uint32_t i = 0; i < Count(base, clients); ++i) GiveNewGroup(ctx, base, services, Element(base, clients, i));
  kit::Call(ctx, base, E::MergeLinkedGroups_address, services);
}

KIT_GUEST_DEFINE(EngineServices::MergeLinkedGroups) {
  const uint32_t services = ctx.r3.u32;
  const uint32_t links = services + E::kLinks;
  for (uint32_t i = 0; i < Count(base, links); ++i) LinkGroups(ctx, base, services, Element(base, links, i));
}

KIT_GUEST_DEFINE(EngineServices::AddGroupLink) { LinkGroups(ctx, base, ctx.r3.u32, ctx.r4.u32); }

KIT_GUEST_DEFINE(EngineServices::CreateGroupLink) {
  const uint32_t services = ctx.r3.u32;
  const uint32_t kind = ctx.r4.u32;
  const uint32_t link = kit::CallU32(ctx, base, GroupLink::Create_address, kind, 0u);
  if (link != 0) Append(ctx, base, services + E::kLinks, link);
  ctx.r3.u64 = link;
}

KIT_GUEST_DEFINE(EngineServices::RemoveClient) {
  const uint32_t services = ctx.r3.u32;
  const uint32_t client = ctx.r4.u32;
  kit::Call(ctx, base, PtrArray::Remove_address, services + E::kClients, client);
  if (const uint32_t group = GroupOf(base, client)) kit::Call(ctx, base, A::RemoveMember_address, group, client);
  kit::Call(ctx, base, E::RemoveLinksOf_address, services, client);
}

KIT_GUEST_DEFINE(EngineServices::RemoveBody) {
  const uint32_t services = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  kit::Call(ctx, base, E::RemoveClient_address, services, object != 0 ? object + PhysicsBody::kClient : 0u);
  kit::Call(ctx, base, PhysicsBody::RemoveFromWorld_address, object);
  kit::Call(ctx, base, ContactManager::RemoveQueuedEntriesOf_address, ContactManager::kAddress, object);
}

KIT_GUEST_DEFINE(EngineServices::QueueTransformSync) {
  const uint32_t services = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  if (object == 0) return;
  const uint32_t flags = LoadU32(base, object + PhysicsBody::kServiceFlags);
  if ((flags & PhysicsBody::kQueued) || LoadU32(base, object + PhysicsBody::kAttached) == 0 ||
      !(flags & PhysicsBody::kRegistered)) {
    return;
  }
  if (!Append(ctx, base, services + E::kSyncQueue, object)) return;
  StoreU32(base, object + PhysicsBody::kServiceFlags, flags | PhysicsBody::kQueued);
}

KIT_GUEST_DEFINE(EngineServices::RemoveListedObject) {
  const uint32_t services = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  if (object == 0) return;
  const uint32_t flags = LoadU32(base, object + PhysicsBody::kServiceFlags);
  if (!(flags & PhysicsBody::kQueued)) return;
  kit::Call(ctx, base, PtrArray::Remove_address, services + E::kSyncQueue, object);
  StoreU32(base, object + PhysicsBody::kServiceFlags, flags & ~PhysicsBody::kQueued);
}

KIT_GUEST_DEFINE(EngineServices::SyncTransforms) {
  const uint32_t services = ctx.r3.u32;
  const uint32_t queue = services + E::kSyncQueue;
  kit::GuestFrame frame(ctx, base, 64);
  const uint32_t matrix = frame.Local(0);
  for (uint32_t i = 0; i < Count(base, queue);) {
    const uint32_t object = Element(base, queue, i);
    const uint32_t attached = LoadU32(base, object + PhysicsBody::kAttached);
    if (attached != 0) {
      kit::Call(ctx, base, PhysicsBody::ComputeWorldTransform_address, object, matrix);
      kit::Call(ctx, base, SpatialObject::SetTransform_address, attached, matrix);
      StoreU32(base, attached + SceneObject::kState, LoadU32(base, attached + SceneObject::kState) & ~SceneObject::kStateRelative);
      kit::Call(ctx, base, EngineObject::SyncHandleState_address, attached);
      if (!(LoadU32(base, attached + SceneObject::kFlags) & 1)) {
        kit::CallVirtual(ctx, base, object, PhysicsBody::kSlotNotify, 0u);
      }
    }
    if (attached == 0 || kit::LoadU8(base, object + PhysicsBody::kKeepSynced) == 0) {
      RemoveAt(base, queue, i);
      StoreU32(base, object + PhysicsBody::kServiceFlags,
               LoadU32(base, object + PhysicsBody::kServiceFlags) & ~PhysicsBody::kQueued);
    } else {
      ++i;
    }
  }
}

namespace {

// Drops the links that pass the test from the link array, destroying the owned ones.
template <typename Test>
void DropLinks(kit::PPCContext& ctx, uint8_t* base, uint32_t services, Test test, bool only_first) {
  const uint32_t links = services + E::kLinks;
  for (uint32_t i = 0; i < Count(base, links);) {
    const uint32_t link = Element(base, links, i);
    if (!test(link)) {
      ++i;
      continue;
    }
    if (kit::LoadU8(base, link + GroupLink::kOwned) != 0) kit::Call(ctx, base, GroupLink::Destroy_address, link);
    RemoveAt(base, links, i);
    if (only_first) return;
  }
}

}  // namespace

KIT_GUEST_DEFINE(EngineServices::RemoveLinksOf) {
  const uint32_t object = ctx.r4.u32;
  DropLinks(ctx, base, ctx.r3.u32, [&](uint32_t link) {
    return LoadU32(base, link + GroupLink::kFirst) == object || LoadU32(base, link + GroupLink::kSecond) == object;
  }, false);
}

KIT_GUEST_DEFINE(EngineServices::RemoveLink) {
  const uint32_t wanted = ctx.r4.u32;
  DropLinks(ctx, base, ctx.r3.u32, [&](uint32_t link) { return link == wanted; }, true);
}

KIT_GUEST_DEFINE(EngineServices::Shutdown) {
  const uint32_t services = ctx.r3.u32;
  kit::Call(ctx, base, UnsubscribeEvent_address, services, 0xFFFFFFFFu);
  const uint32_t links = services + E::kLinks;
  for (uint32_t i = 0; i < Count(base, links); ++i) {
    const uint32_t link = Element(base, links, i);
    if (kit::LoadU8(base, link + GroupLink::kOwned) != 0) kit::Call(ctx, base, GroupLink::Destroy_address, link);
  }
  FreeArray(ctx, base, services + E::kClients);
  FreeArray(ctx, base, links);
  ReleaseAllGroups(ctx, base, services);
  kit::Call(ctx, base, Manager::ReleaseAll_address, services);
}

KIT_GUEST_DEFINE(EngineServices::GetStepMode) { ctx.r3.u64 = LoadU32(base, ctx.r3.u32 + E::kStepMode); }
KIT_GUEST_DEFINE(EngineServices::SetStepMode) { StoreU32(base, ctx.r3.u32 + E::kStepMode, ctx.r4.u32); }

KIT_GUEST_DEFINE(EngineServices::GetType) { ctx.r3.u64 = E::kTypeDescriptorAddress; }
KIT_GUEST_DEFINE(EngineServices::GetClassInfo) { ctx.r3.u64 = E::kClassInfoAddress; }
KIT_GUEST_DEFINE(EngineServices::GetClassWord) { ctx.r3.u64 = E::kClassWord.Get(base); }
KIT_GUEST_DEFINE(EngineServices::GetClassInfoWord) { ctx.r3.u64 = LoadU32(base, E::kClassInfoAddress); }

KIT_GUEST_DEFINE(EngineServices::LinkAtPoints) {
  const uint32_t first = ctx.r3.u32;
  const uint32_t object_a = ctx.r4.u32;
  const uint32_t object_b = ctx.r5.u32;
  const uint32_t matrix_a = ctx.r6.u32;
  const uint32_t matrix_b = ctx.r7.u32;
  const uint32_t point_a = ctx.r8.u32;
  const uint32_t point_b = ctx.r9.u32;
  const uint32_t pointer = ctx.r10.u32;
  const uint32_t ninth = kit::LoadU32(base, kit::ParameterSlot(ctx.r1.u32, 8) + 4);
  kit::GuestFrame frame(ctx, base, 48);
  const uint32_t local_a = frame.Local(0);
  const uint32_t local_b = frame.Local(16);
  const uint32_t direction = frame.Local(32);
  float d[4];
  for (uint32_t c = 0; c < 4; ++c) d[c] = LoadF32(base, point_b + 4 * c) - LoadF32(base, point_a + 4 * c);
  const float squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  float length = 0.0f;
  float inverse = 0.0f;
  if (squared != 0.0f) {
    const float estimate = 1.0f / std::sqrt(squared);
    inverse = estimate * (1.5f - 0.5f * squared * estimate * estimate);  // one Newton step
    length = squared * inverse;
  }
  for (uint32_t c = 0; c < 4; ++c) StoreF32(base, direction + 4 * c, d[c] * inverse);
  const auto localise = [&](uint32_t object, uint32_t matrix, uint32_t point, uint32_t out) {
    if (object == 0 || matrix == 0) {
      std::memmove(kit::HostAddress(base, out), kit::HostAddress(base, point), 16);
      return;
    }
    float offset[3];
    for (uint32_t c = 0; c < 3; ++c) offset[c] = LoadF32(base, point + 4 * c) - LoadF32(base, matrix + 48 + 4 * c);
    for (uint32_t row = 0; row < 3; ++row) {
      float dot = 0.0f;
      for (uint32_t c = 0; c < 3; ++c) dot = dot + offset[c] * LoadF32(base, matrix + 16 * row + 4 * c);
      StoreF32(base, out + 4 * row, dot);
    }
    StoreF32(base, out + 12, 1.0f);
  };
  localise(object_a, matrix_a, point_a, local_a);
  localise(object_b, matrix_b, point_b, local_b);
  ctx.r3.u64 = kit::Call(ctx, base, CreateBodyLink_address, first, object_a, object_b, local_a, local_b, direction,
                         pointer, static_cast<double>(length), ninth);
}

}  // namespace veskara::guest
