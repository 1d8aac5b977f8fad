#include "managers/handle_table.h"

#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "engine_sync/critical_section.h"
#include "heap/heap.h"
#include "kit/kernel/thread_identity.h"
#include "lists/owned_arrays.h"
#include "managers/manager.h"
#include "render_states/render_state_cache.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

bool OnWorker(kit::PPCContext& ctx, uint8_t* base) {
  return kit::Call(ctx, base, JobQueue::IsWorkerThread_address, JobQueue::kMainQueueAddress) != 0;
}

// Appends one tagged word to a pending job's array; false when the array could not grow.
bool AppendTagged(kit::PPCContext& ctx, uint8_t* base, uint32_t job, uint32_t word) {
  kit::GuestFrame frame(ctx, base, 8);
  kit::StoreU32(base, frame.Local(0), word);
  const int32_t index = static_cast<int32_t>(
      kit::Call(ctx, base, PtrArrayOps::AppendCopies_address, job + PendingJob::kArray, frame.Local(0), 1u));
  return index >= 0;
}

// Gives up a handle's reference on the worker: a handle that survives takes a private copy of
// its name, since the owner that lent it the text may go away.
void ReleaseHandleNow(kit::PPCContext& ctx, uint8_t* base, uint32_t handle) {
  int32_t left = static_cast<int32_t>(kit::AtomicFetchAdd32(base, handle + RefCounted::kRefCount, -1)) - 1;
  if (left < 1) {
    left = static_cast<int32_t>(kit::CallVirtual(ctx, base, handle, RefCounted::kReleaseSlot, left));
  }
  if (left > 0) {
    kit::CallVirtual(ctx, base, handle, EngineObject::kSlotSetName, kit::LoadU32(base, handle + EngineObject::kHash),
                     kit::LoadU32(base, handle + EngineObject::kName), 1u);
  }
}

// Queues object | 3 with a reference of the queue's own.
void QueueUseRelease(kit::PPCContext& ctx, uint8_t* base, uint32_t job, uint32_t object) {
  kit::Call(ctx, base, PendingJob::AddUseRelease_address, job, object);
}

uint32_t EnsureJob(kit::PPCContext& ctx, uint8_t* base, uint32_t table) {
  if (kit::Call(ctx, base, HandleTable::EnsurePendingJob_address, table) == 0) return 0;
  return kit::LoadU32(base, table + HandleTable::kPendingJob);
}

// Deferrals come from any thread: the table lock keeps the pending job and its array whole
// while one is made, appended to or taken for submission.
template <typename Append>
void Defer(kit::PPCContext& ctx, uint8_t* base, uint32_t table, Append append) {
  CriticalSectionScope lock(ctx, base, table + HandleTable::kTableLock);
  if (const uint32_t job = EnsureJob(ctx, base, table)) append(job);
}

}  // namespace

void PushJobOnMainQueue(kit::PPCContext& ctx, uint8_t* base, uint32_t job) {
  kit::GuestFrame frame(ctx, base, 8);
  const uint32_t slot = frame.Local(0);
  kit::StoreU32(base, slot, job);
  AddRef(base, job);
  kit::Call(ctx, base, JobQueue::Push_address, JobQueue::kMainQueueAddress, slot);
  ReleaseSlot(ctx, base, slot);
}

KIT_GUEST_DEFINE_CONSTRUCTOR(HandleTable) {
  const uint32_t table = ctx.r3.u32;
  kit::Call(ctx, base, Manager::Construct_address, table, 0u);
  kit::StoreU32(base, table, HandleTable::kVtableAddress);
  kit::StoreU32(base, table + HandleTable::kRetainedCapacity, 0);
  kit::StoreU32(base, table + HandleTable::kRetainedCount, 0);
  kit::StoreU32(base, table + HandleTable::kRetainedData, 0);
  kit::StoreU32(base, table + HandleTable::kPendingJob, 0);
  InitializeCriticalSection(ctx, base, table + HandleTable::kTableLock);
  kit::Call(ctx, base, EngineObject::SetName_address, table, EngineObject::kNoHash, HandleTable::kNameAddress, 0u);
  kit::StoreU32(base, table + Manager::kOrdering, static_cast<uint32_t>(HandleTable::kOrdering));
  kit::StoreU32(base, table + Manager::kFlags, kit::LoadU32(base, table + Manager::kFlags) & ~HandleTable::kConstructorClearedFlags);
  kit::StoreU32(base, table + HandleTable::kRetainedGrowthStep, HandleTable::kRetainedStep);
  kit::StoreU8(base, table + HandleTable::kByte144, 0);
}

KIT_GUEST_DEFINE_DESTRUCTOR(HandleTable) {
  const uint32_t table = ctx.r3.u32;
  ReleaseSlot(ctx, base, table + HandleTable::kPendingJob);
  kit::Call(ctx, base, Heap::Free_address, kit::LoadU32(base, table + HandleTable::kRetainedData));
  kit::Call(ctx, base, Manager::Destruct_address, table);
}

KIT_GUEST_DEFINE(HandleTable::Destroy) { RunDeletingDestructor(ctx, base, HandleTable::Destruct_address); }

KIT_GUEST_DEFINE(HandleTable::GetType) { ctx.r3.u64 = HandleTable::kTypeDescriptorAddress; }
KIT_GUEST_DEFINE(HandleTable::GetClassInfo) { ctx.r3.u64 = HandleTable::kClassInfoAddress; }
KIT_GUEST_DEFINE(HandleTable::GetClassStatic) { ctx.r3.u64 = HandleTable::kClassStatic.Get(base); }
KIT_GUEST_DEFINE(HandleTable::GetClassInfoWord) { ctx.r3.u64 = kit::LoadU32(base, HandleTable::kClassInfoAddress); }
KIT_GUEST_DEFINE(HandleTable::GetByte144) { ctx.r3.u64 = kit::LoadU8(base, ctx.r3.u32 + HandleTable::kByte144); }
KIT_GUEST_DEFINE(HandleTable::SetByte144) { kit::StoreU8(base, ctx.r3.u32 + HandleTable::kByte144, ctx.r4.u8); }
KIT_GUEST_DEFINE(HandleTable::SetByte145) { kit::StoreU8(base, ctx.r3.u32 + HandleTable::kByte145, ctx.r4.u8); }
KIT_GUEST_DEFINE(HandleTable::GetByte145) { ctx.r3.u64 = kit::LoadU8(base, ctx.r3.u32 + HandleTable::kByte145); }

KIT_GUEST_DEFINE(HandleTable::EnsurePendingJob) {
  const uint32_t table = ctx.r3.u32;
  if (kit::LoadU32(base, table + HandleTable::kPendingJob) == 0) {
    const uint32_t block = kit::CallU32(ctx, base, Heap::Alloc_address, PendingJob::kSize, 0u);
    if (block != 0) kit::Call(ctx, base, PendingJob::Construct_address, block);
    kit::Call(ctx, base, RefPtr::Assign_address, table + HandleTable::kPendingJob, block);
  }
  ctx.r3.u64 = kit::LoadU32(base, table + HandleTable::kPendingJob) != 0 ? 1 : 0;
}

KIT_GUEST_DEFINE(HandleTable::Free) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t handle = ctx.r4.u32;
  if (OnWorker(ctx, base)) {
    ReleaseHandleNow(ctx, base, handle);
  } else {
    Defer(ctx, base, table, [&](uint32_t job) { AppendTagged(ctx, base, job, handle | HandleTable::kTagReleaseHandle); });
  }
}

KIT_GUEST_DEFINE(HandleTable::ReleaseUse) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  if (OnWorker(ctx, base)) {
    kit::Call(ctx, base, ManagedObject::ReleaseUse_address, object);
  } else {
    Defer(ctx, base, table, [&](uint32_t job) { QueueUseRelease(ctx, base, job, object); });
  }
}

KIT_GUEST_DEFINE(HandleTable::DeferUseRelease) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  Defer(ctx, base, table, [&](uint32_t job) { QueueUseRelease(ctx, base, job, object); });
}

KIT_GUEST_DEFINE(HandleTable::DeferTag1) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  Defer(ctx, base, table, [&](uint32_t job) { AppendTagged(ctx, base, job, object | HandleTable::kTagLink); });
}

KIT_GUEST_DEFINE(HandleTable::SubmitPending) {
  const uint32_t table = ctx.r3.u32;
  const bool flush = ctx.r4.u8 != 0;
  uint32_t job = 0;
  {
    // The table's reference moves to this call; the next deferral starts a new job.
    CriticalSectionScope lock(ctx, base, table + HandleTable::kTableLock);
    job = kit::LoadU32(base, table + HandleTable::kPendingJob);
    kit::StoreU32(base, table + HandleTable::kPendingJob, 0);
  }
  if (job != 0) {
    PushJobOnMainQueue(ctx, base, job);
    ReleaseRef(ctx, base, job);
  }
  if (flush) kit::Call(ctx, base, JobQueue::Flush_address, JobQueue::kMainQueueAddress);
}

KIT_GUEST_DEFINE(HandleTable::Sweep) {
  const uint32_t table = ctx.r3.u32;
  uint32_t data = kit::LoadU32(base, table + HandleTable::kRetainedData);
  uint32_t count = kit::LoadU32(base, table + HandleTable::kRetainedCount);
  bool removed = false;
  for (uint32_t i = count; i-- > 0;) {
    const uint32_t object = kit::LoadU32(base, data + 4 * i);
    if (kit::LoadS32(base, object + RefCounted::kRefCount) != 1) continue;
    kit::Call(ctx, base, EngineObject::ReleaseToManager_address, object);
    kit::StoreU32(base, data + 4 * i, kit::LoadU32(base, data + 4 * (count - 1)));
    --count;
    removed = true;
  }
  if (count == 0 && data != 0) {
    kit::Call(ctx, base, Heap::Free_address, data);
    kit::StoreU32(base, table + HandleTable::kRetainedCapacity, 0);
    kit::StoreU32(base, table + HandleTable::kRetainedData, 0);
  } else if (removed) {
    const uint32_t shrunk = kit::CallU32(ctx, base, Heap::Realloc_address, data, count * 4);
    // A failed shrink keeps the larger block: nothing is lost.
    if (shrunk != 0) {
      kit::StoreU32(base, table + HandleTable::kRetainedData, shrunk);
      kit::StoreU32(base, table + HandleTable::kRetainedCapacity, count);
    }
  }
  kit::StoreU32(base, table + HandleTable::kRetainedCount, count);
  kit::Call(ctx, base, HandleTable::SubmitPending_address, table, 0u);
}

KIT_GUEST_DEFINE(HandleTable::RegisterBindings) {
  const uint32_t bindings = HandleTable::kCurrentBindingTable.Get(base);
  auto pair = [](uint32_t function) { return static_cast<uint64_t>(function) << 32; };
  kit::Call(ctx, base, BindingTable::AddByteRecord_address, bindings, HandleTable::kByte144NameAddress,
            pair(HandleTable::GetByte144_address), pair(HandleTable::SetByte144_address), 0u, 0u, uint64_t{0});
  kit::Call(ctx, base, BindingTable::AddByteRecord_address, bindings, HandleTable::kByte145NameAddress,
            pair(HandleTable::GetByte145_address), pair(HandleTable::SetByte145_address), 0u, 0u, uint64_t{0});
}

KIT_GUEST_DEFINE_CONSTRUCTOR(PendingJob) {
  const uint32_t job = ctx.r3.u32;
  kit::Call(ctx, base, Job::Construct_address, job);
  kit::StoreU32(base, job, PendingJob::kVtableAddress);
  kit::StoreU32(base, job + PendingJob::kArray + PtrArray::kCapacity, 0);
  kit::StoreU32(base, job + PendingJob::kArray + PtrArray::kGrowthStep, PendingJob::kGrowthStep);
  kit::StoreU32(base, job + PendingJob::kArray + PtrArray::kCount, 0);
  kit::StoreU32(base, job + PendingJob::kArray + PtrArray::kData, 0);
  ctx.r3.u64 = job;
}

KIT_GUEST_DEFINE(PendingJob::Destroy) {
  const uint32_t job = ctx.r3.u32;
  const uint32_t flag = ctx.r4.u32;
  kit::Call(ctx, base, Heap::Free_address, kit::LoadU32(base, job + PendingJob::kArray + PtrArray::kData));
  kit::StoreU32(base, job, RefCounted::kVtableAddress);
  if (flag & 1) kit::Call(ctx, base, Heap::Free_address, job);
  ctx.r3.u64 = job;
}

KIT_GUEST_DEFINE(PendingJob::AddUseRelease) {
  const uint32_t job = ctx.r3.u32;
  const uint32_t object = ctx.r4.u32;
  AddRef(base, object);
  const int32_t index = static_cast<int32_t>(kit::LoadU32(base, job + PendingJob::kArray + PtrArray::kCount));
  if (!AppendTagged(ctx, base, job, object | HandleTable::kTagReleaseUse)) {
    // Not queued: the reference taken for the queue goes back at once.
    ReleaseRef(ctx, base, object);
    ctx.r3.s64 = -1;
    return;
  }
  ctx.r3.s64 = index;
}

KIT_GUEST_DEFINE(PendingJob::Run) {
  const uint32_t job = ctx.r3.u32;
  kit::Call(ctx, base, RenderStateCache::UnbindAll_address, RenderStateCache::kInstancePointer.Get(base));
  for (uint32_t i = 0; i < kit::LoadU32(base, job + PendingJob::kArray + PtrArray::kCount); ++i) {
    const uint32_t element = kit::LoadU32(base, kit::LoadU32(base, job + PendingJob::kArray + PtrArray::kData) + 4 * i);
    const uint32_t object = element & ~HandleTable::kTagMask;
    switch (element & HandleTable::kTagMask) {
      case HandleTable::kTagCompleteLoad:
        kit::Call(ctx, base, DataLoad::Complete_address, object);
        break;
      case HandleTable::kTagLink:
        kit::Call(ctx, base, InPlaceObject::AttachToOwner_address, object);
        break;
      case HandleTable::kTagReleaseHandle:
        ReleaseHandleNow(ctx, base, object);
        break;
      case HandleTable::kTagReleaseUse:
        kit::Call(ctx, base, ManagedObject::ReleaseUse_address, object);
        ReleaseRef(ctx, base, object);
        break;
    }
  }
}

static void AppendCopiesImpl(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t array = ctx.r3.u32;
  const uint32_t word = kit::LoadU32(base, ctx.r4.u32);
  const uint32_t n = ctx.r5.u32;
  const uint32_t count = kit::LoadU32(base, array + PtrArray::kCount);
  // An array that could not grow takes nothing; writing past its storage would corrupt the heap.
  if (!EnsurePtrArrayRoom(ctx, base, array, count + n)) {
    ctx.r3.s64 = -1;
    return;
  }
  const uint32_t data = kit::LoadU32(base, array + PtrArray::kData);
  for (uint32_t i = 0; i < n; ++i) kit::StoreU32(base, data + 4 * (count + i), word);
  kit::StoreU32(base, array + PtrArray::kCount, count + n);
  ctx.r3.u64 = count;
}
void PtrArrayOps::AppendCopies(kit::PPCContext& ctx, uint8_t* base) { AppendCopiesImpl(ctx, base); }
KIT_GUEST_BIND(PtrArrayOps::AppendCopies_address, &PtrArrayOps::AppendCopies, "PtrArray::AppendCopies");

static void GrowImpl(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t array = ctx.r3.u32;
  const uint32_t needed = ctx.r4.u32;
  const uint32_t capacity = kit::LoadU32(base, array + PtrArray::kCapacity);
  if (capacity >= needed) return;
  const int32_t step = kit::LoadS32(base, array + PtrArray::kGrowthStep);
  uint32_t grown = capacity;
  if (step <= 0) {
    grown = needed;  // a step that never grows would loop for ever
  } else {
    while (grown < needed) grown += static_cast<uint32_t>(step);
  }
  ResizeArrayStorage(ctx, base, array, grown, 4);  // no room: the old storage stays as it was
}
void PtrArrayOps::Grow(kit::PPCContext& ctx, uint8_t* base) { GrowImpl(ctx, base); }
KIT_GUEST_BIND(PtrArrayOps::Grow_address, &PtrArrayOps::Grow, "PtrArray::Grow");

KIT_GUEST_DEFINE_CONSTRUCTOR(Job) {
  const uint32_t job = ctx.r3.u32;
  kit::StoreU32(base, job, Job::kVtableAddress);
  kit::StoreU32(base, job + RefCounted::kRefCount, 0);
}

KIT_GUEST_DEFINE(JobQueue::IsWorkerThread) {
  const uint32_t queue = ctx.r3.u32;
  ctx.r3.u64 = kit::LoadU8(base, queue + JobQueue::kHasWorker) == 0 ||
                       kit::LoadU32(base, queue + JobQueue::kWorker) == kit::kernel::CurrentThreadIdentity()
                   ? 1
                   : 0;
}

}  // namespace veskara::guest
